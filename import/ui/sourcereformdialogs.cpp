// QibMakeSourceWarning and QibReformString.
#include "import/ui/sourcereformdialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/dialogids.h"
#include "import/sourcetext.h"
#include "platform/beep.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "core/messages.h"
#include "settings/settings.h"
#include "storage/database.h"

namespace qib {

namespace {

// Copies exactly size() UTF-16 units from the QString, so the result does not depend on a
// terminator.
std::u16string FromQ(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

QCheckBox* MakeCheck(QWidget* parent, const QString& text, int id, bool checked) {
  auto* box = new QCheckBox(text, parent);
  SetControlId(box, id);
  box->setChecked(checked);
  return box;
}

}  // namespace

// Returns kMakeSourceCancel, kMakeSourceGo or kMakeSourceGoAll. sourceTemplate and option are
// written back only when the dialog is accepted, so a cancel leaves both as the caller passed
// them.
int ShowMakeSourceDialog(QWidget* parent, std::u16string& sourceTemplate, int& option, bool offerAll,
                         std::function<void(int topic)> showHelp) {
  Beeper().Beep();
  QibDialogBase dialog(parent, QStringLiteral("QibMakeSourceWarning"), QStringLiteral("出典文字列の整形"),
                       kHelpSourceReform, std::move(showHelp));
  auto* layout = new QVBoxLayout(&dialog);
  auto* warning = new QLabel(QStringLiteral("この操作はデータベースの出典を書き換えます。"
                                            "実行する前にデータベースのバックアップコピーを作成してください。"),
                             &dialog);
  warning->setWordWrap(true);
  layout->addWidget(warning);
  auto* row = new QHBoxLayout;
  auto* edit = new QLineEdit(ToQString(sourceTemplate), &dialog);
  SetControlId(edit, kIdReformTemplate);
  row->addWidget(LabelFor(&dialog, QStringLiteral("出典の書式(&T)"), edit));
  // The template is also cut with left() when read back, so the stored text never exceeds
  // kSourceTemplateMaxText units.
  edit->setMaxLength(kSourceTemplateMaxText);
  row->addWidget(edit);
  layout->addLayout(row);
  auto* abbreviation = MakeCheck(&dialog, QStringLiteral("雑誌名を省略形にする(&J)"), kIdReformAbbreviation,
                                 option & kSourceOptionAbbreviation);
  auto* dropIssue =
      MakeCheck(&dialog, QStringLiteral("号を削除する(&I)"), kIdReformDropIssue, option & kSourceOptionDropIssue);
  auto* expand = MakeCheck(&dialog, QStringLiteral("ページ範囲を補完する(&P)"), kIdReformExpandPages,
                           option & kSourceOptionExpandPage);
  // The all-records box always starts unchecked and is disabled unless offerAll is set. The result
  // at the end also requires offerAll before answering GoAll.
  auto* all = MakeCheck(&dialog, QStringLiteral("全ﾚｺｰﾄﾞに対してこの操作をおこなう(&A)"), kIdReformAllRecords, false);
  all->setEnabled(offerAll);
  for (QWidget* w : {static_cast<QWidget*>(abbreviation), static_cast<QWidget*>(dropIssue),
                     static_cast<QWidget*>(expand), static_cast<QWidget*>(all)})
    layout->addWidget(w);
  dialog.AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
  edit->setFocus();
  if (dialog.exec() != QDialog::Accepted) return kMakeSourceCancel;
  sourceTemplate = FromQ(edit->text().left(kSourceTemplateMaxText));
  // Only the three source bits are replaced; any other bits of option pass through untouched. For
  // example, an option holding the abbreviation bit plus some unrelated bit, with only the
  // drop-issue box checked, ends with the unrelated bit and the drop-issue bit.
  int bits = option & ~(kSourceOptionAbbreviation | kSourceOptionDropIssue | kSourceOptionExpandPage);
  if (abbreviation->isChecked()) bits |= kSourceOptionAbbreviation;
  if (dropIssue->isChecked()) bits |= kSourceOptionDropIssue;
  if (expand->isChecked()) bits |= kSourceOptionExpandPage;
  option = bits;
  return offerAll && all->isChecked() ? kMakeSourceGoAll : kMakeSourceGo;
}

// The hook returns 1 when accepted, with result replaced; -1 when cancelled; and -2 when stopped.
// confirmSwitch is only ever cleared, and only on an accept with the no-more-checks box ticked.
ReformConfirmHook MakeReformConfirmHook(std::function<std::u16string(QWidget* parent)> pick,
                                        std::function<void(int topic)> showHelp) {
  return [pick, showHelp](WindowHandle owner, std::u16string_view oldSource, std::u16string& result, bool allowStop,
                          bool& confirmSwitch) -> int {
    QibDialogBase dialog(ToQWidget(owner), QStringLiteral("QibReformString"), QStringLiteral("出典文字列の整形"),
                         kHelpSourceReform, showHelp);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("元の出典"), &dialog));
    auto* old = new QLineEdit(ToQString(oldSource), &dialog);
    SetControlId(old, kIdReformOld);
    old->setReadOnly(true);
    layout->addWidget(old);
    auto* edit = new QLineEdit(ToQString(result), &dialog);
    SetControlId(edit, kIdReformNew);
    layout->addWidget(LabelFor(&dialog, QStringLiteral("整形後の出典(&S)"), edit));
    // The edit and the read-back both cap the new source at kSourceCapacity - 1 units.
    edit->setMaxLength(kSourceCapacity - 1);
    layout->addWidget(edit);
    auto* noMore = MakeCheck(&dialog, QStringLiteral("この次のﾚｺｰﾄﾞから画面上でのﾁｪｯｸをおこなわない(&Q)"),
                             kIdReformNoMoreChecks, false);
    noMore->setEnabled(allowStop);
    layout->addWidget(noMore);
    QBoxLayout* buttons = dialog.AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
    QPushButton* dictionary = dialog.MakeButton(QStringLiteral("辞書(&D)"), kIdReformDictionary);
    // With no pick function the dictionary button is disabled, so its handler, which calls pick,
    // cannot run.
    dictionary->setEnabled(static_cast<bool>(pick));
    buttons->insertWidget(0, dictionary);
    QPushButton* stop = dialog.MakeButton(QStringLiteral("中止(&A)"), kIdReformStop);
    stop->setEnabled(allowStop);
    buttons->insertWidget(1, stop);
    // Stop sets answer to -2 before rejecting. exec then reports a rejection, and the -2 is what
    // tells a stop apart from an ordinary cancel, which is why answer is tested first.
    int answer = 0;
    QObject::connect(stop, &QPushButton::clicked, &dialog, [&dialog, &answer] {
      answer = -2;
      dialog.reject();
    });
    // QLineEdit::insert replaces any selection at the cursor. An empty name from pick leaves the
    // text unchanged.
    QObject::connect(dictionary, &QPushButton::clicked, &dialog, [&dialog, edit, pick] {
      const std::u16string name = pick(&dialog);
      if (!name.empty()) edit->insert(ToQString(name));
      edit->setFocus();
    });
    edit->setFocus();
    // The proposed source starts fully selected, so typing replaces it and a dictionary insert
    // replaces it too.
    edit->selectAll();
    const int code = dialog.exec();
    if (answer == -2) return -2;
    if (code != QDialog::Accepted) return -1;
    result = FromQ(edit->text().left(kSourceCapacity - 1));
    if (noMore->isChecked()) confirmSwitch = false;
    return 1;
  };
}

