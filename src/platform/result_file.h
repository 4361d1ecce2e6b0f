// The file the cut lines are written to, changed only by a complete run: until Commit succeeds, the
// file's former state can be restored, and it is restored when the object goes away uncommitted or
// when Commit itself fails. Writes go straight to the system (callers buffer), short writes are
// completed, and every failure of opening, writing, flushing or closing is an IoError.
//
// How a rewrite keeps the former content, in words every platform's implementation follows:
//  - Replacing by rename: the new content is written to a new file in the target's own folder,
//    flushed to the disk, closed, and then renamed over the target. That is only done where the
//    rename cannot change anything but the content: the target (links followed) is a regular file
//    with a single name, owned by the running user, who may write it, it carries no access rules
//    beyond its permission bits that the new file would lack, and its folder takes a new file. The
//    new file gets the target's permission bits and group.
//  - Rewriting in place otherwise: the target itself is overwritten and cut to the new length, and
//    its former bytes are kept (in memory when small, else in an unnamed file in the system's
//    temporary folder) to be written back if the run does not complete. A target that cannot be
//    read back cannot be kept, and is refused as access denied.
//  - A target that does not exist yet is created, and removed again if the run does not complete.
//  - Whoever may write the target at all may rewrite it: the first thing opening does is open the
//    target for writing without emptying it, and a refusal is the run's failure to open.
// An append remembers the length the file had when it first wrote to it, and cuts it back to that
// length. A device, pipe or similar target has no content to keep; a pipe with no reader on its
// other end is refused rather than waited for.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

enum class ResultMode {
  kRewrite,  // the cut lines replace the file's content; the file is created when there is none
  kAppend,   // the cut lines follow the present content; the file is created when there is none
};

class ResultFile {
 public:
  ResultFile(const std::string& path, ResultMode mode);
  // Restores the former state unless Commit has succeeded; never reports.
  ~ResultFile();
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  void Write(std::string_view bytes);
  // As Write, but returns once a pipe's reader has taken nothing for `limit`: how many of the
  // bytes were written, the rest being left to a later write. A file takes them all.
  std::size_t WriteWithin(std::string_view bytes, std::chrono::milliseconds limit);
  // Makes what was written the file's content, flushed and closed. When this throws, the former
  // state has been restored.
  void Commit();

  // True when a rewrite overwrites the target's own bytes, so that they survive only in the kept
  // copy: a run that reads the same file must then read it through ReadFormer.
  bool OverwritesInPlace() const;
  // Up to `size` bytes at `offset` of the target as it was when it was opened; fewer only at its
  // end. Only while OverwritesInPlace(); safe on several threads.
  std::size_t ReadFormer(unsigned long long offset, char* buffer, std::size_t size) const;

 private:
  class Target;
  std::unique_ptr<Target> target_;
};

}  // namespace platform
