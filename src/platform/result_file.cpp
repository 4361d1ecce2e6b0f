// The result file's transaction, once for every system, over ResultFileOps. What is kept and in
// which order things reach the disk is decided here; the header says what it amounts to.
#include "platform/result_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/result_file_ops.h"

namespace platform {

namespace {

// Former bytes up to this size are kept in memory where no rollback file can be made.
constexpr unsigned long long kFormerBytesInMemory = 1ull << 20;
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;
// Putting bytes back runs while an error is on its way; its buffer is allocated beforehand.
constexpr std::size_t kRestoreChunk = std::size_t{64} << 10;
// Disk space is set aside ahead of the writer by as much as it has written, at least the first and
// at most the second: a small result takes little, a large one few calls.
constexpr unsigned long long kReserveLeast = 1ull << 20;
constexpr unsigned long long kReserveMost = 64ull << 20;
// How many times a target replaced between its open and its lock is opened again.
constexpr int kOpenAttempts = 8;

constexpr const char* kStagingSuffix = ".votamberlit-new";
constexpr const char* kRollbackSuffix = ".votamberlit-rollback";

// The rollback file: a header, then (for a rewrite in place) the former bytes. The header is
// written last and flushed after the bytes, so that a header that reads as complete vouches for
// them; a run killed before that left its result untouched, and its rollback file is only removed.
constexpr std::array<char, 8> kRollbackMagic = {'V', 'o', 'T', 'r', 'b', 'k', '0', '1'};
enum class RollbackKind : unsigned long long { kAppend = 1, kInPlace = 2 };
struct RollbackHeader {
  RollbackKind kind{};
  FileIdentity identity;
  unsigned long long formerLength = 0;
};
constexpr std::size_t kRollbackHeaderSize = 8 + 4 * 8;

void PutNumber(char* at, unsigned long long value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

unsigned long long GetNumber(const char* at) {
  unsigned long long value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(at[i]);
  return value;
}

std::array<char, kRollbackHeaderSize> EncodeHeader(const RollbackHeader& header) {
  std::array<char, kRollbackHeaderSize> bytes{};
  std::copy(kRollbackMagic.begin(), kRollbackMagic.end(), bytes.begin());
  PutNumber(bytes.data() + 8, static_cast<unsigned long long>(header.kind));
  PutNumber(bytes.data() + 16, header.identity.device);
  PutNumber(bytes.data() + 24, header.identity.inode);
  PutNumber(bytes.data() + 32, header.formerLength);
  return bytes;
}

std::optional<RollbackHeader> DecodeHeader(const char* bytes, std::size_t size) {
  if (size != kRollbackHeaderSize ||
      !std::equal(kRollbackMagic.begin(), kRollbackMagic.end(), bytes)) {
    return std::nullopt;
  }
  RollbackHeader header;
  const unsigned long long kind = GetNumber(bytes + 8);
  if (kind != static_cast<unsigned long long>(RollbackKind::kAppend) &&
      kind != static_cast<unsigned long long>(RollbackKind::kInPlace)) {
    return std::nullopt;
  }
  header.kind = static_cast<RollbackKind>(kind);
  header.identity = {GetNumber(bytes + 16), GetNumber(bytes + 24)};
  header.formerLength = GetNumber(bytes + 32);
  return header;
}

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
      const unsigned long long before = rest.size();
      try {
        ops_->Write(out_, rest, timeoutMs);
      } catch (...) {
        written_ += before - rest.size();
        throw;
      }
      written_ += before - rest.size();
      ReserveAhead();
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
          ops_->Publish(created_, target_.folder, StagingName(), target_.name);
          // The new file has its name now and is no longer the run's to remove.
          created_.named = false;
          pointOfNoReturn_ = true;
          SyncFolderQuietly();
          break;
        case Kind::kStaged:
          CommitStaged();
          break;
        case Kind::kInPlace:
          ops_->Truncate(out_, written_);
          // Bytes beyond the new end are gone now, and must all be put back if flushing fails.
          cutShort_ = true;
          ops_->Flush(out_);
          DropRollbackFile();
          break;
        case Kind::kAppended:
          // An append to a file that another run has meanwhile replaced would be lost with it.
          if (appendStartKnown_ &&
              ops_->IdentityOf(target_.folder, target_.name) != target_.identity) {
            throw BusyResultError();
          }
          ReleaseReserved();
          ops_->Flush(out_);
          DropRollbackFile();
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
    if (rollback_ != kNoFile && rollbackHoldsBytes_) {
      return ops_->ReadAt(rollback_, kRollbackHeaderSize + offset, buffer, size);
    }
    if (formerCopy_ != kNoFile) return ops_->ReadAt(formerCopy_, offset, buffer, size);
    std::copy_n(formerBytes_.data() + offset, size, buffer);
    return size;
  }

