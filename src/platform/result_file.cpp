// The result file's transaction, once for every system, over ResultFileOps. What is kept and in
// which order things reach the disk is decided here; the header says what it amounts to.
#include "platform/result_file.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/copy_range.h"
#include "platform/former_bytes.h"
#include "platform/journal.h"
#include "platform/result_file_ops.h"
#include "platform/space_reservation.h"

namespace platform {

namespace {

constexpr std::size_t kCopyChunk = std::size_t{1} << 20;
// Putting bytes back runs while an error is on its way; its buffer is allocated beforehand.
constexpr std::size_t kRestoreChunk = std::size_t{64} << 10;
// How many times a target replaced between its open and its lock is opened again.
constexpr int kOpenAttempts = 8;
// How many staging names are tried where another file has the first: one somebody else left
// beside the result stops no run.
constexpr int kStagingNames = 4;

constexpr const char* kStagingSuffix = ".votamberlit-new";
constexpr const char* kRollbackSuffix = ".votamberlit-rollback";

}  // namespace

class ResultFile::Target {
 public:
  enum class Kind {
    kCreated,   // a new file that takes the name at the commit; dropped
    kAppended,  // cut back to its former length
    kStaged,    // a new file beside it takes its place on Commit
    kInPlace,   // overwritten; its former bytes are written back
    kUnkept,    // a device or pipe: nothing to keep
  };

  Target(const std::string& path, ports::ResultMode mode, std::unique_ptr<ResultFileOps> ops)
      : ops_(std::move(ops)), path_(path), mode_(mode) {
    // A constructor that throws is not followed by the destructor, so it cleans up here.
    try {
      Open();
    } catch (...) {
      Restore();
      CloseAll();
      throw;
    }
  }

  // Only undoes what a killed run left on the result; a result this run cannot open or lock now
  // is left to the run's own open to report.
  struct RecoveryOnly {};
  Target(const std::string& path, std::unique_ptr<ResultFileOps> ops, RecoveryOnly)
      : ops_(std::move(ops)), path_(path), mode_(ports::ResultMode::kAppend) {
    committed_ = true;
    try {
      // A pipe or device is not opened here: its reader would take the close for an end.
      if (!ops_->LeadsToRegularFile(path_)) return;
      if (!OpenAndLock()) return;
      UndoKilledRun();
      // Given up by itself: the run that follows takes it on a handle of its own.
      if (target_.file != kNoFile) ops_->Unlock(target_.file);
    } catch (const ports::IoError&) {
      UnlockAndCloseAll();
      if (playingBack_) throw;
      return;
    } catch (...) {
      UnlockAndCloseAll();
      throw;
    }
    CloseAll();
  }

  ~Target() {
    if (!committed_) Restore();
    CloseAll();
  }

  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  // How many of `bytes` were written before a pipe's reader had taken nothing for `timeoutMs`.
  std::size_t Write(std::string_view bytes, int timeoutMs) {
    std::string_view rest = bytes;
    // In place, the cut's other threads may still be reading the former bytes when a write
    // fails: they are put back when this object goes away, once those reads are over.
    const auto guarded = [this](auto step) {
      if (kind_ == Kind::kInPlace) {
        step();
      } else {
        Guarded(step);
      }
    };
    guarded([&] {
      if (kind_ == Kind::kAppended && !appendStartKnown_) StartAppend();
      WriteTracked(rest, timeoutMs, true);
      // A new result is neither paced nor flushed: a kill cannot tear it, as it has no name
      // until the commit, and nothing was there before it that a power cut could take.
      if (kind_ != Kind::kUnkept && kind_ != Kind::kCreated) {
        ops_->AfterWrite(out_, kind_ == Kind::kAppended ? formerLength_ : 0, written_);
      }
    });
    return bytes.size() - rest.size();
  }

  void Commit() {
    Guarded([&] {
      switch (kind_) {
        case Kind::kCreated:
          ReleaseReserved();
          // A named one (on a network file system, say) is closed first, so that a close that
          // reports lost bytes fails the run; an unnamed one needs its handle to get its name.
          if (created_.named) {
            out_ = kNoFile;
            ops_->Close(std::exchange(created_.file, kNoFile));
          }
          // A file made under the name meanwhile is another run's: this one is the second.
          if (!ops_->Publish(created_, target_.folder, stagedName_, target_.name)) {
            throw BusyResultError();
          }
          // The new file has its name now and is no longer the run's to remove.
          created_.named = false;
          pointOfNoReturn_ = true;
          SyncFolderQuietly();
          break;
        case Kind::kStaged:
          CommitStaged();
          break;
        case Kind::kInPlace:
          CommitInPlace();
          break;
        case Kind::kAppended:
          // An append to a file that another run has meanwhile replaced would be lost with it.
          if (appendStartKnown_ && !NameLeadsToTarget()) throw BusyResultError();
          ReleaseReserved();
          ops_->Flush(out_);
          DropJournal();
          break;
        case Kind::kUnkept:
          break;
      }
      if (kind_ == Kind::kUnkept) {
        FileHandle file = std::exchange(out_, kNoFile);
        target_.file = kNoFile;
        ops_->Close(file);
      }
    });
    committed_ = true;
    CloseAll();
  }

