#include "window/load_interface_texts.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <string>

#include "texts/interface_texts.h"
#include "window/Unit1.h"
#include "window/label_caption.h"

namespace {

QString Text(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

void LoadInterfaceTexts(TForm1& form, extraction::StatusMessages& messages) {
  const texts::InterfaceTexts texts =
      texts::ReadInterfaceTexts(texts::LanguageIniPath(form.ProgramDirectory()));

  // Every language shares one credit, so `lang` chooses nothing yet.
  form.Label4->setText(forms::LabelText(texts::kCreditCaption));

  // Label1 to Label3 lead to their fields, so they take captions as they stand, "&" and all.
  form.Label1->setText(Text(texts.Volb1));
  form.Label2->setText(Text(texts.Volb2));
  form.Label3->setText(Text(texts.Volb3));
  form.Buttonok->setText(Text(texts.Vobtok));
  form.CheckBox1->setText(Text(texts.VoChb1));
  form.CheckBox2->setText(Text(texts.VoChb2));
  form.CheckBox3->setText(Text(texts.VoChb3));

  messages.found = texts.Vores1;
  messages.savedIn = texts.Vores2;
  messages.finished = texts.Vores3;
  messages.noneFound = texts.Vores4;
  form.message5 = texts.Vores5;
}
