// QibRestoreRecord and QibRestoreSerial, and the up-down control of the bulk
// restore's number.
#include "storage/ui/restoredialogs.h"

#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "platform/qt/messagebox_qt.h"

namespace qib {
namespace {

inline constexpr char16_t kRestoreRecordTitle[] = u"ﾚｺｰﾄﾞ復活";
inline constexpr char16_t kRestoreSerialTitle[] = u"ﾚｺｰﾄﾞ一括復活";
inline constexpr char16_t kRestoredIdLabel[] = u"復活後の ID";
inline constexpr char16_t kNextDeletedText[] = u"次の削除ﾚｺｰﾄﾞ(&N)";
inline constexpr char16_t kDeletedCountLabel[] = u"削除ﾚｺｰﾄﾞ数:";
inline constexpr char16_t kRecentCountLabel[] = u"直前に削除したﾚｺｰﾄﾞ数:";
inline constexpr char16_t kRestoreCountLabel[] = u"復活するﾚｺｰﾄﾞ数(&R):";
inline constexpr char16_t kAppendedNote[] = u"復活したﾚｺｰﾄﾞはﾘｽﾄの最後に追加されます";
constexpr int kPreviewColumns = 60;  // characters the preview shows across
constexpr int kPreviewLines = 8;     // lines the preview shows

// Makes a label carrying a control id, so a value shown in it can be found by that id; the caller
// supplies the text, which may be empty until later.
QLabel* IdLabel(QWidget* parent, const QString& text, int id) {
  auto* label = new QLabel(text, parent);
  SetControlId(label, id);
  return label;
}

}  // namespace

// ---- the up-down control ----

UpDownControl::UpDownControl(QWidget* parent, QLineEdit* buddy, int lower, int upper, int start)
    : QWidget(parent), buddy_(buddy), lower_(lower), upper_(upper) {
  SetControlId(this, kCtlUpDown);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* up = new QToolButton(this);
  up->setArrowType(Qt::UpArrow);
  up->setObjectName(QStringLiteral("up"));
  // Auto-repeat makes a held arrow emit clicked again and again, each click one Step.
  up->setAutoRepeat(true);
  auto* down = new QToolButton(this);
  down->setArrowType(Qt::DownArrow);
  down->setObjectName(QStringLiteral("down"));
  down->setAutoRepeat(true);
  layout->addWidget(up);
  layout->addWidget(down);
  connect(up, &QToolButton::clicked, this, [this] { Step(1); });
  connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
  // The start value is clamped before it is shown: with lower 0, upper 5 and start 8 the edit
  // reads 5.
  buddy_->setText(QString::number(std::clamp(start, lower_, upper_)));
}

void UpDownControl::Step(int delta) {
  bool ok = false;
  // A text that is no number counts as the lower bound. In a 0..10 range an empty edit stepped up
  // shows 1, and at 10 another step up leaves 10.
  int value = buddy_->text().trimmed().toInt(&ok);
  if (!ok) value = lower_;
  buddy_->setText(QString::number(std::clamp(value + delta, lower_, upper_)));
}

// ---- QibRestoreRecord ----

QibRestoreRecordDialog::QibRestoreRecordDialog(QWidget* parent)
    : QibDialogBase(parent, QStringLiteral("QibRestoreRecord"), QString::fromUtf16(kRestoreRecordTitle)) {
  // Ask shows the dialog with show(), not exec(), so modality has to be set here beforehand.
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QString::fromUtf16(kRestoredIdLabel), this));
  number_ = IdLabel(this, QString(), kCtlRestoreNumber);
  top->addWidget(number_);
  top->addStretch();
  layout->addLayout(top);
  preview_ = new QPlainTextEdit(this);
  preview_->setReadOnly(true);
  SetControlId(preview_, kCtlRestorePreview);
  QFontMetrics metrics(preview_->font());
  // The minimum size is the counts above times the font's average character width and line
  // spacing: with 7-pixel characters and 15-pixel lines, at least 420 by 120 pixels.
  preview_->setMinimumSize(metrics.averageCharWidth() * kPreviewColumns, metrics.lineSpacing() * kPreviewLines);
  layout->addWidget(preview_);
  QBoxLayout* buttons = AddOkCancelRow(layout, QString::fromUtf16(kExecuteText), false);
  next_ = MakeButton(QString::fromUtf16(kNextDeletedText), kCtlRestoreNext);
  // Next does not close the dialog: it only ends the waiting Ask loop with kRestoreNext, so the
  // same dialog stays up for the next candidate.
  connect(next_, &QPushButton::clicked, this, [this] { Answer(kRestoreNext); });
  buttons->insertWidget(2, next_);  // between 実行(&E) and Cancel
}

// A dialog destroyed while Ask waits ends that wait with 0, so the wait ends as a Cancel.
QibRestoreRecordDialog::~QibRestoreRecordDialog() { Answer(0); }

void QibRestoreRecordDialog::SetPreview(const RestorePreview& preview) {
  number_->setText(QString::number(preview.recordNumber));
  preview_->setPlainText(QString::fromStdU16String(preview.text));
  // Whether another deleted record can be stepped to comes with each preview, so Next is
  // re-enabled or disabled every time.
  next_->setEnabled(preview.nextEnabled);
}

