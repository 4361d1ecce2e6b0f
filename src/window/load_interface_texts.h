// Puts the interface texts of "language.ini" in the program directory onto the window: the
// captions go to their controls at once, the status messages replace the run's, and the credit
// caption of Label4 is set, which no file can change. Called once, as the window is created.
#pragma once

#include "extraction/search_run.h"

class TForm1;

void LoadInterfaceTexts(TForm1& form, extraction::StatusMessages& messages);
