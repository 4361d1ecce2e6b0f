#include "window/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "texts/interface_texts.h"

namespace form {

void FollowLanguage(std::string_view lang) {
  // One translator for the program's life, replaced by the next window's language.
  static QTranslator* installed = nullptr;
  if (installed != nullptr) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  if (lang != texts::kRussianLang || QCoreApplication::instance() == nullptr) return;
  auto* translator = new QTranslator;
  if (!translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return;
  }
  QCoreApplication::installTranslator(translator);
  // Installing does not pass ownership to the application; this pointer is what lets the next call
  // remove and delete the translator.
  installed = translator;
}

}  // namespace form