int QibRestoreRecordDialog::Ask() {
  if (!isVisible()) show();
  QPointer<QibRestoreRecordDialog> self(this);  // the owner may close the dialog meanwhile
  QEventLoop loop;
  loop_ = &loop;
  // The nested loop runs until Answer exits it with a value: kRestoreExecute, kRestoreNext or 0.
  int answer = loop.exec();
  // When the dialog was deleted during the loop, its members are gone, so loop_ is not touched and
  // the answer counts as Cancel.
  if (self.isNull()) return 0;
  loop_ = nullptr;
  return answer;
}

void QibRestoreRecordDialog::Answer(int answer) {
  // With no Ask waiting there is no loop to end, and the answer is dropped.
  if (loop_ != nullptr) loop_->exit(answer);
}

void QibRestoreRecordDialog::done(int result) {
  // Accept and reject both end here: the dialog closes as QDialog does, then the waiting Ask gets
  // kRestoreExecute for Accepted and 0 for anything else.
  QDialog::done(result);
  Answer(result == QDialog::Accepted ? kRestoreExecute : 0);
}

// ---- QibRestoreSerial ----

QibRestoreSerialDialog::QibRestoreSerialDialog(QWidget* parent, int deletedCount, int recentlyDeleted)
    : QibDialogBase(parent, QStringLiteral("QibRestoreSerial"), QString::fromUtf16(kRestoreSerialTitle)) {
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QString::fromUtf16(kDeletedCountLabel), this), 0, 0);
  grid->addWidget(IdLabel(this, QString::number(deletedCount), kCtlSerialDeleted), 0, 1);
  grid->addWidget(new QLabel(QString::fromUtf16(kRecentCountLabel), this), 1, 0);
  grid->addWidget(IdLabel(this, QString::number(recentlyDeleted), kCtlSerialRecent), 1, 1);
  count_ = new QLineEdit(this);
  SetControlId(count_, kCtlSerialCount);
  // The validator lets intermediate text such as a lone "-" stay in the edit; Number turns any
  // such text into 0.
  count_->setValidator(new QIntValidator(-99999, 99999, count_));
  auto* countLabel = new QLabel(QString::fromUtf16(kRestoreCountLabel), this);
  countLabel->setBuddy(count_);
  auto* edit = new QHBoxLayout;
  edit->setSpacing(0);
  edit->addWidget(count_);
  // The top of the range is at least 0, so std::clamp always gets lower <= upper, even for a
  // negative deleted count. The preset is clamped too: 3 recent of 2 deleted shows 2.
  edit->addWidget(new UpDownControl(this, count_, 0, std::max(0, deletedCount), recentlyDeleted));
  grid->addWidget(countLabel, 2, 0);
  grid->addLayout(edit, 2, 1);
  layout->addLayout(grid);
  layout->addWidget(new QLabel(QString::fromUtf16(kAppendedNote), this));
  AddOkCancelRow(layout, QString::fromUtf16(kExecuteText), false);
  // With the preset selected, the first key typed replaces it.
  count_->selectAll();
  count_->setFocus();
}

int QibRestoreSerialDialog::Number() const {
  bool ok = false;
  int n = count_->text().trimmed().toInt(&ok);
  return ok ? n : 0;
}

// ---- the engine's callbacks ----

RestoreRecordDialog MakeRestoreRecordDialog(WindowHandle owner) {
  // One dialog serves every candidate of one restore: it is kept while the user
  // steps with "次の削除ﾚｺｰﾄﾞ(&N)" and closed with the final answer.
  struct Holder {
    QPointer<QibRestoreRecordDialog> dialog;
    // When the dialog is already gone, data() is null and the delete does nothing.
    ~Holder() { delete dialog.data(); }
  };
  // Every copy of the callback shares this holder, so all copies use one dialog, and the last copy
  // to go deletes a dialog still open.
  auto holder = std::make_shared<Holder>();
  return [owner, holder](const RestorePreview& preview) {
    // A dialog is built only for the first candidate, or after the previous dialog was closed or
    // destroyed.
    if (holder->dialog.isNull()) holder->dialog = new QibRestoreRecordDialog(ToQWidget(owner));
    holder->dialog->SetPreview(preview);
    int answer = holder->dialog->Ask();
    // The dialog is kept only for Next while it still exists; Execute, Cancel or a vanished dialog
    // drops it, so the next call builds a fresh one.
    if (answer != kRestoreNext || holder->dialog.isNull()) {
      delete holder->dialog.data();
      holder->dialog = nullptr;
    }
    return answer;
  };
}

RestoreSerialDialog MakeRestoreSerialDialog(WindowHandle owner) {
  return [owner](int deletedCount, int recentlyDeleted) {
    QibRestoreSerialDialog dialog(ToQWidget(owner), deletedCount, recentlyDeleted);
    // Returns -1 only for Cancel; an accepted empty or unreadable count gives 0.
    return dialog.exec() == QDialog::Accepted ? dialog.Number() : -1;
  };
}

}  // namespace qib
