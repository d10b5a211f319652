// The import settings, progress and record-number dialogs.
#include "import/ui/importdialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "storage/fields.h"
#include "core/messages.h"
#include "settings/settings.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "platform/timer.h"
#include "retrieval/ui/verifydialogs.h"

namespace qib {

namespace {

// Limits and step of the display-time scroll bar, in milliseconds. StepTime moves by kTimeStep and
// snaps to kTimeMin when stepping down from kTimeStep or below.
constexpr int kTimeMin = 10, kTimeMax = 2000, kTimeStep = 100;

QString Text(std::u16string_view s) { return ToQString(s); }
QString MessageText(int number) { return ToQString(LoadMessageText(number)); }

}  // namespace

// Buckets any scroll-bar value into one of four stored times. For example, 90 gives 10, 650 gives
// 500, 1400 gives 1000, and 1500 or more gives 2000. accept stores only this result in
// displayTime, so the saved time is one of 10, 500, 1000 or 2000, whatever the slider showed.
int RoundDisplayTime(int ms) {
  if (ms < 100) return 10;
  if (ms < 700) return 500;
  if (ms < 1500) return 1000;
  return 2000;
}

// ---- QibImportListUp ----------------------------------------------------------------

QibImportListUp::QibImportListUp(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("QibImportListUp"));
  setMinimumSize(440, 180);
  setAutoFillBackground(true);
}

// Builds both texts from the record's fields and asks for a repaint. paintEvent draws only these
// cached strings, so the record need not outlive this call. Empty fields leave their places empty:
// authors "Smith" and title "T" with no source or year give "Smith: T ,".
void QibImportListUp::ShowRecord(const RecordBuffer& record) {
  head_ = QStringLiteral("%1: %2 %3,%4")
              .arg(Text(GetFieldText(record, kFieldAuthors)), Text(GetFieldText(record, kFieldTitle)),
                   Text(GetFieldText(record, kFieldSource)), Text(GetFieldText(record, kFieldYear)));
  body_ = QStringLiteral("[Keywords] %1\n[Comment] %2")
              .arg(Text(GetFieldText(record, kFieldKeywords)), Text(GetFieldText(record, kFieldComment)));
  update();
}

// Painting reads only head_ and body_, so the preview stays blank until the first ShowRecord.
void QibImportListUp::paintEvent(QPaintEvent*) { PaintRecordPreview(this, head_, body_); }

// ---- QibSetImport ----------------------------------------------------------------------

