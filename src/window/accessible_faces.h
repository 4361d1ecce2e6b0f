// What assistive technology sees of the form library's widgets. A form is a frame; a status line
// is a status bar named by its text, so that each text it is given is announced as it is set; the
// picture is a button named by its hint, with a press action that clicks it. Installed once, by
// the application object, before any widget is asked for its face.
#pragma once

class QLabel;
class QWidget;

namespace forms {

void InstallAccessibleFaces();

// Marks `form` as a top-level form, shown to assistive technology as a frame.
void ShowAsForm(QWidget& form);

// Marks `label` as a status line.
void ShowAsStatusLine(QLabel& label);

}  // namespace forms
