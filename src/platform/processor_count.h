// How many processors this process may run on: those its affinity mask allows, not all the
// machine has, so that a run started under a narrowed mask starts no more threads than it can use.
#pragma once

namespace platform {

// At least 1.
unsigned UsableProcessorCount();

}  // namespace platform