QibSetImport::QibSetImport(QWidget* parent, ImportContext& context, ImportRun& run,
                           const ImportDialogEnvironment& environment)
    : QibDialogBase(parent, QStringLiteral("QibSetImport"), QStringLiteral("文献データの読み込み"), kHelpSetImport,
                    environment.showHelp),
      context_(context),
      run_(run),
      environment_(environment) {
  auto* layout = new QVBoxLayout(this);
  auto* targetBox = new QGroupBox(QStringLiteral("読み込むﾃﾞｰﾀの形式"), this);
  auto* targetGrid = new QGridLayout(targetBox);
  // The index t of targets_ is the run's target number: ChosenTarget returns t into run.target,
  // and targets_ is indexed with kTargetSpecial, kTargetDownload and kTargetTagged. Keep these two
  // arrays in that order.
  const int targetIds[4] = {kIdTargetTagged, kIdTargetUntagged, kIdTargetSpecial, kIdTargetDownload};
  const char16_t* targetTexts[4] = {u"ﾀｸﾞ付きﾃｷｽﾄ(&T)", u"ﾀｸﾞ無しﾃｷｽﾄ/CSV(&U)", u"特定形式ﾃｷｽﾄ(&S)",
                                    u"直接ﾀﾞｳﾝﾛｰﾄﾞ(&W)"};
  for (int t = 0; t < 4; ++t) {
    targets_[t] = new QRadioButton(Text(targetTexts[t]), targetBox);
    SetControlId(targets_[t], targetIds[t]);
    targetGrid->addWidget(targets_[t], t, 0);
    // toggled fires for the button turned off and for the one turned on. SyncEnabled reads the
    // final checked state, and it returns early during construction while the later controls do
    // not exist yet.
    connect(targets_[t], &QRadioButton::toggled, this, [this] { SyncEnabled(); });
  }
  taggedDetails_ = MakeButton(QStringLiteral("詳細設定..."), kIdTaggedDetails);
  untaggedDetails_ = MakeButton(QStringLiteral("詳細設定..."), kIdUntaggedDetails);
  targetGrid->addWidget(taggedDetails_, 0, 1);
  targetGrid->addWidget(untaggedDetails_, 1, 1);
  connect(taggedDetails_, &QPushButton::clicked, this, &QibSetImport::ShowTaggedDetails);
  connect(untaggedDetails_, &QPushButton::clicked, this, &QibSetImport::ShowUntaggedDetails);
  // The special format and the download come with their plug-in hosts.
  targets_[kTargetSpecial]->setEnabled(static_cast<bool>(context.dialogs.openSpecial));
  targets_[kTargetDownload]->setEnabled(static_cast<bool>(context.dialogs.openDownload));
  // run.target indexes targets_ directly and is expected in 0..3. If the saved target is disabled,
  // the dialog falls back to tagged so that one button is always checked.
  int target = run.target;
  if (!targets_[target]->isEnabled()) target = kTargetTagged;
  targets_[target]->setChecked(true);
  layout->addWidget(targetBox);

  auto* modeBox = new QGroupBox(QStringLiteral("読み込みの方法"), this);
  auto* modeLayout = new QVBoxLayout(modeBox);
  const int modeIds[3] = {kIdModeTest, kIdModeCheck, kIdModeContinuous};
  for (int m = 0; m < 3; ++m) {
    modes_[m] = new QRadioButton(Text(kModeNames[m]), modeBox);
    SetControlId(modes_[m], modeIds[m]);
    modeLayout->addWidget(modes_[m]);
    connect(modes_[m], &QRadioButton::toggled, this, [this] { SyncEnabled(); });
  }
  // A saved mode outside 0..2 is clamped, so a button is always checked; for example, 5 checks the
  // continuous mode.
  modes_[std::clamp(run.mode, 0, 2)]->setChecked(true);
  time_ = new QScrollBar(Qt::Horizontal, modeBox);
  SetControlId(time_, kIdDisplayTime);
  time_->setRange(kTimeMin, kTimeMax);
  time_->setSingleStep(kTimeStep);
  time_->setPageStep(kTimeStep);
  // The saved time is clamped into the slider's range before it is set; a stored 5000 shows as
  // 2000.
  time_->setValue(std::clamp(context.options->displayTime, kTimeMin, kTimeMax));
  // Steps go by 100 up to 2000; a step down from 100 or less lands on 10.
  connect(time_, &QScrollBar::actionTriggered, this, [this](int action) {
    // Single and page steps both go through StepTime, so a click on the trough moves by the same
    // kTimeStep as an arrow. Setting the slider position inside actionTriggered replaces Qt's own
    // step.
    if (action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderPageStepAdd) StepTime(1);
    else if (action == QAbstractSlider::SliderSingleStepSub || action == QAbstractSlider::SliderPageStepSub)
      StepTime(-1);
  });
  modeLayout->addWidget(time_);
  layout->addWidget(modeBox);

  clipboard_ = new QCheckBox(QStringLiteral("ｸﾘｯﾌﾟﾎﾞｰﾄﾞから読み込む(&C)"), this);
  SetControlId(clipboard_, kIdFromClipboard);
  // The box is ticked only when the options' source is exactly the clipboard; any other source
  // flag leaves it clear.
  clipboard_->setChecked(context.options->sourceFlag == kSourceClipboard);
  exclude_ = new QCheckBox(QStringLiteral("二重登録を自動的に除外する(&X)"), this);
  SetControlId(exclude_, kIdExcludeDuplicates);
  exclude_->setChecked(context.options->excludeDuplicates != 0);
  layout->addWidget(clipboard_);
  layout->addWidget(exclude_);
  AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
  // Called once more after every control exists, to set the enabled states for the initial target
  // and mode.
  SyncEnabled();
}

