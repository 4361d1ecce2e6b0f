// A fake of the result file's operations over files held in memory, for driving the transaction
// through every failure and every kill on any system in milliseconds. Call N of one kind fails
// (after a failing write has written half its bytes), or the process "is killed" at its Nth call:
// from then on nothing changes and every call throws Killed, and Restart() then drops what a
// killed process loses (its open files, its locks, its files without a name).
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result_file_ops.h"
#include "ports/io_error.h"

namespace support {

// What the fake throws once the process is killed: no IoError, so that nothing mistakes it for a
// failure the run reports.
struct Killed {};

struct FakeDisk {
  struct Node {
    unsigned long long id = 0;
    std::string bytes;
    bool device = false;      // a pipe or device: nothing to keep
    bool uncopiable = false;  // carries something a new file cannot be given
    bool link = false;        // a symbolic link (to `bytes` as if it led to them)
    bool appendOnly = false;  // may grow but not be cut back
    bool anotherUsers = false;
    // Told apart from an earlier file that had the same id, as a birth time does.
    unsigned long long incarnation = 0;
    // Of the disk's clock, at the last change of the bytes.
    unsigned long long modified = 0;
    // Disk space set aside up to here; what lies beyond `bytes` stays taken until given back.
    unsigned long long setAsideTo = 0;
  };
  struct Open {
    std::shared_ptr<Node> node;
    unsigned long long position = 0;
    bool append = false;
    bool writeOnly = false;  // the target's own handle: reading it fails
  };

  std::map<std::string, std::shared_ptr<Node>> names;  // folder + name
  std::map<platform::FileHandle, Open> opens;
  std::map<const Node*, platform::FileHandle> locks;
  platform::FileHandle nextHandle = 3;
  unsigned long long nextId = 1;
  // The numbers of files that are gone (no name, no handle), handed on to the next files made, as
  // ext4 hands on a freed inode number: a file's number alone never proves it is the same file.
  std::vector<unsigned long long> freedIds;
  bool unnamedFiles = true;         // the system makes files without a name
  bool folderTakesNewFiles = true;  // else no rollback or staging file can be made
  bool renameRefused = false;       // as for a mounted file
  // The failure to make and the kill.
  std::string failKind;
  int failAt = 0;
  int killAt = 0;
  bool killed = false;
  std::map<std::string, int> calls;
  int totalCalls = 0;

  unsigned long long NewId() {
    if (freedIds.empty()) return nextId++;
    const unsigned long long id = freedIds.back();
    freedIds.pop_back();
    return id;
  }

  // Frees the number of a file that has lost its last name and handle.
  void FreeIfGone(const std::shared_ptr<Node>& node) {
    for (const auto& entry : names) {
      if (entry.second == node) return;
    }
    for (const auto& entry : opens) {
      if (entry.second.node == node) return;
    }
    freedIds.push_back(node->id);
  }

  // Removes a name as a user's `rm` does.
  void Delete(const std::string& path) {
    auto found = names.find(path);
    if (found == names.end()) return;
    const std::shared_ptr<Node> node = found->second;
    names.erase(found);
    FreeIfGone(node);
  }

  unsigned long long clock = 1;
  unsigned long long nextIncarnation = 1;
  // The system tells a file from a later one under the same number (a birth time); else the
  // number is all there is, as under wine.
  bool birthTimes = true;

  std::shared_ptr<Node> NewNode() {
    auto node = std::make_shared<Node>();
    node->id = NewId();
    node->incarnation = birthTimes ? nextIncarnation++ : 0;
    node->modified = clock++;
    return node;
  }

  std::shared_ptr<Node> Make(const std::string& path, std::string bytes) {
    auto node = NewNode();
    node->bytes = std::move(bytes);
    names[path] = node;
    return node;
  }

  // Names and their bytes; names of one file show the same bytes.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& [name, node] : names) files[name] = node->bytes;
    return files;
  }

  // The names whose files hold disk space set aside beyond their end.
  std::set<std::string> HoldingSpaceBeyondTheirEnd() const {
    std::set<std::string> holding;
    for (const auto& [name, node] : names) {
      if (node->setAsideTo > node->bytes.size()) holding.insert(name);
    }
    return holding;
  }

