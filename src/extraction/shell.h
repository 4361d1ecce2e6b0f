// The engine's name for the port to the desktop shell, which lives below the engine so that the
// platform layer implements it without including the engine.
#pragma once

#include "ports/shell.h"

namespace extraction {

using ports::Shell;

}  // namespace extraction