void QibSetImport::StepTime(int direction) {
  int v = time_->value();
  // Examples: 150 up gives 250, 1950 up gives 2000, 250 down gives 150, 100 down gives 10, and 10
  // down stays 10. Because the minimum is 10, stepping up from 10 lands on 110, not on a multiple
  // of 100.
  int next = direction > 0 ? std::min(v + kTimeStep, kTimeMax) : (v <= kTimeStep ? kTimeMin : v - kTimeStep);
  time_->setSliderPosition(next);
}

// Radio exclusivity leaves at most one button checked. The tagged fallback covers the moment
// during a toggle when none is checked.
int QibSetImport::ChosenTarget() const {
  for (int t = 0; t < 4; ++t)
    if (targets_[t]->isChecked()) return t;
  return kTargetTagged;
}

void QibSetImport::SyncEnabled() {
  if (taggedDetails_ == nullptr || time_ == nullptr || clipboard_ == nullptr) return;  // still being built
  const int target = ChosenTarget();
  taggedDetails_->setEnabled(target == kTargetTagged);
  untaggedDetails_->setEnabled(target == kTargetUntagged);
  time_->setEnabled(modes_[kModeContinuous]->isChecked());
  // Download cannot read from the clipboard, so the box is unticked and disabled while download is
  // chosen. Switching to another target enables it again but does not restore the tick.
  if (target == kTargetDownload) clipboard_->setChecked(false);
  clipboard_->setEnabled(target != kTargetDownload);
}

void QibSetImport::ShowTaggedDetails() {
  // Goes on only when the editMethod hook exists and returns 0 (applied). The run's positional
  // table is then rebuilt from the edited method. The settings file gets the current target and
  // mode shown in this dialog, even though the dialog itself is not yet accepted.
  if (!environment_.editMethod || environment_.editMethod(ToWindowHandle(this), run_) != 0) return;
  run_.positional = CopyMethodToTagTable(run_.method, run_.tags);
  int mode = 0;
  for (int m = 0; m < 3; ++m)
    if (modes_[m]->isChecked()) mode = m;
  SaveImportSettings(context_.folders->settingsFile, ImportSettingsOf(run_.method), ChosenTarget(), mode);
}

void QibSetImport::ShowUntaggedDetails() {
  // With the clipboard as source, a caution comes first; Cancel leaves this dialog open and the
  // layout untouched.
  if (clipboard_->isChecked() &&
      ShowMessage(ToWindowHandle(this), kMsgClipboardCaution, kMsgKindOkCancel, 0) != kIdOk)
    return;
  if (environment_.transfer == nullptr ||
      ShowFormatTransferDialog(ToWindowHandle(this), *environment_.transfer, kTransferUseImport) != 1) {
    QDialog::reject();  // the layout not confirmed: the settings are cancelled too
  }
}

// Writes the choices back: target and mode go into the run, and the rounded time, source and
// duplicate flag go into the shared options. Nothing is written on Cancel.
void QibSetImport::accept() {
  run_.target = ChosenTarget();
  for (int m = 0; m < 3; ++m)
    if (modes_[m]->isChecked()) run_.mode = m;
  ImportOptions& options = *context_.options;
  options.displayTime = RoundDisplayTime(time_->value());
  options.sourceFlag = clipboard_->isChecked() ? kSourceClipboard : kSourceFile;
  options.excludeDuplicates = exclude_->isChecked() ? 1 : 0;
  // Reading from the clipboard forces the folders' text encoding to UTF-16, replacing any encoding
  // chosen for files.
  if (options.sourceFlag == kSourceClipboard) context_.folders->textEncoding = TextEncoding{kTextEncodingUtf16, false};
  QDialog::accept();
}

// ---- QibGetImport / QibReceiveRecord ------------------------------------------------------

