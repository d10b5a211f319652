// The format editor's shared pieces.
#include "format/ui/editorwidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "format/ui/formateditor.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {

FormatSheet::FormatSheet(QWidget* parent, const QString& name, const QString& title,
                         std::function<void(int)> showHelp)
    : CheckedDialog(parent, name, title, 1,
                    [this, showHelp](int) {
                      // The help topic is looked up by tab index. The check for a null tabs_
                      // covers a help request that arrives before the constructor has created the
                      // tabs.
                      const int page = tabs_ != nullptr ? tabs_->currentIndex() : -1;
                      if (showHelp && page >= 0 && page < static_cast<int>(topics_.size()))
                        showHelp(topics_[static_cast<std::size_t>(page)]);
                    }) {
  tabs_ = new QTabWidget(this);
  // Before current_ moves to the new tab, the leave callback of the page being left is run, so
  // that page can store its controls.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (current_ >= 0 && current_ < static_cast<int>(leaves_.size()) && current_ != index &&
        leaves_[static_cast<std::size_t>(current_)])
      leaves_[static_cast<std::size_t>(current_)]();
    current_ = index;
  });
  // This always returns true. On acceptance it only runs the current page's leave callback, which
  // the tab switch never did for that page.
  check = [this] {
    const int page = tabs_->currentIndex();
    if (page >= 0 && page < static_cast<int>(leaves_.size()) && leaves_[static_cast<std::size_t>(page)])
      leaves_[static_cast<std::size_t>(page)]();
    return true;
  };
}

// topics_ and leaves_ are indexed by tab index, so every page must be added through this method,
// in tab order. The page's object name is the template name.
QWidget* FormatSheet::AddPage(const QString& templateName, const QString& label, int helpTopic,
                              std::function<void()> leave) {
  auto* page = new QWidget(tabs_);
  page->setObjectName(templateName);
  topics_.push_back(helpTopic);
  leaves_.push_back(std::move(leave));
  tabs_->addTab(page, label);
  return page;
}

// Call this once, after the last AddPage; it lays out the tabs with the OK and Cancel row below
// them.
void FormatSheet::Finish() {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
}

QSpinBox* MakeCountBox(QWidget* parent, int id, int value) {
  auto* box = new QSpinBox(parent);
  // QSpinBox clamps setValue to this range, so a stored count above 100 is shown, and later taken
  // back, as 100.
  box->setRange(0, 100);
  box->setValue(value);
  SetControlId(box, id);
  return box;
}

// Uses four grid rows starting at row. The first holds the two counts, the next two hold the four
// texts in label and edit column pairs, and the fourth holds the radios. For example text 3 goes
// to row + 2, with its label in column 2 and its edit in column 3.
AuthorListBoxes::AuthorListBoxes(QWidget* page, QGridLayout* grid, int row, const OutputFormat& part) {
  number_ = MakeCountBox(page, kIdAuthorNumber, part.AuthorNumber);
  leading_ = MakeCountBox(page, kIdLeadingAuthor, part.LeadingAuthor);
  grid->addWidget(new QLabel(ToQString(u"著者数 (0=全員を出力)"), page), row, 0);
  grid->addWidget(number_, row, 1);
  grid->addWidget(new QLabel(ToQString(u"et al.の前の著者数 (0=最大数)"), page), row, 2);
  grid->addWidget(leading_, row, 3);
  const char16_t* labels[4] = {u"et al.", u"和文 et al.", u"区切り", u"和文区切り"};
  const int ids[4] = {kIdEtal, kIdJetal, kIdSeparator, kIdJSeparator};
  const std::u16string_view values[4] = {SlotText(part.Etal), SlotText(part.Jetal), SlotText(part.Separator),
                                         SlotText(part.JSeparator)};
  for (int i = 0; i < 4; ++i) {
    texts_[i] = new QLineEdit(ToQString(values[i]), page);
    // The edits allow one unit fewer than kEtalUnits.
    texts_[i]->setMaxLength(static_cast<int>(kEtalUnits) - 1);
    SetControlId(texts_[i], ids[i]);
    grid->addWidget(new QLabel(ToQString(labels[i]), page), row + 1 + i / 2, (i % 2) * 2);
    grid->addWidget(texts_[i], row + 1 + i / 2, (i % 2) * 2 + 1);
  }
  same_ = new QRadioButton(ToQString(u"上記と同じ区切りを用いる"), page);
  withAnd_ = new QRadioButton(QStringLiteral("and"), page);
  withAmp_ = new QRadioButton(QStringLiteral("&&"), page);
  comma_ = new QCheckBox(ToQString(u"and/& の前にｺﾝﾏ"), page);
  SetControlId(same_, kIdSameSeparator);
  SetControlId(withAnd_, kIdWithAnd);
  SetControlId(withAmp_, kIdWithAmp);
  SetControlId(comma_, kIdCommaBefore);
  // If both bits are set, WithAnd wins. With neither set, the option to use the separator above is
  // chosen.
  if (part.AuthorFlags & kAuthorWithAnd) withAnd_->setChecked(true);
  else if (part.AuthorFlags & kAuthorWithAmp) withAmp_->setChecked(true);
  else same_->setChecked(true);
  comma_->setChecked((part.AuthorFlags & kAuthorCutWithComma) != 0);
  // The comma choice only applies when "and" or "&" is chosen, so it is greyed out otherwise.
  comma_->setEnabled(!same_->isChecked());
  QObject::connect(same_, &QRadioButton::toggled, comma_, [this](bool on) { comma_->setEnabled(!on); });
  auto* radios = new QHBoxLayout;
  radios->addWidget(same_);
  radios->addWidget(withAnd_);
  radios->addWidget(withAmp_);
  radios->addWidget(comma_);
  grid->addLayout(radios, row + 3, 0, 1, 4);
}

