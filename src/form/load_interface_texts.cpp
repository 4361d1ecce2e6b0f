#include "form/load_interface_texts.h"

#include "form/caption.h"
#include "form/form.h"
#include "texts/interface_texts.h"

namespace form {

LoadedTexts LoadInterfaceTexts(Form& form, extraction::StatusMessages& messages) {
  const texts::EncodedInterfaceTexts read =
      texts::ReadInterfaceTextBytes(texts::LanguageIniPath(form.ProgramDirectory()));
  FormView& view = form.View();
  const auto text = [&](const std::string& bytes) {
    return texts::DecodeForWindow(bytes, read.encoding);
  };
  const texts::InterfaceTexts& t = read.texts;

  // Every language shares one credit, so `lang` chooses nothing here but a code page.
  view.SetText(Label4, FoldLineBreaks(texts::kCreditCaption));
  view.SetText(Label1, text(t.Volb1));
  view.SetText(Label2, text(t.Volb2));
  view.SetText(Label3, text(t.Volb3));
  view.SetText(Buttonok, text(t.Vobtok));
  view.SetText(CheckBox1, text(t.VoChb1));
  view.SetText(CheckBox2, text(t.VoChb2));
  view.SetText(CheckBox3, text(t.VoChb3));

  messages.found = text(t.Vores1);
  messages.savedIn = text(t.Vores2);
  messages.finished = text(t.Vores3);
  messages.noneFound = text(t.Vores4);
  form.message5 = text(t.Vores5);
  return {t.lang, texts::FallbackEncoding(t.lang)};
}

}  // namespace form
