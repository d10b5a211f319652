// Helpers of the shell's Qt tests: a program started in a temporary folder (its
// settings folder), databases built through the storage engine, and the waits for
// modal dialogs.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "storage/database.h"
#include "storage/deleterestore.h"
#include "storage/fields.h"
#include "storage/recordbuffer.h"
#include "storage/recordstore.h"
#include "core/ui/dialogids.h"
#include "platform/profile.h"
#include "platform/qt/qtext.h"
#include "platform/text.h"
#include "shell/frame.h"
#include "shell/listwindow.h"
#include "shell/record.h"
#include "shell/startup.h"
#include "tests/shell/record_fixture.h"

namespace qib::testing {

using Fields = std::vector<std::pair<int, std::u16string>>;

// Writes a database of these records at `path`; returns the records written.
inline int BuildDatabase(const std::u16string& path, const std::vector<Fields>& records) {
  DatabaseState db;
  CreateDatabaseOptions options;
  if (CreateDatabase(nullptr, db, path, options) != 1) return -1;
  RecordBuffer empty;
  ClearRecordBuffer(empty, 1);
  int written = 0;
  for (const Fields& fields : records) {
    RecordBuffer& b = db.buffers->edit;
    ClearRecordBuffer(b, 1);
    for (const auto& [field, text] : fields) SetRecordField(b, text, field);
    if (SaveRecordIfChanged(nullptr, db, b, empty, 0, true, 0) == 1) ++written;
  }
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  return written;
}

// n English records "Author<i> A", titled "Title <i>".
inline std::vector<Fields> NumberedRecords(int n) {
  std::vector<Fields> records;
  for (int i = 1; i <= n; ++i) {
    std::u16string number = FromUtf8(std::to_string(i));
    records.push_back({{kFieldAuthors, u"Author" + number + u" A"},
                       {kFieldTitle, u"Title " + number},
                       {kFieldYear, u"2001"},
                       {kFieldSource, u"J Test 12:" + number}});
  }
  return records;
}

// The program started in a temporary folder, which is its settings folder.
class Harness {
 public:
  Harness() = default;
  ~Harness() { frame.reset(); }

  std::u16string Folder() const { return dir_.path().toStdU16String(); }
  std::u16string File(const std::string& name) const { return Folder() + u"/" + FromUtf8(name); }
  std::u16string Ini() const { return File("Qib.ini"); }
  void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    WriteProfileString(section, key, value, Ini());
  }

  int Start(std::vector<std::u16string> args = {}, bool show = true) {
    // Opening goes through the common dialog unless a test asks for the file tree.
    std::u16string tree;
    GetProfileString(u"QibDataFile", u"DisplayFileTree", u"", tree, 16, Ini());
    if (tree.empty()) Set(u"QibDataFile", u"DisplayFileTree", u"0");
    StartupOptions options;
    options.arguments = std::move(args);
    options.workingFolder = Folder();
    options.environment.programPath = File("Qib");
    options.environment.isFolder = [](std::u16string_view p) { return QFileInfo(ToQString(p)).isDir(); };
    options.show = show;
    state.makeRecordWindow = recordWindow;
    int result = StartQib(state, options, frame);
    if (result == 0 && show) WaitFirstPaint();
    return result;
  }

  void WaitFirstPaint() {
    QSignalSpy spy(frame.get(), &QibFrame::firstPaintDone);
    if (spy.isEmpty()) spy.wait(2000);
    QCoreApplication::processEvents();
  }

  QibList* list() const { return frame ? frame->list() : nullptr; }

  // Makes the list's client area exactly `lines` lines high.
  void SizeList(int lines) {
    QibList* l = list();
    const int lh = l->cursor().lineHeight;
    for (int i = 0; i < 3; ++i) {
      const int delta = lines * lh - l->viewport()->height();
      if (delta == 0) break;
      frame->resize(frame->width(), frame->height() + delta);
      QCoreApplication::processEvents();
    }
    l->ResetListScrollRange();
  }

  ShellState state;
  RecordWindowFactory recordWindow;
  std::unique_ptr<QibFrame> frame;

 private:
  QTemporaryDir dir_;
};

// Closes whatever modal dialog is up, so that a failed check never leaves a test
// waiting on it.
inline void CloseModal() {
  if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dlg->reject();
}

// Runs `step` on the modal dialog named `templateName` once it is shown.
inline void WhenDialog(const QString& templateName, std::function<void(QDialog*)> step, int triesLeft = 300) {
  QTimer::singleShot(10, [templateName, step, triesLeft] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dlg != nullptr && dlg->isVisible() && dlg->objectName() == templateName) {
      step(dlg);
      if (QTest::currentTestFailed()) CloseModal();
    } else if (triesLeft > 0) {
      WhenDialog(templateName, step, triesLeft - 1);
    } else {
      CloseModal();
      QFAIL(qPrintable(QStringLiteral("dialog %1 did not come up").arg(templateName)));
    }
  });
}

template <class T>
T* Ctl(QWidget* dlg, int id) {
  T* control = FindControl<T>(dlg, id);
  if (control == nullptr) qWarning("control %d missing in %s", id, qPrintable(dlg->objectName()));
  return control;
}

inline void Click(QWidget* dlg, int id) {
  if (auto* button = Ctl<QAbstractButton>(dlg, id)) button->click();
}

// Starts the program in `h` on a fresh "Test" database of the record tests
// (eight records, record 3 deleted: seven rows shown).
inline void StartOnRecordTestDatabase(std::unique_ptr<Harness>& h) {
  h = std::make_unique<Harness>();
  {
    DatabaseState db;
    QVERIFY(CreateRecordTestDatabase(db, h->File("Test.qib")));
    CloseDatabaseFiles(db);
  }
  QCOMPARE(h->Start({u"Test.qib"}), 0);
  QCOMPARE(h->list()->rowCount(), 7);
}

// The Title of record `number` of the database "Lib.qib" in `h`'s folder, read
// from the files (opened read-only); "<no open>" or "<no record>" when unreadable.
inline std::u16string StoredTitle(const Harness& h, int number) {
  DatabaseState db;
  db.file.chosenPath = h.File("Lib.qib");
  if (DeriveDatabaseFileNames(db.file) != 0 || OpenDatabase(nullptr, db, kBlockModeReadOnly) < 3) return u"<no open>";
  RecordBuffer record;
  std::u16string title = ReadRecord(db, record, number) == 0 ? std::u16string(GetFieldText(record, kFieldTitle))
                                                              : u"<no record>";
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  return title;
}

// `text` typed at the end of the record window's Title field, which takes the focus.
inline void TypeIntoTitle(QibRecord* record, const QString& text) {
  QWidget* field = record->GetFieldEditWindow(kFieldTitle);
  QVERIFY(field != nullptr);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(field, text);
}

}  // namespace qib::testing
