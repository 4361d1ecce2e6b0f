// The file the cut lines are written to, changed only by a complete run: until Commit succeeds, the
// file's former state can be restored, and it is restored when the object goes away uncommitted or
// when Commit itself fails. Writes go straight to the system (callers buffer), short writes are
// completed, and every failure of opening, writing, flushing or closing is an IoError.
//
// How the former state is kept, in words the transaction (result_file.cpp) follows on every system:
//  - One run at a time: a run locks its result from its open to its commit or rollback, and a run
//    on a result another run holds fails at once, as access denied, changing nothing.
//  - A new result is written as a file with no name yet in the result's folder (where the system
//    has none, under ".NAME.votamberlit-new") and given its name only at the commit.
//  - Replacing by rename: the new content is written the same way, flushed to the disk, and then
//    renamed over the target. That is only done where the rename cannot change anything but the
//    content: the target (links followed) is a regular file with a single name, owned by the
//    running user, and the new file can be given exactly what the target carries (permission bits,
//    group, access rules, extended attributes, flags) and no access the target did not give. Just
//    before the rename, the target's name must still lead to the file that was checked.
//  - Rewriting in place otherwise (or when the system refuses the rename as busy or across
//    devices): the target itself is overwritten and cut to the new length, after its former bytes
//    have been written to a rollback file beside it, ".NAME.votamberlit-rollback", and flushed.
//    Where the folder takes no new file, they are kept in memory or an unnamed temporary file
//    instead. A target that cannot be read back cannot be kept, and is refused as access denied.
//  - An append writes the length it starts from to the same rollback file before its first byte,
//    and cuts the file back to that length, unless the file no longer ends where the run left it.
//  - The folder is flushed after every change of names.
//  - A killed run is undone by the next run on the result: a rollback file is played back and a
//    staging file its run no longer holds is removed, before anything else is done.
//  - Whoever may write the target at all may rewrite it: the first thing opening does is open the
//    target for writing without emptying it, and a refusal is the run's failure to open.
// A device, pipe or similar target has no content to keep; a pipe with no reader on its other end
// is refused rather than waited for.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "ports/result_mode.h"

namespace platform {

class ResultFileOps;

class ResultFile {
 public:
  ResultFile(const std::string& path, ports::ResultMode mode);
  // The same over other file operations than the system's (the tests' fake).
  ResultFile(const std::string& path, ports::ResultMode mode, std::unique_ptr<ResultFileOps> ops);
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
  // end. Only while OverwritesInPlace(); safe on several threads, and still after a write has
  // failed, until the object goes away and puts the former bytes back.
  std::size_t ReadFormer(unsigned long long offset, char* buffer, std::size_t size) const;

 private:
  class Target;
  std::unique_ptr<Target> target_;
};

}  // namespace platform
