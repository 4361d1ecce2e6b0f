// The engine's names for the progress port and a run's outcome, which live below the engine with
// the other ports.
#pragma once

#include "ports/run_progress.h"

namespace extraction {

using ports::kProgressInterval;
using ports::RunOutcome;
using ports::RunProgress;

}  // namespace extraction
