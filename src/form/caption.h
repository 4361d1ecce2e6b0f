// A caption as the form library writes it, and what a control shows of it: LF, CR or any pair of
// them is one line break, "&&" stands for one "&", and a single "&" marks the next character as
// the access key.
#pragma once

#include <string>
#include <string_view>

namespace form {

// `caption` with each of its line breaks as one "\n".
std::string FoldLineBreaks(std::string_view caption);

// `caption` as a control that knows no access keys shows it: "&&" as "&", a single "&" dropped.
std::string WithoutAccessMarks(std::string_view caption);

}  // namespace form
