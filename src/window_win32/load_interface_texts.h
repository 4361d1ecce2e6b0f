// Applies the interface texts of "language.ini" in the program directory to the window: the
// seven captions and the fixed credit caption at once, and the five messages into `messages` and
// the window's message 5. The form's FormCreate calls the form's own version of it once, as the
// window is created; this one does the same for a caller outside.
#pragma once

#include "extraction/search_run.h"

class TForm1;

void LoadInterfaceTexts(TForm1& form, extraction::StatusMessages& messages);
