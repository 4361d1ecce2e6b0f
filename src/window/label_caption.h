// A label's caption as the form library writes it: "&&" stands for one "&", a single "&" marks
// the next character as the label's access key (nothing is underlined here, as the label leads to
// no field), and LF, CR or any pair of them breaks the line.
#pragma once

#include <QString>
#include <string_view>

namespace forms {

// The text a label shows for `caption`, whose bytes are UTF-8.
QString LabelText(std::string_view caption);

}  // namespace forms
