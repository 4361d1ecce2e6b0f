// Opening a result: its lock, what a killed run left undone first, and the kind of run it becomes.
#include <algorithm>
#include <optional>
#include <utility>

#include "platform/result_file_target.h"

namespace platform {

namespace {

// Putting bytes back runs while an error is on its way; its buffer is allocated beforehand.
constexpr std::size_t kRestoreChunk = std::size_t{64} << 10;
// How many times a target replaced between its open and its lock is opened again.
constexpr int kOpenAttempts = 8;

}  // namespace

ResultFile::Target::Target(const std::string& path, std::unique_ptr<ResultFileOps> ops,
                           RecoveryOnly)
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

// Opens the target and takes its lock; false where another run holds it.
bool ResultFile::Target::OpenAndLock() {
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

void ResultFile::Target::Open() {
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
NewFile ResultFile::Target::CreateStaged(const OpenedTarget* like) {
  for (int attempt = 0; attempt < kStagingNames; ++attempt) {
    NewFile made = ops_->CreateBeside(target_.folder, StagingName(attempt), like);
    if (made.nameTaken) continue;
    stagedName_ = StagingName(attempt);
    return made;
  }
  return {};
}

// What a killed run on this result left: a staging file of this user's that no run holds any
// more is removed, and a journal of this very file is played back. Files of anybody else are
// left alone, and stop nothing.
void ResultFile::Target::UndoKilledRun() {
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
void ResultFile::Target::StartAppend() {
  formerLength_ = ops_->EndOffset(out_);
  journal_ = JournalWriter::Make(*ops_, target_.folder, RollbackName(), target_,
                                 JournalKind::kAppend, formerLength_, kNoFile, ops_->StateOf(out_));
  appendStartKnown_ = true;
}

// Keeps the bytes the target holds, for writing them back.
void ResultFile::Target::KeepFormerBytes() {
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

}  // namespace platform
