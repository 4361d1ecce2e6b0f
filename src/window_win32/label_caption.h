// A label's caption as the form library writes it, turned into what a Win32 static control shows
// the same way: "&&" stays, since the control itself shows it as one "&", and LF, CR or any pair
// of them becomes the CR LF that breaks the control's line.
#pragma once

#include <string>
#include <string_view>

namespace forms {

std::string StaticText(std::string_view caption);

}  // namespace forms
