#include "window_win32/Unit1.h"

// The common controls' and the theme's headers build on windows.h.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>
// clang-format on

#include <utility>

#include "form/key_filter.h"
#include "form/placement.h"
#include "platform/win32/wide_text.h"
#include "window_win32/application.h"
#include "window_win32/control_classes.h"
#include "window_win32/control_text.h"
#include "window_win32/hints.h"
#include "window_win32/path_field.h"
#include "window_win32/resource_ids.h"
#include "window_win32/run_message_pump.h"
#include "window_win32/screen_scale.h"
#include "window_win32/window_font.h"

namespace {

using form::CharsetFor;
using form::ControlId;
using form::ControlKind;
using form::WindowFont;

constexpr wchar_t kFormClass[] = L"TForm1";
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;
// Control numbers follow the table's order from here, above IDOK and IDCANCEL, which dialog
// navigation sends for Return and Escape.
constexpr int kFirstControlId = 100;

int IdOf(ControlId control) { return kFirstControlId + static_cast<int>(control); }

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

}  // namespace

TForm1::TForm1(std::string programDirectory, platform::DesktopShell& shell)
    : form_(*this, std::move(programDirectory), shell) {
  const form::ScreenScale scale;
  font_ = WindowFont(scale, form::kFontHeight, DEFAULT_CHARSET);
  buttonFont_ = WindowFont(scale, form::kButtonFontHeight, DEFAULT_CHARSET);
  std::wstring hints;
  for (const form::Control& control : form::kControls)
    hints += platform::WideFromUtf8(control.hint);
  hintFont_ = WindowFont(scale, form::kFontHeight, CharsetFor(hints));
  const auto load = [](int id, int width, int height) {
    return static_cast<HICON>(
        ::LoadImageW(Instance(), MAKEINTRESOURCEW(id), IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
  };
  icon_ = load(VOT_PROGRAM_ICON, ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON));
  smallIcon_ =
      load(VOT_PROGRAM_ICON, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON));
  picture_ = load(VOT_START_PICTURE, scale(16), scale(16));

  WNDCLASSEXW formClass{};
  formClass.cbSize = sizeof formClass;
  formClass.lpfnWndProc = &TForm1::WindowProcedure;
  formClass.hInstance = Instance();
  formClass.hIcon = icon_;
  formClass.hIconSm = smallIcon_;
  formClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  formClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  formClass.lpszClassName = kFormClass;
  ::RegisterClassExW(&formClass);

  // The client area is the design's; the frame around it is whatever this system draws.
  RECT frame{0, 0, scale(form::kClientWidth), scale(form::kClientHeight)};
  ::AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // The designed place, unless it or the scale would put the window off the screen's work area.
  RECT room{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &room, 0);
  const form::Point place =
      form::KeepOnScreen({scale(form::kFormLeft), scale(form::kFormTop), width, height},
                         {room.left, room.top, room.right - room.left, room.bottom - room.top});
  ::CreateWindowExW(kFormExStyle, kFormClass, platform::WideFromUtf8(form::kFormCaption).c_str(),
                    kFormStyle, place.left, place.top, width, height, nullptr, nullptr, Instance(),
                    this);
}

TForm1::~TForm1() {
  if (handle_ != nullptr) ::DestroyWindow(handle_);
  for (HFONT font : {font_, buttonFont_, cyrillicFont_, cyrillicButtonFont_, hintFont_}) {
    if (font != nullptr) ::DeleteObject(font);
  }
  for (HICON icon : {icon_, smallIcon_, picture_}) {
    if (icon != nullptr) ::DestroyIcon(icon);
  }
}

// The one place where exceptions stop: none may cross into the system's code that called us.
LRESULT CALLBACK TForm1::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->handle_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  try {
    return form->HandleMessage(message, wParam, lParam);
  } catch (...) {
    form::ReportCurrentException(window);
    return 0;
  }
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateControls();
      FormCreate();
      FitFontsToTexts();
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return TextColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DRAWITEM:
      if (wParam == static_cast<WPARAM>(IdOf(ControlId::Image1))) {
        DrawPicture(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
      }
      break;
    case DM_GETDEFID:
      // No button is the default: Return presses the focused button only.
      return 0;
    case WM_ACTIVATE:
      // The focus comes back to where it was, as in a dialog.
      if (LOWORD(wParam) == WA_INACTIVE) {
        focusWhenInactive_ = ::GetFocus();
      } else if (focusWhenInactive_ != nullptr && ::IsWindowEnabled(focusWhenInactive_)) {
        ::SetFocus(focusWhenInactive_);
        return 0;
      }
      break;
    case WM_SETCURSOR:
      if (busy_) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_CLOSE:
      if (form_.FormCloseQuery()) ::DestroyWindow(handle_);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      handle_ = nullptr;
      break;
    default:
      break;
  }
  return ::DefWindowProcW(handle_, message, wParam, lParam);
}

