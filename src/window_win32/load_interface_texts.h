// Applies the interface texts of "language.ini" in the program directory to the window: the
// seven captions and the fixed credit caption at once, and the five messages into `messages` and
// the window's message 5. The texts are bytes of the system code page, shown as they are.
#pragma once

#include "extraction/search_run.h"

class TForm1;

void LoadInterfaceTexts(TForm1& form, extraction::StatusMessages& messages);
