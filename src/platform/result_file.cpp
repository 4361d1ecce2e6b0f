// The result file's transaction, once for every system, over ResultFileOps. What is kept and in
// which order things reach the disk is decided here and in the files of its other phases
// (result_file_open.cpp, result_file_commit.cpp, result_file_rollback.cpp); the header says what
// it amounts to.
#include "platform/result_file.h"

#include <algorithm>
#include <utility>

#include "platform/result_file_target.h"

namespace platform {

ResultFile::Target::Target(const std::string& path, ports::ResultMode mode,
                           std::unique_ptr<ResultFileOps> ops)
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

ResultFile::Target::~Target() {
  if (!committed_) Restore();
  CloseAll();
}

// How many of `bytes` were written before a pipe's reader had taken nothing for `timeoutMs`.
std::size_t ResultFile::Target::Write(std::string_view bytes, int timeoutMs) {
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

std::size_t ResultFile::Target::ReadFormer(unsigned long long offset, char* buffer,
                                           std::size_t size) const {
  if (offset >= formerLength_) return 0;
  size = static_cast<std::size_t>(std::min<unsigned long long>(size, formerLength_ - offset));
  if (journal_ && journalHoldsBytes_) return journal_->ReadFormer(offset, buffer, size);
  return formerBytes_.Read(offset, buffer, size);
}

// Writes the front of `bytes` to where the run's bytes go, noting in the journal, where there
// is one, what the write may do to the target before it and what it did after it.
// Space is set aside (`reserve`) before the journal notes the target's state: that changes its
// modification time too.
void ResultFile::Target::WriteTracked(std::string_view& bytes, int timeoutMs, bool reserve) {
  const std::size_t before = bytes.size();
  const std::string_view whole = bytes;
  if (journal_) {
    const unsigned long long size = journal_->LastState().size;
    const unsigned long long end = kind_ == Kind::kAppended ? size + before : written_ + before;
    journal_->NoteChanging(size, std::max(size, end),
                           kind_ == Kind::kAppended ? bytes : std::string_view{});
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
void ResultFile::Target::ReserveAhead() {
  if (kind_ == Kind::kUnkept || kind_ == Kind::kInPlace) return;
  reservation_.Ahead(*ops_, out_, kind_ == Kind::kAppended ? formerLength_ : 0, written_);
}

// At the commit: what was set aside beyond the written end would otherwise stay taken.
void ResultFile::Target::ReleaseReserved() {
  if (!reservation_.Beyond(written_)) return;
  if (journal_) {
    const unsigned long long size = journal_->LastState().size;
    journal_->NoteChanging(size, size);
  }
  reservation_.Release(*ops_, out_, kind_ == Kind::kAppended ? formerLength_ : 0, written_);
}

void ResultFile::Target::UnlockAndCloseAll() noexcept {
  if (target_.file != kNoFile) ops_->Unlock(target_.file);
  CloseAll();
}

void ResultFile::Target::CloseAll() noexcept {
  if (journal_) LeaveJournal();
  formerBytes_.Close();
  for (FileHandle* file : {&target_.file, &staged_.file, &created_.file}) {
    ops_->CloseQuietly(std::exchange(*file, kNoFile));
  }
  out_ = kNoFile;
}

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
