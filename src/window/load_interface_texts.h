// Puts the interface texts of "language.ini" in the program directory onto the window: the
// captions go to their controls at once, the status messages replace `messages`, and the credit
// caption of Label4 is set, which no file can change. The form's FormCreate calls the form's own
// version of it once, as the window is created; this one does the same for a caller outside.
#pragma once

#include "extraction/search_run.h"

class TForm1;

void LoadInterfaceTexts(TForm1& form, extraction::StatusMessages& messages);
