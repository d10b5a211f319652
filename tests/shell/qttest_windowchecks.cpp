// Checks over the program's windows: every window the menu commands of the list
// and record windows open (and the long-titled ones opened from within others),
// file dialogs and sheets as well as the dialogs on the dialog base, is as wide
// as its caption needs; every dialog gives each access key to one control, each
// label's access key reaches the control it names, and no text shows a literal
// "&"; the menus give each access key to one item; in the record window
// Alt+letter reaches the field or command of its letter, not a menu. A picture of
// one of the long-titled dialogs goes to screenshots/.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>
#include <map>
#include <set>

#include "citation/ui/makelistdialogs.h"
#include "citation/ui/printdialogs.h"
#include "format/ui/formatdialogs.h"
#include "format/ui/formateditor.h"
#include "import/pluginconst.h"
#include "import/ui/importdialogs.h"
#include "import/ui/pluginchooser.h"
#include "import/ui/sourcereformdialogs.h"
#include "platform/qt/filedialog_qt.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/scripted_hooks.h"
#include "resources/menus.h"
#include "retrieval/ui/bulkeditdialogs.h"
#include "retrieval/ui/multifiledialogs.h"
#include "retrieval/ui/searchdialogs.h"
#include "shell/commandids.h"
#include "shell/fieldedit.h"
#include "shell/record.h"
#include "storage/ui/maintenancedialogs.h"
#include "storage/ui/startupfiledialog.h"
#include "tests/qt_screenshots.h"
#include "tests/shell/record_fixture.h"
#include "tests/shell/shell_fixture.h"

using namespace qib;
using namespace qib::testing;

namespace {

// Offscreen windows have no title bar, so the caption is measured as a window
// manager draws it: the title in bold, in a caption font a quarter larger than
// the dialog's text (11-point captions over 9-point text), plus a fixed
// allowance for the icon and the close button of the title bar.
constexpr int kTitleBarButtons = 64;

int CaptionNeed(const QWidget* dialog) {
  QFont caption = dialog->font();
  caption.setBold(true);
  caption.setPointSizeF(caption.pointSizeF() * 1.25);
  return QFontMetrics(caption).horizontalAdvance(dialog->windowTitle()) + kTitleBarButtons;
}

// The access key of a control's text ("開く(&O)" gives O), or 0.
int AccessKey(const QString& text) {
  const QKeySequence key = QKeySequence::mnemonic(text);
  return key.isEmpty() ? 0 : key[0].key();
}

// The access keys of the controls a window shows, each with the texts carrying it.
std::map<int, QStringList> AccessKeys(QWidget* window) {
  std::map<int, QStringList> keys;
  auto add = [&keys](const QString& text) {
    if (int key = AccessKey(text)) keys[key] << text;
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window)) continue;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      add(button->text());
    } else if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && label->buddy() != nullptr) {
      add(label->text());
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      add(group->title());
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) add(tabs->tabText(i));
    }
  }
  return keys;
}

// Letters that two standard texts of one dialog share: Alt with the letter
// moves between the two controls and presses neither.
const std::set<std::pair<QString, int>> kSharedStandardKeys = {
    {QStringLiteral("QibSetSort"), Qt::Key_S},  // "整列対象ﾚｺｰﾄﾞの範囲(&S)" and "実例から選択(&S)"
};

QStringList SharedKeys(const std::map<int, QStringList>& keys, const QString& dialog = {}) {
  QStringList shared;
  for (const auto& [key, texts] : keys)
    if (texts.size() > 1 && !kSharedStandardKeys.count({dialog, key})) shared << texts.join(QStringLiteral(" / "));
  return shared;
}

// Whether a text holds an access-key mark: an "&" before a letter or digit, not
// doubled. Where a text gives no access key (a label that names no control, a
// window title) Qt shows the mark as it stands.
bool HasAccessKeyMark(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    if (text[i + 1].isLetterOrNumber()) return true;
  }
  return false;
}

// The texts of a window that show an "&" literally.
QStringList LiteralAmpersands(QWidget* window) {
  QStringList texts;
  if (HasAccessKeyMark(window->windowTitle())) texts << window->windowTitle();
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(window) || label->buddy() != nullptr) continue;
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
      continue;
    if (HasAccessKeyMark(label->text())) texts << label->text();
  }
  return texts;
}

