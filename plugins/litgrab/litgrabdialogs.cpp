// The download plug-in's dialogs (see litgrabdialogs.h).
#include "plugins/litgrab/litgrabdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "plugins/common/medline.h"
#include "plugins/common/pluginside.h"

namespace qib::lit {
namespace {

// Both overloads only convert UTF-16 text to QString for the widgets.
QString Q(const char16_t* text) { return QString::fromUtf16(text); }
QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

// The check box is owned by parent, gets its control id, and is placed in the vertical layout in
// call order.
QCheckBox* Box(QWidget* parent, QVBoxLayout* layout, const char16_t* text, int id) {
  auto* box = new QCheckBox(Q(text), parent);
  SetControlId(box, id);
  layout->addWidget(box);
  return box;
}

// An empty HelpOpener makes the button do nothing when clicked.
QPushButton* AddHelp(QibDialogBase* dialog, QBoxLayout* row, const HelpOpener& help) {
  QPushButton* button = dialog->MakeButton(Q(u"ﾍﾙﾌﾟ(&H)"), kLgHelp);
  QObject::connect(button, &QPushButton::clicked, dialog, [help] {
    if (help) help();
  });
  row->addWidget(button);
  return button;
}

}  // namespace

// Returns -1 when the dialog is not accepted; otherwise the word ComposeParserOptions builds from
// the eight boxes in the order shown.
int RunLitgrabOptionDialog(QWidget* owner, uint32_t word, const HelpOpener& help) {
  QibDialogBase dialog(owner, QString::fromLatin1("DllSetOption"), Q(u"PubMed の読み込みオプションを設定します"));
  auto* layout = new QVBoxLayout(&dialog);
  QCheckBox* full = Box(&dialog, layout, u"著者名にFull &Author（姓と名を含む）を使用する", kLgFullAuthor);
  QCheckBox* space = Box(&dialog, layout, u"著者名のｲﾆｼｬﾙの間のｽﾍﾟｰｽ(&S)を取り除く", kLgRemoveSpace);
  QCheckBox* period = Box(&dialog, layout, u"著者名のｲﾆｼｬﾙにﾋﾟﾘｵﾄﾞ(&P)加える", kLgAddPeriod);
  QCheckBox* initial = Box(&dialog, layout, u"名前をﾌﾙﾈｰﾑからｲﾆｼｬﾙに変換(&C)", kLgToInitial);
  QCheckBox* issue = Box(&dialog, layout, u"出典に号(&Issue) を ( ) に入れて読み込む", kLgIssue);
  QCheckBox* mesh = Box(&dialog, layout, u"ｷｲﾜｰﾄﾞ(&Keywords)にMeSHｷｲﾜｰﾄﾞを読み込む", kLgMesh);
  QCheckBox* affiliation = Box(&dialog, layout, u"メモ(&Memo)に所属機関(Institution)を読み込む", kLgAffiliation);
  QCheckBox* pmid = Box(&dialog, layout, u"&UIDにPMID (PubMed ID) を読み込む（Qib2000のみ）", kLgPmid);
  // The three name boxes show as ticked only when the full-author bit is also set, whatever their
  // own bits say.
  const bool hasFull = word & kUseFullAuthor;
  full->setChecked(hasFull);
  space->setChecked(hasFull && (word & kRemoveInitialSpace));
  period->setChecked(hasFull && (word & kAddInitialPeriod));
  initial->setChecked(hasFull && (word & kFullNameToInitial));
  issue->setChecked(word & kIssueInParenthesis);
  mesh->setChecked(word & kMeshToKeywords);
  affiliation->setChecked(word & kAffiliationToMemo);
  pmid->setChecked(word & kPmidToUid);
  // Disabled name boxes can still hold a tick only if set later; with full author off they start
  // clear.
  for (QCheckBox* b : {space, period, initial}) b->setEnabled(hasFull);
  // Unticking the full-author box clears the three name flags; ticking it enables them.
  QObject::connect(full, &QCheckBox::toggled, &dialog, [space, period, initial](bool on) {
    for (QCheckBox* b : {space, period, initial}) {
      if (!on) b->setChecked(false);
      b->setEnabled(on);
    }
  });
  QBoxLayout* row = dialog.AddOkCancelRow(layout, Q(u"OK"), false);
  AddHelp(&dialog, row, help);
  if (dialog.exec() != QDialog::Accepted) return -1;
  // The field order of this list must match what ComposeParserOptions expects: full author, space,
  // period, initial, issue, MeSH, affiliation, PMID.
  uint32_t result = ComposeParserOptions({full->isChecked(), space->isChecked(), period->isChecked(),
                                          initial->isChecked(), issue->isChecked(), mesh->isChecked(),
                                          affiliation->isChecked(), pmid->isChecked()});
  return static_cast<int>(result);
}

int RunSearchStringDialog(QWidget* owner, const std::array<std::u16string, kHistoryCount>& history,
                          std::u16string& text, const HelpOpener& help) {
  QibDialogBase dialog(owner, QString::fromLatin1("DllGetSearchString"), Q(u"PubMed の検索"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* urlRow = new QHBoxLayout;
  urlRow->addWidget(new QLabel(Q(u"検索URL"), &dialog));
  urlRow->addWidget(new QLabel(QString::fromLatin1("https://pubmed.ncbi.nlm.nih.gov/"), &dialog));
  layout->addLayout(urlRow);
  layout->addWidget(new QLabel(Q(u"検索文字列"), &dialog));
  auto* combo = new QComboBox(&dialog);
  combo->setEditable(true);
  combo->setCompleter(nullptr);  // the text stays as typed (no completion from the history)
  // Typed text is not added to the list, so the history changes only through the caller.
  combo->setInsertPolicy(QComboBox::NoInsert);
  SetControlId(combo, kLgSearchCombo);
  for (const auto& entry : history) combo->addItem(Q(entry));
  // Index 0 is the newest entry, so the last search is offered first; empty history entries still
  // appear as blank items.
  combo->setCurrentIndex(0);
  layout->addWidget(combo);
  QBoxLayout* row = dialog.AddOkCancelRow(layout, Q(u"実行(&G)"), false);
  AddHelp(&dialog, row, help);
  if (dialog.exec() != QDialog::Accepted) return 0;
  // Cut to 255 UTF-16 units, which fits the host's 256-unit buffer with its terminator.
  text = combo->currentText().left(kSearchTextChars).toStdU16String();
  return 1;
}

// choice is captured by reference from each button; the function answers 1, kLgAnotherSearch (110)
// or 2.
int RunSearchResultDialog(QWidget* owner, const std::u16string& text, long hits, const HelpOpener& help) {
  QibDialogBase dialog(owner, QString::fromLatin1("DllShowResult"), Q(u"PubMed 検索の結果"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* search = new QLineEdit(Q(text), &dialog);
  search->setReadOnly(true);
  SetControlId(search, kLgResultText);
  layout->addWidget(search);
  auto* countRow = new QHBoxLayout;
  auto* count = new QLineEdit(QString::number(hits), &dialog);
  count->setReadOnly(true);
  SetControlId(count, kLgResultCount);
  countRow->addWidget(count);
  countRow->addWidget(new QLabel(Q(u"件がみつかりました"), &dialog));
  layout->addLayout(countRow);
  auto* row = new QHBoxLayout;
  // Stays 2 unless Next or Another search sets it before accepting.
  int choice = 2;
  QPushButton* next = dialog.MakeButton(Q(u"次へ(&N)"), kCtlOk);
  next->setDefault(true);
  QPushButton* another = dialog.MakeButton(Q(u"別の検索(&S)"), kLgAnotherSearch);
  QPushButton* cancel = dialog.MakeButton(Q(u"ｷｬﾝｾﾙ"), kCtlCancel);
  QObject::connect(next, &QPushButton::clicked, &dialog, [&] { choice = 1; dialog.accept(); });
  QObject::connect(another, &QPushButton::clicked, &dialog, [&] { choice = kLgAnotherSearch; dialog.accept(); });
  QObject::connect(cancel, &QPushButton::clicked, &dialog, [&] { choice = 2; dialog.reject(); });
  row->addStretch();
  row->addWidget(next);
  row->addWidget(another);
  row->addWidget(cancel);
  AddHelp(&dialog, row, help);
  layout->addLayout(row);
  // Any rejection, including Escape, answers 2 whatever choice holds.
  if (dialog.exec() != QDialog::Accepted) return 2;
  return choice;
}

// cancelFlag must outlive the dialog; the Abort button only sets it, and download must check it to
// stop.
ProgressDialog::ProgressDialog(bool big, bool recordMode, bool* cancelFlag,
                               std::function<int(const std::function<void(int64_t)>&)> download)
    : QibDialogBase(nullptr, big ? QString::fromLatin1("DllShowProgressBig") : QString::fromLatin1("DllShowProgress"),
                    Q(u"現在 PubMed から読み込み中")),
      cancel_(cancelFlag),
      download_(std::move(download)) {
  // The frame keeps its title but has no close button, which matches the empty reject override.
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  if (big) {
    // Shown only for the big form, whose object name also differs.
    layout->addWidget(new QLabel(
        Q(u"読み込むレコードの総数が 5,000件を越える場合には、5,000件ずつ読み込んではレコードとして記録して行きます。"),
        this));
  }
  auto* mode = new QLabel(Q(recordMode ? u"読み込んで記録" : u"テスト読み込み"), this);
  SetControlId(mode, kLgModeLabel);
  layout->addWidget(mode);
  bytes_ = new QLabel(QString::fromLatin1("0"), this);
  SetControlId(bytes_, kLgBytesLabel);
  layout->addWidget(bytes_);
  QPushButton* abort = MakeButton(Q(u"中止(&A)"), kLgAbort);
  // Abort does not close the dialog; the dialog closes only when download returns.
  connect(abort, &QPushButton::clicked, this, [this] { *cancel_ = true; });
  layout->addWidget(abort);
}

// The label shows the running total with thousands separators, such as 1,234,567.
void ProgressDialog::ShowBytes(int64_t bytes) { bytes_->setText(Q(FormatThousands(bytes))); }

void ProgressDialog::showEvent(QShowEvent* event) {
  QibDialogBase::showEvent(event);
  // Later show events, such as after minimising and restoring, must not start a second download.
  if (started_) return;
  started_ = true;
  // The short delay lets the dialog appear before the download blocks inside this callback.
  QTimer::singleShot(20, this, [this] {
    status_ = download_([this](int64_t bytes) { ShowBytes(bytes); });
    // Accepting ends exec in DownloadUnderProgress, which then reads status_.
    done(QDialog::Accepted);
  });
}

}  // namespace qib::lit
