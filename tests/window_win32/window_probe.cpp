// Prints what a running program's top-level window holds, for the end-to-end test to compare with
// what it expects: the client area's size, then one line per child window with its control
// number, class, place and size within the client area, state and text (bytes as the window
// holds them, as UTF-8, line breaks shown as \r and \n). The last line, "probe done", shows that
// the probe really ran.
//   window_probe.exe TITLE
//   window_probe.exe --ready      prints "probe ready": this wine runs the probe's build
//   window_probe.exe --hold       keeps the wine desktop open until killed (see HoldTheDesktop)
//   window_probe.exe --set TITLE ID TEXT   sets a control's text, as pasting would
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdio>
#include <iterator>
#include <string>

namespace {

std::string Escaped(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  return shown;
}

// Asked in UTF-16, so that the text is the window's whatever this system's code page.
std::string TextOf(HWND window) {
  wchar_t text[4096] = {};
  ::SendMessageW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
  utf8.resize(utf8.size() - 1);
  return utf8;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM parent) {
  if (::GetParent(child) != reinterpret_cast<HWND>(parent)) return TRUE;
  char windowClass[256] = {};
  ::GetClassNameA(child, windowClass, sizeof windowClass);
  RECT place{};
  ::GetWindowRect(child, &place);
  ::MapWindowPoints(nullptr, reinterpret_cast<HWND>(parent), reinterpret_cast<POINT*>(&place), 2);
  const bool enabled = ::IsWindowEnabled(child) != FALSE;
  const LRESULT checked = ::SendMessageA(child, BM_GETCHECK, 0, 0);
  std::printf("%d %s %ld,%ld %ldx%ld %s%s %s\n", ::GetDlgCtrlID(child), windowClass, place.left,
              place.top, place.right - place.left, place.bottom - place.top,
              enabled ? "enabled" : "disabled",
              std::string(windowClass) == "Button" && checked == BST_CHECKED ? ",checked" : "",
              Escaped(TextOf(child)).c_str());
  return TRUE;
}

// Sets the text of control `id` of the window titled `title`, as pasting would.
int SetControlText(const std::wstring& title, int id, const std::wstring& text) {
  HWND window = ::FindWindowW(nullptr, title.c_str());
  HWND control = window == nullptr ? nullptr : ::GetDlgItem(window, id);
  if (control == nullptr) {
    std::printf("no control\nprobe done\n");
    return 1;
  }
  ::SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  std::printf("probe done\n");
  return 0;
}

// wineserver closes a desktop one second after its last program has gone, and a program that
// starts in that second joins a desktop whose owner is quitting: its first window, even a
// message-only one, is refused. Tests that start one after another keep hitting that second; a
// program that holds a window for the whole run keeps the desktop open. It ends when killed.
int HoldTheDesktop() {
  HWND holder = nullptr;
  // This very window may meet a desktop that is closing; the next one starts afresh.
  for (int attempt = 0; attempt < 50 && holder == nullptr; ++attempt) {
    holder = ::CreateWindowExW(0, L"STATIC", L"desktop holder", 0, 0, 0, 0, 0, HWND_MESSAGE,
                               nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (holder == nullptr) ::Sleep(100);
  }
  if (holder == nullptr) {
    std::printf("no desktop to hold\n");
    return 1;
  }
  std::printf("holding the desktop\n");
  std::fflush(stdout);
  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
  return 0;
}

}  // namespace

int main() {
  // The arguments in UTF-16, as typed: the char ones are in the system's code page, which may not
  // hold them.
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || (argc != 2 && argc != 5)) {
    std::fprintf(stderr, "usage: window_probe TITLE\n");
    return 2;
  }
  const std::wstring command = argv[1];
  // Proves that this wine starts a program of the probe's build at all.
  if (command == L"--ready") {
    std::printf("probe ready\n");
    return 0;
  }
  if (command == L"--hold") return HoldTheDesktop();
  if (argc == 5 && command == L"--set") return SetControlText(argv[2], std::stoi(argv[3]), argv[4]);
  HWND window = ::FindWindowW(nullptr, command.c_str());
  if (window == nullptr) {
    std::printf("no window\nprobe done\n");
    return 1;
  }
  RECT client{};
  ::GetClientRect(window, &client);
  char windowClass[256] = {};
  ::GetClassNameA(window, windowClass, sizeof windowClass);
  // The focus belongs to the window's own thread, so it is asked of that thread.
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &thread);
  std::printf("window %s %ldx%ld focus %d\n", windowClass, client.right, client.bottom,
              thread.hwndFocus != nullptr ? ::GetDlgCtrlID(thread.hwndFocus) : 0);
  ::EnumChildWindows(window, &PrintChild, reinterpret_cast<LPARAM>(window));
  std::printf("probe done\n");
  return 0;
}
