#include "window_win32/Unit1.h"

// The common controls' and the theme's headers build on windows.h.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>
// clang-format on

#include <initializer_list>
#include <iterator>
#include <utility>

#include "platform/file_system.h"
#include "window_win32/application.h"
#include "window_win32/hints.h"
#include "window_win32/key_filter.h"
#include "window_win32/label_status_line.h"
#include "window_win32/load_interface_texts.h"
#include "window_win32/resource_ids.h"
#include "window_win32/run_message_pump.h"
#include "window_win32/screen_scale.h"

namespace {

constexpr char kFormClass[] = "TForm1";
constexpr int kFontHeight = -11;
constexpr int kButtonFontHeight = -8;
constexpr int kClientWidth = 292;
constexpr int kClientHeight = 140;
constexpr COLORREF kMaroon = RGB(0x80, 0x00, 0x00);
constexpr COLORREF kNavy = RGB(0x00, 0x00, 0x80);
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;

// Control numbers start above IDOK and IDCANCEL, which dialog navigation sends for Return and
// Escape.
enum ControlId : int {
  kLabelstat = 100,
  kLabel1,
  kLabel2,
  kLabel3,
  kButtonok,
  kEdit1,
  kEdit2,
  kLabel4,
  kEdit3,
  kEdit4,
  kCheckBox1,
  kCheckBox2,
  kRadioButton1,
  kRadioButton2,
  kCheckBox3,
  kEdit5,
  kImage1,
};

struct Place {
  int left, top, width, height;
};

HINSTANCE Instance() { return ::GetModuleHandleA(nullptr); }

HFONT WindowFont(const forms::ScreenScale& scale, int height) {
  // "MS Sans Serif" is a bitmap font drawn for 96 DPI, whose sizes stop short of twice its design;
  // at any other resolution its outline twin is asked for, so that the text grows with the window.
  const bool designed = scale.dpi() == forms::ScreenScale::kDesignDpi;
  return ::CreateFontA(scale(height), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       designed ? OUT_DEFAULT_PRECIS : OUT_OUTLINE_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                       designed ? "MS Sans Serif" : "Microsoft Sans Serif");
}

std::string TextOf(HWND control) {
  std::string text(static_cast<std::size_t>(::GetWindowTextLengthA(control)) + 1, '\0');
  const int length = ::GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(length < 0 ? 0 : length));
  return text;
}

bool IsChecked(HWND box) { return ::SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void ReportFailure(HWND owner) noexcept { forms::ReportCurrentException(owner); }

}  // namespace

