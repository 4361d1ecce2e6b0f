// The main window as data: the form's caption, place and fonts, and every control with its place,
// starting text, colour, hint and state, in the order the window declares them, plus the tab
// order. Both front ends draw from this one table, so that the two windows cannot drift apart.
// Places are in pixels of the 96-DPI design, within the client area.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "extraction/extraction_rule.h"

namespace form {

inline constexpr char kApplicationTitle[] = "VoTamberlit 1.167B";
inline constexpr std::string_view kFormCaption = "VoKolvane/VoTamberlit 1.167B";
// The designed place, not centred.
inline constexpr int kFormLeft = 292;
inline constexpr int kFormTop = 121;
inline constexpr int kClientWidth = 292;
inline constexpr int kClientHeight = 140;
inline constexpr std::string_view kFontName = "MS Sans Serif";
// Font heights in the form library's sense: negative, the character height in pixels.
inline constexpr int kFontHeight = -11;
inline constexpr int kButtonFontHeight = -8;

// In the order the window declares them.
enum class ControlId {
  Labelstat,
  Label1,
  Label2,
  Label3,
  Buttonok,
  Edit1,
  Edit2,
  Label4,
  Edit3,
  Edit4,
  CheckBox1,
  CheckBox2,
  RadioButton1,
  RadioButton2,
  CheckBox3,
  Edit5,
  Image1,
};
inline constexpr std::size_t kControlCount = 17;

enum class ControlKind { kLabel, kPushButton, kTextField, kCheckBox, kRadioButton, kPicture };
enum class TextColour { kWindowText, kMaroon, kNavy };
enum class Alignment { kLeft, kCentredAndWrapped };
enum class Enabled { kNo, kYes };
enum class Checked { kNo, kYes };

struct Place {
  int left, top, width, height;
};

struct Control {
  ControlId id;
  std::string_view name;
  ControlKind kind;
  Place place;
  // The caption or text at start, in UTF-8; "/*\" is slash, asterisk, backslash.
  std::string_view text;
  TextColour colour;
  // Shown while the mouse rests on the control; empty for none.
  std::string_view hint;
  Enabled enabled;
  Checked checked;
  Alignment alignment;
};

inline constexpr std::string_view kCreditHint =
    "Автор — разработчик этой программы / Author — the developer of this program "
    "(Quorran-programs & Pelomir labs)";

using enum ControlId;
using enum ControlKind;
using enum TextColour;

inline constexpr std::array<Control, kControlCount> kControls{{
    {Labelstat,
     "Labelstat",
     kLabel,
     {0, 126, 207, 13},
     "",
     kWindowText,
     "",
     Enabled::kYes,
     Checked::kNo,
     Alignment::kLeft},
    {Label1,
     "Label1",
     kLabel,
     {0, 0, 292, 13},
     "Name for searching files:",
     kMaroon,
     "",
     Enabled::kYes,
     Checked::kNo,
     Alignment::kLeft},
    {Label2,
     "Label2",
     kLabel,
     {0, 32, 292, 13},
     "Save in:",
     kMaroon,
     "",
     Enabled::kYes,
     Checked::kNo,
     Alignment::kLeft},
    {Label3,
     "Label3",
     kLabel,
     {0, 64, 180, 13},
     "String for insert:",
     kMaroon,
     "",
     Enabled::kYes,
     Checked::kNo,
     Alignment::kLeft},
    {Buttonok,
     "Buttonok",
     kPushButton,
     {207, 123, 85, 17},
     "Search",
     kWindowText,
     "Поиск/Search",
     Enabled::kYes,
     Checked::kNo,
     Alignment::kLeft},
    {Edit1,
     "Edit1",
     kTextField,
     {0, 14, 292, 17},
     "",
     kWindowText,
     "Имя поиска файлов/Name for searching files:",
     Enabled::kYes,
     Checked::kNo,
     Alignment::kLeft},
    {Edit2,
     "Edit2",
     kTextField,
     {0, 46, 292, 17},
     "",
     kWindowText,
     "Запись в/Save in:",
     Enabled::kYes,
     Checked::kNo,
     Alignment::kLeft},
    {Label4,
     "Label4",
     kLabel,
     {179, 64, 97, 25},
     "Quorran-programs && Pelomir labs",
     kNavy,
     kCreditHint,
     Enabled::kYes,
     Checked::kNo,
     Alignment::kCentredAndWrapped},
    {Edit3,
     "Edit3",
     kTextField,
     {0, 78, 150, 17},
     extraction::kDefaultDelimiter,
     kWindowText,
     "Строка для вставки/String for insert:",
     Enabled::kYes,
     Checked::kNo,
     Alignment::kLeft},
    {Edit4,
     "Edit4",
     kTextField,
     {152, 78, 25, 17},
     extraction::kDefaultDelimiter,
     kWindowText,
     "",
     Enabled::kYes,
     Checked::kNo,
     Alignment::kLeft},
    {CheckBox1,
     "CheckBox1",
     kCheckBox,
     {0, 95, 110, 15},
     "Number lines as:",
     kMaroon,
     "",
     Enabled::kYes,
     Checked::kNo,
     Alignment::kLeft},
    {CheckBox2,
     "CheckBox2",
     kCheckBox,
     {0, 110, 135, 15},
     "Rewrite result file",
     kMaroon,
     "",
     Enabled::kYes,
     Checked::kNo,
     Alignment::kLeft},
    {RadioButton1,
     "RadioButton1",
     kRadioButton,
     {110, 95, 95, 15},
     "1, 2, ... 13, .....",
     kMaroon,
     "",
     Enabled::kNo,
     Checked::kYes,
     Alignment::kLeft},
    {RadioButton2,
     "RadioButton2",
     kRadioButton,
     {205, 95, 87, 15},
     "1, ... 9, 0, 1, ...",
     kMaroon,
     "",
     Enabled::kNo,
     Checked::kNo,
     Alignment::kLeft},
    {CheckBox3,
     "CheckBox3",
     kCheckBox,
     {135, 110, 112, 15},
     "Show result file",
     kMaroon,
     "",
     Enabled::kYes,
     Checked::kNo,
     Alignment::kLeft},
    {Edit5,
     "Edit5",
     kTextField,
     {247, 106, 45, 17},
     extraction::kDefaultMarker,
     kWindowText,
     "",
     Enabled::kNo,
     Checked::kNo,
     Alignment::kLeft},
    {Image1,
     "Image1",
     kPicture,
     {276, 73, 16, 16},
     "",
     kWindowText,
     "Start Tamberlit",
     Enabled::kYes,
     Checked::kNo,
     Alignment::kLeft},
}};

// Search first: it has the focus at start. Of the two radio buttons only the chosen one is a stop
// of its own; the arrow keys move between them.
inline constexpr std::array<ControlId, 11> kTabOrder{
    Buttonok,  Edit1,        Edit2,        Edit3,     Edit4, CheckBox1,
    CheckBox2, RadioButton1, RadioButton2, CheckBox3, Edit5,
};

constexpr const Control& ControlOf(ControlId id) { return kControls[static_cast<std::size_t>(id)]; }

}  // namespace form