  bool OverwritesInPlace() const { return kind_ == Kind::kInPlace; }

  std::size_t ReadFormer(unsigned long long offset, char* buffer, std::size_t size) const {
    if (offset >= formerLength_) return 0;
    size = static_cast<std::size_t>(std::min<unsigned long long>(size, formerLength_ - offset));
    if (journal_ && journalHoldsBytes_) return journal_->ReadFormer(offset, buffer, size);
    return formerBytes_.Read(offset, buffer, size);
  }

  const std::vector<std::string>& KeptFormerIn() const { return keptFormerIn_; }

 private:
  std::string StagingName(int attempt) const {
    return "." + target_.name + kStagingSuffix + (attempt == 0 ? "" : std::to_string(attempt));
  }
  std::string RollbackName() const { return "." + target_.name + kRollbackSuffix; }

  bool NameLeadsToTarget() {
    return ops_->IdentityOf(target_.folder, target_.name) == target_.identity;
  }

  // Runs `step`; when it fails, restores the former state before the error goes on, so that the
  // error leaves every file as it was.
  template <class Step>
  void Guarded(Step step) {
    try {
      step();
    } catch (...) {
      if (!pointOfNoReturn_) Restore();
      committed_ = true;
      CloseAll();
      throw;
    }
  }

  // Opens the target and takes its lock; false where another run holds it.
  bool OpenAndLock() {
    for (int attempt = 1;; ++attempt) {
      target_ = ops_->OpenTarget(path_, mode_);
      out_ = target_.file;
      if (target_.shape != OpenedTarget::Shape::kRegular) return true;
      if (!NoOtherRunHolds(ops_->TryLock(target_.file))) return false;
      // Locked, but perhaps only after another run renamed a new file over it: the lock counts
      // only on the file the name leads to.
      if (NameLeadsToTarget()) return true;
      ops_->CloseQuietly(std::exchange(target_.file, kNoFile));
      out_ = kNoFile;
      if (attempt == kOpenAttempts) return false;
    }
  }

  void Open() {
    if (!OpenAndLock()) throw BusyResultError();
    if (target_.shape == OpenedTarget::Shape::kOther) {
      kind_ = Kind::kUnkept;
      return;
    }
    UndoKilledRun();
    if (target_.shape == OpenedTarget::Shape::kMissing) {
      created_ = CreateStaged(nullptr);
      if (created_.file == kNoFile) throw ports::IoError(ports::kFileAccessDenied);
      kind_ = Kind::kCreated;
      out_ = created_.file;
      ops_->TryLock(created_.file);
      return;
    }
    // Bytes this run could not take back again are never written.
    if (target_.appendOnly) throw ports::IoError(ports::kFileAccessDenied);
    if (mode_ == ports::ResultMode::kAppend) {
      kind_ = Kind::kAppended;
      return;
    }
    NewFile staged = CreateStaged(&target_);
    if (staged.file != kNoFile) {
      staged_ = staged;
      kind_ = Kind::kStaged;
      out_ = staged_.file;
      ops_->TryLock(staged_.file);
      return;
    }
    KeepFormerBytes();
  }

  // A new file beside the target under the first staging name nobody else has.
  NewFile CreateStaged(const OpenedTarget* like) {
    for (int attempt = 0; attempt < kStagingNames; ++attempt) {
      NewFile made = ops_->CreateBeside(target_.folder, StagingName(attempt), like);
      if (made.nameTaken) continue;
      stagedName_ = StagingName(attempt);
      return made;
    }
    return {};
  }