TForm1::TForm1(std::string programDirectory, platform::DesktopShell& shell)
    : programDirectory_(std::move(programDirectory)), shell_(shell) {
  const forms::ScreenScale scale;
  font_ = WindowFont(scale, kFontHeight);
  buttonFont_ = WindowFont(scale, kButtonFontHeight);
  icon_ = static_cast<HICON>(::LoadImageA(Instance(), MAKEINTRESOURCEA(VOT_PROGRAM_ICON),
                                          IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                                          ::GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  smallIcon_ = static_cast<HICON>(::LoadImageA(Instance(), MAKEINTRESOURCEA(VOT_PROGRAM_ICON),
                                               IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                               ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  picture_ = static_cast<HICON>(::LoadImageA(Instance(), MAKEINTRESOURCEA(VOT_START_PICTURE),
                                             IMAGE_ICON, scale(16), scale(16), LR_DEFAULTCOLOR));

  WNDCLASSEXA formClass{};
  formClass.cbSize = sizeof formClass;
  formClass.lpfnWndProc = &TForm1::WindowProcedure;
  formClass.hInstance = Instance();
  formClass.hIcon = icon_;
  formClass.hIconSm = smallIcon_;
  formClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  formClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  formClass.lpszClassName = kFormClass;
  ::RegisterClassExA(&formClass);

  // The client area is the design's; the frame around it is whatever this system draws.
  RECT frame{0, 0, scale(kClientWidth), scale(kClientHeight)};
  ::AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
  ::CreateWindowExA(kFormExStyle, kFormClass, "VoKolvane/VoTamberlit 1.167B", kFormStyle,
                    scale(292), scale(121), frame.right - frame.left, frame.bottom - frame.top,
                    nullptr, nullptr, Instance(), this);
}

TForm1::~TForm1() {
  if (handle_ != nullptr) ::DestroyWindow(handle_);
  for (HGDIOBJ font : {static_cast<HGDIOBJ>(font_), static_cast<HGDIOBJ>(buttonFont_)}) {
    if (font != nullptr) ::DeleteObject(font);
  }
  for (HICON icon : {icon_, smallIcon_, picture_}) {
    if (icon != nullptr) ::DestroyIcon(icon);
  }
}

// The one place where exceptions stop: none may cross into the system's code that called us.
LRESULT CALLBACK TForm1::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    form->handle_ = window;
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (form == nullptr) return ::DefWindowProcA(window, message, wParam, lParam);
  try {
    return form->HandleMessage(message, wParam, lParam);
  } catch (...) {
    ReportFailure(window);
    return 0;
  }
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateControls();
      FormCreate();
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return TextColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DRAWITEM:
      if (wParam == kImage1) {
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
      if (run_ != nullptr) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_CLOSE:
      if (run_ != nullptr) {
        run_->RequestClose();
        return 0;
      }
      ::DestroyWindow(handle_);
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
  return ::DefWindowProcA(handle_, message, wParam, lParam);
}

void TForm1::CreateControls() {
  const forms::ScreenScale scale;
  auto make = [&](const char* windowClass, const char* text, DWORD style, DWORD exStyle, int id,
                  Place place) {
    HWND control = ::CreateWindowExA(
        exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, scale(place.left),
        scale(place.top), scale(place.width), scale(place.height), handle_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
    ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return control;
  };
  constexpr DWORD kLabel = SS_LEFT;
  constexpr DWORD kEdit = ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP;
  constexpr DWORD kCheckBox = BS_AUTOCHECKBOX | WS_TABSTOP;

  // The status line shows what the run read, where "&" is a character like any other.
  Labelstat = make("STATIC", "", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, kLabelstat, {0, 126, 207, 13});
  Label1 = make("STATIC", "Name for searching files:", kLabel, 0, kLabel1, {0, 0, 292, 13});
  Label2 = make("STATIC", "Save in:", kLabel, 0, kLabel2, {0, 32, 292, 13});
  Label3 = make("STATIC", "String for insert:", kLabel, 0, kLabel3, {0, 64, 180, 13});
  Buttonok = make("BUTTON", "Search", BS_PUSHBUTTON | WS_TABSTOP, 0, kButtonok, {207, 123, 85, 17});
  ::SendMessageA(Buttonok, WM_SETFONT, reinterpret_cast<WPARAM>(buttonFont_), FALSE);
  Edit1 = make("EDIT", "", kEdit, WS_EX_CLIENTEDGE, kEdit1, {0, 14, 292, 17});
  Edit2 = make("EDIT", "", kEdit, WS_EX_CLIENTEDGE, kEdit2, {0, 46, 292, 17});
  Label4 = make("STATIC", "Quorran-programs && Pelomir labs", SS_CENTER | SS_NOTIFY, 0, kLabel4,
                {179, 64, 97, 25});
  Edit3 = make("EDIT", "/*\\", kEdit, WS_EX_CLIENTEDGE, kEdit3, {0, 78, 150, 17});
  Edit4 = make("EDIT", "/*\\", kEdit, WS_EX_CLIENTEDGE, kEdit4, {152, 78, 25, 17});
  CheckBox1 = make("BUTTON", "Number lines as:", kCheckBox, 0, kCheckBox1, {0, 95, 110, 15});
  CheckBox2 = make("BUTTON", "Rewrite result file", kCheckBox, 0, kCheckBox2, {0, 110, 135, 15});
  // Only the chosen style is a tab stop; the arrow keys move between the two.
  RadioButton1 = make("BUTTON", "1, 2, ... 13, .....",
                      BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_DISABLED, 0, kRadioButton1,
                      {110, 95, 95, 15});
  RadioButton2 = make("BUTTON", "1, ... 9, 0, 1, ...", BS_AUTORADIOBUTTON | WS_DISABLED, 0,
                      kRadioButton2, {205, 95, 87, 15});
  ::SendMessageA(RadioButton1, BM_SETCHECK, BST_CHECKED, 0);
  CheckBox3 =
      make("BUTTON", "Show result file", kCheckBox | WS_GROUP, 0, kCheckBox3, {135, 110, 112, 15});
  Edit5 = make("EDIT", "%n", kEdit | WS_DISABLED, WS_EX_CLIENTEDGE, kEdit5, {247, 106, 45, 17});
  // Drawn by the window on the button face, so that it is transparent at every scale. Its text is
  // never drawn; it names the picture for screen readers.
  Image1 =
      make("STATIC", "Start Tamberlit", SS_OWNERDRAW | SS_NOTIFY, 0, kImage1, {276, 73, 16, 16});

  // A themed box draws its caption in the theme's colour and ignores the colour message; these
  // take the classic look so that their captions show in maroon.
  for (HWND box : {CheckBox1, CheckBox2, RadioButton1, RadioButton2, CheckBox3}) {
    ::SetWindowTheme(box, L"", L"");
  }

  // Dialog navigation follows the order of the child windows: put them in the tab order.
  const HWND tabOrder[] = {Buttonok,  Edit1,        Edit2,        Edit3,     Edit4, CheckBox1,
                           CheckBox2, RadioButton1, RadioButton2, CheckBox3, Edit5};
  HWND previous = HWND_TOP;
  for (HWND control : tabOrder) {
    ::SetWindowPos(control, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = control;
  }

  forms::ServeKeyPress(Edit1, [this](char& key) { Edit1KeyPress(key); });
  forms::ServeKeyPress(Edit2, [this](char& key) { Edit1KeyPress(key); });

  hints_ = std::make_unique<forms::Hints>(handle_, font_);
  hints_->Add(Label4,
              "Автор — разработчик этой программы / Author — the developer of this program "
              "(Quorran-programs & Pelomir labs)");
  hints_->Add(Image1, "Start Tamberlit");
  hints_->Add(Edit1, "Имя поиска файлов/Name for searching files:");
  hints_->Add(Edit2, "Запись в/Save in:");
  hints_->Add(Edit3, "Строка для вставки/String for insert:");
  hints_->Add(Buttonok, "Поиск/Search");

  ::SetFocus(Buttonok);
  focusWhenInactive_ = Buttonok;
  // Search shows its focus frame from the start, not only once a key has been pressed.
  ::SendMessageA(handle_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

void TForm1::OnCommand(int id, int notification) {
  if (id == kButtonok && notification == BN_CLICKED) {
    ButtonokClick();
  } else if (id == kCheckBox1 && notification == BN_CLICKED) {
    CheckBox1Click();
  } else if (id == kImage1 && notification == STN_CLICKED) {
    Image1Click();
  }
}

LRESULT TForm1::TextColour(HDC dc, HWND control) {
  COLORREF colour = ::GetSysColor(COLOR_BTNTEXT);
  if (control == Label4) {
    colour = kNavy;
  } else {
    for (HWND maroon :
         {Label1, Label2, Label3, CheckBox1, CheckBox2, RadioButton1, RadioButton2, CheckBox3}) {
      if (control == maroon) colour = kMaroon;
    }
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

void TForm1::FormCreate() {
  LoadInterfaceTexts(*this, statusMessages);
  const std::string path = programDirectory_ + "result.txt";
  ::SetWindowTextA(Edit1, path.c_str());
  ::SetWindowTextA(Edit2, path.c_str());
}

void TForm1::ButtonokClick() {
  extraction::SearchSettings settings;
  settings.inputPath = TextOf(Edit1);
  settings.resultPath = TextOf(Edit2);
  settings.extractionTemplate = TextOf(Edit3);
  settings.delimiter = TextOf(Edit4);
  settings.marker = TextOf(Edit5);
  settings.numbering = IsChecked(CheckBox1);
  settings.rewrite = IsChecked(CheckBox2);
  settings.showResult = IsChecked(CheckBox3);
  LabelStatusLine statusLine(Labelstat);
  forms::RunMessagePump pump(handle_, Buttonok, run_);
  extraction::RunSearch(settings, statusMessages, statusLine, shell_, pump);
}

void TForm1::CheckBox1Click() {
  const BOOL numbering = IsChecked(CheckBox1) ? TRUE : FALSE;
  ::EnableWindow(RadioButton1, numbering);
  ::EnableWindow(RadioButton2, numbering);
  ::EnableWindow(Edit5, numbering);
}

void TForm1::Image1Click() {
  const std::string path = programDirectory_ + "Kolvane.exe";
  if (!platform::IsExistingFile(path)) return;
  shell_.Open(path);
}

void TForm1::Edit1KeyPress(char& key) {
  static constexpr std::string_view kRefused = "\"%<>?|";
  if (kRefused.find(key) != std::string_view::npos) key = '\0';
}