 private:
  std::string StagingName() const { return "." + target_.name + kStagingSuffix; }
  std::string RollbackName() const { return "." + target_.name + kRollbackSuffix; }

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

  void Open() {
    for (int attempt = 1;; ++attempt) {
      target_ = ops_->OpenTarget(path_, mode_);
      out_ = target_.file;
      if (target_.shape != OpenedTarget::Shape::kRegular) break;
      if (!ops_->TryLock(target_.file)) throw BusyResultError();
      // Locked, but perhaps only after another run renamed a new file over it: the lock counts
      // only on the file the name leads to.
      if (ops_->IdentityOf(target_.folder, target_.name) == target_.identity) break;
      ops_->CloseQuietly(std::exchange(target_.file, kNoFile));
      out_ = kNoFile;
      if (attempt == kOpenAttempts) throw BusyResultError();
    }
    if (target_.shape == OpenedTarget::Shape::kOther) {
      kind_ = Kind::kUnkept;
      return;
    }
    UndoKilledRun();
    if (target_.shape == OpenedTarget::Shape::kMissing) {
      created_ = ops_->CreateBeside(target_.folder, StagingName(), nullptr);
      kind_ = Kind::kCreated;
      out_ = created_.file;
      ops_->TryLock(created_.file);
      return;
    }
    if (mode_ == ports::ResultMode::kAppend) {
      kind_ = Kind::kAppended;
      return;
    }
    NewFile staged = ops_->CreateBeside(target_.folder, StagingName(), &target_);
    if (staged.file != kNoFile) {
      staged_ = staged;
      kind_ = Kind::kStaged;
      out_ = staged_.file;
      ops_->TryLock(staged_.file);
      return;
    }
    KeepFormerBytes();
  }

  // Keeps disk space set aside ahead of the writer, so that the file system finds it in large
  // pieces rather than page by page as the file grows. Only after a write: a run killed before
  // its first byte leaves an appended file with nothing beyond its end, and one killed later has
  // its file cut back to its former length by the next run, which frees what lies beyond. A file
  // written in place is left to grow as it does: its rollback cuts it only when it grew. A
  // reservation refused, for a full disk too, is not tried again; the writes decide.
  void ReserveAhead() {
    if (kind_ == Kind::kUnkept || kind_ == Kind::kInPlace || !reserving_ || written_ == 0) return;
    const unsigned long long ahead = std::clamp(written_, kReserveLeast, kReserveMost);
    if (reservedTo_ >= written_ + ahead / 2) return;
    const unsigned long long from = std::max(reservedTo_, written_);
    const unsigned long long base = kind_ == Kind::kAppended ? formerLength_ : 0;
    // Set even when refused: a refusal may have set part of it aside.
    reservedTo_ = written_ + ahead;
    reserving_ = ops_->Reserve(out_, base + from, reservedTo_ - from);
  }

  // At the commit: what was set aside beyond the written end would otherwise stay taken.
  void ReleaseReserved() {
    if (reservedTo_ <= written_) return;
    ops_->Release(out_, (kind_ == Kind::kAppended ? formerLength_ : 0) + written_);
    reservedTo_ = 0;
  }

  // What a killed run on this result left: a staging file no run holds any more is removed, and a
  // rollback file of the file the result still is is played back.
  void UndoKilledRun() {
    if (FileHandle stray = ops_->OpenExisting(target_.folder, StagingName()); stray != kNoFile) {
      const bool abandoned = ops_->TryLock(stray);
      ops_->CloseQuietly(stray);
      // A new result another run is making: the lock on the target cannot show it.
      if (!abandoned) throw BusyResultError();
      ops_->Remove(target_.folder, StagingName());
      ops_->SyncFolder(target_.folder);
    }
    if (target_.shape != OpenedTarget::Shape::kRegular) return;
    // Under any name in the folder: a run on another name of the same file may have been killed.
    for (const std::string& name : ops_->NamesEndingIn(target_.folder, kRollbackSuffix)) {
      FileHandle rollback = kNoFile;
      try {
        rollback = ops_->OpenExisting(target_.folder, name);
      } catch (const ports::IoError&) {
        // Another user's, say, which this run may not judge; unless under this file's own name.
        if (name == RollbackName()) throw;
      }
      if (rollback == kNoFile) continue;
      Found found = Found::kHeld;
      try {
        // Locked: a run on another file is still going on.
        if (ops_->TryLock(rollback)) found = PlayBack(rollback);
      } catch (...) {
        ops_->CloseQuietly(rollback);
        throw;
      }
      ops_->CloseQuietly(rollback);
      // Another file's is left for that file's next run, unless it is under this file's name:
      // then it is left from a file the name led to before.
      if (found == Found::kPlayedBack || found == Found::kIncomplete ||
          (found == Found::kAnotherFiles && name == RollbackName())) {
        ops_->Remove(target_.folder, name);
        ops_->SyncFolder(target_.folder);
      }
    }
  }

