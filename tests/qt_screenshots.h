// Pictures for a person to look at: PNG files in screenshots/ of the test build
// folder.
#pragma once
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace qib::testing {

// The path of picture `name`, its folder made when missing.
inline QString ScreenshotPath(const QString& name) {
  QDir dir(QCoreApplication::applicationDirPath());
  dir.mkpath(QStringLiteral("screenshots"));
  return dir.filePath(QStringLiteral("screenshots/") + name);
}

// Saves the widget as it shows once pending events are handled; false when no
// picture could be taken or written.
inline bool SaveScreenshot(QWidget* widget, const QString& name) {
  QCoreApplication::processEvents();
  const QPixmap picture = widget->grab();
  return !picture.isNull() && picture.save(ScreenshotPath(name));
}

}  // namespace qib::testing
