// The process's standard output and standard error as the command-line tool writes them: raw
// bytes, nothing translated (no text mode on Windows), short writes completed. A write to an
// output whose reader has gone (a closed pipe) throws OutputClosed, so that the program can end
// at once and quietly, as a filter does; every other failure is an IoError.
#pragma once

#include <string_view>

namespace platform {

struct OutputClosed {};

enum class StandardStream { kOutput, kError };

// Writes all of `bytes`.
void WriteStandard(StandardStream stream, std::string_view bytes);

// Whether the stream is a terminal (a console on Windows), which a person watches.
bool IsTerminal(StandardStream stream);

// Whether the two streams lead to the same file: a terminal they both show, say.
bool StandardStreamsShareFile();

}  // namespace platform
