// Where the window goes on the screen: at its designed place, unless that place or the screen's
// scale would put part of it off the edge of the room the screen leaves for windows (the work
// area, without the task bar), in which case it moves in as far as it must and no further.
#pragma once

#include <algorithm>

#include "form/control_table.h"

namespace form {

struct Point {
  int left, top;
  friend bool operator==(const Point&, const Point&) = default;
};

// The top left corner for a window at `wanted` (its frame) within `room`. One larger than the
// room keeps its top left corner in it, so that the caption can still be grabbed.
constexpr Point KeepOnScreen(const Place& wanted, const Place& room) {
  return {std::max(room.left, std::min(wanted.left, room.left + room.width - wanted.width)),
          std::max(room.top, std::min(wanted.top, room.top + room.height - wanted.height))};
}

}  // namespace form