void TForm1::CreateControls() {
  const form::ScreenScale scale;
  for (const form::Control& control : form::kControls) {
    const form::ControlClass kind = form::ClassOf(control);
    DWORD style = WS_CHILD | WS_VISIBLE | kind.style;
    if (control.enabled == form::Enabled::kNo) style |= WS_DISABLED;
    if (form::StartsGroup(control.id)) style |= WS_GROUP;
    // The picture's text is never drawn; it names the picture for screen readers.
    const std::string_view text =
        control.kind == ControlKind::kPicture ? control.hint : control.text;
    const form::Place& place = control.place;
    HWND window = ::CreateWindowExW(
        kind.exStyle, kind.windowClass, form::ControlText(text).c_str(), style, scale(place.left),
        scale(place.top), scale(place.width), scale(place.height), handle_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(control.id))), Instance(), nullptr);
    ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (control.checked == form::Checked::kYes) {
      ::SendMessageW(window, BM_SETCHECK, BST_CHECKED, 0);
    }
    // A themed box draws its caption in the theme's colour and ignores the colour message; these
    // take the classic look so that their captions show in their colour.
    if (control.kind == ControlKind::kCheckBox || control.kind == ControlKind::kRadioButton) {
      ::SetWindowTheme(window, L"", L"");
    }
    controls_[static_cast<std::size_t>(control.id)] = window;
  }
  Labelstat = Control(ControlId::Labelstat);
  Label1 = Control(ControlId::Label1);
  Label2 = Control(ControlId::Label2);
  Label3 = Control(ControlId::Label3);
  Buttonok = Control(ControlId::Buttonok);
  Edit1 = Control(ControlId::Edit1);
  Edit2 = Control(ControlId::Edit2);
  Label4 = Control(ControlId::Label4);
  Edit3 = Control(ControlId::Edit3);
  Edit4 = Control(ControlId::Edit4);
  CheckBox1 = Control(ControlId::CheckBox1);
  CheckBox2 = Control(ControlId::CheckBox2);
  RadioButton1 = Control(ControlId::RadioButton1);
  RadioButton2 = Control(ControlId::RadioButton2);
  CheckBox3 = Control(ControlId::CheckBox3);
  Edit5 = Control(ControlId::Edit5);
  Image1 = Control(ControlId::Image1);
  ::SendMessageW(Buttonok, WM_SETFONT, reinterpret_cast<WPARAM>(buttonFont_), FALSE);

  // Dialog navigation follows the order of the child windows: put them in the tab order.
  HWND previous = HWND_TOP;
  for (ControlId control : form::kTabOrder) {
    ::SetWindowPos(Control(control), previous, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = Control(control);
  }

  for (HWND field : {Edit1, Edit2}) {
    form::ServePathField(
        field, [this](wchar_t& key) { Edit1KeyPress(key); },
        [field](const std::string& path) {
          ::SetWindowTextW(field, platform::WideFromUtf8(path).c_str());
        });
  }

  hints_ = std::make_unique<form::Hints>(handle_, hintFont_);
  for (const form::Control& control : form::kControls) {
    if (!control.hint.empty()) hints_->Add(Control(control.id), control.hint);
  }

  ::SetFocus(Buttonok);
  focusWhenInactive_ = Buttonok;
  // Search shows its focus frame from the start, not only once a key has been pressed.
  ::SendMessageW(handle_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

void TForm1::FitFontsToTexts() {
  // The fields hold the user's own text (paths, the template, the marker), which keeps the
  // system's character set: where the system has no bitmap font of the Cyrillic set, an outline
  // font stands in for it, fine for Cyrillic captions but mis-spacing "/*\" and paths.
  for (const form::Control& control : form::kControls) {
    if (control.kind == ControlKind::kTextField || control.id == ControlId::Labelstat) continue;
    HWND window = Control(control.id);
    ::SendMessageW(window, WM_SETFONT,
                   reinterpret_cast<WPARAM>(FontFor(window, form::WindowText(window))), TRUE);
  }
}

HFONT TForm1::FontFor(HWND control, std::wstring_view text) {
  const bool button = control == Buttonok;
  if (CharsetFor(text) == DEFAULT_CHARSET) return button ? buttonFont_ : font_;
  HFONT& font = button ? cyrillicButtonFont_ : cyrillicFont_;
  if (font == nullptr) {
    const form::ScreenScale scale;
    // At 96 DPI Search's 6 points get the bitmap font's smallest size, the window font's. A
    // system without the bitmap's Cyrillic set draws an outline font instead, which would take
    // the 6 points as they are and run the letters together: it is asked for what the bitmap
    // shows, so that Search reads as it does on a Cyrillic system.
    const bool designed = scale.dpi() == form::ScreenScale::kDesignDpi;
    const int height = button && !designed ? form::kButtonFontHeight : form::kFontHeight;
    font = WindowFont(scale, height, RUSSIAN_CHARSET);
  }
  return font;
}

void TForm1::OnCommand(int id, int notification) {
  if (id == IdOf(ControlId::Buttonok) && notification == BN_CLICKED) {
    ButtonokClick();
  } else if (id == IdOf(ControlId::CheckBox1) && notification == BN_CLICKED) {
    CheckBox1Click();
  } else if (id == IdOf(ControlId::Image1) && notification == STN_CLICKED) {
    Image1Click();
  }
}

LRESULT TForm1::TextColour(HDC dc, HWND control) {
  const int index = ::GetDlgCtrlID(control) - kFirstControlId;
  COLORREF colour = ::GetSysColor(COLOR_BTNTEXT);
  if (index >= 0 && index < static_cast<int>(form::kControlCount)) {
    colour = form::ColourOf(form::kControls[static_cast<std::size_t>(index)].colour);
  }
  ::SetTextColor(dc, colour);
  ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
  ::SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

void TForm1::DrawPicture(const DRAWITEMSTRUCT& item) {
  const RECT& box = item.rcItem;
  ::FillRect(item.hDC, &box, ::GetSysColorBrush(COLOR_BTNFACE));
  ::DrawIconEx(item.hDC, box.left, box.top, picture_, box.right - box.left, box.bottom - box.top, 0,
               nullptr, DI_NORMAL);
}

void TForm1::Edit1KeyPress(wchar_t& key) {
  if (form::IsRefusedKey(static_cast<char32_t>(key))) key = L'\0';
}

void TForm1::Edit1KeyPress(char& key) {
  if (form::IsRefusedKey(static_cast<unsigned char>(key))) key = '\0';
}

std::string TForm1::Text(ControlId control) const {
  return platform::Utf8FromWide(form::WindowText(Control(control)));
}

void TForm1::SetText(ControlId control, std::string_view utf8) {
  ::SetWindowTextW(Control(control), form::ControlText(utf8).c_str());
}

bool TForm1::IsChecked(ControlId control) const {
  return ::SendMessageW(Control(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TForm1::SetEnabled(ControlId control, bool enabled) {
  ::EnableWindow(Control(control), enabled ? TRUE : FALSE);
}

void TForm1::PumpEvents(form::RunControl& run) { form::PumpRunMessages(run); }

void TForm1::ShowBusy(bool busy) {
  busy_ = busy;
  ::SendMessageW(Buttonok, BM_SETSTATE, busy ? TRUE : FALSE, 0);
  ::SetCursor(::LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

void TForm1::ShowStatus(std::string_view utf8) {
  // Not ControlText: the status line is one line, and "&" in it is the user's.
  const std::wstring text = platform::WideFromUtf8(utf8);
  // A translation's message holds Cyrillic, a path or line read may not: each text in the
  // character set it needs.
  const HFONT font = FontFor(Labelstat, text);
  if (font != statusFont_) {
    statusFont_ = font;
    ::SendMessageW(Labelstat, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  ::SetWindowTextW(Labelstat, text.c_str());
}

void TForm1::CloseLater() { ::PostMessageW(handle_, WM_CLOSE, 0, 0); }
