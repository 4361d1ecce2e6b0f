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
//    have been written to a journal beside it, ".NAME.votamberlit-rollback", and flushed (see
//    journal.h). Where the folder takes no new file under that name, they are kept in memory or an
//    unnamed temporary file instead. A target that cannot be read back cannot be kept, and is
//    refused as access denied. At the commit the name must still lead to the target, else the
//    target is put back and the run fails as access denied.
//  - An append writes the length it starts from to the same journal before its first byte, and
//    cuts the file back to that length, unless the file no longer ends where the run left it. A
//    file that may grow but not be cut back (append-only) is refused at the open as access denied.
//  - The journal notes before and after every change of the target how far the run got.
//  - The folder is flushed after every change of names.
//  - A killed run is undone by the next run on the result, under the result's lock and before the
//    run opens its input (RecoverKilledRun): a journal is played back only where it is this run's
//    user's own, of this very file, whole, and the file is as the killed run left it; a staging
//    file of this user's that no run holds any more is removed. What anybody else left beside the
//    result is never read as a journal, removed or waited for.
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
#include <vector>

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

  // Undoes what a run killed on the result left, as opening it would, and nothing else: for a
  // caller that must read the result as an input before it opens it. Returns where the former
  // bytes of a killed rewrite in place were kept, beside the result, because the result had been
  // written since (the caller tells the user). Fails only where a journal it trusts cannot be
  // played back; a result it cannot open or lock now is left to the run's open.
  static std::vector<std::string> RecoverKilledRun(const std::string& path);
  static std::vector<std::string> RecoverKilledRun(const std::string& path,
                                                   std::unique_ptr<ResultFileOps> ops);
  // The same, of what opening this result found.
  const std::vector<std::string>& KeptFormerIn() const;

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