  enum class Found {
    kHeld,          // by a run still going on
    kIncomplete,    // its run was killed before it changed its file
    kAnotherFiles,  // complete, of another file
    kPlayedBack,    // this file's, and played back
  };

  Found PlayBack(FileHandle rollback) {
    std::array<char, kRollbackHeaderSize> bytes{};
    const std::size_t got = ops_->ReadAt(rollback, 0, bytes.data(), bytes.size());
    std::optional<RollbackHeader> header = DecodeHeader(bytes.data(), got);
    if (!header) return Found::kIncomplete;
    if (header->identity != target_.identity) return Found::kAnotherFiles;
    if (header->kind == RollbackKind::kAppend) {
      if (ops_->EndOffset(target_.file) > header->formerLength) {
        ops_->Truncate(target_.file, header->formerLength);
      }
    } else {
      std::string chunk(kCopyChunk, '\0');
      for (unsigned long long at = 0; at < header->formerLength;) {
        const std::size_t size = static_cast<std::size_t>(
            std::min<unsigned long long>(chunk.size(), header->formerLength - at));
        const std::size_t read =
            ops_->ReadAt(rollback, kRollbackHeaderSize + at, chunk.data(), size);
        // A rollback file cut short cannot restore the result; it is kept for a later look.
        if (read != size) throw ports::IoError(ports::kReadBeyondEndOfFile);
        ops_->WriteAt(target_.file, at, std::string_view(chunk.data(), read));
        at += read;
      }
      ops_->Truncate(target_.file, header->formerLength);
    }
    ops_->Flush(target_.file);
    return Found::kPlayedBack;
  }

  // Written before the first byte of the append, which is where the file is cut back to: someone
  // may have shortened the file since the open, and cutting back must not lengthen it again.
  void StartAppend() {
    formerLength_ = ops_->EndOffset(out_);
    MakeRollbackFile(RollbackKind::kAppend, kNoFile);
    appendStartKnown_ = true;
  }

  // Writes the rollback file, with the former bytes read from `former` for a rewrite in place,
  // and makes it durable. False where the folder takes no new file.
  bool MakeRollbackFile(RollbackKind kind, FileHandle former) {
    rollback_ = ops_->CreateNamed(target_.folder, RollbackName());
    if (rollback_ == kNoFile) return false;
    try {
      // So that the next run on another name of the file can tell it from a killed run's.
      ops_->TryLock(rollback_);
      if (kind == RollbackKind::kInPlace) {
        formerLength_ = CopyBytes(former, rollback_, kRollbackHeaderSize);
        ops_->Flush(rollback_);
        rollbackHoldsBytes_ = true;
      }
      const std::array<char, kRollbackHeaderSize> header =
          EncodeHeader({kind, target_.identity, formerLength_});
      ops_->WriteAt(rollback_, 0, std::string_view(header.data(), header.size()));
      ops_->Flush(rollback_);
      ops_->SyncFolder(target_.folder);
    } catch (...) {
      DropRollbackFileQuietly();
      throw;
    }
    return true;
  }

  // Copies all of `from` to `to` from `offset` on; returns how many bytes.
  unsigned long long CopyBytes(FileHandle from, FileHandle to, unsigned long long offset) {
    std::string chunk(kCopyChunk, '\0');
    unsigned long long copied = 0;
    for (;;) {
      const std::size_t got = ops_->ReadAt(from, copied, chunk.data(), chunk.size());
      if (got == 0) break;
      ops_->WriteAt(to, offset + copied, std::string_view(chunk.data(), got));
      copied += got;
    }
    return copied;
  }

  // Keeps the bytes the target holds, for writing them back.
  void KeepFormerBytes() {
    restoreChunk_.resize(kRestoreChunk);
    FileHandle reader = ops_->OpenFormer(path_, target_);
    try {
      if (!MakeRollbackFile(RollbackKind::kInPlace, reader)) {
        const unsigned long long length = ops_->EndOffset(reader);
        if (length <= kFormerBytesInMemory) {
          formerBytes_.resize(static_cast<std::size_t>(length));
          formerBytes_.resize(ops_->ReadAt(reader, 0, formerBytes_.data(), formerBytes_.size()));
          formerLength_ = formerBytes_.size();
        } else {
          formerCopy_ = ops_->OpenScratch();
          formerLength_ = CopyBytes(reader, formerCopy_, 0);
        }
      }
    } catch (...) {
      ops_->CloseQuietly(reader);
      throw;
    }
    ops_->CloseQuietly(reader);
    kind_ = Kind::kInPlace;
  }

