// The text tool dialogs and the commands around them (see shell/texttoolsui.h).
#include "shell/texttoolsui.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/clipboardtext.h"
#include "core/messageids.h"
#include "core/messages.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "shell/fieldedit.h"
#include "shell/fieldeditui.h"

namespace qib {
namespace {

// Replaces the control's selection with `transform` of it, in record form; the
// clipboard takes the result first. 1 done, 0 nothing.
int ReplaceSelection(QWidget* owner, QWidget* control, const std::function<std::u16string(std::u16string_view)>& transform) {
  // The selection is taken into record form before the transform and turned back with
  // ToControlText before it is inserted, so the transforms see lines ending in CR LF, as AlignText
  // expects.
  const std::u16string selected = FromControlText(SelectedControlText(control).toStdU16String());
  const std::u16string result = transform(selected);
  // The clipboard is written first; when PutClipboardText reports failure, the control is left
  // untouched and 0 comes back. The length passed is the count of UTF-16 units.
  if (PutClipboardText(ToWindowHandle(owner), result, static_cast<int>(result.size())) < 0) return 0;
  InsertControlText(control, ToQString(ToControlText(result)));
  return 1;
}

}  // namespace

// ---- QibChangeChar ------------------------------------------------------------------

QibChangeChar::QibChangeChar(QWidget* parent, const TextToolOptions& options, std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibChangeChar"), ToQString(u"大文字/小文字"), kHelpChangeCase,
                    std::move(showHelp)) {
  // The two radio buttons share this dialog as their parent, so Qt makes them exclusive: checking
  // one unchecks the other.
  auto* layout = new QVBoxLayout(this);
  upper_ = new QRadioButton(ToQString(u"小文字を大文字に変換する(&U)"), this);
  SetControlId(upper_, kCtlCaseUpper);
  lower_ = new QRadioButton(ToQString(u"大文字を小文字に変換する(&L)"), this);
  SetControlId(lower_, kCtlCaseLower);
  keepFirst_ = new QCheckBox(ToQString(u"先頭の一文字は大文字のまま(&H)"), this);
  SetControlId(keepFirst_, kCtlCaseKeepFirst);
  layout->addWidget(upper_);
  layout->addWidget(lower_);
  auto* indented = new QHBoxLayout;
  indented->addSpacing(20);
  indented->addWidget(keepFirst_);
  layout->addLayout(indented);
  (options.caseMode == kCaseUpper ? upper_ : lower_)->setChecked(true);
  keepFirst_->setChecked(options.keepFirstLetter);
  // The check box keeps its state while disabled; ChangeTextCase ignores keepFirst in upper mode
  // anyway.
  keepFirst_->setEnabled(options.caseMode != kCaseUpper);
  // Choosing upper unchecks lower, whose toggled(false) disables the check box; choosing lower
  // again enables it.
  connect(lower_, &QRadioButton::toggled, keepFirst_, &QCheckBox::setEnabled);
  AddOkCancelRow(layout, ToQString(u"実行(&G)"), true);
}

int QibChangeChar::Mode() const { return upper_->isChecked() ? kCaseUpper : kCaseLower; }
bool QibChangeChar::KeepFirst() const { return keepFirst_->isChecked(); }

// ---- QibAlignText ---------------------------------------------------------------------

QibAlignText::QibAlignText(QWidget* parent, const TextToolOptions& options, std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibAlignText"), ToQString(u"文字の整形"), kHelpAlignText,
                    std::move(showHelp)) {
  auto* layout = new QVBoxLayout(this);
  auto* keep = new QRadioButton(ToQString(u"改行はそのままにする(&U)"), this);
  SetControlId(keep, kCtlAlignKeep);
  join_ = new QRadioButton(ToQString(u"改行も取り去って詰める(&T)"), this);
  SetControlId(join_, kCtlAlignJoin);
  layout->addWidget(keep);
  layout->addWidget(join_);
  (options.alignMode == kAlignJoinLines ? join_ : keep)->setChecked(true);
  AddOkCancelRow(layout, ToQString(u"実行(&G)"), true);
}

int QibAlignText::Mode() const { return join_->isChecked() ? kAlignJoinLines : kAlignKeepBreaks; }

// ---- QibEditDate ----------------------------------------------------------------------

QibEditDate::QibEditDate(QWidget* parent, QPoint at, std::u16string_view currentDate, bool stamp, bool readOnly,
                         bool todayAsDefault, std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibEditDate"), ToQString(u"日付"), kHelpEditDate, std::move(showHelp)),
      at_(at),
      current_(currentDate.substr(0, std::min<size_t>(currentDate.size(), 9))) {
  // current_ holds at most 9 units of the Date text, the same limit that SplitDateText looks at.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(ToQString(u"日付を yy/mm/dd の形式で入力します"), this));
  layout->addWidget(new QLabel(ToQString(u"年度は西暦で二桁（01/02/03の形式)"), this));
  auto* row = new QHBoxLayout;
  auto edit = [this, row](int id) {
    auto* e = new QLineEdit(this);
    SetControlId(e, id);
    // Two characters per part matches PartValue, which rejects anything longer.
    e->setMaxLength(2);
    // Wide enough for three zero digits in the edit's own font, plus 12 pixels.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
    row->addWidget(e);
    return e;
  };
  year_ = edit(kCtlDateYear);
  row->addWidget(new QLabel(QStringLiteral("/"), this));
  month_ = edit(kCtlDateMonth);
  row->addWidget(new QLabel(QStringLiteral("/"), this));
  day_ = edit(kCtlDateDay);
  row->addStretch();
  layout->addLayout(row);
  today_ = new QCheckBox(ToQString(u"本日の日付を規定値とする(&D)"), this);
  SetControlId(today_, kCtlDateToday);
  stamp_ = new QCheckBox(ToQString(u"ﾚｺｰﾄﾞ更新のたびに日付を自動更新(&U)"), this);
  SetControlId(stamp_, kCtlDateStamp);
  layout->addWidget(today_);
  layout->addWidget(stamp_);
  today_->setChecked(todayAsDefault);
  stamp_->setChecked(stamp);
  // The header of a read-only database cannot take the flag.
  stamp_->setEnabled(!readOnly);
  // The fields start from today's date when the option is on, else from the current Date text.
  ShowDate(todayAsDefault ? std::u16string_view(GetTodayShortDate()) : std::u16string_view(current_));
  // Toggling the option overwrites whatever was typed, either with today's date fetched anew or
  // with the current Date text.
  connect(today_, &QCheckBox::toggled, this, [this](bool on) {
    const std::u16string today = GetTodayShortDate();
    ShowDate(on ? std::u16string_view(today) : std::u16string_view(current_));
  });
  AddOkCancelRow(layout, ToQString(kOkText), true);
  year_->setFocus();
}

void QibEditDate::ShowDate(std::u16string_view date) {
  // Missing parts come back empty, so the matching edit is cleared rather than left holding an
  // older value.
  const DateParts parts = SplitDateText(date);
  year_->setText(ToQString(parts.year));
  month_->setText(ToQString(parts.month));
  day_->setText(ToQString(parts.day));
}

DateParts QibEditDate::Typed() const {
  // Blanks around a part are trimmed because PartValue accepts digits only: " 7" is read as 7.
  return {year_->text().trimmed().toStdU16String(), month_->text().trimmed().toStdU16String(),
          day_->text().trimmed().toStdU16String()};
}
bool QibEditDate::TodayAsDefault() const { return today_->isChecked(); }
bool QibEditDate::Stamp() const { return stamp_->isChecked(); }

void QibEditDate::showEvent(QShowEvent* event) {
  // move() must come after the base call; otherwise the centring would replace the requested
  // position.
  QibDialogBase::showEvent(event);  // centres the dialog
  move(at_);                        // below the date pane instead
}

// ---- the commands ---------------------------------------------------------------------

int ChangeSelectedTextCase(QWidget* owner, QWidget* control, std::function<void(int)> showHelp) {
  // Without a control or a selection, the user gets the message and no dialog opens.
  if (!control || SelectedControlText(control).isEmpty()) {
    ShowMessage(ToWindowHandle(owner), kMsgNoTextSelected, kMsgKindOk, 0);
    return 0;
  }
  TextToolOptions& options = RunTextToolOptions();
  QibChangeChar dialog(owner, options, std::move(showHelp));
  // Cancelling leaves the stored options as they were.
  if (dialog.exec() != QDialog::Accepted) return 0;
  // Accepted choices go back into the run's options before the transform, so the next dialog
  // starts from them even when the clipboard step fails.
  options.caseMode = dialog.Mode();
  options.keepFirstLetter = dialog.KeepFirst();
  const int mode = options.caseMode;
  const bool keep = options.keepFirstLetter;
  return ReplaceSelection(owner, control, [mode, keep](std::u16string_view text) { return ChangeTextCase(text, mode, keep); });
}

int AlignSelectedText(QWidget* owner, QWidget* control, std::function<void(int)> showHelp) {
  if (!control || SelectedControlText(control).isEmpty()) {
    ShowMessage(ToWindowHandle(owner), kMsgNoTextSelected, kMsgKindOk, 0);
    return 0;
  }
  TextToolOptions& options = RunTextToolOptions();
  QibAlignText dialog(owner, options, std::move(showHelp));
  if (dialog.exec() != QDialog::Accepted) return 0;
  // Same order as for the case change: the options are stored first, then the selection is
  // replaced.
  options.alignMode = dialog.Mode();
  const int mode = options.alignMode;
  return ReplaceSelection(owner, control, [mode](std::u16string_view text) { return AlignText(text, mode); });
}

int EditDateField(QWidget* owner, QPoint at, bool stamp, bool readOnly, std::u16string_view currentDate,
                  std::u16string& out, std::function<void(int)> showHelp) {
  TextToolOptions& options = RunTextToolOptions();
  QibEditDate dialog(owner, at, currentDate, stamp, readOnly, options.todayAsDefault, std::move(showHelp));
  const bool ok = dialog.exec() == QDialog::Accepted;
  // The today option is stored even when the dialog is cancelled; the typed date is not.
  options.todayAsDefault = dialog.TodayAsDefault();
  if (!ok) return -1;
  // The fallback uses the same 9-unit cut of the current Date that the dialog shows, and today's
  // date is fetched again at this point.
  out = ResolveEditedDate(dialog.Typed(), options.todayAsDefault, currentDate.substr(0, std::min<size_t>(currentDate.size(), 9)),
                          GetTodayShortDate());
  // 2 or 0 tells the caller the state of the automatic-update box; a cancel has already returned
  // -1 above.
  return dialog.Stamp() ? 2 : 0;
}

}  // namespace qib
