// How the tool tells of a failure on standard error, the way other command-line tools do:
// "votamberlit-cut: NAME: MESSAGE", with the system's own words for what a system call reported
// ("No such file or directory", not the window's "File not found"), and a name that holds a line
// end or another control character quoted as a shell would read it back, so that one failure is
// always one line.
#pragma once

#include <string>
#include <string_view>

#include "ports/io_error.h"

namespace cli {

// `name` as it stands when it holds no control character; otherwise in the shell's quoting,
// 'a'$'\n''b' for the name of "a", a line end and "b".
std::string ShownName(std::string_view name);

// What to say of `error`: the system's words where it has them, the window's message otherwise.
std::string FailureText(const ports::IoError& error);

}  // namespace cli
