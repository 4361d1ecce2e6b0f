// The next run's side of a journal: which one it believes, and the playback over the result.
#include <algorithm>
#include <array>
#include <utility>

#include "platform/copy_range.h"
#include "platform/journal.h"
#include "platform/journal_format.h"

namespace platform {

namespace {

constexpr std::size_t kCopyChunk = std::size_t{1} << 20;
// How many names the kept former bytes of one result are tried under.
constexpr int kKeptNameAttempts = 20;

}  // namespace

std::string KeptFormerName(const std::string& name, int attempt) {
  const std::size_t dot = name.rfind('.');
  // A name that is all extension (".profile") keeps it whole.
  const bool hasExtension = dot != std::string::npos && dot != 0;
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : std::string();
  const std::string mark = attempt <= 1 ? ".former" : ".former-" + std::to_string(attempt);
  return stem + mark + extension;
}

namespace {

// One journal found beside the target, read and judged.
class FoundJournal {
 public:
  FoundJournal(ResultFileOps& ops, FileHandle file) : ops_(ops), file_(file) {}
  ~FoundJournal() { ops_.CloseQuietly(file_); }
  FoundJournal(const FoundJournal&) = delete;
  FoundJournal& operator=(const FoundJournal&) = delete;

  enum class Shape {
    kTorn,     // no header yet: its run was killed before it wrote one
    kDamaged,  // not a whole journal of this format
    kWhole,
  };

  Shape Read() {
    std::array<char, kBodyOffset> front{};
    const std::size_t got = ops_.ReadAt(file_, 0, front.data(), front.size());
    // The header is written last, over zeros: none yet means its run was killed before it changed
    // its file. Anything else that does not check out (another version's, an older program's
    // rollback file, a damaged one) may be somebody's only copy of their bytes.
    const bool noHeader =
        got < kHeaderSize || std::all_of(front.begin(), front.begin() + kHeaderSize,
                                         [](char byte) { return byte == 0; });
    if (noHeader) return Shape::kTorn;
    const std::optional<DecodedHeader> decoded = DecodeHeader(front.data(), kHeaderSize);
    if (!decoded || got < kFirstSlot + 2 * kSlotSize) return Shape::kDamaged;
    header_ = decoded->header;
    for (std::size_t slot = 0; slot < 2; ++slot) {
      const std::optional<Progress> progress =
          DecodeProgress(front.data() + kFirstSlot + slot * kSlotSize);
      if (progress && progress->sequence > progress_.sequence) progress_ = *progress;
    }
    if (progress_.sequence == 0) return Shape::kDamaged;
    if (header_.kind == JournalKind::kAppend) return Shape::kWhole;
    Checksum body;
    std::string chunk(kCopyChunk, '\0');
    const unsigned long long length =
        CopyRange(ops_, file_, kBodyOffset, kNoFile, 0, kToTheEnd, chunk,
                  [&](std::string_view piece) { body.Add(piece); });
    return length == header_.formerLength && body.Value() == decoded->bodyChecksum
               ? Shape::kWhole
               : Shape::kDamaged;
  }

  bool NotHeld() { return NoOtherRunHolds(ops_.TryLock(file_)); }

  bool Names(const OpenedTarget& target) const {
    return header_.identity == target.identity && header_.incarnation == target.incarnation;
  }

  const FileIdentity& Identity() const { return header_.identity; }