QibGetImport::QibGetImport(QWidget* parent, ImportContext& context, ImportRun& run, bool receive,
                           const ImportDialogEnvironment& environment)
    : QibDialogBase(parent, receive ? QStringLiteral("QibReceiveRecord") : QStringLiteral("QibGetImport"),
                    QStringLiteral("文献データの読み込み"), kHelpGetImport, environment.showHelp),
      context_(context),
      run_(run),
      receive_(receive),
      environment_(environment) {
  auto* layout = new QVBoxLayout(this);
  // The heading is chosen in this priority: clipboard source first, then untagged, then download,
  // else the tagged heading.
  int heading = kMsgImportTaggedTitle;
  if (run.source.kind == kSourceClipboard) heading = kMsgImportFromClipboardTitle;
  else if (run.target == kTargetUntagged) heading = kMsgImportUntaggedTitle;
  else if (run.target == kTargetDownload) heading = kMsgImportDownloadTitle;
  auto* head = new QLabel(MessageText(heading), this);
  SetControlId(head, kIdHeading);
  layout->addWidget(head);
  auto* sourceRow = new QHBoxLayout;
  auto* sourceLabel = new QLabel(run.target == kTargetDownload ? QStringLiteral("Web 検索の文字列")
                                                               : QStringLiteral("読み込むﾌｧｲﾙの名前"),
                                 this);
  SetControlId(sourceLabel, kIdSourceLabel);
  auto* sourceName =
      new QLabel(run.source.kind == kSourceClipboard ? QStringLiteral("ｸﾘｯﾌﾟﾎﾞｰﾄﾞ") : Text(run.path), this);
  SetControlId(sourceName, kIdSourceName);
  sourceRow->addWidget(sourceLabel);
  sourceRow->addWidget(sourceName, 1);
  layout->addLayout(sourceRow);
  modeName_ = new QLabel(this);
  SetControlId(modeName_, kIdModeName);
  layout->addWidget(modeName_);
  preview_ = new QibImportListUp(this);
  layout->addWidget(preview_, 1);
  auto* counts = new QHBoxLayout;
  counts->addWidget(new QLabel(QStringLiteral("読み込み件数"), this));
  readCount_ = new QLabel(QStringLiteral("0"), this);
  SetControlId(readCount_, kIdReadCount);
  counts->addWidget(readCount_);
  counts->addWidget(new QLabel(QStringLiteral("登録件数"), this));
  writtenCount_ = new QLabel(QStringLiteral("0"), this);
  SetControlId(writtenCount_, kIdWrittenCount);
  counts->addWidget(writtenCount_);
  layout->addLayout(counts);

  auto* checks = new QHBoxLayout;
  auto* continuous = new QCheckBox(Text(kModeNames[kModeContinuous]), this);
  SetControlId(continuous, kIdModeContinuous);
  // The continuous box reflects the run's mode, but only the receive variant lets the user change
  // it. A toggle writes continuous or check-each into run_ at once.
  continuous->setChecked(run.mode == kModeContinuous);
  continuous->setEnabled(receive);
  connect(continuous, &QCheckBox::toggled, this, [this](bool on) {
    run_.mode = on ? kModeContinuous : kModeCheckEach;
    SetModeTexts();
  });
  auto* exclude = new QCheckBox(QStringLiteral("二重登録を自動的に除外する(&X)"), this);
  SetControlId(exclude, kIdExcludeDuplicates);
  exclude->setChecked(context.options->excludeDuplicates != 0);
  // The duplicate choice goes straight into the shared options, so it takes effect from the next
  // record, not on close.
  connect(exclude, &QCheckBox::toggled, this, [this](bool on) { context_.options->excludeDuplicates = on ? 1 : 0; });
  checks->addWidget(continuous);
  checks->addWidget(exclude);
  layout->addLayout(checks);

  auto* buttons = new QHBoxLayout;
  // The text stays empty here; SetModeTexts fills it at the end of construction and on every mode
  // change.
  button1_ = MakeButton(QString(), kCtlOk);
  button1_->setDefault(true);
  button2_ = MakeButton(QStringLiteral("不採用(&N)"), kIdRejectButton);
  QPushButton* abort = MakeButton(QStringLiteral("中止(&A)"), kIdAbortButton);
  connect(button1_, &QPushButton::clicked, this, &QibGetImport::Press);
  connect(button2_, &QPushButton::clicked, this, &QibGetImport::Reject);
  connect(abort, &QPushButton::clicked, this, &QibGetImport::Abort);
  buttons->addStretch();
  buttons->addWidget(button1_);
  buttons->addWidget(button2_);
  buttons->addWidget(abort);
  buttons->addWidget(HelpButton());
  // Opening help pauses a timed run. The timer is not re-armed until the next Press.
  connect(HelpButton(), &QPushButton::clicked, this, [this] { StopTimer(); });
  layout->addLayout(buttons);
  SetModeTexts();
}

