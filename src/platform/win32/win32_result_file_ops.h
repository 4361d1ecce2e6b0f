// The result file's operations on Windows, shared by the files that hold them: the files and their
// names (result_file_ops.cpp) and the bytes and locks of open handles (result_file_writes.cpp).
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result_file_ops.h"
#include "platform/win32/unnamed_scratch.h"

namespace platform {

inline HANDLE Handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
inline FileHandle Of(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(handle);
}

class Win32ResultFileOps final : public ResultFileOps {
 public:
  // Files and their names: opening, making, finding, renaming, removing (result_file_ops.cpp).
  OpenedTarget OpenTarget(const std::string& path, ports::ResultMode mode) override;
  bool LeadsToRegularFile(const std::string& path) override;
  std::optional<FileIdentity> IdentityOf(const std::string& folder,
                                         const std::string& name) override;
  NewFile CreateBeside(const std::string& folder, const std::string& name,
                       const OpenedTarget* like) override;
  std::optional<FoundFile> OpenFound(const std::string& folder, const std::string& name) override;
  FileHandle CreateNamed(const std::string& folder, const std::string& name) override;
  FileHandle OpenFormer(const std::string& path, const OpenedTarget& target) override;
  FileHandle OpenScratch() override { return Tracked(OpenUnnamedScratch()); }
  bool Publish(NewFile& file, const std::string& folder, const std::string& stagedName,
               const std::string& name) override;
  ReplaceOutcome Replace(NewFile& staged, FileHandle& target, const std::string& folder,
                         const std::string& stagedName, const std::string& name) override;
  std::vector<std::string> NamesEndingIn(const std::string& folder,
                                         const std::string& suffix) override;
  void Remove(const std::string& folder, const std::string& name) override;

  // The bytes and locks of open handles (result_file_writes.cpp).
  LockOutcome TryLock(FileHandle file) override;
  void Unlock(FileHandle file) noexcept override;
  void Write(FileHandle file, std::string_view& bytes, int) override;
  void WriteAt(FileHandle file, unsigned long long offset, std::string_view bytes) override;
  std::size_t ReadAt(FileHandle file, unsigned long long offset, char* buffer,
                     std::size_t size) const override;
  unsigned long long EndOffset(FileHandle file) override;
  FileState StateOf(FileHandle file) override;
  void Truncate(FileHandle file, unsigned long long length) override;
  void Flush(FileHandle file) override;
  void Close(FileHandle file) override;
  void CloseQuietly(FileHandle file) noexcept override;
  void SyncFolder(const std::string&) override;
  bool Reserve(FileHandle, unsigned long long, unsigned long long) override;
  void Release(FileHandle, unsigned long long) override;
  void AfterWrite(FileHandle, unsigned long long, unsigned long long) noexcept override;

 private:
  // A file on the disk, which every write names its offset in.
  struct DiskFile {
    // Where the next write goes.
    unsigned long long position = 0;
    // Every write goes to the end, wherever that is then.
    bool appending = false;
    // What the system said of a target as it was opened, for what a new file must copy from it.
    BY_HANDLE_FILE_INFORMATION info{};
  };

  void Track(HANDLE file, bool appending) { files_[file] = {0, appending, {}}; }
  // The record of a target OpenTarget opened; an empty one for any other handle.
  const BY_HANDLE_FILE_INFORMATION& InfoOf(FileHandle file) const;
  FileHandle Tracked(HANDLE file) {
    Track(file, false);
    return Of(file);
  }

  static std::size_t WriteOnceAt(FileHandle file, unsigned long long offset,
                                 std::string_view bytes);

  bool Replaceable(const std::string& path, const BY_HANDLE_FILE_INFORMATION& info) const;

  // Every handle on a disk file this object opened, until it closes it.
  std::map<HANDLE, DiskFile> files_;
};

}  // namespace platform
