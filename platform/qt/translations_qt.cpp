// Qt's Japanese translations for Qt's own texts (see translations_qt.h).
#include "platform/qt/translations_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace qib {
namespace {

constexpr char kTranslatorName[] = "QibQtTranslations";
constexpr char kLocaleVariable[] = "LC_ALL";  // outranks every other locale variable
constexpr char kJapaneseLocaleName[] = "ja_JP.UTF-8";

}  // namespace

void UseJapaneseLocale() {
  const bool wasSet = qEnvironmentVariableIsSet(kLocaleVariable);
  const QByteArray was = qgetenv(kLocaleVariable);
  qputenv(kLocaleVariable, kJapaneseLocaleName);
  (void)QLocale::system();  // Qt reads and keeps the system locale now
  if (wasSet) {
    qputenv(kLocaleVariable, was);
  } else {
    qunsetenv(kLocaleVariable);
  }
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

bool InstallQtTranslations() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  const QLocale japanese(QLocale::Japanese, QLocale::Japan);
  QLocale::setDefault(japanese);
  if (app->findChild<QTranslator*>(QLatin1String(kTranslatorName), Qt::FindDirectChildrenOnly) != nullptr) return true;
  auto translator = std::make_unique<QTranslator>();
  translator->setObjectName(QLatin1String(kTranslatorName));
  if (!translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  translator->setParent(app);  // the application owns it from here on
  return QCoreApplication::installTranslator(translator.release());
}

}  // namespace qib
