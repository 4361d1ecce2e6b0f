/*
 * Forwards to the form's own loader with the window's program directory and message5.
 */
#include "window_win32/load_interface_texts.h"

#include "form/form.h"
#include "window_win32/Unit1.h"

void LoadInterfaceTexts(TForm1& form, extraction::StatusMessages& messages) {
  form::LoadInterfaceTexts(form, form.ProgramDirectory(), messages, form.message5);
}