int AuthorListBoxes::AuthorNumber() const { return number_->value(); }
int AuthorListBoxes::LeadingAuthor() const { return leading_->value(); }

void AuthorListBoxes::Take(OutputFormat& part) const {
  SetSlotText(part.Etal, texts_[0]->text().toStdU16String());
  SetSlotText(part.Jetal, texts_[1]->text().toStdU16String());
  SetSlotText(part.Separator, texts_[2]->text().toStdU16String());
  SetSlotText(part.JSeparator, texts_[3]->text().toStdU16String());
  // AuthorFlags bits other than the three joining bits are kept.
  int flags = part.AuthorFlags & ~(kAuthorWithAnd | kAuthorWithAmp | kAuthorCutWithComma);
  if (withAnd_->isChecked()) flags |= kAuthorWithAnd;
  if (withAmp_->isChecked()) flags |= kAuthorWithAmp;
  // The comma bit is stored only when "and" or "&" is chosen, even if the disabled box still shows
  // a check.
  if (!same_->isChecked() && comma_->isChecked()) flags |= kAuthorCutWithComma;
  part.AuthorFlags = static_cast<int16_t>(flags);
}

// Each click changes part_ directly and then Refresh resets every box from part_, so exclusive
// options clear one another on screen. The handlers use clicked, which setChecked does not emit,
// so Refresh does not trigger them again.
AuthorNameBoxes::AuthorNameBoxes(QWidget* page, QVBoxLayout* layout, FormatEditorContext& context,
                                 OutputFormat& part)
    : context_(context), part_(part) {
  auto box = [&](const char16_t* text, int id) {
    auto* b = new QCheckBox(ToQString(text), page);
    SetControlId(b, id);
    return b;
  };
  insert_ = box(u"句読点の挿入", kIdPunctInsert);
  auto* punct = new QPushButton(ToQString(u"ｵﾌﾟｼｮﾝ"), page);
  SetControlId(punct, kIdPunctOption);
  punctOption_ = punct;
  remove_ = box(u"句読点の除去", kIdPunctRemove);
  capitals_ = box(u"著者名を大文字にする", kIdCapitals);
  initials_ = box(u"名前をｲﾆｼｬﾙのみにする", kIdInitials);
  addSpace_ = box(u"ｲﾆｼｬﾙの間にｽﾍﾟｰｽを入れる", kIdAddSpace);
  removeSpace_ = box(u"不要なｽﾍﾟｰｽを除去する", kIdRemoveSpace);
  reverse_ = box(u"姓と名前を入れ替える", kIdReverse);
  auto* author = new QPushButton(ToQString(u"ｵﾌﾟｼｮﾝ"), page);
  SetControlId(author, kIdAuthorOption);
  authorOption_ = author;
  familyOnly_ = box(u"姓のみにする", kIdFamilyOnly);
  auto* row1 = new QHBoxLayout;
  row1->addWidget(insert_);
  row1->addWidget(punct);
  row1->addWidget(remove_);
  layout->addLayout(row1);
  layout->addWidget(capitals_);
  layout->addWidget(initials_);
  layout->addWidget(addSpace_);
  layout->addWidget(removeSpace_);
  auto* row2 = new QHBoxLayout;
  row2->addWidget(reverse_);
  row2->addWidget(author);
  row2->addWidget(familyOnly_);
  layout->addLayout(row2);

  // The set bits are applied first and the clear bits last, so a bit in both ends up cleared.
  auto setBits = [this](int16_t& word, int set, int clear) {
    word = static_cast<int16_t>((word | set) & ~clear);
    Refresh();
  };
  QObject::connect(insert_, &QCheckBox::clicked, page, [this, setBits](bool on) {
    // Turning insertion on removes the punctuation removal, and turning it off clears both
    // insertion styles.
    if (on) setBits(part_.Punctuation, kPunctCommaPeriod, kPunctRemoveAuthor);
    else setBits(part_.Punctuation, 0, kPunctCommaPeriod | kPunctPeriodOnly);
  });
  QObject::connect(remove_, &QCheckBox::clicked, page, [this, setBits](bool on) {
    if (on) setBits(part_.Punctuation, kPunctRemoveAuthor, kPunctCommaPeriod | kPunctPeriodOnly);
    else setBits(part_.Punctuation, 0, kPunctRemoveAuthor);
  });
  // A result of 0 from the dialog keeps the current bits. The boxes are refreshed in either case.
  QObject::connect(punct, &QPushButton::clicked, page, [this, page] {
    const int value = ChoosePunctOption(ToWindowHandle(page), context_, part_.Punctuation);
    if (value != 0) part_.Punctuation = static_cast<int16_t>(value);
    Refresh();
  });
  QObject::connect(capitals_, &QCheckBox::clicked, page, [this, setBits](bool on) {
    // Only bit 0x2 of ToUpper belongs to this box; its other bits are kept.
    setBits(part_.ToUpper, on ? 0x2 : 0, on ? 0 : 0x2);
  });
  QObject::connect(initials_, &QCheckBox::clicked, page, [this, setBits](bool on) {
    setBits(part_.AuthorFlags, on ? kAuthorNameInitial : 0, on ? 0 : kAuthorNameInitial);
  });
  QObject::connect(addSpace_, &QCheckBox::clicked, page, [this, setBits](bool on) {
    // Adding spaces and removing spaces exclude each other.
    if (on) setBits(part_.AuthorFlags, kAuthorAddSpace, kAuthorRemoveSpace);
    else setBits(part_.AuthorFlags, 0, kAuthorAddSpace);
  });
  QObject::connect(removeSpace_, &QCheckBox::clicked, page, [this, setBits](bool on) {
    if (on) setBits(part_.AuthorFlags, kAuthorRemoveSpace, kAuthorAddSpace);
    else setBits(part_.AuthorFlags, 0, kAuthorRemoveSpace);
  });
  QObject::connect(reverse_, &QCheckBox::clicked, page, [this, setBits](bool on) {
    // Switching reversal on drops family-only. Switching it off also clears the first and rest
    // reversal choices made through the option button.
    if (on) setBits(part_.AuthorFlags, kAuthorReverse, kAuthorFamilyOnly);
    else setBits(part_.AuthorFlags, 0, kAuthorReverse | kAuthorReverseFirst | kAuthorReverseRest);
  });
  QObject::connect(author, &QPushButton::clicked, page, [this, page] {
    const int value = ChooseAuthorOption(ToWindowHandle(page), context_, part_.AuthorFlags);
    if (value != 0) part_.AuthorFlags = static_cast<int16_t>(value);
    Refresh();
  });
  QObject::connect(familyOnly_, &QCheckBox::clicked, page, [this, setBits](bool on) {
    // Family-only is refused while reversal is set. The click has already checked the box, so
    // Refresh unchecks it again.
    if (on && (part_.AuthorFlags & kAuthorReverse)) {
      context_.Beep();
      Refresh();
      return;
    }
    setBits(part_.AuthorFlags, on ? kAuthorFamilyOnly : 0, on ? 0 : kAuthorFamilyOnly);
  });
  Refresh();
}

