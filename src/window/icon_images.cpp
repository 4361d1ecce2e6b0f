// Writes the program's icon as PNG files for the desktop's icon theme, one file per argument of the
// form SIZE=PATH. The build runs it; it needs no display.
#include <QImage>
#include <QString>
#include <cstdio>

#include "window/pictures.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const QString argument = QString::fromLocal8Bit(argv[i]);
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    bool isNumber = false;
    const int size = argument.left(equals).toInt(&isNumber);
    if (equals < 0 || !isNumber || size <= 0) {
      std::fprintf(stderr, "votamberlit_icons: expected SIZE=PATH, got %s\n", argv[i]);
      return 2;
    }
    const QString path = argument.mid(equals + 1);
    if (!ProgramIconImage(size).save(path, "PNG")) {
      std::fprintf(stderr, "votamberlit_icons: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