  // Undoes the killed run over the target where it is as that run left it; else keeps out of
  // the way of whoever wrote it since. Returns where former bytes were kept instead.
  std::optional<std::string> PlayBack(const OpenedTarget& target) {
    const FileState now = ops_.StateOf(target.file);
    Progress progress = progress_;
    if (header_.kind == JournalKind::kAppend && progress.changing && progress.leadingLength != 0 &&
        now.size > progress.low && !BeginsAsTheWriteUnderWay(target, progress, now.size)) {
      // The killed write put none of its bytes after the run's known end: what is there is
      // another program's, and the run's own bytes end where the record last knew them.
      progress.changing = false;
    }
    const bool asLeft = now == progress.after || (progress.changing && now.size >= progress.low &&
                                                  now.size <= progress.high);
    const unsigned long long former = header_.formerLength;
    std::string chunk(kCopyChunk, '\0');
    if (header_.kind == JournalKind::kAppend && progress.moved != 0) {
      // A playback that moved another program's lines was stopped: it is done again from the copy
      // in the body, unless the result was written since.
      if (!asLeft) {
        kept_ = true;
        return std::nullopt;
      }
      MoveKeptDown(target, chunk);
      return std::nullopt;
    }
    if (asLeft) {
      // A playback that fails or is killed half way leaves a result the next run must still take
      // for the one this journal puts back, not for somebody's edit: noted before it starts.
      NotePlayback(now, std::min(now.size, former), std::max(now.size, former));
    }
    if (header_.kind == JournalKind::kAppend) {
      // The run's own bytes end here. Where it was killed in a write, they end anywhere the
      // write got to, and another program's lines after them begin there: nothing tells where,
      // and the result is left as it is rather than lose any of theirs.
      const unsigned long long ownEnd = former + progress.written;
      const bool endKnown = !progress.changing || progress.low == progress.high;
      if (asLeft) {
        if (now.size > former) ops_.Truncate(target.file, former);
      } else if (endKnown && now.size > ownEnd && ownEnd > former) {
        // Another program appended after the killed run: its lines move down over the run's,
        // read through a handle of their own (the target's is for writing only).
        // Only where the run's first bytes are still there: a file made anew under the same
        // number holds another's.
        FileHandle reader = ops_.OpenFormer(target.folder + target.name, target);
        if (reader == kNoFile) return std::nullopt;
        try {
          std::string head(static_cast<std::size_t>(progress.headLength), '\0');
          const bool own = progress.headLength != 0 &&
                           ops_.ReadAt(reader, former, head.data(), head.size()) == head.size() &&
                           ChecksumOf(head.data(), head.size()) == progress.headChecksum;
          if (!own) {
            ops_.CloseQuietly(reader);
            return std::nullopt;
          }
          // Moving them is no step a failure or a kill can be undone from: they are copied to
          // the journal first, which a playback stopped half way then moves again.
          Checksum sum;
          const unsigned long long length =
              CopyRange(ops_, reader, ownEnd, file_, kBodyOffset, now.size - ownEnd, chunk,
                        [&](std::string_view piece) { sum.Add(piece); });
          ops_.CloseQuietly(std::exchange(reader, kNoFile));
          ops_.Flush(file_);
          Progress noted = progress_;
          noted.moved = length;
          noted.movedChecksum = sum.Value();
          WriteNoted(noted, now, former + length, now.size);
        } catch (...) {
          ops_.CloseQuietly(reader);
          throw;
        }
        MoveKeptDown(target, chunk);
        return std::nullopt;
      } else {
        return std::nullopt;
      }
      ops_.Flush(target.file);
      return std::nullopt;
    }
    if (asLeft) {
      const unsigned long long copied =
          CopyRange(ops_, file_, kBodyOffset, target.file, 0, former, chunk);
      if (copied != former) throw ports::IoError(ports::kReadBeyondEndOfFile);
      ops_.Truncate(target.file, former);
      ops_.Flush(target.file);
      return std::nullopt;
    }
    // Written since: the user's content stays, and the former bytes go where a user finds them.
    for (int attempt = 1; attempt <= kKeptNameAttempts; ++attempt) {
      const std::string name = KeptFormerName(target.name, attempt);
      const FileHandle kept = ops_.CreateNamed(target.folder, name);
      if (kept == kNoFile) continue;
      try {
        const unsigned long long copied =
            CopyRange(ops_, file_, kBodyOffset, kept, 0, former, chunk);
        if (copied != former) throw ports::IoError(ports::kReadBeyondEndOfFile);
        ops_.Flush(kept);
        ops_.Close(kept);
      } catch (...) {
        ops_.CloseQuietly(kept);
        ops_.Remove(target.folder, name);
        throw;
      }
      ops_.SyncFolder(target.folder);
      return target.folder + name;
    }
    // Nowhere to keep them (every name taken, by somebody else perhaps): the journal stays, and
    // the result as it is.
    kept_ = true;
    return std::nullopt;
  }

  // Whether PlayBack left the journal as the one copy of bytes it had nowhere else to keep.
  bool Kept() const { return kept_; }

 private:
  // A playback is idempotent: once noted as a change under way that leaves the target's size
  // between `low` and `high`, the next run plays it back again whatever the playback got to.
  // Flushed, as the playback's own writes are.
  // Whether the bytes after the end the record last knew begin as the write under way began: a
  // kill in that write may have left any front of its bytes there, and another program appending
  // after the kill puts its own bytes there instead.
  bool BeginsAsTheWriteUnderWay(const OpenedTarget& target, const Progress& progress,
                                unsigned long long size) {
    FileHandle reader = ops_.OpenFormer(target.folder + target.name, target);
    if (reader == kNoFile) return true;
    std::array<char, kLeadingSize> there{};
    const std::size_t length = static_cast<std::size_t>(
        std::min<unsigned long long>(progress.leadingLength, size - progress.low));
    std::size_t got = 0;
    try {
      got = ops_.ReadAt(reader, progress.low, there.data(), length);
    } catch (...) {
      ops_.CloseQuietly(reader);
      throw;
    }
    ops_.CloseQuietly(reader);
    return got == length && std::equal(there.begin(), there.begin() + static_cast<long>(length),
                                       progress.leading.begin());
  }