QString Describe(const QWidget* w) {
  if (w == nullptr) return QStringLiteral("nothing");
  return QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
}

// Whether `w` can take the focus from the keyboard.
bool TakesFocus(const QWidget* w, const QWidget* window) {
  return w->isEnabled() && w->isVisibleTo(window) && (w->focusPolicy() & Qt::TabFocus) != 0;
}

// Presses Alt with the access key of every label that names a control and of
// every group box the window shows, each time from a control elsewhere: the
// focus must reach the control the label names (a control inside the group). A
// letter two standard texts share moves between their controls, so it is
// pressed once for each.
QStringList UnreachedKeys(QWidget* window, const std::map<int, QStringList>& keys) {
  QStringList problems;
  const auto children = window->findChildren<QWidget*>();
  for (QWidget* w : children) {
    if (!w->isVisibleTo(window)) continue;
    QWidget* target = nullptr;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && label->buddy() != nullptr) {
      target = label->buddy();
      text = label->text();
    } else if (auto* group = qobject_cast<QGroupBox*>(w); group != nullptr && !group->isCheckable()) {
      target = group;
      text = group->title();
    }
    const int key = target != nullptr ? AccessKey(text) : 0;
    if (key == 0 || !target->isEnabled() || !target->isVisibleTo(window)) continue;
    if (qobject_cast<QAbstractButton*>(target) != nullptr) continue;  // the key would press it
    auto inside = [target](const QWidget* f) { return f != nullptr && (f == target || target->isAncestorOf(f)); };
    if (qobject_cast<QGroupBox*>(target) != nullptr &&
        std::none_of(children.begin(), children.end(),
                     [&](QWidget* c) { return inside(c) && c != target && TakesFocus(c, window); }))
      continue;  // a group with nothing to focus
    for (QWidget* other : children) {
      if (!inside(other) && TakesFocus(other, window)) {
        other->setFocus(Qt::OtherFocusReason);
        break;
      }
    }
    // The window that opened the dialog may still be taking the activation.
    if (!window->isActiveWindow()) {
      QTest::qWait(20);
      window->activateWindow();
      if (!QTest::qWaitForWindowActive(window)) return {QStringLiteral("never became active")};
    }
    const int presses = keys.count(key) ? static_cast<int>(keys.at(key).size()) : 1;
    bool reached = false;
    for (int i = 0; i < presses && !reached; ++i) {
      QWidget* from = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window;
      QTest::keyClick(from, static_cast<Qt::Key>(key), Qt::AltModifier);
      reached = inside(QApplication::focusWidget());
    }
    if (!reached)
      problems << QStringLiteral("Alt+%1 of \"%2\" leaves the focus on %3 instead of %4")
                      .arg(QKeySequence(key).toString(), text, Describe(QApplication::focusWidget()), Describe(target));
  }
  return problems;
}

// Whether a top-level widget is a window with a caption (not a menu or tip).
bool IsCaptioned(const QWidget* w) {
  const Qt::WindowType type = w->windowType();
  return w->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet);
}

QString WindowName(const QWidget* window) {
  return window->objectName() + QStringLiteral(" \"") + window->windowTitle() + u'"';
}

// Checks every window of the program that comes up, and closes every dialog,
// until stopped: each window (dialog, file dialog, sheet or main window) for the
// width of its caption, each dialog for its access keys and texts. A dialog with
// buttons that open dialogs of their own has those opened first.
class DialogSweep : public QObject {
 public:
  DialogSweep() {
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start(5);
  }

  QStringList problems;  // one line per fault found
  QStringList seen;      // the dialogs checked, by template name

  void CheckWidth(QWidget* window) {
    if (window->width() < CaptionNeed(window))
      problems << QStringLiteral("%1: %2 wide, its caption needs %3")
                      .arg(WindowName(window))
                      .arg(window->width())
                      .arg(CaptionNeed(window));
  }

