// The main window on Windows, a Unicode window of the Win32 controls: it draws the form's control
// table and routes each user action to the form's handler (src/form), whose view it is. Texts
// reach the controls as UTF-16, so that every translation shows right on every system code page;
// the form and the run see them as UTF-8. Search runs the extraction on the fields' current
// values, the numbering switch enables its choices, the two path fields refuse characters no path
// typed by hand should hold and take a file dropped from Explorer, and the picture starts the
// sibling tool kept beside the program.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "extraction/search_run.h"
#include "form/control_table.h"
#include "form/form.h"
#include "form/form_view.h"
#include "platform/desktop_shell.h"

namespace form {
class Hints;
}  // namespace form

using form::kApplicationTitle;

class TForm1 final : private form::FormView {
  // First, so that the members below can refer to what it holds.
  form::Form form_;

 public:
  // `programDirectory` ends in its separator; "language.ini", "result.txt" and "Kolvane.exe" are
  // looked for there. The window is created, with its controls, and FormCreate has run.
  TForm1(std::string programDirectory, platform::DesktopShell& shell);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND Handle() const { return handle_; }
  const std::string& ProgramDirectory() const { return form_.ProgramDirectory(); }

  // The controls, in the order the window declares them; the window owns them.
  HWND Labelstat = nullptr;
  HWND Label1 = nullptr;
  HWND Label2 = nullptr;
  HWND Label3 = nullptr;
  HWND Buttonok = nullptr;
  HWND Edit1 = nullptr;
  HWND Edit2 = nullptr;
  HWND Label4 = nullptr;
  HWND Edit3 = nullptr;
  HWND Edit4 = nullptr;
  HWND CheckBox1 = nullptr;
  HWND CheckBox2 = nullptr;
  HWND RadioButton1 = nullptr;
  HWND RadioButton2 = nullptr;
  HWND CheckBox3 = nullptr;
  HWND Edit5 = nullptr;
  HWND Image1 = nullptr;

  // Messages 1 to 4 of every run, and message 5, which translations carry but nothing shows.
  extraction::StatusMessages& statusMessages = form_.statusMessages;
  std::string& message5 = form_.message5;

  void FormCreate() { form_.FormCreate(); }
  void OpenFile(const std::string& path) { form_.OpenFile(path); }
  void ButtonokClick() { form_.ButtonokClick(); }
  void CheckBox1Click() { form_.CheckBox1Click(); }
  void Image1Click() { form_.Image1Click(); }
  // Serves Edit1 and Edit2: a typed `key` replaced by the character 0 never enters the field. The
  // fields take UTF-16 units; a byte of ASCII is filtered the same.
  void Edit1KeyPress(wchar_t& key);
  void Edit1KeyPress(char& key);

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  // Once the interface texts are known: each caption in a font whose characters it holds.
  void FitFontsToTexts();
  // The font of the character set `text` needs, at the size of `control`'s.
  HFONT FontFor(HWND control, std::wstring_view text);
  void OnCommand(int id, int notification);
  LRESULT TextColour(HDC dc, HWND control);
  void DrawPicture(const DRAWITEMSTRUCT& item);
  HWND Control(form::ControlId control) const {
    return controls_[static_cast<std::size_t>(control)];
  }

  // The live run's window: messages handled between the run's steps, the busy cursor and Search
  // held down, Labelstat as the status line.
  void PumpEvents(form::RunControl& run) override;
  void ShowBusy(bool busy) override;
  void ShowStatus(std::string_view utf8) override;
  void CloseLater() override;
  // Texts go to and from the controls as UTF-16, "\n" as the CR LF of a static.
  void SetText(form::ControlId control, std::string_view utf8) override;
  std::string Text(form::ControlId control) const override;
  void SetEnabled(form::ControlId control, bool enabled) override;
  bool IsChecked(form::ControlId control) const override;

  HWND handle_ = nullptr;
  std::array<HWND, form::kControlCount> controls_{};
  HFONT font_ = nullptr;
  HFONT buttonFont_ = nullptr;
  HFONT cyrillicFont_ = nullptr;
  HFONT cyrillicButtonFont_ = nullptr;
  HFONT hintFont_ = nullptr;
  HFONT statusFont_ = nullptr;
  HICON icon_ = nullptr;
  HICON smallIcon_ = nullptr;
  HICON picture_ = nullptr;
  std::unique_ptr<form::Hints> hints_;
  HWND focusWhenInactive_ = nullptr;
  bool busy_ = false;
};