  void NotePlayback(const FileState& now, unsigned long long low, unsigned long long high) {
    WriteNoted(progress_, now, low, high);
  }

  void WriteNoted(Progress noted, const FileState& now, unsigned long long low,
                  unsigned long long high) {
    noted.sequence = progress_.sequence + 1;
    noted.after = now;
    noted.changing = true;
    noted.low = low;
    noted.high = high;
    noted.leadingLength = 0;
    const std::array<char, kSlotSize> bytes = EncodeProgress(noted);
    ops_.WriteAt(file_, kFirstSlot + (noted.sequence % 2) * kSlotSize,
                 std::string_view(bytes.data(), bytes.size()));
    ops_.Flush(file_);
    progress_ = noted;
  }

  // Puts another program's lines, kept in the body, where the killed append's bytes began, and
  // cuts the result after them.
  void MoveKeptDown(const OpenedTarget& target, std::string& chunk) {
    const unsigned long long former = header_.formerLength;
    Checksum sum;
    const unsigned long long length =
        CopyRange(ops_, file_, kBodyOffset, kNoFile, 0, progress_.moved, chunk,
                  [&](std::string_view piece) { sum.Add(piece); });
    // A copy that does not check out is left for a person, and the result as it is.
    if (length != progress_.moved || sum.Value() != progress_.movedChecksum) {
      kept_ = true;
      return;
    }
    CopyRange(ops_, file_, kBodyOffset, target.file, former, length, chunk);
    ops_.Truncate(target.file, former + length);
    ops_.Flush(target.file);
  }

  ResultFileOps& ops_;
  FileHandle file_;
  JournalHeader header_;
  bool kept_ = false;
  // The latest that checks out; none has sequence 0.
  Progress progress_;
};

}  // namespace

namespace {

// Whether some name in `folder` may still lead to the file `identity` names: the result's name was
// given to another file (`mv` over it) while the killed run's file lives on under a second name,
// whose run plays the journal back. A reused number counts too, and a folder that cannot be listed.
bool MayBeNamedInFolder(ResultFileOps& ops, const std::string& folder,
                        const FileIdentity& identity) {
  try {
    for (const std::string& name : ops.NamesEndingIn(folder, "")) {
      if (ops.IdentityOf(folder, name) == identity) return true;
    }
  } catch (const ports::IoError&) {
    return true;
  }
  return false;
}

}  // namespace

bool MadeByThisRunsUser(const FoundFile& found) {
  return found.file != kNoFile && found.regular && found.links == 1 && found.ownedByRunningUser;
}

JournalRecovery RecoverFromJournals(ResultFileOps& ops, const OpenedTarget& target,
                                    const std::string& ownName, const std::string& suffix) {
  JournalRecovery recovery;
  // Its own name first, then every other in the folder: a run on another name of the same file
  // may have been killed. A folder that cannot be listed is looked at under the own name only.
  std::vector<std::string> names = {ownName};
  try {
    for (std::string& name : ops.NamesEndingIn(target.folder, suffix)) {
      if (name != ownName) names.push_back(std::move(name));
    }
  } catch (const ports::IoError&) {
  }
  for (const std::string& name : names) {
    const std::optional<FoundFile> found = ops.OpenFound(target.folder, name);
    if (!found) continue;
    if (!MadeByThisRunsUser(*found)) {
      ops.CloseQuietly(found->file);
      continue;
    }
    // Closed before its name is removed: Windows keeps the name of an open file.
    bool remove = false;
    {
      FoundJournal journal(ops, found->file);
      const FoundJournal::Shape shape = journal.Read();
      if (shape == FoundJournal::Shape::kWhole && journal.Names(target)) {
        if (std::optional<std::string> kept = journal.PlayBack(target)) {
          recovery.keptFormerIn.push_back(std::move(*kept));
        }
        remove = !journal.Kept();
      } else {
        // The target's lock is this run's, so no run still going on has a journal of this file.
        // One under the own name that is this user's and of no file the name leads to now (a
        // run killed before it finished its header, a file deleted since) is no use to anyone,
        // unless its file lives on under another name here; nor is one without a header under
        // another name that no run holds: its run had not changed its file yet. One whose kept
        // bytes do not check out is left for a person.
        remove = shape != FoundJournal::Shape::kDamaged &&
                 (name == ownName || (shape == FoundJournal::Shape::kTorn && journal.NotHeld()));
        // The target under the journal's number is a later file: no two files share one.
        if (remove && shape == FoundJournal::Shape::kWhole &&
            !(journal.Identity() == target.identity) &&
            MayBeNamedInFolder(ops, target.folder, journal.Identity())) {
          remove = false;
        }
      }
    }
    if (remove) {
      ops.Remove(target.folder, name);
      ops.SyncFolder(target.folder);
    }
  }
  return recovery;
}

}  // namespace platform
