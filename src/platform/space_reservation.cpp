/*
 * Space is asked for in growing steps while a run writes, and the unwritten rest is handed back at
 * the end.
 */
#include "platform/space_reservation.h"

#include <algorithm>

namespace platform {

namespace {

constexpr unsigned long long kLeast = 1ull << 20;
constexpr unsigned long long kMost = 64ull << 20;

}  // namespace

void SpaceReservation::Ahead(ResultFileOps& ops, FileHandle file, unsigned long long base,
                             unsigned long long written) {
  if (!asking_ || written == 0) return;
  const unsigned long long ahead = std::clamp(written, kLeast, kMost);
  // Asks again only when less than half the lead is left: with 8 MiB reserved, reaching 5 MiB
  // written asks nothing, reaching 6 MiB asks for 8 to 12 MiB.
  if (reservedTo_ >= written + ahead / 2) return;
  const unsigned long long from = std::max(reservedTo_, written);
  // Set even when refused: a refusal may have set part of it aside.
  reservedTo_ = written + ahead;
  asking_ = ops.Reserve(file, base + from, reservedTo_ - from);
}

void SpaceReservation::Release(ResultFileOps& ops, FileHandle file, unsigned long long base,
                               unsigned long long written) {
  if (reservedTo_ <= written) return;
  ops.Release(file, base + written);
  reservedTo_ = 0;
}

}  // namespace platform