  void Restart() {
    std::map<platform::FileHandle, Open> dropped;
    dropped.swap(opens);
    for (const auto& entry : dropped) FreeIfGone(entry.second.node);
    locks.clear();
    killed = false;
    killAt = 0;
    failKind.clear();
  }
};

class FakeResultFileOps final : public platform::ResultFileOps {
 public:
  using FileHandle = platform::FileHandle;

  explicit FakeResultFileOps(FakeDisk& disk) : disk_(disk) {}

  platform::OpenedTarget OpenTarget(const std::string& path, ports::ResultMode mode) override {
    Call("OpenTarget");
    platform::OpenedTarget target;
    const std::size_t slash = path.rfind('/');
    target.folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    target.name = path.substr(target.folder.size());
    auto found = disk_.names.find(path);
    if (found == disk_.names.end()) return target;
    target.file = OpenHandle(found->second, mode == ports::ResultMode::kAppend);
    disk_.opens.at(target.file).writeOnly = true;
    target.identity = {1, found->second->id};
    target.incarnation = found->second->incarnation;
    target.appendOnly = found->second->appendOnly;
    target.shape = found->second->device ? platform::OpenedTarget::Shape::kOther
                                         : platform::OpenedTarget::Shape::kRegular;
    return target;
  }

  bool LeadsToRegularFile(const std::string& path) override {
    Call("LeadsToRegularFile");
    auto found = disk_.names.find(path);
    return found != disk_.names.end() && !found->second->device;
  }

  std::optional<platform::FileIdentity> IdentityOf(const std::string& folder,
                                                   const std::string& name) override {
    Call("IdentityOf");
    auto found = disk_.names.find(folder + name);
    if (found == disk_.names.end()) return std::nullopt;
    return platform::FileIdentity{1, found->second->id};
  }

  platform::LockOutcome TryLock(FileHandle file) override {
    Call("TryLock");
    const FakeDisk::Node* node = At(file).node.get();
    auto held = disk_.locks.find(node);
    if (held != disk_.locks.end() && held->second != file) return platform::LockOutcome::kHeld;
    disk_.locks[node] = file;
    return platform::LockOutcome::kTaken;
  }

  void Unlock(FileHandle file) noexcept override {
    if (disk_.killed) return;
    auto open = disk_.opens.find(file);
    if (open == disk_.opens.end()) return;
    auto held = disk_.locks.find(open->second.node.get());
    if (held != disk_.locks.end() && held->second == file) disk_.locks.erase(held);
  }

  platform::NewFile CreateBeside(const std::string& folder, const std::string& name,
                                 const platform::OpenedTarget* like) override {
    Call("CreateBeside");
    if (like != nullptr) {
      const auto& node = At(like->file).node;
      if (node->uncopiable || NamesOf(node.get()) != 1) return {};
    }
    if (disk_.unnamedFiles) return {OpenHandle(disk_.NewNode(), false), false};
    if (disk_.names.count(folder + name) != 0) return {platform::kNoFile, false, true};
    if (!disk_.folderTakesNewFiles) {
      if (like != nullptr) return {};
      throw ports::IoError(ports::kFileAccessDenied);
    }
    auto node = disk_.NewNode();
    disk_.names[folder + name] = node;
    return {OpenHandle(node, false), true};
  }

  std::optional<platform::FoundFile> OpenFound(const std::string& folder,
                                               const std::string& name) override {
    Call("OpenFound");
    auto found = disk_.names.find(folder + name);
    if (found == disk_.names.end()) return std::nullopt;
    const auto& node = found->second;
    platform::FoundFile file;
    if (node->device || node->link) return file;
    file.regular = true;
    file.links = static_cast<unsigned>(NamesOf(node.get()));
    file.ownedByRunningUser = !node->anotherUsers;
    file.file = OpenHandle(node, false);
    return file;
  }

  FileHandle CreateNamed(const std::string& folder, const std::string& name) override {
    Call("CreateNamed");
    if (!disk_.folderTakesNewFiles || disk_.names.count(folder + name) != 0) {
      return platform::kNoFile;
    }
    auto node = disk_.NewNode();
    disk_.names[folder + name] = node;
    return OpenHandle(node, false);
  }

