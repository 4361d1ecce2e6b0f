/*
 * Forwards to the form library's loader, taking directory and message5 from the form.
 */
#include "window/load_interface_texts.h"

#include "form/form.h"
#include "window/Unit1.h"

void LoadInterfaceTexts(TForm1& form, extraction::StatusMessages& messages) {
  form::LoadInterfaceTexts(form, form.ProgramDirectory(), messages, form.message5);
}
