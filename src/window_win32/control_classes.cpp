#include "window_win32/control_classes.h"

#include <algorithm>

namespace form {

bool StartsGroup(ControlId control) {
  const auto* at = std::find(kTabOrder.begin(), kTabOrder.end(), control);
  if (at == kTabOrder.begin() || at == kTabOrder.end()) return false;
  const bool radio = ControlOf(control).kind == ControlKind::kRadioButton;
  return radio != (ControlOf(*(at - 1)).kind == ControlKind::kRadioButton);
}

ControlClass ClassOf(const Control& control) {
  constexpr DWORD kEdit = ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP;
  DWORD hinted = control.hint.empty() ? 0 : SS_NOTIFY;
  switch (control.kind) {
    case ControlKind::kLabel:
      // The status line shows what the run read, where "&" is a character like any other.
      if (control.id == ControlId::Labelstat) {
        return {L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0};
      }
      return {L"STATIC",
              (control.alignment == Alignment::kCentredAndWrapped ? SS_CENTER : SS_LEFT) | hinted,
              0};
    case ControlKind::kPushButton:
      return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case ControlKind::kTextField:
      return {L"EDIT", kEdit, WS_EX_CLIENTEDGE};
    case ControlKind::kCheckBox:
      return {L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case ControlKind::kRadioButton:
      return {
          L"BUTTON",
          BS_AUTORADIOBUTTON | (control.checked == Checked::kYes ? DWORD{WS_TABSTOP} : DWORD{0}),
          0};
    case ControlKind::kPicture:
      // Drawn by the window on the button face, so that it is transparent at every scale.
      return {L"STATIC", SS_OWNERDRAW | SS_NOTIFY, 0};
  }
  return {L"STATIC", 0, 0};
}

COLORREF ColourOf(TextColour colour) {
  switch (colour) {
    case TextColour::kMaroon:
      return RGB(0x80, 0x00, 0x00);
    case TextColour::kNavy:
      return RGB(0x00, 0x00, 0x80);
    case TextColour::kWindowText:
      break;
  }
  return ::GetSysColor(COLOR_BTNTEXT);
}

}  // namespace form