  // Writes the front of `bytes` to where the run's bytes go, noting in the journal, where there
  // is one, what the write may do to the target before it and what it did after it.
  // Space is set aside (`reserve`) before the journal notes the target's state: that changes its
  // modification time too.
  void WriteTracked(std::string_view& bytes, int timeoutMs, bool reserve) {
    const std::size_t before = bytes.size();
    const std::string_view whole = bytes;
    if (journal_) {
      const unsigned long long size = journal_->LastState().size;
      const unsigned long long end = kind_ == Kind::kAppended ? size + before : written_ + before;
      journal_->NoteChanging(size, std::max(size, end));
    }
    try {
      ops_->Write(out_, bytes, timeoutMs);
    } catch (...) {
      written_ += before - bytes.size();
      throw;
    }
    written_ += before - bytes.size();
    if (journal_ && kind_ == Kind::kAppended) {
      journal_->NoteOwnBytes(whole.substr(0, before - bytes.size()));
    }
    if (reserve) ReserveAhead();
    if (journal_) journal_->NoteChanged(written_, ops_->StateOf(out_));
  }

  // Keeps disk space set aside ahead of the writer, so that the file system finds it in large
  // pieces rather than page by page as the file grows. Only after a write: a run killed before
  // its first byte leaves an appended file with nothing beyond its end, and one killed later has
  // its file cut back to its former length by the next run, which frees what lies beyond. A file
  // written in place is left to grow as it does: its rollback cuts it only when it grew.
  void ReserveAhead() {
    if (kind_ == Kind::kUnkept || kind_ == Kind::kInPlace) return;
    reservation_.Ahead(*ops_, out_, kind_ == Kind::kAppended ? formerLength_ : 0, written_);
  }

  // At the commit: what was set aside beyond the written end would otherwise stay taken.
  void ReleaseReserved() {
    if (!reservation_.Beyond(written_)) return;
    if (journal_) {
      const unsigned long long size = journal_->LastState().size;
      journal_->NoteChanging(size, size);
    }
    reservation_.Release(*ops_, out_, kind_ == Kind::kAppended ? formerLength_ : 0, written_);
  }

  // What a killed run on this result left: a staging file of this user's that no run holds any
  // more is removed, and a journal of this very file is played back. Files of anybody else are
  // left alone, and stop nothing.
  void UndoKilledRun() {
    for (int attempt = 0; attempt < kStagingNames; ++attempt) {
      const std::optional<FoundFile> found = ops_->OpenFound(target_.folder, StagingName(attempt));
      if (!found) continue;
      if (!MadeByThisRunsUser(*found)) {
        ops_->CloseQuietly(found->file);
        continue;
      }
      const bool abandoned = NoOtherRunHolds(ops_->TryLock(found->file));
      ops_->CloseQuietly(found->file);
      // A new result another run is making: the lock on the target cannot show it.
      if (!abandoned) throw BusyResultError();
      ops_->Remove(target_.folder, StagingName(attempt));
      ops_->SyncFolder(target_.folder);
    }
    if (target_.shape != OpenedTarget::Shape::kRegular) return;
    playingBack_ = true;
    JournalRecovery recovery = RecoverFromJournals(*ops_, target_, RollbackName(), kRollbackSuffix);
    playingBack_ = false;
    for (std::string& kept : recovery.keptFormerIn) keptFormerIn_.push_back(std::move(kept));
  }

  // Written before the first byte of the append, which is where the file is cut back to: someone
  // may have shortened the file since the open, and cutting back must not lengthen it again.
  void StartAppend() {
    formerLength_ = ops_->EndOffset(out_);
    journal_ =
        JournalWriter::Make(*ops_, target_.folder, RollbackName(), target_, JournalKind::kAppend,
                            formerLength_, kNoFile, ops_->StateOf(out_));
    appendStartKnown_ = true;
  }

  // Keeps the bytes the target holds, for writing them back.
  void KeepFormerBytes() {
    restoreChunk_.resize(kRestoreChunk);
    FileHandle reader = ops_->OpenFormer(path_, target_);
    // The name was given to another file since the open.
    if (reader == kNoFile) throw BusyResultError();
    try {
      journal_ = JournalWriter::Make(*ops_, target_.folder, RollbackName(), target_,
                                     JournalKind::kInPlace, 0, reader, ops_->StateOf(target_.file));
      if (journal_) {
        formerLength_ = journal_->FormerLength();
        journalHoldsBytes_ = true;
      } else {
        formerLength_ = formerBytes_.Keep(reader);
      }
    } catch (...) {
      ops_->CloseQuietly(reader);
      throw;
    }
    ops_->CloseQuietly(reader);
    kind_ = Kind::kInPlace;
  }

  // The name must still lead to the target, else the bytes would go to a file nobody finds under
  // it; the target is then put back as it was.
  void CommitInPlace() {
    if (!NameLeadsToTarget()) throw BusyResultError();
    if (journal_) {
      const unsigned long long size = journal_->LastState().size;
      journal_->NoteChanging(std::min(size, written_), std::max(size, written_));
    }
    ops_->Truncate(out_, written_);
    // Bytes beyond the new end are gone now, and must all be put back if flushing fails.
    cutShort_ = true;
    ops_->Flush(out_);
    DropJournal();
  }

