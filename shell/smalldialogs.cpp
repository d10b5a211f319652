// Jump, progress, warning, number input, about and list layout dialogs.
#include "shell/smalldialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/messages.h"
#include "platform/beep.h"
#include "platform/keymodifiers.h"
#include "platform/progress.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "shell/frame.h"
#include "shell/listlayout.h"

namespace qib {
namespace {

// Captions and button texts of the dialogs below; in each button text the letter after "&" becomes
// that button's keyboard shortcut, as Qt does for any "&" in a widget's text.
inline constexpr char16_t kJumpTitle[] = u"ｼﾞｬﾝﾌﾟ";
inline constexpr char16_t kUseDisplayNumberText[] = u"表示番号(&Number)を使用";
inline constexpr char16_t kUseIdNumberText[] = u"登録番号(&ID)を使用";
inline constexpr char16_t kJumpLastText[] = u"最後へ(&L)";
inline constexpr char16_t kJumpForwardText[] = u"進む(&F)";
inline constexpr char16_t kJumpBackText[] = u"戻る(&B)";
inline constexpr char16_t kWarningTitle[] = u"警告";
// The warning's wording is our own: the command may rewrite many records, so a
// backup copy must be made first.
inline constexpr char16_t kWarningText[] =
    u"このｺﾏﾝﾄﾞは多数のﾚｺｰﾄﾞを書き換えることがあります。\n"
    u"実行する前に、必ず文献ﾌｧｲﾙのﾊﾞｯｸｱｯﾌﾟを作成してください。";
inline constexpr char16_t kAboutTitle[] = u"ﾊﾞｰｼﾞｮﾝ情報";
inline constexpr char16_t kAboutName[] = u"Qib 文献管理ﾌﾟﾛｸﾞﾗﾑ";
// The contact lines are our own.
inline constexpr char16_t kAboutContact1[] = u"Qib for Linux";
inline constexpr char16_t kAboutContact2[] = u"Qt 6 版";
inline constexpr char16_t kListDisplayTitle[] = u"ﾘｽﾄ表示方式の設定";
inline constexpr char16_t kBackText[] = u"戻る(&B)";
inline constexpr char16_t kDefaultsText[] = u"既定値(&D)";
inline constexpr char16_t kByIdText[] = u"登録番号(ID)で表示(&I)";

QString Text(std::u16string_view text) { return ToQString(text); }

// The row of a record in the list, 0 when it is not listed.
int RowOfRecord(const ShellState& s, int record) {
  // `positions` is indexed by record number. Record 0, negative numbers and numbers past the table
  // give 0 rather than reading outside it.
  const RecordList& list = s.db.list;
  if (record < 1 || record >= static_cast<int>(list.positions.size())) return 0;
  return list.positions[record];
}

int RecordOfRow(const ShellState& s, int row) {
  const RecordList& list = s.db.list;
  // The inverse lookup through `order`. A row must lie in 1..listLength and inside the table, so
  // row 0 or a row past the list's end gives record 0.
  if (row < 1 || row > list.listLength || row >= static_cast<int>(list.order.size())) return 0;
  return list.order[row];
}

}  // namespace

// ---- QibJump ------------------------------------------------------------------------

QibJumpDialog::QibJumpDialog(QWidget* parent, ShellState& state, std::function<void(int)> help)
    : QibDialogBase(parent, QStringLiteral("QibJump"), Text(kJumpTitle), kHelpJump, std::move(help)),
      state_(state) {
  auto* layout = new QVBoxLayout(this);
  number_ = new QLineEdit(this);
  // At most 35 characters can be typed; accept() parses them as a 64-bit number, so a long string
  // of digits cannot overflow before the range check.
  number_->setMaxLength(35);
  SetControlId(number_, kCtlJumpNumber);
  layout->addWidget(number_);
  auto* byNumber = new QRadioButton(Text(kUseDisplayNumberText), this);
  SetControlId(byNumber, kCtlUseDisplayNumber);
  byId_ = new QRadioButton(Text(kUseIdNumberText), this);
  SetControlId(byId_, kCtlUseIdNumber);
  (state_.numberingById ? byId_ : byNumber)->setChecked(true);
  // Toggling writes the mode straight into the shared state, whether the dialog ends with OK or
  // not. ShowJumpDialog compares it with the value it kept to decide whether to save it.
  connect(byId_, &QRadioButton::toggled, this, [this](bool on) { state_.numberingById = on ? 1 : 0; });
  layout->addWidget(byNumber);
  layout->addWidget(byId_);
  auto* moves = new QHBoxLayout;
  QPushButton* last = MakeButton(Text(kJumpLastText), kCtlJumpLast);
  QPushButton* forward = MakeButton(Text(kJumpForwardText), kCtlJumpForward);
  QPushButton* back = MakeButton(Text(kJumpBackText), kCtlJumpBack);
  // Back and Forward are enabled by the same tests that Step repeats. The buttons' states are set
  // only here, at construction.
  back->setEnabled(state_.jump.index > 0);
  forward->setEnabled(CanJumpForward(state_.jump));
  moves->addWidget(back);
  moves->addWidget(forward);
  moves->addWidget(last);
  layout->addLayout(moves);
  AddOkCancelRow(layout, Text(kOkText), true);
  // Last answers the list's length, the last row. With an empty list that is 0, which the caller
  // treats as no jump.
  connect(last, &QPushButton::clicked, this, [this] { Finish(state_.rowCount()); });
  connect(forward, &QPushButton::clicked, this, [this] { Step(+1); });
  connect(back, &QPushButton::clicked, this, [this] { Step(-1); });
  // Stays -1 unless Finish or accept() replaces it.
  answer_ = -1;
}

// Used by Last, Forward and Back. typed_ stays false, so ShowJumpDialog does not record these
// moves in the jump history.
void QibJumpDialog::Finish(int answer) {
  answer_ = answer;
  QDialog::accept();
}

void QibJumpDialog::Step(int direction) {
  // The same condition as the buttons' enabling. When no step is possible, the dialog beeps and
  // stays open.
  const bool possible = direction > 0 ? CanJumpForward(state_.jump) : state_.jump.index > 0;
  if (!possible) {
    BeepIfEnabled();
    return;
  }
  // StepJumpHistory moves the history's index and returns a record number. If that record is no
  // longer listed, RowOfRecord gives 0 and the answer becomes -1.
  const int record = StepJumpHistory(state_.jump, direction);
  const int row = RowOfRecord(state_, record);
  Finish(row > 0 ? row : -1);
}

void QibJumpDialog::accept() {
  bool ok = false;
  // Surrounding blanks are trimmed first, so " 12 " parses as 12. Text that is not a number leaves
  // ok false and the answer stays -1.
  const long long n = number_->text().trimmed().toLongLong(&ok);
  int answer = -1;
  // By display number, the number is the row itself and must lie in 1..rowCount. By ID, it must
  // lie in 1..recordTotal and is mapped to its row; for example, ID 57 with positions[57] == 3
  // answers row 3, and an unlisted ID answers -1.
  if (ok && !state_.numberingById && n >= 1 && n <= state_.rowCount()) {
    answer = static_cast<int>(n);
  } else if (ok && state_.numberingById && n >= 1 && n <= state_.db.list.recordTotal) {
    const int row = RowOfRecord(state_, static_cast<int>(n));
    answer = row > 0 ? row : -1;
  }
  answer_ = answer;
  // Marks the answer as typed, which is the only case ShowJumpDialog records in the jump history.
  typed_ = true;
  QDialog::accept();
}

int ShowJumpDialog(QibFrame& frame, ShellState& state, int currentRow, QWidget* owner) {
  // Kept because the dialog's radio button changes numberingById while it is open.
  const int numbering = state.numberingById;
  frame.EnableMainWindows(false, true);
  QibJumpDialog dialog(owner != nullptr ? owner : &frame, state, state.folders.showHelp);
  const int code = dialog.exec();
  // A cancelled dialog answers 0, whatever answer_ holds.
  int answer = code == QDialog::Accepted ? dialog.answer() : 0;
  if (code == QDialog::Accepted && answer > 0 && dialog.typed()) {
    // The history records a move from the current row's record to the target row's record, so a
    // later Back returns to a record even if rows have been renumbered.
    RecordJump(state.jump, RecordOfRow(state, currentRow), RecordOfRow(state, answer));
  }
  // Written to the settings file only when the mode changed and saving at exit is still on; a
  // settings restore turns that off.
  if (state.numberingById != numbering && state.saveSettingsAtExit) SaveUseIdNumber(state.settingsFile(), state.numberingById);
  frame.EnableMainWindows(true, true);
  return answer;
}

// ---- QibWarning, GetNumSeries, QibAbout ------------------------------------------------

int ShowMassChangeWarning(QWidget* owner, int helpTopic, std::function<void(int)> help) {
  // The beep comes before the dialog is built. Only the execute button (accept) gives 1; every
  // other way of closing gives 0.
  BeepIfEnabled();
  QibDialogBase dialog(owner, QStringLiteral("QibWarning"), Text(kWarningTitle), helpTopic, std::move(help));
  auto* layout = new QVBoxLayout(&dialog);
  auto* text = new QLabel(Text(kWarningText), &dialog);
  SetControlId(text, kCtlWarningText);
  layout->addWidget(text);
  dialog.AddOkCancelRow(layout, Text(kExecuteText), true);
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

int ShowGetNumSeriesDialog(QWidget* owner, ShellState& state, const QString& caption, const QString& label,
                           std::u16string& text, int helpTopic, bool displayNumbersOnly) {
  QibDialogBase dialog(owner, QStringLiteral("GetNumSeries"), caption, helpTopic, state.folders.showHelp);
  auto* layout = new QVBoxLayout(&dialog);
  auto* caption499 = new QLabel(label, &dialog);
  SetControlId(caption499, kCtlMessageText);
  layout->addWidget(caption499);
  auto* edit = new QLineEdit(ToQString(text), &dialog);
  edit->setMaxLength(255);
  SetControlId(edit, kCtlNumSeriesEdit);
  layout->addWidget(edit);
  auto* byNumber = new QRadioButton(Text(kUseDisplayNumberText), &dialog);
  SetControlId(byNumber, kCtlUseDisplayNumber);
  auto* byId = new QRadioButton(Text(kUseIdNumberText), &dialog);
  SetControlId(byId, kCtlUseIdNumber);
  // When only display numbers make sense, that choice is forced and the ID choice is disabled, so
  // `chosen` is always 0 in this mode.
  if (displayNumbersOnly) {
    byNumber->setChecked(true);
    byId->setEnabled(false);
  } else {
    (state.numberingById ? byId : byNumber)->setChecked(true);
  }
  layout->addWidget(byNumber);
  layout->addWidget(byId);
  dialog.AddOkCancelRow(layout, Text(kOkText), true);
  // On cancel, `text` and the numbering mode are left untouched.
  if (dialog.exec() != QDialog::Accepted) return -1;
  text = edit->text().left(255).toStdU16String();
  const int chosen = byId->isChecked() ? 1 : 0;
  // The shared mode, and its saved setting, change only when the user could choose and chose
  // differently.
  if (!displayNumbersOnly && chosen != state.numberingById) {
    state.numberingById = chosen;
    if (state.saveSettingsAtExit) SaveUseIdNumber(state.settingsFile(), chosen);
  }
  return chosen;
}

void ShowAboutDialog(QWidget* owner) {
  QibDialogBase dialog(owner, QStringLiteral("QibAbout"), Text(kAboutTitle));
  auto* layout = new QGridLayout(&dialog);
  auto* icon = new QLabel(&dialog);
  icon->setPixmap(dialog.style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(32, 32));
  // The icon spans rows 0-2 of column 0; the five text lines fill rows 0-4 of column 1, and OK
  // sits below them in row 5.
  layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
  auto add = [&](std::u16string_view text, int id, int row) {
    auto* label = new QLabel(Text(text), &dialog);
    SetControlId(label, id);
    layout->addWidget(label, row, 1);
  };
  add(kAboutName, kCtlAboutName, 0);
  add(kAboutVersion, kCtlAboutVersion, 1);
  add(kAboutDate, kCtlAboutDate, 2);
  add(kAboutContact1, kCtlAboutContact1, 3);
  add(kAboutContact2, kCtlAboutContact2, 4);
  auto* ok = dialog.MakeButton(Text(kOkText), kCtlOk);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  layout->addWidget(ok, 5, 1, Qt::AlignRight);
  dialog.exec();
}

// ---- QibProgress ----------------------------------------------------------------------

QibProgressDialog::QibProgressDialog(QWidget* parent, const QString& message, bool cancellable)
    : QibDialogBase(parent, cancellable ? QStringLiteral("QibPrintProgress") : QStringLiteral("QibProgress"),
                    QStringLiteral("Qib")) {
  // With the close button hidden and reject() emptied, only the abort button or the owner of the
  // window can make it go away.
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(message, this);
  SetControlId(text, kCtlMessageText);
  layout->addWidget(text);
  auto* row = new QHBoxLayout;
  bar_ = new QProgressBar(this);
  bar_->setRange(kProgressMin, kProgressMax);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  SetControlId(bar_, kCtlProgressBar);
  label_ = new QLabel(ToQString(ProgressLabel(0)), this);
  // The label is kept wide enough for "100%" plus 4 pixels, so the row's layout does not shift as
  // the percentage grows.
  label_->setMinimumWidth(label_->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 4);
  SetControlId(label_, kCtlProgressLabel);
  row->addWidget(bar_, 1);
  row->addWidget(label_);
  layout->addLayout(row);
  if (cancellable) {
    QPushButton* abort = MakeButton(Text(u"印刷中止(&A)"), kCtlPrintAbort);
    connect(abort, &QPushButton::clicked, this, [this] {
      // Hiding gives the click immediate feedback; the job itself learns of it at its next call to
      // Cancelled().
      cancelled_ = true;
      hide();
    });
    layout->addWidget(abort, 0, Qt::AlignHCenter);
  }
  setMinimumWidth(320);
}

bool QibProgressDialog::Cancelled() {
  // The caller's job runs without returning to the event loop, so pending events are handled here
  // or the abort click would never arrive.
  QCoreApplication::processEvents();
  return cancelled_;
}

// An empty override, so Escape does not close the window.
void QibProgressDialog::reject() {}

void QibProgressDialog::Step(int position, const QString& label) {
  bar_->setValue(position);
  label_->setText(label);
  // repaint() paints at once; an update() request would wait for an event loop that is not
  // running.
  repaint();  // long operations run without the event loop
}

namespace {

// Owns one progress dialog for the length of one job. QPointer members become null if the frame or
// the dialog is destroyed elsewhere, so each use checks them first.
class QtProgressWindow : public ProgressWindow {
 public:
  QtProgressWindow(QibFrame* frame, QibProgressDialog* dialog) : frame_(frame), dialog_(dialog) {}
  ~QtProgressWindow() override {
    if (dialog_) {
      // Hidden at once but deleted later, through the event loop, when control gets back to it.
      dialog_->hide();
      dialog_->deleteLater();
    }
    if (frame_) {
      // The frame's modeless slot is cleared only if it still holds this dialog, so a window that
      // replaced it is not cleared. The main windows are re-enabled, pairing with the disabling in
      // OpenWindow.
      if (frame_->modeless() == dialog_.data()) frame_->SetModeless(nullptr, 0);
      frame_->EnableMainWindows(true, true);
    }
  }
  void Step(int position, std::u16string_view label) override {
    if (dialog_) dialog_->Step(position, ToQString(label));
  }
  // Once the dialog is gone, the job is never reported as cancelled.
  bool Cancelled() override { return dialog_ && dialog_->Cancelled(); }

 private:
  QPointer<QibFrame> frame_;
  QPointer<QibProgressDialog> dialog_;
};

class QtProgressHook : public ProgressHook {
 public:
  std::unique_ptr<ProgressWindow> Open(WindowHandle owner, std::u16string_view message) override {
    return OpenWindow(owner, message, false);
  }
  std::unique_ptr<ProgressWindow> OpenCancellable(WindowHandle owner, std::u16string_view message) override {
    return OpenWindow(owner, message, true);
  }
  // Any other modeless window of the frame is closed first and the main windows are disabled. With
  // no owner given, the dialog hangs from the frame; without a frame, a null owner gives a
  // top-level window.
  std::unique_ptr<ProgressWindow> OpenWindow(WindowHandle owner, std::u16string_view message, bool cancellable) {
    QWidget* parent = ToQWidget(owner);
    if (frame_) {
      frame_->CloseModeless();
      frame_->EnableMainWindows(false, true);
      if (parent == nullptr) parent = frame_;
    }
    auto* dialog = new QibProgressDialog(parent, ToQString(message), cancellable);
    // Non-modal, so show() returns and the caller's job can start. The immediate repaint draws the
    // window before the job starts.
    dialog->setModal(false);
    dialog->show();
    dialog->repaint();
    // Registers the dialog as the frame's modeless window under the print or plain progress kind,
    // which the destructor checks when it unregisters it.
    if (frame_) frame_->SetModeless(dialog, cancellable ? kModelessPrintProgress : kModelessProgress);
    return std::make_unique<QtProgressWindow>(frame_, dialog);
  }
  QPointer<QibFrame> frame_;
};

}  // namespace

void InstallQtProgressHook(QibFrame* frame) {
  // One static hook for the whole program; calling this again only rebinds its frame.
  static QtProgressHook hook;
  hook.frame_ = frame;
  SetProgressHook(&hook);
}

// ---- QibSetListDisplay --------------------------------------------------------------------

QibSetListDisplayDialog::QibSetListDisplayDialog(QWidget* parent, ShellState& state)
    : QibDialogBase(parent, QStringLiteral("QibSetListDisplay"), Text(kListDisplayTitle), kHelpListDisplay,
                    state.folders.showHelp),
      state_(state) {
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  names_ = new QComboBox(this);
  names_->setEditable(true);
  names_->setInsertPolicy(QComboBox::NoInsert);
  names_->setMinimumWidth(320);
  SetControlId(names_, kCtlLayoutName);
  // The current line height, shown read-only.
  auto* lineHeight = new QLabel(QString::number(state_.cursor.lineHeight), this);
  SetControlId(lineHeight, kCtlLayoutLineHeight);
  top->addWidget(names_, 1);
  top->addWidget(lineHeight);
  layout->addLayout(top);
  const int ids[5] = {kCtlLayoutColumn1, kCtlLayoutColumn2, kCtlLayoutColumn3, kCtlLayoutColumn4,
                      kCtlLayoutColumn5};
  auto* grid = new QGridLayout;
  for (int c = 0; c < 5; ++c) {
    kinds_[c] = new QComboBox(this);
    SetControlId(kinds_[c], ids[c]);
    // The first column's list starts at table row 1, so for it combo index = table row - 1, and
    // Fill and accept() convert both ways. For example, the kind at table row 5 shows as index 4
    // in column 1 and as index 5 in columns 2-5.
    for (int row = c == 0 ? 1 : 0; row < kColumnKindCount; ++row)
      kinds_[c]->addItem(Text(ListColumnKinds()[row].title));
    grid->addWidget(new QLabel(QString::number(c + 1), this), c, 0);
    grid->addWidget(kinds_[c], c, 1);
  }
  layout->addLayout(grid);
  byId_ = new QCheckBox(Text(kByIdText), this);
  SetControlId(byId_, kCtlLayoutById);
  layout->addWidget(byId_);
  QBoxLayout* buttons = AddOkCancelRow(layout, Text(kOkText), true);
  QPushButton* back = MakeButton(Text(kBackText), kCtlLayoutBack);
  QPushButton* defaults = MakeButton(Text(kDefaultsText), kCtlLayoutDefaults);
  buttons->insertWidget(0, back);
  buttons->insertWidget(1, defaults);
  // Back is offered only when the previous layout differs from the current one.
  back->setEnabled(state_.view.current != state_.view.previous);
  for (int i = 0; i < kListLayoutCount; ++i) names_->addItem(ToQString(state_.view.layouts[i].name));
  names_->setCurrentIndex(state_.view.current);
  Fill();
  // Choosing a layout changes state_.view.current at once and reloads the controls.
  // EditListDisplay's copy is what restores it on cancel.
  connect(names_, &QComboBox::activated, this, [this](int index) {
    state_.view.current = index;
    Fill();
  });
  connect(names_->lineEdit(), &QLineEdit::editingFinished, this, [this] { Rename(); });
  connect(byId_, &QCheckBox::toggled, this,
          [this](bool on) { state_.view.layouts[state_.view.current].numbering = on ? 1 : 0; });
  connect(back, &QPushButton::clicked, this, [this] {
    // Back and Defaults end through done() and skip accept(), so a typed name and the chosen kinds
    // are not applied; EditListDisplay rebuilds the view from its copy for both.
    result_ = 2;
    done(QDialog::Accepted);
  });
  connect(defaults, &QPushButton::clicked, this, [this] {
    result_ = 3;
    done(QDialog::Accepted);
  });
}

void QibSetListDisplayDialog::Fill() {
  const ListLayout& layout = state_.view.layouts[state_.view.current];
  for (int c = 0; c < 5; ++c) {
    const int row = FindColumnKindIndex(layout.kinds[c]);
    // For the first column, a kind found at table row 0 or below shows as the first entry.
    kinds_[c]->setCurrentIndex(c == 0 ? std::max(0, row - 1) : row);
  }
  // Blocks the toggled handler while the box is set to the layout's value.
  QSignalBlocker block(byId_);
  byId_->setChecked(layout.numbering == 1);
}

void QibSetListDisplayDialog::Rename() {
  // The name is cut to kListLayoutNameRoom - 1 characters. An empty or unchanged name is ignored.
  const QString text = names_->currentText().left(static_cast<int>(kListLayoutNameRoom) - 1);
  ListLayout& layout = state_.view.layouts[state_.view.current];
  if (text.toStdU16String() != layout.name && !text.isEmpty()) {
    layout.name = text.toStdU16String();
    names_->setItemText(state_.view.current, text);
  }
}

void QibSetListDisplayDialog::accept() {
  Rename();
  std::array<int, 5> chosen{};
  for (int c = 0; c < 5; ++c) {
    // Turns the combo index back into a table row. The clamp maps index -1, where nothing is
    // selected, to a valid row.
    const int row = kinds_[c]->currentIndex() + (c == 0 ? 1 : 0);
    chosen[c] = ListColumnKinds()[std::clamp(row, 0, kColumnKindCount - 1)].code;
  }
  ApplyChosenKinds(state_.view.layouts[state_.view.current], chosen);
  result_ = 1;
  QDialog::accept();
}

int EditListDisplay(QWidget* owner, ShellState& state) {
  // A copy of the whole view taken before the dialog, which edits the current index, names and
  // numbering in place.
  const ListView copy = state.view;
  ListView& view = state.view;
  QibSetListDisplayDialog dialog(owner, state);
  const int code = dialog.exec() == QDialog::Accepted ? dialog.result_code() : 0;
  switch (code) {
    case 1:
      break;
    case 2: {
      // Back: the layouts as they were, with current and previous swapped, so the earlier layout
      // becomes current.
      view.layouts = copy.layouts;
      view.current = copy.previous;
      view.previous = copy.current;
      break;
    }
    case 3:
      view.layouts = copy.layouts;
      view.current = copy.current;
      view.previous = copy.previous;
      // With Shift held, all layouts are read again from the settings file and layout 0 becomes
      // current; otherwise only the current layout is reset.
      if (IsShiftHeld()) {
        GetListDisplayFormats(state.settingsFile(), view.layouts, 1);
        view.current = 0;
      } else {
        ResetCurrentLayout(view);
      }
      break;
    default:
      // A cancel undoes every change the dialog made and returns before any layout is reapplied.
      view.layouts = copy.layouts;
      view.current = copy.current;
      view.previous = copy.previous;
      return 0;
  }
  // After OK, Back or Defaults, the chosen layout is applied and the column widths are computed
  // again for it.
  ApplyListLayout(view, view.current);
  ComputeListColumnWidths(view);
  return code;
}

}  // namespace qib
