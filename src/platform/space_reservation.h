// Disk space set aside ahead of a writer, so that the file system finds it in large pieces rather
// than page by page as the file grows: as much as has been written so far, from 1 MiB to 64 MiB
// beyond it. A reservation refused, for a full disk too, is not asked for again; the writes
// decide. What lies beyond the written end is given back at the commit.
#pragma once

#include "platform/result_file_ops.h"

namespace platform {

class SpaceReservation {
 public:
  // After a write that brought the run's bytes in `file` from `base` on to `written`.
  void Ahead(ResultFileOps& ops, FileHandle file, unsigned long long base,
             unsigned long long written);
  // Whether space beyond `written` may be set aside.
  bool Beyond(unsigned long long written) const { return reservedTo_ > written; }
  // Gives back what lies beyond `written`; see ResultFileOps::Release.
  void Release(ResultFileOps& ops, FileHandle file, unsigned long long base,
               unsigned long long written);

 private:
  // Of the written bytes: up to where space has been asked for, and whether to go on asking.
  unsigned long long reservedTo_ = 0;
  bool asking_ = true;
};

}  // namespace platform
