// Putting the former state back, as well as the system allows, when a run fails or goes away
// uncommitted; nothing is reported from here.
#include <algorithm>
#include <optional>
#include <utility>

#include "platform/result_file_target.h"

namespace platform {

void ResultFile::Target::DropJournalQuietly() noexcept {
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
void ResultFile::Target::LeaveJournal() noexcept {
  if (!journal_) return;
  journal_->Close();
  journalHoldsBytes_ = false;
  journal_.reset();
}

// Puts the former state back as well as the system allows; nothing is reported from here.
void ResultFile::Target::Restore() noexcept {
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
void ResultFile::Target::CutAppendBack() noexcept {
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
void ResultFile::Target::PutFormerBytesBack() noexcept {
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

}  // namespace platform