  void Check(QDialog* dialog) {
    const QString name = WindowName(dialog);
    seen << dialog->objectName();
    const std::map<int, QStringList> keys = AccessKeys(dialog);
    for (const QString& shared : SharedKeys(keys, dialog->objectName()))
      problems << QStringLiteral("%1: one access key for %2").arg(name, shared);
    for (const QString& text : LiteralAmpersands(dialog))
      problems << QStringLiteral("%1: shows \"%2\" with its \"&\"").arg(name, text);
    for (const QString& unreached : UnreachedKeys(dialog, keys)) problems << name + QStringLiteral(": ") + unreached;
  }

 private:
  QDialog* Shown() const {
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()); modal && modal->isVisible())
      return modal;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(top);
      if (dialog != nullptr && dialog->isVisible()) return dialog;
    }
    return nullptr;
  }

  void Poll() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || !IsCaptioned(top) || widthChecked_.contains(top)) continue;
      widthChecked_ << top;
      CheckWidth(top);
    }
    QDialog* dialog = Shown();
    if (dialog == nullptr) return;
    if (!checked_.contains(dialog)) {
      checked_ << dialog;
      Check(dialog);
      if (kInnerDialogs.count(dialog->objectName())) pending_[dialog] = kInnerDialogs.at(dialog->objectName());
    }
    std::vector<int>& inner = pending_[dialog];
    if (!inner.empty()) {
      // Outside this timer's slot, so that the inner dialog's own loop polls again.
      auto* button = FindControl<QAbstractButton>(dialog, inner.front());
      inner.erase(inner.begin());
      if (button != nullptr) QTimer::singleShot(0, button, &QAbstractButton::click);
      return;
    }
    pending_.erase(dialog);
    dialog->reject();
  }

  // The buttons of a dialog that open further dialogs.
  inline static const std::map<QString, std::vector<int>> kInnerDialogs = {
      {QStringLiteral("QibPrint"), {202, 203}},
      {QStringLiteral("QibWarning"), {kCtlOk}},  // on to the replace and bulk-edit dialogs
      {QStringLiteral("QibSetImport"), {kIdTaggedDetails}},         // the import-method sheet
      {QStringLiteral("QibEditFormat"), {kIdFormatEdit}},            // the first format of the library
      {QStringLiteral("QibEditFormatFirst"), {kIdFirstDefinition}},  // the definition-file choice
      {QStringLiteral("QibFormatDefFile"), {kCtlOk}},                // its file dialog
  };
  QTimer timer_;
  QList<QPointer<QWidget>> widthChecked_;
  QList<QPointer<QDialog>> checked_;
  std::map<const QDialog*, std::vector<int>> pending_;  // inner dialogs still to open
};

// List commands that close or change the database, or end the program: not swept.
const std::set<int> kNotSwept = {kCmdListOpen, kCmdClose, kCmdListExit, kCmdExit,     kCmdDeleteRecord,
                                 kCmdDeleteSelected, kCmdRestoreSerial, kCmdRestoreRecord, kCmdOpenNewWindow,
                                 kCmdEraseRecord, kCmdPasteRecord};

std::vector<int> MenuIds(const MenuData& menu) {
  std::vector<int> ids;
  for (const MenuPopupData& popup : menu.popups)
    for (const MenuItemData& item : popup.items)
      if (item.id != 0 && !kNotSwept.count(item.id)) ids.push_back(item.id);
  return ids;
}

// Whether a menu text is one of the program's standard texts (not one of our own).
bool IsStandardMenuText(const QString& text) {
  auto inMenu = [&text](const MenuData& menu) {
    for (const MenuPopupData& popup : menu.popups)
      for (const MenuItemData& item : popup.items)
        if (item.standard && item.id != 0 && ToQString(item.text) == text) return true;
    return false;
  };
  return inMenu(FrameMenuNoFile()) || inMenu(FrameMenuFileOpen()) || inMenu(RecordFrameMenu());
}

// The access keys one menu gives to more than one of its items. Where every item
// sharing a key carries its standard text, the letters stay as they are: the key
// then moves between those items and runs none.
QStringList SharedMenuKeys(QMenu* menu) {
  std::map<int, QStringList> keys;
  for (QAction* a : menu->actions())
    if (int key = AccessKey(a->text())) keys[key] << a->text();
  std::erase_if(keys, [](const auto& entry) {
    return std::all_of(entry.second.begin(), entry.second.end(), IsStandardMenuText);
  });
  return SharedKeys(keys);
}

}  // namespace

class WindowChecksTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Harness> h_;
  std::unique_ptr<ScriptedMessageBox> box_;
  std::unique_ptr<ScriptedFileDialog> files_;

  void StartOnTest() {
    StartOnRecordTestDatabase(h_);
  }
  QibRecord* OpenRecord() {
    h_->list()->SetCurrentRow(3, 0);
    h_->frame->routeCommand(kCmdCurrentRecord);
    return qobject_cast<QibRecord*>(h_->frame->recordWindow());
  }

 private slots:
  void init() {
    box_ = std::make_unique<ScriptedMessageBox>();
    files_ = std::make_unique<ScriptedFileDialog>();
  }
  void cleanup() {
    h_.reset();
    files_.reset();
    box_.reset();
    SetQuietMessageFlag(0);
  }

  // Every window the list and record menus open, with the Qt file dialogs and
  // the dialogs opened from within others, is as wide as its caption; every
  // dialog gives each access key to one control, each label's key reaches the
  // control it names, and no text shows an "&".
  void dialogsOfTheMenusFitTheirCaptionsAndKeys() {
    StartOnTest();
    // The program's own file dialogs in place of the scripted ones.
    struct QtFileDialogs {
      FileDialogHook scripted = SetFileDialogHook(&ShowQtFileDialog);
      ~QtFileDialogs() { SetFileDialogHook(std::move(scripted)); }
    } qtFileDialogs;
    DialogSweep sweep;
    for (int id : MenuIds(FrameMenuFileOpen())) {
      if (h_->frame->recordWindow() != nullptr) h_->frame->CloseRecordFrame();
      h_->frame->routeCommand(id);
      QCoreApplication::processEvents();
    }
    QibRecord* record = OpenRecord();
    QVERIFY(record != nullptr);
    for (int id : MenuIds(RecordFrameMenu())) {
      if (h_->frame->recordWindow() == nullptr) QVERIFY(OpenRecord() != nullptr);
      qobject_cast<QibRecord*>(h_->frame->recordWindow())->RunCommand(id);
      QCoreApplication::processEvents();
    }
    DatabaseFile db;
    ShowStartupFileDialog(nullptr, db, {});
    SearchRequest saved;
    SearchFieldChoice choice;
    MultiFileFindQuery query;
    query.saved = &saved;
    query.choice = &choice;
    ShowMultiFileFindDialog(nullptr, query, MultiFindLook{}, {});
    int mode = 0;
    ShowRecordDiffDialog(nullptr, mode, {});
    // The bulk edits of the selected records (the test database has none selected).
    BulkEditState bulk;
    RunTransferDialog(nullptr, h_->state.db.list, bulk, {});
    RunModifyDialog(nullptr, h_->state.db.list, bulk, QApplication::font(), {});
    // The check of one reformed source.
    std::u16string reformed = u"J Test 12:1";
    bool confirmEach = true;
    MakeReformConfirmHook({}, {})(nullptr, u"J Test 12: 1", reformed, true, confirmEach);
    for (const char* name : {"QibFormatPage", "QibSetStartupFile", "QibMultiFileFind", "QibRecordDiff",
                             "QibOpenFileName", "ImportMethodSheet", "QibFormatDefFile", "QibSetSort", "QibReplace",
                             "QibTransferRecord", "QibModifyRecord", "QibSetSelectBuffer", "QibCombineSelect",
                             "QibMakeSourceWarning", "QibReformString"})
      QVERIFY2(sweep.seen.contains(QLatin1String(name)), name);
    QVERIFY2(sweep.seen.size() > 30, qPrintable(sweep.seen.join(u' ')));
    QVERIFY2(sweep.problems.isEmpty(), qPrintable(sweep.problems.join(u'\n')));
  }

  // The long-titled dialogs opened from within others, the result windows of the
  // index list-up and of the check, and a message box under a file dialog's
  // title: a title such as "LaTeX-BibTeX形式ﾌｧｲﾙの処理方法の設定" shows whole.
  void longTitledDialogsShowTheirWholeCaption() {
    DialogSweep sweep;
    bool saved = false;
    QTimer::singleShot(0, [&saved] {
      QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
      saved = SaveScreenshot(QApplication::activeModalWidget(), QStringLiteral("qibsetlatexoption.png"));
    });
    std::u16string reserved = u"{}";
    RunSetLatexOptionDialog(nullptr, reserved, {});
    QVERIFY(saved);
    InstallPluginChooser();
    std::vector<PluginListEntry> entries(1);
    entries[0].baseName = u"Utility";
    entries[0].description = u"A utility";
    RunPluginChooser(nullptr, {PluginFamily::kUtility, &entries, 0});
    // The result windows of the index list-up and of the check.
    IndexListingCounts counts;
    counts.keys = 12;
    counts.entries = 34;
    MakeIndexListUpDialogs(SearchToolHost{}).result(u"ｸﾘｯﾌﾟﾎﾞｰﾄﾞ", counts);
    QibCheckOverflowDialog check(nullptr, OverflowCheckReport{});
    check.exec();
    // A message box under a file dialog's title, as its question before a file is created.
    MessageBoxRequest ask;
    ask.title = u"書式定義ﾃｷｽﾄﾌｧｲﾙをｵｰﾌﾟﾝする";
    ask.text = u"a.def\nこのファイルは存在しません。\nファイルを作成しますか?";
    ask.buttons = MessageButtons::kYesNo;
    ask.icon = MessageIcon::kWarning;
    ShowQtMessageBox(ask);
    QCOMPARE(sweep.seen, QStringList({QStringLiteral("QibSetLaTeXOption"), QStringLiteral("QibGetDllFunction2"),
                                      QStringLiteral("QibIdxListupResult"), QStringLiteral("QibCheckOverflow"),
                                      QStringLiteral("QibMessageBox")}));
    QVERIFY2(sweep.problems.isEmpty(), qPrintable(sweep.problems.join(u'\n')));
  }

  // A title set while the dialog shows widens it too.
  void aTitleChangedWhileShownWidensTheDialog() {
    QibDialogBase dialog(nullptr, QStringLiteral("QibTest"), QStringLiteral("短い"));
    dialog.resize(120, 80);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.width() >= CaptionNeed(&dialog));
    dialog.setWindowTitle(QStringLiteral("ﾌﾟﾗｸﾞｲﾝDLLとして登録されている機能を一覧表示します"));
    QVERIFY(dialog.width() >= CaptionNeed(&dialog));
  }

  // A dialog the program opens that is not built on the dialog base (as the Qt
  // file dialogs and the import-method sheet are not) shows its whole caption
  // too, also after a title set while it shows.
  void aDialogOffTheBaseShowsItsWholeCaption() {
    StartOnTest();
    QDialog dialog(h_->frame.get());
    dialog.setWindowTitle(QStringLiteral("ｲﾝﾃﾞｯｸｽのﾘｽﾄｱｯﾌﾟの結果を表示します"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("OK"), &dialog));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY2(dialog.width() >= CaptionNeed(&dialog), qPrintable(QString::number(dialog.width())));
    dialog.setWindowTitle(QStringLiteral("ﾀｸﾞ付きﾌｧｲﾙの読み込み方式を設定します ― 書式定義ﾃｷｽﾄﾌｧｲﾙをｵｰﾌﾟﾝする"));
    QVERIFY2(dialog.width() >= CaptionNeed(&dialog), qPrintable(QString::number(dialog.width())));
  }

  // The page set-up: Alt+H switches the file-name header on ("あり(&H)"); the
  // Help button gives its letter up and answers F1 alone.
  void pageSetupAltHSwitchesTheHeaderOn() {
    PrintSettings settings;
    settings.setup.header = 0;
    PrintState state;
    FormatPageData data{&settings, &state};
    std::vector<int> topics;
    bool headerOn = false;
    QString helpText;
    QTimer::singleShot(0, [&] {
      QTRY_VERIFY(qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr);
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      auto* header = FindControl<QRadioButton>(d, kIdPageHeader);
      QVERIFY(header != nullptr && !header->isChecked());
      d->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(d));
      QTest::keyClick(d, Qt::Key_H, Qt::AltModifier);
      QTRY_VERIFY(header->isChecked());  // a button's access key clicks it after a moment
      headerOn = header->isChecked();
      helpText = FindControl<QPushButton>(d, kCtlHelp)->text();
      QTest::keyClick(d, Qt::Key_F1);
      d->accept();
    });
    QCOMPARE(RunFormatPageDialog(nullptr, data, [&topics](int topic) { topics.push_back(topic); }), 1);
    QVERIFY(headerOn);
    QCOMPARE(helpText, QStringLiteral("ﾍﾙﾌﾟ"));
    QCOMPARE(topics, std::vector<int>{335});
    QCOMPARE(settings.setup.header, 1);
  }

  // The menus give each access key to one item, except where every item sharing it
  // carries its standard text, as the File menu's 部分ﾌｧｲﾙを開く(&P) and 印刷(&P):
  // there P moves between the two and runs neither.
  void menusGiveEachAccessKeyToOneItem() {
    StartOnTest();
    QibFrame* frame = h_->frame.get();
    const auto titles = frame->menuBar()->actions();
    QStringList problems;
    std::map<int, QStringList> top;
    for (int i = 0; i < titles.size(); ++i) {
      if (int key = AccessKey(titles[i]->text())) top[key] << titles[i]->text();
      frame->InitPopup(i);
      for (const QString& s : SharedMenuKeys(titles[i]->menu())) problems << titles[i]->text() + QStringLiteral(": ") + s;
    }
    for (const QString& s : SharedKeys(top)) problems << QStringLiteral("menu bar: ") + s;
    QVERIFY(OpenRecord() != nullptr);
    QibPopup* popup = frame->recordFrame();
    std::map<int, QStringList> recordTop;
    for (QAction* m : popup->menuBar()->actions()) {
      emit m->menu()->aboutToShow();
      if (int key = AccessKey(m->text())) recordTop[key] << m->text();
      for (const QString& s : SharedMenuKeys(m->menu())) problems << m->text() + QStringLiteral(": ") + s;
    }
    for (const QString& s : SharedKeys(recordTop)) problems << QStringLiteral("record menu bar: ") + s;
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

    // P in the File menu: the first (P) item, then the second; neither runs.
    QMenu* file = titles[0]->menu();
    frame->InitPopup(0);
    file->popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(file));
    QTest::keyClick(file, Qt::Key_P);
    QVERIFY(file->isVisible());
    QCOMPARE(file->activeAction(), frame->action(kCmdOpenPartial));
    QTest::keyClick(file, Qt::Key_P);
    QCOMPARE(file->activeAction(), frame->action(kCmdPrint));
    file->hide();
  }

  // In the record window Alt+letter reaches what its letter names there: the
  // field of that label or the window's command, never a menu of the record frame.
  void altLettersOfTheRecordWindowReachTheirFields() {
    StartOnTest();
    QibRecord* record = OpenRecord();
    QVERIFY(record != nullptr);
    QibPopup* popup = h_->frame->recordFrame();
    QTest::qWait(20);  // whatever the opening queued runs first
    popup->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(popup));
    struct Case {
      Qt::Key key;
      int field;
    };
    for (Case c : {Case{Qt::Key_T, kFieldTitle}, Case{Qt::Key_S, kFieldSource}, Case{Qt::Key_A, kFieldAuthors},
                   Case{Qt::Key_K, kFieldKeywords}}) {
      for (int start : {0, 1}) {  // from the Year field, from the Exit button
        if (start == 0) {
          record->GetFieldEditWindow(kFieldYear)->setFocus();
        } else {
          record->FocusRecordButton(4);
        }
        QWidget* from = QApplication::focusWidget();
        QVERIFY(from != nullptr);
        QTest::keyClick(from, c.key, Qt::AltModifier);
        QVERIFY2(popup->menuBar()->activeAction() == nullptr, qPrintable(QKeySequence(c.key).toString()));
        QCOMPARE(QApplication::focusWidget(), record->GetFieldEditWindow(c.field));
      }
    }
    // The record frame's menus take letters no field or command of the window has.
    for (QAction* m : popup->menuBar()->actions()) {
      int command = 0;
      const int key = AccessKey(m->text());
      QVERIFY2(MapFieldMnemonic(static_cast<char16_t>(key), command) < 0, qPrintable(m->text()));
    }
  }
};

QTEST_MAIN(WindowChecksTest)
#include "qttest_windowchecks.moc"