  FileHandle OpenFormer(const std::string& path, const platform::OpenedTarget& target) override {
    Call("OpenFormer");
    auto found = disk_.names.find(path);
    if (found == disk_.names.end()) throw ports::IoError(ports::kFileNotFound);
    if (found->second->id != target.identity.inode) return platform::kNoFile;
    return OpenHandle(found->second, false);
  }

  FileHandle OpenScratch() override {
    Call("OpenScratch");
    return OpenHandle(disk_.NewNode(), false);
  }

  void Write(FileHandle file, std::string_view& bytes, int) override {
    FakeDisk::Open& open = At(file);
    // A process killed in the middle of a write leaves part of it.
    if (!disk_.killed && disk_.totalCalls + 1 == disk_.killAt) {
      if (open.append) open.position = open.node->bytes.size();
      Put(*open.node, open.position, bytes.substr(0, bytes.size() / 2));
    }
    const bool fails = Call("Write", CallEnd::kLater);
    // A failing write may have written some of its bytes.
    const std::size_t size = fails ? bytes.size() / 2 : bytes.size();
    if (open.append) open.position = open.node->bytes.size();
    Put(*open.node, open.position, bytes.substr(0, size));
    open.position += size;
    bytes.remove_prefix(size);
    if (fails) throw ports::IoError(ports::kDiskFull);
  }

  void WriteAt(FileHandle file, unsigned long long offset, std::string_view bytes) override {
    Call("WriteAt");
    Put(*At(file).node, offset, bytes);
  }

  std::size_t ReadAt(FileHandle file, unsigned long long offset, char* buffer,
                     std::size_t size) const override {
    const_cast<FakeResultFileOps*>(this)->Call("ReadAt");
    const FakeDisk::Open& open = disk_.opens.at(file);
    if (open.writeOnly) throw ports::IoError(9, "I/O error 9");
    const std::string& bytes = open.node->bytes;
    if (offset >= bytes.size()) return 0;
    return bytes.copy(buffer, size, static_cast<std::size_t>(offset));
  }

  unsigned long long EndOffset(FileHandle file) override {
    Call("EndOffset");
    return At(file).node->bytes.size();
  }

  platform::FileState StateOf(FileHandle file) override {
    Call("StateOf");
    const FakeDisk::Node& node = *At(file).node;
    return {node.bytes.size(), node.modified};
  }

  void Truncate(FileHandle file, unsigned long long length) override {
    Call("Truncate");
    FakeDisk::Node& node = *At(file).node;
    if (node.appendOnly) throw ports::IoError(ports::kFileAccessDenied);
    node.bytes.resize(static_cast<std::size_t>(length), '\0');
    node.modified = disk_.clock++;
    // As on the disk: a cut frees what was set aside beyond the new end.
    node.setAsideTo = std::min<unsigned long long>(node.setAsideTo, length);
  }

  // A failing one sets half of it aside, as a disk that fills up on the way.
  bool Reserve(FileHandle file, unsigned long long offset, unsigned long long length) override {
    FakeDisk::Node& node = *At(file).node;
    const bool fails = Call("Reserve", CallEnd::kLater);
    node.setAsideTo = std::max(node.setAsideTo, offset + (fails ? length / 2 : length));
    return !fails;
  }

  void Release(FileHandle file, unsigned long long length) override {
    FakeDisk::Node& node = *At(file).node;
    if (Call("Release", CallEnd::kLater) || node.bytes.size() != length) return;
    node.setAsideTo = std::min<unsigned long long>(node.setAsideTo, length);
  }

  void Flush(FileHandle file) override {
    Call("Flush");
    At(file);
  }

  void Close(FileHandle file) override {
    At(file);
    const bool fails = Call("Close", CallEnd::kLater);
    Forget(file);
    if (fails) throw ports::IoError(ports::kDiskFull);
  }

  void CloseQuietly(FileHandle file) noexcept override {
    if (!disk_.killed) Forget(file);
  }

  void SyncFolder(const std::string&) override { Call("SyncFolder"); }