void AuthorNameBoxes::Refresh() {
  // Insertion shows as checked for either insertion style, and its option button is enabled only
  // then.
  insert_->setChecked((part_.Punctuation & (kPunctCommaPeriod | kPunctPeriodOnly)) != 0);
  punctOption_->setEnabled((part_.Punctuation & (kPunctCommaPeriod | kPunctPeriodOnly)) != 0);
  remove_->setChecked((part_.Punctuation & kPunctRemoveAuthor) != 0);
  capitals_->setChecked((part_.ToUpper & 0x2) != 0);
  initials_->setChecked((part_.AuthorFlags & kAuthorNameInitial) != 0);
  addSpace_->setChecked((part_.AuthorFlags & kAuthorAddSpace) != 0);
  removeSpace_->setChecked((part_.AuthorFlags & kAuthorRemoveSpace) != 0);
  reverse_->setChecked((part_.AuthorFlags & kAuthorReverse) != 0);
  // The author option button only applies when reversal is set.
  authorOption_->setEnabled((part_.AuthorFlags & kAuthorReverse) != 0);
  familyOnly_->setChecked((part_.AuthorFlags & kAuthorFamilyOnly) != 0);
}

QStringList NumberStyleLabels() {
  QStringList labels;
  // Labels are listed in row order, so a list index equals the number style row index.
  for (int i = 0; i < kNumberStyleRows; ++i) labels << ToQString(GetNumberStyle(i).Label);
  return labels;
}

}  // namespace qib
