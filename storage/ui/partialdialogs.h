// The partial-file dialogs: the chooser QibGetPartialFile / QibGetPartialFile2 with
// its PRTListUp list, and the dialogs of the save command (QibSavePartial,
// QibPutPartial, QibWritePartial, and the save dialog for the file's name). They
// feed the engine's ChoosePartialFile and SaveAsPartialFile (storage/partialfile.h)
// through their callbacks.
#pragma once
#include <QAbstractScrollArea>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "storage/partialfile.h"
#include "core/ui/dialogids.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace qib {

// One chooser row: "%s (%d: %s)" with the name, the record count and the comment.
std::u16string PartialFileRowText(const PartialFileEntry& row);

// The chooser's list (window class PRTListUp, control 621): one line per partial
// file, the cursor row marked ">" and the chosen row framed. A click chooses or
// un-chooses a row and puts the cursor there, a double-click chooses it and
// confirms; the scroll bar, the wheel and the keys move the cursor. Keys as in
// every list of the program's dialogs: Enter OK, Escape Cancel, Space (command
// 307) chooses or un-chooses the cursor row, Up and Down move by a line (Space
// first with Shift), Page Up and Page Down by a page, Left and Right scroll
// sideways.
class PRTListUp : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit PRTListUp(QWidget* parent);
  void SetRows(const QStringList& rows);
  int RowCount() const { return static_cast<int>(rows_.size()); }
  QString RowText(int row) const { return rows_.value(row); }
  // The text a row shows: ">" or a blank before the row's text.
  QString DisplayedText(int row) const;
  int CursorRow() const { return cursor_; }
  int ChosenRow() const { return chosen_; }
  void SetCursorRow(int row);
  // Chooses the row, or un-chooses it when it is the chosen one.
  void ToggleChosen(int row);
  // The row drawn at a point of the viewport, or -1.
  int RowAt(const QPoint& point) const;
  int LineHeight() const;

 signals:
  void confirmed();  // Enter or a double-click
  void cancelled();  // Escape

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  int PageRows() const;
  void UpdateScrollRange();
  void EnsureCursorVisible();

  QStringList rows_;
  int cursor_ = 0;
  int chosen_ = -1;
  bool followScroll_ = true;  // a scroll by the user moves the cursor with it
};

// QibGetPartialFile (partial-file mode) or QibGetPartialFile2 (with the check box
// "部分ﾌｧｲﾙを読み込んで選択する(&S)").
class QibGetPartialFileDialog : public QibDialogBase {
  Q_OBJECT

 public:
  QibGetPartialFileDialog(QWidget* parent, const std::vector<PartialFileEntry>& rows, bool withSelectOption);
  PRTListUp* List() const { return list_; }
  // The row taken: the chosen row, else the cursor row.
  int TakenRow() const;
  bool SelectChecked() const;

 private:
  PRTListUp* list_ = nullptr;
  QCheckBox* select_ = nullptr;
};

// QibSavePartial: save the selected records as a partial file, or update the open
// partial file keeping its list order (preset when nothing is selected).
class QibSavePartialDialog : public QibDialogBase {
  Q_OBJECT

 public:
  QibSavePartialDialog(QWidget* parent, bool presetUpdate);
  // 1 save the selection, 2 update.
  int Choice() const;

 private:
  QRadioButton* update_ = nullptr;
};

// QibPutPartial: overwrite an existing partial file, or append to it (preset).
class QibPutPartialDialog : public QibDialogBase {
  Q_OBJECT

 public:
  QibPutPartialDialog(QWidget* parent, char16_t selectionLetter);
  // 1 overwrite, 2 append.
  int Choice() const;

 private:
  QRadioButton* overwrite_ = nullptr;
};

// QibWritePartial: the place, the name and the selection letter of the new file,
// and its comment (at most 35 characters).
class QibWritePartialDialog : public QibDialogBase {
  Q_OBJECT

 public:
  QibWritePartialDialog(QWidget* parent, std::u16string_view folder, std::u16string_view name,
                        char16_t selectionLetter);
  std::u16string Comment() const;

 private:
  QLineEdit* comment_ = nullptr;
};

// The engine's chooser callback over QibGetPartialFile / QibGetPartialFile2.
PartialFileChooser MakePartialFileChooser(WindowHandle owner);
// The save command's dialogs; the save dialog for the name goes through the
// file-dialog hook with help topic 516.
PartialSaveDialogs MakePartialSaveDialogs(WindowHandle owner, std::function<void(int topic)> showHelp);

}  // namespace qib