// The timer is stopped on destruction so that Tick never runs against a destroyed dialog.
QibGetImport::~QibGetImport() { StopTimer(); }

void QibGetImport::SetModeTexts() {
  // Check-each mode shows the accept label together with the reject and help buttons. Receive
  // shows the execute label. Otherwise the label reads start before the first press and continue
  // after it.
  modeName_->setText(Text(kModeNames[std::clamp(run_.mode, 0, 2)]));
  const bool check = run_.mode == kModeCheckEach;
  if (check) button1_->setText(QStringLiteral("採用(&I)"));
  else if (receive_) button1_->setText(QStringLiteral("実行(&E)"));
  else button1_->setText(started_ ? QStringLiteral("継続") : QStringLiteral("開始"));
  button2_->setVisible(check);
  HelpButton()->setVisible(check);
}

void QibGetImport::Refresh() {
  readCount_->setText(QString::number(run_.readCount));
  writtenCount_->setText(QString::number(run_.writtenCount));
  if (run_.pending) preview_->ShowRecord(*run_.record);
  // Comparing with the current label sets the end text once, so the beep sounds only on the first
  // refresh after the end is seen.
  if (run_.endSeen && run_.mode != kModeCheckEach && button1_->text() != QStringLiteral("終了")) {
    button1_->setText(QStringLiteral("終了"));
    if (environment_.beep) environment_.beep();
  }
}

void QibGetImport::Arm() {
  // The interval is never below 10 ms. timerRunning_ records whether the timer really started, so
  // that Press can keep stepping in a loop when it did not.
  timerRunning_ = Timers().Start(ToWindowHandle(this), kImportTimerId, std::max(10, context_.options->displayTime),
                                 [this] { Tick(); }) == kTimerOk;
}

void QibGetImport::StopTimer() {
  if (timerRunning_) Timers().Stop(ToWindowHandle(this), kImportTimerId);
  timerRunning_ = false;
}

// finished_ lets only the first call count: Abort, reject, Press and StepOnce can all reach this
// method, and only the first call closes the source file and accepts the dialog.
void QibGetImport::Finish() {
  if (finished_) return;
  finished_ = true;
  StopTimer();
  run_.source.file.Close();
  QDialog::accept();
}

// Check-each mode stores the record in hand through AcceptImportRecord and closes on
// kProgressClose. The timed modes mark the run started and take a first step; later steps come
// from Tick.
void QibGetImport::Press() {
  if (finished_) return;
  if (run_.mode == kModeCheckEach) {
    if (run_.pending) preview_->ShowRecord(*run_.record);
    int r = AcceptImportRecord(run_);
    Refresh();
    if (r == kProgressClose) Finish();
    return;
  }
  started_ = true;
  if (!StepOnce()) return;
  // Without a timer the steps run one after the other until one can be armed.
  while (!timerRunning_ && !finished_) {
    if (!StepOnce()) return;
  }
}

// Each step refreshes the counts and then either finishes (returns false) or arms the timer again.
// Tick stops the timer first, so one step runs per interval.
bool QibGetImport::StepOnce() {
  int r = ImportStep(run_);
  Refresh();
  if (r == kProgressClose) {
    Finish();
    return false;
  }
  Arm();
  return true;
}

