#include "window_win32/load_interface_texts.h"

#include <windows.h>

#include <string>

#include "texts/interface_texts.h"
#include "window_win32/Unit1.h"
#include "window_win32/label_caption.h"

void LoadInterfaceTexts(TForm1& form, extraction::StatusMessages& messages) {
  const texts::InterfaceTexts read =
      texts::ReadInterfaceTexts(texts::LanguageIniPath(form.ProgramDirectory()));
  // `lang` is read, but every language gets the same credit.
  ::SetWindowTextA(form.Label4, forms::StaticText(texts::kCreditCaption).c_str());

  ::SetWindowTextA(form.Label1, read.Volb1.c_str());
  ::SetWindowTextA(form.Label2, read.Volb2.c_str());
  ::SetWindowTextA(form.Label3, read.Volb3.c_str());
  ::SetWindowTextA(form.Buttonok, read.Vobtok.c_str());
  ::SetWindowTextA(form.CheckBox1, read.VoChb1.c_str());
  ::SetWindowTextA(form.CheckBox2, read.VoChb2.c_str());
  ::SetWindowTextA(form.CheckBox3, read.VoChb3.c_str());

  messages.found = read.Vores1;
  messages.savedIn = read.Vores2;
  messages.finished = read.Vores3;
  messages.noneFound = read.Vores4;
  form.message5 = read.Vores5;
}
