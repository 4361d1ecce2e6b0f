// The commit of each kind of run: what makes the new content the result's for good.
#include <algorithm>
#include <optional>
#include <utility>

#include "platform/result_file_target.h"

namespace platform {

namespace {

constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

}  // namespace

void ResultFile::Target::Commit() {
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

// The name must still lead to the target, else the bytes would go to a file nobody finds under
// it; the target is then put back as it was.
void ResultFile::Target::CommitInPlace() {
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

void ResultFile::Target::CommitStaged() {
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
void ResultFile::Target::DropJournal() {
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

void ResultFile::Target::DropStagedFile() {
  FileHandle staged = std::exchange(staged_.file, kNoFile);
  ops_->CloseQuietly(staged);
  if (std::exchange(staged_.named, false)) RemoveQuietly(stagedName_);
}

// Once the change is made, a folder that fails to flush its names cannot be undone any more; the
// names are right for everyone that looks, as are bytes whose close fails after their flush.
void ResultFile::Target::SyncFolderQuietly() noexcept {
  try {
    ops_->SyncFolder(target_.folder);
  } catch (...) {
  }
}

void ResultFile::Target::RemoveQuietly(const std::string& name) noexcept {
  try {
    ops_->Remove(target_.folder, name);
    ops_->SyncFolder(target_.folder);
  } catch (...) {
  }
}

}  // namespace platform