void QibGetImport::Reject() {
  // Dropping a record only applies in check-each mode, and not after Finish.
  if (finished_ || run_.mode != kModeCheckEach) return;
  int r = RejectImportRecord(run_);
  Refresh();
  if (r == kProgressClose) Finish();
}

// The timer stops before the question so that no step runs while it is shown. On Cancel the run
// stays paused; in the timed modes button 1 then reads continue, and the next press resumes.
void QibGetImport::Abort() {
  StopTimer();
  if (ShowMessage(ToWindowHandle(this), ImportStopQuestion(run_), kMsgKindOkCancel, 0) == kIdOk) {
    Finish();
    return;
  }
  if (run_.mode != kModeCheckEach) {
    started_ = true;
    button1_->setText(QStringLiteral("継続"));
  }
}

// The timer acts as one-shot: it is stopped here and re-armed by StepOnce only while the run goes
// on.
void QibGetImport::Tick() {
  StopTimer();
  if (!finished_) StepOnce();
}

// Esc and the window's close button end the import through Finish, which accepts, so exec still
// returns Accepted.
void QibGetImport::reject() { Finish(); }

// ---- QibInsRecord -----------------------------------------------------------------------------

QibInsRecord::QibInsRecord(QWidget* parent, int proposal, int atCurrent, std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibInsRecord"), QStringLiteral("レコードの挿入"), kHelpInsRecord,
                    std::move(showHelp)) {
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("レコード ID 番号"), this));
  // A proposal of 0 or less leaves the field empty.
  number_ = new QLineEdit(proposal > 0 ? QString::number(proposal) : QString(), this);
  SetControlId(number_, kIdInsertNumber);
  row->addWidget(number_);
  layout->addLayout(row);
  atCurrent_ = new QRadioButton(QStringLiteral("現在のﾚｺｰﾄﾞの位置に挿入(&C)"), this);
  SetControlId(atCurrent_, kIdInsertAtCurrent);
  auto* atEnd = new QRadioButton(QStringLiteral("最後に挿入(&E)"), this);
  SetControlId(atEnd, kIdInsertAtEnd);
  (atCurrent ? atCurrent_ : atEnd)->setChecked(true);
  layout->addWidget(atCurrent_);
  layout->addWidget(atEnd);
  AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
}

// Surrounding spaces are trimmed. Text that is not a number gives 0, because QString::toInt
// returns 0 on failure.
int QibInsRecord::Number() const { return number_->text().trimmed().toInt(); }
int QibInsRecord::AtCurrent() const { return atCurrent_->isChecked() ? 1 : 0; }

// ---- the hooks -------------------------------------------------------------------------------

void MakeImportDialogs(ImportDialogs& dialogs, ImportDialogEnvironment environment) {
  // The environment moves into one shared copy that every hook holds. The dialogs keep references
  // into it, and the copy lives as long as any hook does.
  auto env = std::make_shared<ImportDialogEnvironment>(std::move(environment));
  dialogs.setImport = [env](ImportContext& context, ImportRun& run) {
    QibSetImport dialog(ToQWidget(context.owner), context, run, *env);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
  };
  dialogs.progress = [env](ImportContext& context, ImportRun& run, bool receive) {
    QibGetImport dialog(ToQWidget(context.owner), context, run, receive, *env);
    // The dialog is built before BeginImportProgress. It is shown only when the engine answers
    // kProgressStay; otherwise the hook returns without exec.
    if (BeginImportProgress(run) != kProgressStay) return;
    dialog.Refresh();
    dialog.exec();
  };
  dialogs.insertRecord = [env](WindowHandle owner, int proposal, int& number, int& atCurrent) {
    // atCurrent selects the initial radio button. On OK it is overwritten along with number; on
    // Cancel both stay untouched and the hook returns false.
    QibInsRecord dialog(ToQWidget(owner), proposal, atCurrent, env->showHelp);
    if (dialog.exec() != QDialog::Accepted) return false;
    number = dialog.Number();
    atCurrent = dialog.AtCurrent();
    return true;
  };
}

}  // namespace qib
