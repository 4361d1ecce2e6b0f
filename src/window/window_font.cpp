/*
 * Picks a font family once and builds fonts from it at the size asked for.
 */
#include "window/window_font.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace {

// Debian ships Tahoma with Wine, outside fontconfig's search path.
constexpr const char* kTahomaFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                        "/usr/share/fonts/truetype/wine/tahoma.ttf"};

QString ChosenFamily() {
  const QString tahoma = QStringLiteral("Tahoma");
  if (QFontDatabase::families().contains(tahoma)) return tahoma;
  for (const char* file : kTahomaFiles) {
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
    // A negative id means the file could not be loaded, and the next one is tried.
    if (id >= 0) return QFontDatabase::applicationFontFamilies(id).value(0, tahoma);
  }
  const QString liberation = QStringLiteral("Liberation Sans");
  if (QFontDatabase::families().contains(liberation)) return liberation;
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

}  // namespace

QFont WindowFont(int pixelSize) {
  // Chosen on the first call and kept. That call needs the application object to exist, as the
  // font database depends on it.
  static const QString family = ChosenFamily();
  QFont font(family);
  font.setPixelSize(pixelSize);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}
