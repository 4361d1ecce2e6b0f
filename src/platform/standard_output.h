// The process's standard output and standard error as the command-line tool writes them: raw
// bytes, nothing translated (no text mode on Windows), short writes completed. On Windows, a
// write to an output whose reader has gone (a closed pipe) throws OutputClosed, so that the
// program can end at once and quietly, as a filter does; on POSIX SIGPIPE ends it so, and where
// SIGPIPE is ignored the write fails with EPIPE. Every other failure is an IoError.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

struct OutputClosed {};

enum class StandardStream { kOutput, kError };

// Writes all of `bytes`.
void WriteStandard(StandardStream stream, std::string_view bytes);

// Whether the stream is a terminal (a console on Windows), which a person watches.
bool IsTerminal(StandardStream stream);

// Whether the system's own text tools end the lines they write in CR LF (Windows) rather than
// in LF alone.
bool SystemEndsLinesInCrLf();

// How many columns wide the terminal (the console window) the stream shows in is now, or nothing
// when it is none. Asked again whenever it matters: the person watching may resize it any time.
std::optional<std::size_t> TerminalColumns(StandardStream stream);

// Whether the two streams lead to the same file: a terminal they both show, say.
bool StandardStreamsShareFile();

}  // namespace platform
