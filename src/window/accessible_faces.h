// What assistive technology sees of the form library's widgets: a form is a frame, a status line a
// status bar named by its text (so each text is announced as it is set), and the picture a button
// named by its hint, with a press action. Installed once, by the application object.
#pragma once

class QLabel;
class QWidget;

namespace form {

void InstallAccessibleFaces();

// Marks `form` as a top-level form, shown to assistive technology as a frame.
void ShowAsForm(QWidget& form);

// Marks `label` as a status line.
void ShowAsStatusLine(QLabel& label);

}  // namespace form
