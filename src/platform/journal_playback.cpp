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

  bool NotHeld() { return ops_.TryLock(file_); }

  bool Names(const OpenedTarget& target) const {
    return header_.identity == target.identity && header_.incarnation == target.incarnation;
  }

  // Undoes the killed run over the target where it is as that run left it; else keeps out of
  // the way of whoever wrote it since. Returns where former bytes were kept instead.
  std::optional<std::string> PlayBack(const OpenedTarget& target) {
    const FileState now = ops_.StateOf(target.file);
    const Progress& progress = progress_;
    const bool asLeft = now == progress.after || (progress.changing && now.size >= progress.low &&
                                                  now.size <= progress.high);
    const unsigned long long former = header_.formerLength;
    std::string chunk(kCopyChunk, '\0');
    if (header_.kind == JournalKind::kAppend) {
      // The run's own bytes end here, the write under way taken as complete.
      const unsigned long long ownEnd = progress.changing
                                            ? std::max(progress.high, former + progress.written)
                                            : former + progress.written;
      if (asLeft) {
        if (now.size > former) ops_.Truncate(target.file, former);
      } else if (now.size > ownEnd && ownEnd > former) {
        // Another program appended after the killed run: its lines move down over the run's,
        // read through a handle of their own (the target's is for writing only).
        // Only where the run's first bytes are still there: a file made anew under the same
        // number holds another's.
        const FileHandle reader = ops_.OpenFormer(target.folder + target.name, target);
        if (reader == kNoFile) return std::nullopt;
        unsigned long long moved = 0;
        try {
          std::string head(static_cast<std::size_t>(progress.headLength), '\0');
          const bool own = progress.headLength != 0 &&
                           ops_.ReadAt(reader, former, head.data(), head.size()) == head.size() &&
                           ChecksumOf(head.data(), head.size()) == progress.headChecksum;
          if (!own) {
            ops_.CloseQuietly(reader);
            return std::nullopt;
          }
          moved = CopyRange(ops_, reader, ownEnd, target.file, former, now.size - ownEnd, chunk);
        } catch (...) {
          ops_.CloseQuietly(reader);
          throw;
        }
        ops_.CloseQuietly(reader);
        ops_.Truncate(target.file, former + moved);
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
  ResultFileOps& ops_;
  FileHandle file_;
  JournalHeader header_;
  bool kept_ = false;
  // The latest that checks out; none has sequence 0.
  Progress progress_;
};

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
        // run killed before it finished its header, a file deleted since) is no use to anyone;
        // nor is one without a header under another name that no run holds: its run had not
        // changed its file yet. One whose kept bytes do not check out is left for a person.
        remove = shape != FoundJournal::Shape::kDamaged &&
                 (name == ownName || (shape == FoundJournal::Shape::kTorn && journal.NotHeld()));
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
