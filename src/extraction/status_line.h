// The engine's name for the port to the status line, which lives below the engine with the other
// ports.
#pragma once

#include "ports/status_line.h"

namespace extraction {

using ports::StatusLine;

}  // namespace extraction
