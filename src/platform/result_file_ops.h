// The file operations the result file's transaction is written over, one implementation per system
// (posix/, win32/) and a fake in the tests. The transaction (result_file.cpp) decides what is kept,
// in which order things are made durable and what is undone (which journal to believe, what a
// name taken by somebody else means); an implementation only makes the calls and says what it
// found.
//
// One object serves one run on one result. What it must know of a file between two calls it keeps
// in a record of that handle, from the call that opened it to its close: for a target OpenTarget
// opened, what a new file must copy from it; on Windows, where each handle writes next. The
// writeback pacing behind AfterWrite follows the one file the run writes, so a second run needs
// an object of its own.
//
// Every operation that can fail throws IoError with the report's code for the system's error, after
// leaving nothing of its own behind (a file it made and could not finish is removed again). Handles
// are the system's own, carried as an integer; kNoFile stands for none. Names given to the
// operations are a folder (as returned by OpenTarget, ending in its separator) and a name in it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/result_file.h"
#include "ports/io_error.h"

namespace platform {

using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

struct OpenedTarget {
  enum class Shape {
    kMissing,  // no file has the name yet; `file` is kNoFile
    kRegular,  // a file with content that can be kept
    kOther,    // a device, pipe or the like: nothing to keep
  };
  Shape shape = Shape::kMissing;
  // Open for writing, not emptied (for an append, every write goes to its end).
  FileHandle file = kNoFile;
  FileIdentity identity;
  // What tells this file from a later one that the system gives the same identity after it is
  // deleted (its birth time, or else its generation; Windows: its creation time); 0 where unknown.
  unsigned long long incarnation = 0;
  // The system lets the file grow but not be cut back (an append-only flag).
  bool appendOnly = false;
  // Where the file the path leads to really is (links followed): its folder, ending in a
  // separator, and its name there. New files beside the target are made in that folder.
  std::string folder;
  std::string name;
};

// A file made beside the target. `named` is false for a file with no name yet (it gets one at
// Publish or Replace, and vanishes with the process before that).
struct NewFile {
  FileHandle file = kNoFile;
  bool named = false;
  // No file was made because `name` is another file's: another name may be tried.
  bool nameTaken = false;
};

// The length of an open file and when its content last changed (in the system's own units), for
// telling whether anyone wrote it since.
struct FileState {
  unsigned long long size = 0;
  unsigned long long modified = 0;
  friend bool operator==(const FileState&, const FileState&) = default;
};

// A file found under a name that a killed run may have left, opened only if it is a regular file
// reached without following a link (for reading, and for writing too where it is the running
// user's and allows it, so that a journal played back can note that its playback is under way);
// what the system says of it, not whether to trust it.
struct FoundFile {
  FileHandle file = kNoFile;  // kNoFile where it was not opened (not regular, not readable)
  bool regular = false;
  unsigned links = 0;
  bool ownedByRunningUser = false;
};

enum class LockOutcome {
  kTaken,
  // Another handle of the file holds it.
  kHeld,
  // The file system keeps no locks (some network file systems): none was taken.
  kNotKept,
};

enum class ReplaceOutcome {
  kReplaced,
  // The system refuses to rename over the target (a mounted file, another device); both files
  // are as they were, and the target can still be written in place.
  kRefused,
  // The staged name is another file's: nothing was changed.
  kNameTaken,
};

class ResultFileOps {
 public:
  virtual ~ResultFileOps() = default;

  // Opens what `path` names for writing without emptying it, or finds that nothing has the name
  // yet. A refusal to open is the run's failure to open.
  virtual OpenedTarget OpenTarget(const std::string& path, ports::ResultMode mode) = 0;
  // Whether `path` leads to a regular file (links followed), asked without opening it.
  virtual bool LeadsToRegularFile(const std::string& path) = 0;
  // What the name leads to now, or nothing where it leads to no file.
  virtual std::optional<FileIdentity> IdentityOf(const std::string& folder,
                                                 const std::string& name) = 0;
  // Takes the lock that keeps every other run off this file until the handle is closed, where
  // no other handle holds it and the file system keeps locks.
  virtual LockOutcome TryLock(FileHandle file) = 0;
  // Gives the lock up before the handle is closed, for a close that may fail to close it.
  virtual void Unlock(FileHandle file) noexcept = 0;

