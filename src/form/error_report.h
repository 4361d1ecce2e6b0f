// The text of the application's error report for the exception being handled: the error's own
// message (an input or output failure says which, in the report's words), "Out of memory" or
// "Unknown error", followed by a full stop. Each window shows it in a modal box with the error
// icon and one OK button, titled with the application title.
#pragma once

#include <string>

namespace form {

// Call only inside a catch block; never throws (a failure to build the text gives a fixed one).
std::string ErrorReportText() noexcept;

}  // namespace form
