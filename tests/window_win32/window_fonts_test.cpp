// Which character set each control of the real window is drawn in, with a translation that holds
// Cyrillic: only the captions whose own text holds it take the Cyrillic set; the fields, which
// hold the user's paths, template and marker, and the Latin credit keep the system's, so that a
// Western system's stand-in font never draws them.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"
#include "window_win32/Unit1.h"
#include "window_win32/application.h"

namespace {

BYTE CharsetOf(HWND control) {
  const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
  LOGFONTW face{};
  if (font == nullptr || ::GetObjectW(font, sizeof face, &face) == 0) return 0xff;
  return face.lfCharSet;
}

TEST(WindowFontsTest, OnlyCaptionsThatHoldCyrillicTakeTheCyrillicSet) {
  const std::filesystem::path folder = support::MakeTempFolder("window-fonts");
  {
    std::ofstream ini(folder / "language.ini", std::ios::binary);
    ini << "[language]\r\nlang=rus\r\nVobtok=Поиск\r\nVolb1=Имя файла:\r\n";
  }
  {
    // The common controls, as the program starts them.
    const form::Application application;
    platform::DesktopShell shell;
    TForm1 form(folder.string() + "\\", shell);
    ASSERT_NE(form.Handle(), nullptr) << "error " << ::GetLastError();
    struct Case {
      const char* name;
      HWND control;
      BYTE charset;
    };
    const Case cases[] = {
        {"Search, translated", form.Buttonok, RUSSIAN_CHARSET},
        {"Label1, translated", form.Label1, RUSSIAN_CHARSET},
        {"Label2, left in English", form.Label2, DEFAULT_CHARSET},
        {"the credit", form.Label4, DEFAULT_CHARSET},
        {"the input path", form.Edit1, DEFAULT_CHARSET},
        {"the result path", form.Edit2, DEFAULT_CHARSET},
        {"the template", form.Edit3, DEFAULT_CHARSET},
        {"the delimiter", form.Edit4, DEFAULT_CHARSET},
        {"the marker", form.Edit5, DEFAULT_CHARSET},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(CharsetOf(c.control), c.charset);
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