  // A new file in `folder`, to be given `name` at Publish or Replace, readable and writable:
  // unnamed where the system makes such files, else made under `name` itself (which must not
  // exist). For a rewrite (`like` given) it gets exactly what the target carries besides its
  // content (owner, access rules, attributes, flags), and kNoFile is returned where that cannot
  // be done or a rename could not replace the target unchanged: the target is then rewritten in
  // place. Without `like`, a file that cannot be made is an error, unless the name is taken.
  virtual NewFile CreateBeside(const std::string& folder, const std::string& name,
                               const OpenedTarget* like) = 0;
  // What has the name in `folder`, never followed through a link and never waited for (a pipe
  // or device is not opened); nothing where no file has the name. Never fails: a file that
  // cannot be looked at is reported as not opened.
  virtual std::optional<FoundFile> OpenFound(const std::string& folder,
                                             const std::string& name) = 0;
  // A new named file in `folder` that no other has; kNoFile when the folder takes no new file
  // (read-only, no right to add one) or the name is taken.
  virtual FileHandle CreateNamed(const std::string& folder, const std::string& name) = 0;
  // The target's bytes for reading, through a handle of their own; kNoFile when the name now
  // leads to another file than `target`'s.
  virtual FileHandle OpenFormer(const std::string& path, const OpenedTarget& target) = 0;
  // A file in the system's temporary folder that vanishes when it is closed.
  virtual FileHandle OpenScratch() = 0;

  // Writes the front of `bytes` and drops it from there, all of it unless `timeoutMs` is not
  // negative and a full pipe has taken nothing for that long. When it throws, `bytes` has lost
  // what was written before the failure.
  virtual void Write(FileHandle file, std::string_view& bytes, int timeoutMs) = 0;
  virtual void WriteAt(FileHandle file, unsigned long long offset, std::string_view bytes) = 0;
  // Up to `size` bytes at `offset`, fewer only at the end of the file. Safe on several threads.
  virtual std::size_t ReadAt(FileHandle file, unsigned long long offset, char* buffer,
                             std::size_t size) const = 0;
  virtual unsigned long long EndOffset(FileHandle file) = 0;
  virtual FileState StateOf(FileHandle file) = 0;
  virtual void Truncate(FileHandle file, unsigned long long length) = 0;
  // On the disk, so that a power cut cannot lose it.
  virtual void Flush(FileHandle file) = 0;
  // Closes, reporting a failure that may have lost written bytes; the handle is closed either way.
  virtual void Close(FileHandle file) = 0;
  virtual void CloseQuietly(FileHandle file) noexcept = 0;
  // Makes the folder's names as they now are durable.
  virtual void SyncFolder(const std::string& folder) = 0;

  // Gives the new file (unnamed, or named `stagedName`) the name `name` in `folder`; false,
  // changing nothing, when a file has that name meanwhile. An unnamed file is given its name
  // through its handle; a named one may have been closed.
  virtual bool Publish(NewFile& file, const std::string& folder, const std::string& stagedName,
                       const std::string& name) = 0;
  // Puts the staged file in the place of the target, which `target` holds open, in one step. Either
  // handle may be closed by it (and is then kNoFile); an unnamed staged file is named `stagedName`
  // on the way, and `staged.named` then says so; kNameTaken, changing nothing, where a file has
  // that name already. The new file is given the target's permission bits again after its last
  // write, which some systems clear bits of.
  virtual ReplaceOutcome Replace(NewFile& staged, FileHandle& target, const std::string& folder,
                                 const std::string& stagedName, const std::string& name) = 0;
  // The names in `folder` that end in `suffix`.
  virtual std::vector<std::string> NamesEndingIn(const std::string& folder,
                                                 const std::string& suffix) = 0;
  // Removes the name; a name already gone is no failure.
  virtual void Remove(const std::string& folder, const std::string& name) = 0;

  // Sets disk space aside for the bytes from `offset` to `offset + length` without changing the
  // file's length, so that the writes that follow need not find it page by page. Never reports:
  // false where nothing was set aside (a file system without it, a full disk), and the writes then
  // find their space as they go, failing only where they must. Space set aside beyond the file's
  // end stays taken until Release or a cut to a length.
  virtual bool Reserve(FileHandle file, unsigned long long offset, unsigned long long length) = 0;
  // Gives back the space set aside beyond `length`, the file's length as the run wrote it; leaves
  // the file as it is where it no longer has that length (another program appended to it). Never
  // reports: space not given back costs room on the disk, not bytes of the result.
  virtual void Release(FileHandle file, unsigned long long length) = 0;

  // Called after each write of a rewrite or append with how many bytes the run has written from
  // `base` on; lets the system send them on to the disk in steps.
  virtual void AfterWrite(FileHandle file, unsigned long long base,
                          unsigned long long written) noexcept = 0;
};

// The error of a run on a result that another run holds: "File access denied", as for any file
// the run may not write now.
inline ports::IoError BusyResultError() { return ports::IoError(ports::kFileAccessDenied); }

// Whether a run may go on with the file after TryLock. Where the file system keeps no locks, runs
// are not kept apart: a result on it stays writable, as it is for every other program.
inline bool NoOtherRunHolds(LockOutcome outcome) { return outcome != LockOutcome::kHeld; }

// This system's operations.
std::unique_ptr<ResultFileOps> SystemResultFileOps();

}  // namespace platform