  bool Publish(platform::NewFile& file, const std::string& folder, const std::string& stagedName,
               const std::string& name) override {
    Call("Publish");
    if (disk_.names.count(folder + name) != 0) return false;
    disk_.names[folder + name] =
        file.named ? disk_.names.at(folder + stagedName) : At(file.file).node;
    if (file.named) disk_.names.erase(folder + stagedName);
    file.named = false;
    return true;
  }

  platform::ReplaceOutcome Replace(platform::NewFile& staged, FileHandle&,
                                   const std::string& folder, const std::string& stagedName,
                                   const std::string& name) override {
    Call("Replace");
    // Named on the way, as a system without a renaming link must.
    if (!staged.named) {
      if (disk_.names.count(folder + stagedName) != 0) return platform::ReplaceOutcome::kNameTaken;
      disk_.names[folder + stagedName] = At(staged.file).node;
      staged.named = true;
    }
    if (disk_.renameRefused) return platform::ReplaceOutcome::kRefused;
    disk_.names[folder + name] = disk_.names[folder + stagedName];
    disk_.names.erase(folder + stagedName);
    return platform::ReplaceOutcome::kReplaced;
  }

  std::vector<std::string> NamesEndingIn(const std::string& folder,
                                         const std::string& suffix) override {
    Call("NamesEndingIn");
    std::vector<std::string> found;
    for (const auto& entry : disk_.names) {
      const std::string& path = entry.first;
      if (path.compare(0, folder.size(), folder) != 0) continue;
      const std::string name = path.substr(folder.size());
      if (name.find('/') == std::string::npos && name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        found.push_back(name);
      }
    }
    return found;
  }

  void Remove(const std::string& folder, const std::string& name) override {
    Call("Remove");
    disk_.Delete(folder + name);
  }

  void AfterWrite(FileHandle, unsigned long long, unsigned long long) noexcept override {}

 private:
  enum class CallEnd { kNow, kLater };

  // Counts the call; throws when it is the one to fail (or, with kLater, says so to the caller,
  // which fails after doing its part), and once the process is killed.
  bool Call(const std::string& kind, CallEnd end = CallEnd::kNow) {
    if (disk_.killed) throw Killed{};
    if (++disk_.totalCalls == disk_.killAt) {
      disk_.killed = true;
      throw Killed{};
    }
    const bool fails = kind == disk_.failKind && ++disk_.calls[kind] == disk_.failAt;
    if (kind != disk_.failKind) ++disk_.calls[kind];
    if (fails && end == CallEnd::kNow) throw ports::IoError(ports::kDiskFull);
    return fails;
  }

  FileHandle OpenHandle(std::shared_ptr<FakeDisk::Node> node, bool append) {
    const FileHandle handle = disk_.nextHandle++;
    disk_.opens[handle] = {std::move(node), 0, append};
    return handle;
  }

  FakeDisk::Open& At(FileHandle file) {
    auto found = disk_.opens.find(file);
    if (found == disk_.opens.end()) throw ports::IoError(9, "I/O error 9");
    return found->second;
  }

  void Forget(FileHandle file) {
    auto found = disk_.opens.find(file);
    if (found == disk_.opens.end()) return;
    auto held = disk_.locks.find(found->second.node.get());
    if (held != disk_.locks.end() && held->second == file) disk_.locks.erase(held);
    const std::shared_ptr<FakeDisk::Node> node = found->second.node;
    disk_.opens.erase(found);
    disk_.FreeIfGone(node);
  }

  int NamesOf(const FakeDisk::Node* node) const {
    int count = 0;
    for (const auto& entry : disk_.names) count += entry.second.get() == node ? 1 : 0;
    return count;
  }

  void Put(FakeDisk::Node& node, unsigned long long offset, std::string_view bytes) {
    node.modified = disk_.clock++;
    std::string& file = node.bytes;
    const std::size_t at = static_cast<std::size_t>(offset);
    if (file.size() < at + bytes.size()) file.resize(at + bytes.size(), '\0');
    file.replace(at, bytes.size(), bytes);
  }

  FakeDisk& disk_;
};

}  // namespace support
