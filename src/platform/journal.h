// The record a run on an existing result keeps beside it, ".NAME.votamberlit-rollback", so that
// the next run can undo what a killed one did, and the rules by which that next run believes one.
//
// A journal is made by the run's own user, as a new file (never through a link, never one that
// existed), readable by that user alone. It holds a header (a format version, what the run does,
// the identity of the result including what tells it from a later file given the same number,
// the length to cut back to or of the kept bytes, and checksums of the header and of the kept
// bytes), two slots of progress written in turn, and for a rewrite in place the former bytes. The
// header is written last and flushed after the bytes, so that a header that checks out vouches
// for them.
//
// The progress record says, before and after each change of the result, how far the run got and
// what size and modification time the result had after its last change; it is not flushed, as a
// kill leaves the system's cache to the next run. The next run plays a journal back only when the
// result is exactly as the record says (or as the change under way can have left it); otherwise
// somebody has written the result since, and it is left as that somebody left it: an append's own
// bytes are taken out of the middle (another program's lines after them copied into the journal
// first, and only where the record says where the own bytes end), the former bytes of a rewrite in
// place are kept under a name beside the result, and nothing is written over. A playback notes in
// the journal that it is under way before it changes the result, so that the next run plays it
// back again after a failure or a kill.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result_file_ops.h"

namespace platform {

enum class JournalKind : unsigned long long { kAppend = 1, kInPlace = 2 };

struct JournalHeader {
  JournalKind kind = JournalKind::kAppend;
  FileIdentity identity;
  unsigned long long incarnation = 0;
  // kAppend: the length the run's bytes begin at; kInPlace: how many former bytes are kept.
  unsigned long long formerLength = 0;
};

// The journal this run keeps.
class JournalWriter {
 public:
  // Makes the journal `name` in `folder` for `target`, with the former bytes read from `former`
  // for a rewrite in place, and makes it durable; nothing where the folder takes no new file
  // under that name. `start` is the target as the run found it.
  static std::unique_ptr<JournalWriter> Make(ResultFileOps& ops, const std::string& folder,
                                             const std::string& name, const OpenedTarget& target,
                                             JournalKind kind, unsigned long long formerLength,
                                             FileHandle former, FileState start);
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // Before a change of the target that leaves its size between `low` and `high`; for an append's
  // write, `bytes` are the ones it is about to write.
  void NoteChanging(unsigned long long low, unsigned long long high, std::string_view bytes = {});
  // The bytes an append has just written, of which the first few are noted, so that the next run
  // can tell them from another file's.
  void NoteOwnBytes(std::string_view bytes);
  // After it, with the run's bytes now in the target and the target's state.
  void NoteChanged(unsigned long long written, FileState after);
  const FileState& LastState() const { return last_; }

  unsigned long long FormerLength() const { return formerLength_; }
  // The kept former bytes, for reading back during the run.
  std::size_t ReadFormer(unsigned long long offset, char* buffer, std::size_t size) const;
  // Removes the journal's name; the file stays open until Close (on Windows, only a closed file
  // loses its name at once).
  void RemoveName();
  // Closes it; a name not removed stays, for the next run.
  void Close() noexcept;

 private:
  JournalWriter(ResultFileOps& ops, std::string folder, std::string name, FileHandle file);
  void WriteProgress(bool changing, unsigned long long low, unsigned long long high,
                     std::string_view leading);

  ResultFileOps& ops_;
  std::string folder_;
  std::string name_;
  FileHandle file_;
  unsigned long long formerLength_ = 0;
  unsigned long long sequence_ = 0;
  unsigned long long written_ = 0;
  FileState last_;
  std::string head_;
};

// What the next run did about journals that killed runs left.
struct JournalRecovery {
  // The files the former bytes of a rewrite in place were kept in, where the result had been
  // written since the killed run: folder and name of each.
  std::vector<std::string> keptFormerIn;
};

// Under the target's lock: plays back every journal in the target's folder that this run's user
// made for this very file and that checks out, removes the ones under `ownName` that are this
// user's and stale, and leaves every other file alone. Throws only where playing back a journal
// it trusts fails.
JournalRecovery RecoverFromJournals(ResultFileOps& ops, const OpenedTarget& target,
                                    const std::string& ownName, const std::string& suffix);

// Whether a file found beside the result can be one of this run's user's runs' files: a regular
// file with no other name, owned by the user (root believes only root's), opened without
// following a link. Nothing else is ever played back or removed.
bool MadeByThisRunsUser(const FoundFile& found);

// The name the former bytes of `name` are kept under beside it: "report.former.txt", then
// "report.former-2.txt" and on.
std::string KeptFormerName(const std::string& name, int attempt);

}  // namespace platform
