// Prints what a running program's top-level window holds, for the end-to-end test to compare with
// what it expects: the client area's size, then one line per child window with its control
// number, class, place and size within the client area, state and text (bytes as the window
// holds them, line breaks shown as \r and \n). The last line, "probe done", shows that the probe
// really ran.
//   window_probe.exe TITLE
#include <windows.h>

#include <cstdio>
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

std::string TextOf(HWND window) {
  char text[4096] = {};
  ::SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_probe TITLE\n");
    return 2;
  }
  HWND window = ::FindWindowA(nullptr, argv[1]);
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
