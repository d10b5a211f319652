// Pieces the format editor's dialogs share: a dialog whose OK runs a check, a
// sheet (a dialog with a tab per page whose Help follows the page), the
// author-name option boxes of QibTextOption and QibFormatAuthor, and the
// author-list boxes of QibTextMain and QibFormatAuthor.
#pragma once
#include <QDialog>
#include <QTabWidget>
#include <functional>
#include <vector>

#include "core/ui/dialogids.h"
#include "format/citationformat.h"

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

namespace qib {

struct FormatEditorContext;

// A dialog whose OK closes it only when `check` (when set) answers true.
class CheckedDialog : public QibDialogBase {
 public:
  using QibDialogBase::QibDialogBase;
  std::function<bool()> check;
  void accept() override {
    if (check && !check()) return;
    QDialog::accept();
  }
};

// A property sheet: pages in tabs, each page's objectName its template name;
// leaving a page runs its leave step; OK runs the current page's leave step
// first. Help opens the current page's topic.
class FormatSheet : public CheckedDialog {
 public:
  // `name` is the sheet's objectName, `title` its caption.
  FormatSheet(QWidget* parent, const QString& name, const QString& title, std::function<void(int)> showHelp);
  // Adds a page; `leave` runs whenever the page is left (and at OK while shown).
  QWidget* AddPage(const QString& templateName, const QString& label, int helpTopic, std::function<void()> leave);
  QTabWidget* tabs() const { return tabs_; }
  // Finishes the layout with OK, Cancel and Help.
  void Finish();

 private:
  QTabWidget* tabs_ = nullptr;
  std::vector<int> topics_;
  std::vector<std::function<void()>> leaves_;
  int current_ = 0;
};

// A number box 0..100 (the author counts).
QSpinBox* MakeCountBox(QWidget* parent, int id, int value);

// The author-list boxes: counts 392/393, the four texts 362-365, radios
// 367/368/369 and 227. Reads back into a part with Take (the counts are left to
// the caller's rule).
class AuthorListBoxes {
 public:
  AuthorListBoxes(QWidget* page, QGridLayout* grid, int row, const OutputFormat& part);
  void Take(OutputFormat& part) const;
  int AuthorNumber() const;
  int LeadingAuthor() const;

 private:
  QSpinBox* number_ = nullptr;
  QSpinBox* leading_ = nullptr;
  QLineEdit* texts_[4] = {};
  QRadioButton* same_ = nullptr;
  QRadioButton* withAnd_ = nullptr;
  QRadioButton* withAmp_ = nullptr;
  QCheckBox* comma_ = nullptr;
};

// The author-name option boxes: 358, 399, 359, 360, 397, 395, 396, 398, 400,
// 402, working on `part` directly as they are clicked.
class AuthorNameBoxes {
 public:
  AuthorNameBoxes(QWidget* page, QVBoxLayout* layout, FormatEditorContext& context, OutputFormat& part);
  // Shows the part's bits again (after another dialog changed them).
  void Refresh();

 private:
  FormatEditorContext& context_;
  OutputFormat& part_;
  QCheckBox* insert_ = nullptr;
  QWidget* punctOption_ = nullptr;
  QCheckBox* remove_ = nullptr;
  QCheckBox* capitals_ = nullptr;
  QCheckBox* initials_ = nullptr;
  QCheckBox* addSpace_ = nullptr;
  QCheckBox* removeSpace_ = nullptr;
  QCheckBox* reverse_ = nullptr;
  QWidget* authorOption_ = nullptr;
  QCheckBox* familyOnly_ = nullptr;
};

// The ten number styles' labels, for the style combos.
QStringList NumberStyleLabels();

}  // namespace qib
