// The result file's transaction (ResultFile's inside), shared by the files that hold its phases:
// opening, writing, the commit and putting the former state back. Only those files include it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/former_bytes.h"
#include "platform/journal.h"
#include "platform/result_file.h"
#include "platform/result_file_ops.h"
#include "platform/space_reservation.h"

namespace platform {

// How many staging names are tried where another file has the first: one somebody else left
// beside the result stops no run.
inline constexpr int kStagingNames = 4;

inline constexpr const char* kStagingSuffix = ".votamberlit-new";
inline constexpr const char* kRollbackSuffix = ".votamberlit-rollback";

class ResultFile::Target {
 public:
  enum class Kind {
    kCreated,   // a new file that takes the name at the commit; dropped
    kAppended,  // cut back to its former length
    kStaged,    // a new file beside it takes its place on Commit
    kInPlace,   // overwritten; its former bytes are written back
    kUnkept,    // a device or pipe: nothing to keep
  };

  Target(const std::string& path, ports::ResultMode mode, std::unique_ptr<ResultFileOps> ops);

  // Only undoes what a killed run left on the result; a result this run cannot open or lock now
  // is left to the run's own open to report.
  struct RecoveryOnly {};
  Target(const std::string& path, std::unique_ptr<ResultFileOps> ops, RecoveryOnly);

  ~Target();

  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  std::size_t Write(std::string_view bytes, int timeoutMs);

  void Commit();

  bool OverwritesInPlace() const { return kind_ == Kind::kInPlace; }

  std::size_t ReadFormer(unsigned long long offset, char* buffer, std::size_t size) const;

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

  // Opening, after undoing what a killed run left (result_file_open.cpp).
  bool OpenAndLock();
  void Open();
  NewFile CreateStaged(const OpenedTarget* like);
  void UndoKilledRun();
  void StartAppend();
  void KeepFormerBytes();

  // Writing, and closing every handle (result_file.cpp).
  void WriteTracked(std::string_view& bytes, int timeoutMs, bool reserve);
  void ReserveAhead();
  void ReleaseReserved();
  void UnlockAndCloseAll() noexcept;
  void CloseAll() noexcept;

  // The commit of each kind (result_file_commit.cpp).
  void CommitInPlace();
  void CommitStaged();
  void DropJournal();
  void DropStagedFile();
  void SyncFolderQuietly() noexcept;
  void RemoveQuietly(const std::string& name) noexcept;

  // Putting the former state back (result_file_rollback.cpp).
  void DropJournalQuietly() noexcept;
  void LeaveJournal() noexcept;
  void Restore() noexcept;
  void CutAppendBack() noexcept;
  void PutFormerBytesBack() noexcept;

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

}  // namespace platform