  void CommitStaged() {
    ReleaseReserved();
    ops_->Flush(out_);
    // The name must still lead to the file whose access the new file copied.
    if (!NameLeadsToTarget()) throw BusyResultError();
    ReplaceOutcome outcome = ReplaceOutcome::kNameTaken;
    for (int attempt = 0; attempt < kStagingNames && outcome == ReplaceOutcome::kNameTaken;
         ++attempt) {
      if (!staged_.named) stagedName_ = StagingName(attempt);
      outcome = ops_->Replace(staged_, target_.file, target_.folder, stagedName_, target_.name);
    }
    if (outcome == ReplaceOutcome::kReplaced) {
      staged_.named = false;
      pointOfNoReturn_ = true;
      SyncFolderQuietly();
      out_ = staged_.file;
      return;
    }
    // Refused (a mounted file, another device), or every staging name somebody else's: the staged
    // bytes go over the target in place.
    FileHandle staged = staged_.file;
    KeepFormerBytes();
    out_ = target_.file;
    const unsigned long long length = std::exchange(written_, 0);
    std::string chunk(kCopyChunk, '\0');
    for (unsigned long long at = 0; at < length;) {
      const std::size_t got = ops_->ReadAt(staged, at, chunk.data(), chunk.size());
      if (got == 0) throw ports::IoError(ports::kReadBeyondEndOfFile);
      std::string_view rest(chunk.data(), got);
      WriteTracked(rest, -1, false);
      at += got;
    }
    DropStagedFile();
    CommitInPlace();
  }

  // At a commit: once the journal is gone, the new content is the result's for good.
  void DropJournal() {
    if (!journal_) {
      pointOfNoReturn_ = true;
      return;
    }
    // Removed while still open, so that a failure to remove can still put the bytes back from it.
    journal_->RemoveName();
    journal_.reset();
    pointOfNoReturn_ = true;
    SyncFolderQuietly();
  }

  void DropJournalQuietly() noexcept {
    if (!journal_) return;
    journal_->Close();
    journalHoldsBytes_ = false;
    try {
      journal_->RemoveName();
      ops_->SyncFolder(target_.folder);
    } catch (...) {
    }
    journal_.reset();
  }

  // Left for the next run, which plays it back.
  void LeaveJournal() noexcept {
    if (!journal_) return;
    journal_->Close();
    journalHoldsBytes_ = false;
    journal_.reset();
  }

  void DropStagedFile() {
    FileHandle staged = std::exchange(staged_.file, kNoFile);
    ops_->CloseQuietly(staged);
    if (std::exchange(staged_.named, false)) RemoveQuietly(stagedName_);
  }

  // Once the change is made, a folder that fails to flush its names cannot be undone any more; the
  // names are right for everyone that looks, as are bytes whose close fails after their flush.
  void SyncFolderQuietly() noexcept {
    try {
      ops_->SyncFolder(target_.folder);
    } catch (...) {
    }
  }

  void RemoveQuietly(const std::string& name) noexcept {
    try {
      ops_->Remove(target_.folder, name);
      ops_->SyncFolder(target_.folder);
    } catch (...) {
    }
  }

  // Puts the former state back as well as the system allows; nothing is reported from here.
  void Restore() noexcept {
    switch (kind_) {
      case Kind::kCreated:
        ops_->CloseQuietly(std::exchange(created_.file, kNoFile));
        out_ = kNoFile;
        if (std::exchange(created_.named, false)) RemoveQuietly(stagedName_);
        break;
      case Kind::kAppended:
        if (appendStartKnown_) CutAppendBack();
        break;
      case Kind::kStaged:
        out_ = kNoFile;
        DropStagedFile();
        break;
      case Kind::kInPlace:
        if (target_.file != kNoFile) PutFormerBytesBack();
        // Left from a rename the system refused.
        DropStagedFile();
        break;
      case Kind::kUnkept:
        break;
    }
  }

  // Only while the file ends where this run left it: bytes after them are someone else's.
  void CutAppendBack() noexcept {
    try {
      const unsigned long long end = ops_->EndOffset(target_.file);
      if (end == formerLength_ + written_) {
        if (journal_) journal_->NoteChanging(formerLength_, end);
        ops_->Truncate(target_.file, formerLength_);
      }
    } catch (...) {
      LeaveJournal();
      return;
    }
    DropJournalQuietly();
  }

