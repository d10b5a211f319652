// Qt's own dialogs in Japanese on a system without a Japanese locale: the
// program is started here as under LC_ALL=C, and the file dialog's date and size
// columns still read as they do in Japan, while the environment and the C
// library's locale stay the user's.
#include <stdlib.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <clocale>
#include <cstring>

#include "platform/qt/filedialog_qt.h"
#include "platform/qt/translations_qt.h"

using namespace qib;

class JapaneseLocaleTest : public QObject {
  Q_OBJECT

 private slots:
  void localeIsJapaneseButTheEnvironmentIsTheUsers() {
    QCOMPARE(QLocale::system().language(), QLocale::Japanese);
    QCOMPARE(QLocale().language(), QLocale::Japanese);
    QCOMPARE(QString::fromLatin1(qgetenv("LC_ALL")), QStringLiteral("C"));
    QCOMPARE(QString::fromLatin1(std::setlocale(LC_ALL, nullptr)), QStringLiteral("C"));
  }

  void fileDialogShowsJapaneseDatesAndSizes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("paper.txt"));
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("four");
      QVERIFY(file.flush());
      const QDateTime when(QDate(2026, 12, 17), QTime(9, 5));
      QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    QString date, size;
    QTimer::singleShot(10, [&] {
      auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dlg != nullptr);
      auto* view = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
      auto* model = qobject_cast<QFileSystemModel*>(view->model());
      QTRY_COMPARE(model->rowCount(view->rootIndex()), 1);
      size = model->index(path, 1).data().toString();
      date = model->index(path, 3).data().toString();
      dlg->reject();
    });
    FileDialogRequest request;
    request.initialFolder = dir.path().toStdU16String();
    FileDialogResult result;
    QCOMPARE(ShowQtFileDialog(request, result), 0);
    QCOMPARE(date, QStringLiteral("2026/12/17 9:05"));
    QCOMPARE(size, QStringLiteral("4 バイト"));
  }
};

int main(int argc, char** argv) {
  ::setenv("LC_ALL", "C", 1);  // a system without a Japanese locale
  UseJapaneseLocale();
  QApplication app(argc, argv);
  JapaneseLocaleTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "qttest_japaneselocale.moc"
