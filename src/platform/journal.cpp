/*
 * Keeps the running run's side of a journal. Make lays down the body, the first progress record
 * and the header, in that order; after that NoteChanging and NoteChanged stand around each change
 * of the result. Both end in WriteProgress, which builds the record from the members, so these
 * have to be current before it is called.
 */
#include "platform/journal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/copy_range.h"
#include "platform/journal_format.h"

namespace platform {

namespace {

constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

}  // namespace

std::unique_ptr<JournalWriter> JournalWriter::Make(ResultFileOps& ops, const std::string& folder,
                                                   const std::string& name,
                                                   const OpenedTarget& target, JournalKind kind,
                                                   unsigned long long formerLength,
                                                   FileHandle former, FileState start) {
  const FileHandle file = ops.CreateNamed(folder, name);
  if (file == kNoFile) return nullptr;
  std::unique_ptr<JournalWriter> journal(new JournalWriter(ops, folder, name, file));
  try {
    // Until its header is written, the lock is what tells it from one a killed run left.
    ops.TryLock(file);
    Checksum body;
    if (kind == JournalKind::kInPlace) {
      std::string chunk(kCopyChunk, '\0');
      // The caller's formerLength gives way here to the count really copied, and the checksum is
      // taken in the same pass, so the header describes exactly the bytes in the body.
      formerLength = CopyRange(ops, former, 0, file, kBodyOffset, kToTheEnd, chunk,
                               [&](std::string_view piece) { body.Add(piece); });
    }
    journal->formerLength_ = formerLength;
    journal->last_ = start;
    // Comes before the header because a journal whose header checks out but which has no valid
    // record is judged damaged by the next run.
    journal->WriteProgress(false, 0, 0, {});
    if (kind == JournalKind::kInPlace) ops.Flush(file);
    const std::array<char, kHeaderSize> header =
        EncodeHeader({kind, target.identity, target.incarnation, formerLength}, body.Value());
    ops.WriteAt(file, 0, std::string_view(header.data(), header.size()));
    ops.Flush(file);
    ops.SyncFolder(folder);
  } catch (...) {
    journal->Close();
    // A failure to remove the name is swallowed, so that the caller gets the error that stopped
    // the making.
    try {
      journal->RemoveName();
    } catch (...) {
    }
    throw;
  }
  return journal;
}

JournalWriter::JournalWriter(ResultFileOps& ops, std::string folder, std::string name,
                             FileHandle file)
    : ops_(ops), folder_(std::move(folder)), name_(std::move(name)), file_(file) {}

JournalWriter::~JournalWriter() { Close(); }

void JournalWriter::NoteChanging(unsigned long long low, unsigned long long high,
                                 std::string_view bytes) {
  WriteProgress(true, low, high, bytes.substr(0, kLeadingSize));
}

// Gathers at most kHeadSize bytes over several calls: with 4000 held, a piece of 200 adds 96. They
// reach the journal only with the next progress record, as length and checksum.
void JournalWriter::NoteOwnBytes(std::string_view bytes) {
  if (head_.size() >= kHeadSize) return;
  head_.append(bytes.substr(0, kHeadSize - head_.size()));
}

void JournalWriter::NoteChanged(unsigned long long written, FileState after) {
  written_ = written;
  last_ = after;
  WriteProgress(false, 0, 0, {});
}

// The two slots are written in turn, so that a write torn by a kill still leaves the one before.
void JournalWriter::WriteProgress(bool changing, unsigned long long low, unsigned long long high,
                                  std::string_view leading) {
  Progress progress;
  // Counts from 1, since 0 stands for no record when slots are decoded.
  progress.sequence = ++sequence_;
  progress.after = last_;
  progress.written = written_;
  progress.changing = changing;
  progress.low = low;
  progress.high = high;
  progress.headLength = head_.size();
  progress.headChecksum = ChecksumOf(head_.data(), head_.size());
  progress.leadingLength = leading.size();
  std::copy(leading.begin(), leading.end(), progress.leading.begin());
  const std::array<char, kSlotSize> bytes = EncodeProgress(progress);
  // Odd numbers go to offset 216 and even ones to 80, so record 3 replaces record 1 while 2 stays
  // whole.
  ops_.WriteAt(file_, kFirstSlot + (sequence_ % 2) * kSlotSize,
               std::string_view(bytes.data(), bytes.size()));
}

std::size_t JournalWriter::ReadFormer(unsigned long long offset, char* buffer,
                                      std::size_t size) const {
  return ops_.ReadAt(file_, kBodyOffset + offset, buffer, size);
}

// The name is cleared only once Remove has returned: a later call then does nothing, while one
// after a failure tries again.
void JournalWriter::RemoveName() {
  if (name_.empty()) return;
  ops_.Remove(folder_, name_);
  name_.clear();
}

void JournalWriter::Close() noexcept { ops_.CloseQuietly(std::exchange(file_, kNoFile)); }

}  // namespace platform
