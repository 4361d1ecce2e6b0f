// The main window on Windows: its controls with their places and starting values, and one
// handler per user action. Search runs the extraction on the fields' current values, the
// numbering switch enables its choices, the two path fields refuse characters no path typed by
// hand should hold, and the picture starts the sibling tool kept beside the program.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "extraction/search_run.h"
#include "platform/desktop_shell.h"

namespace forms {
class Hints;
class RunMessagePump;
}  // namespace forms

inline constexpr char kApplicationTitle[] = "VoTamberlit 1.167B";

class TForm1 final {
 public:
  // `programDirectory` ends in its separator; "language.ini", "result.txt" and "Kolvane.exe" are
  // looked for there. The window is created, with its controls, and FormCreate has run.
  TForm1(std::string programDirectory, platform::DesktopShell& shell);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND Handle() const { return handle_; }
  const std::string& ProgramDirectory() const { return programDirectory_; }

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
  extraction::StatusMessages statusMessages;
  std::string message5;

  void FormCreate();
  void ButtonokClick();
  void CheckBox1Click();
  void Image1Click();
  // Serves Edit1 and Edit2: a typed `key` replaced by the character 0 never enters the field.
  void Edit1KeyPress(char& key);

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void OnCommand(int id, int notification);
  LRESULT TextColour(HDC dc, HWND control);
  void DrawPicture(const DRAWITEMSTRUCT& item);

  std::string programDirectory_;
  platform::DesktopShell& shell_;
  HWND handle_ = nullptr;
  HFONT font_ = nullptr;
  HFONT buttonFont_ = nullptr;
  HICON icon_ = nullptr;
  HICON smallIcon_ = nullptr;
  HICON picture_ = nullptr;
  std::unique_ptr<forms::Hints> hints_;
  HWND focusWhenInactive_ = nullptr;
  forms::RunMessagePump* run_ = nullptr;
};