  void CommitStaged() {
    ReleaseReserved();
    ops_->Flush(out_);
    // The name must still lead to the file whose access the new file copied.
    if (ops_->IdentityOf(target_.folder, target_.name) != target_.identity) {
      throw BusyResultError();
    }
    const ReplaceOutcome outcome =
        ops_->Replace(staged_, target_.file, target_.folder, StagingName(), target_.name);
    if (outcome == ReplaceOutcome::kReplaced) {
      staged_.named = false;
      pointOfNoReturn_ = true;
      SyncFolderQuietly();
      out_ = staged_.file;
      return;
    }
    // Refused (a mounted file, another device): the staged bytes go over the target in place.
    FileHandle staged = staged_.file;
    KeepFormerBytes();
    out_ = target_.file;
    const unsigned long long length = std::exchange(written_, 0);
    std::string chunk(kCopyChunk, '\0');
    for (unsigned long long at = 0; at < length;) {
      const std::size_t got = ops_->ReadAt(staged, at, chunk.data(), chunk.size());
      if (got == 0) throw ports::IoError(ports::kReadBeyondEndOfFile);
      std::string_view rest(chunk.data(), got);
      try {
        ops_->Write(out_, rest, -1);
      } catch (...) {
        written_ += got - rest.size();
        throw;
      }
      written_ += got;
      at += got;
    }
    DropStagedFile();
    ops_->Truncate(out_, written_);
    cutShort_ = true;
    ops_->Flush(out_);
    DropRollbackFile();
  }

  // At a commit: once the rollback file is gone, the new content is the result's for good.
  void DropRollbackFile() {
    if (rollback_ == kNoFile) {
      pointOfNoReturn_ = true;
      return;
    }
    // Removed while still open, so that a failure to remove can still put the bytes back from it.
    ops_->Remove(target_.folder, RollbackName());
    ops_->CloseQuietly(std::exchange(rollback_, kNoFile));
    pointOfNoReturn_ = true;
    SyncFolderQuietly();
  }

  void DropRollbackFileQuietly() noexcept {
    if (rollback_ == kNoFile) return;
    ops_->CloseQuietly(std::exchange(rollback_, kNoFile));
    rollbackHoldsBytes_ = false;
    try {
      ops_->Remove(target_.folder, RollbackName());
      ops_->SyncFolder(target_.folder);
    } catch (...) {
    }
  }

  void DropStagedFile() {
    FileHandle staged = std::exchange(staged_.file, kNoFile);
    ops_->CloseQuietly(staged);
    if (std::exchange(staged_.named, false)) RemoveQuietly(StagingName());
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
        if (std::exchange(created_.named, false)) RemoveQuietly(StagingName());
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
      if (ops_->EndOffset(target_.file) == formerLength_ + written_) {
        ops_->Truncate(target_.file, formerLength_);
      }
    } catch (...) {
      // Left for the next run, which plays the rollback file back.
      ops_->CloseQuietly(std::exchange(rollback_, kNoFile));
      return;
    }
    DropRollbackFileQuietly();
  }

  // Only what was overwritten goes back: a size limit may forbid writing the rest, which is
  // intact. A write that failed wrote nothing.
  void PutFormerBytesBack() noexcept {
    const unsigned long long end = cutShort_ ? formerLength_ : std::min(written_, formerLength_);
    try {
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
      // The result is torn now, and its rollback file the one whole copy: kept for the next run.
      ops_->CloseQuietly(std::exchange(rollback_, kNoFile));
      return;
    }
    try {
      ops_->Flush(target_.file);
    } catch (...) {
    }
    DropRollbackFileQuietly();
  }

  void CloseAll() noexcept {
    for (FileHandle* file :
         {&target_.file, &staged_.file, &created_.file, &rollback_, &formerCopy_}) {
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
  // Where the run's bytes go: the target, or the new file that takes its place.
  FileHandle out_ = kNoFile;
  bool committed_ = false;
  // Set at the commit once the new content is in place for good: a failure after it undoes nothing.
  bool pointOfNoReturn_ = false;
  unsigned long long written_ = 0;
  // kAppended: the length to cut back to; kInPlace: the length of the kept bytes.
  unsigned long long formerLength_ = 0;
  FileHandle rollback_ = kNoFile;
  bool rollbackHoldsBytes_ = false;
  std::string formerBytes_;
  FileHandle formerCopy_ = kNoFile;
  std::string restoreChunk_;
  bool cutShort_ = false;
  bool appendStartKnown_ = false;
  // Of the written bytes: up to where space has been asked for, and whether to go on asking.
  unsigned long long reservedTo_ = 0;
  bool reserving_ = true;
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