  // Only what was overwritten goes back: a size limit may forbid writing the rest, which is
  // intact. A write that failed wrote nothing.
  void PutFormerBytesBack() noexcept {
    const unsigned long long end = cutShort_ ? formerLength_ : std::min(written_, formerLength_);
    try {
      if (journal_) {
        const unsigned long long size = ops_->EndOffset(target_.file);
        journal_->NoteChanging(std::min(size, formerLength_), std::max(size, formerLength_));
      }
      for (unsigned long long at = 0; at < end;) {
        const std::size_t size =
            static_cast<std::size_t>(std::min<unsigned long long>(restoreChunk_.size(), end - at));
        const std::size_t got = ReadFormer(at, restoreChunk_.data(), size);
        if (got == 0) throw ports::IoError(ports::kReadBeyondEndOfFile);
        ops_->WriteAt(target_.file, at, std::string_view(restoreChunk_.data(), got));
        at += got;
      }
      if (written_ > formerLength_ || cutShort_) ops_->Truncate(target_.file, formerLength_);
    } catch (...) {
      // The result is torn now, and its journal the one whole copy: kept for the next run.
      LeaveJournal();
      return;
    }
    try {
      ops_->Flush(target_.file);
    } catch (...) {
    }
    DropJournalQuietly();
  }

  void UnlockAndCloseAll() noexcept {
    if (target_.file != kNoFile) ops_->Unlock(target_.file);
    CloseAll();
  }

  void CloseAll() noexcept {
    if (journal_) LeaveJournal();
    formerBytes_.Close();
    for (FileHandle* file : {&target_.file, &staged_.file, &created_.file}) {
      ops_->CloseQuietly(std::exchange(*file, kNoFile));
    }
    out_ = kNoFile;
  }

  std::unique_ptr<ResultFileOps> ops_;
  std::string path_;
  ports::ResultMode mode_;
  Kind kind_ = Kind::kUnkept;
  OpenedTarget target_;
  NewFile created_;
  NewFile staged_;
  // The name the staged or created file has or is given on the way to its place.
  std::string stagedName_;
  // Where the run's bytes go: the target, or the new file that takes its place.
  FileHandle out_ = kNoFile;
  bool committed_ = false;
  // Set at the commit once the new content is in place for good: a failure after it undoes nothing.
  bool pointOfNoReturn_ = false;
  unsigned long long written_ = 0;
  // kAppended: the length to cut back to; kInPlace: the length of the kept bytes.
  unsigned long long formerLength_ = 0;
  std::unique_ptr<JournalWriter> journal_;
  bool journalHoldsBytes_ = false;
  // Where no journal keeps them.
  FormerBytes formerBytes_{*ops_};
  std::string restoreChunk_;
  bool cutShort_ = false;
  bool appendStartKnown_ = false;
  SpaceReservation reservation_;
  // While a journal this run trusts is played back: a failure then is the run's.
  bool playingBack_ = false;
  std::vector<std::string> keptFormerIn_;
};

ResultFile::ResultFile(const std::string& path, ports::ResultMode mode)
    : ResultFile(path, mode, SystemResultFileOps()) {}

ResultFile::ResultFile(const std::string& path, ports::ResultMode mode,
                       std::unique_ptr<ResultFileOps> ops) {
  // An empty name would otherwise read as a missing one, or as the current folder.
  if (path.empty()) throw ports::IoError(ports::kInvalidFilename);
  target_ = std::make_unique<Target>(path, mode, std::move(ops));
}

ResultFile::~ResultFile() = default;

std::vector<std::string> ResultFile::RecoverKilledRun(const std::string& path) {
  return RecoverKilledRun(path, SystemResultFileOps());
}

std::vector<std::string> ResultFile::RecoverKilledRun(const std::string& path,
                                                      std::unique_ptr<ResultFileOps> ops) {
  if (path.empty()) return {};
  Target recovery(path, std::move(ops), Target::RecoveryOnly{});
  return recovery.KeptFormerIn();
}

const std::vector<std::string>& ResultFile::KeptFormerIn() const { return target_->KeptFormerIn(); }

void ResultFile::Write(std::string_view bytes) { target_->Write(bytes, -1); }

std::size_t ResultFile::WriteWithin(std::string_view bytes, std::chrono::milliseconds limit) {
  return target_->Write(bytes, static_cast<int>(limit.count()));
}

void ResultFile::Commit() { target_->Commit(); }

bool ResultFile::OverwritesInPlace() const { return target_->OverwritesInPlace(); }

std::size_t ResultFile::ReadFormer(unsigned long long offset, char* buffer,
                                   std::size_t size) const {
  return target_->ReadFormer(offset, buffer, size);
}

}  // namespace platform
