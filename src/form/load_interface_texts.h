// Puts the interface texts of "language.ini" in the form's program directory onto its window, as
// the creation handler does first: the credit caption of Label4, which no file can change, and
// the seven captions go onto the view at once, messages 1 to 4 replace `messages` and message 5
// the form's own, all as UTF-8.
#pragma once

#include <string>

#include "extraction/search_run.h"
#include "texts/text_encoding.h"

namespace form {

class Form;

struct LoadedTexts {
  std::string lang;
  // The code page of a status text that is not UTF-8: the one `lang` names, else the system's.
  texts::TextEncoding statusFallback = texts::TextEncoding::kSystemAnsi;
};

LoadedTexts LoadInterfaceTexts(Form& form, extraction::StatusMessages& messages);

}  // namespace form