namespace {

// The dialog over the stored template and option: its answer, with the
// template compiled (message 261 when it does not).
int AskAndCompile(QWidget* owner, SourceReformState& reform, const std::u16string& settingsFile, bool offerAll,
                  std::u16string& sourceTemplate, int& option, std::function<void(int)> showHelp) {
  // The stored template and option are loaded first, so the dialog opens on the saved values.
  option = GetSourceOption(settingsFile, sourceTemplate);
  const int answer = ShowMakeSourceDialog(owner, sourceTemplate, option, offerAll, std::move(showHelp));
  if (answer == kMakeSourceCancel) return answer;
  std::u16string_view text = sourceTemplate;
  // The view is passed by pointer into sourceTemplate, which must outlive the parse. A negative
  // result shows message 261 and turns the answer into a cancel, so callers never run with an
  // uncompiled template.
  if (ParseSourceTemplate(reform.compiled, &text, option, 0) < 0) {
    ShowMessage(ToWindowHandle(owner), kMsgSourceTemplateError, kMsgKindOk, 0);
    return kMakeSourceCancel;
  }
  return answer;
}

}  // namespace

// The all-records box is not offered here, and the reform runs on the single edit buffer.
int RunRecordSourceReform(QWidget* owner, SourceReformState& reform, const std::u16string& settingsFile,
                          RecordBuffer& edit, std::function<void(int topic)> showHelp) {
  std::u16string sourceTemplate;
  int option = 0;
  if (AskAndCompile(owner, reform, settingsFile, false, sourceTemplate, option, std::move(showHelp)) ==
      kMakeSourceCancel)
    return -1;
  const int result = ReformSourceString(ToWindowHandle(owner), reform, edit, true, false);
  if (result == 0) ShowMessage(ToWindowHandle(owner), kMsgSourceNeedsNoReform, kMsgKindOk, 0);
  // A result of 0 shows the no-reform-needed message and returns 0, while a negative result
  // returns -1. The template and option are saved only after a result of 1.
  if (result != 1) return result < 0 ? -1 : 0;
  SaveSourceOption(settingsFile, sourceTemplate, option);
  return 1;
}

int RunListSourceReform(QWidget* owner, SourceReformState& reform, const std::u16string& settingsFile,
                        DatabaseState& db, std::function<void(int topic)> showHelp) {
  std::u16string sourceTemplate;
  int option = 0;
  const int answer = AskAndCompile(owner, reform, settingsFile, true, sourceTemplate, option, std::move(showHelp));
  if (answer == kMakeSourceCancel) return -1;
  // A GoAll answer makes the reform cover every record instead of the selection.
  const int count = ReformSourcesOfSelection(ToWindowHandle(owner), reform, db, db.list, db.buffers->scratch,
                                             db.buffers->listRow, answer == kMakeSourceGoAll);
  // The settings are saved whenever the dialog was accepted and the template compiled, even if no
  // record changed, and the returned count is passed through unchanged.
  SaveSourceOption(settingsFile, sourceTemplate, option);
  return count;
}

}  // namespace qib
