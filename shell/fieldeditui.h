// The field controls of the record window as widgets: the uniform text access
// over the three control kinds (multi-line plain edit, rich edit in plain-text
// mode, single-line edit), the capacity limit with message 10, the key filter of
// fields, combos and buttons, the field context menu, decoration tags, the List
// popup editor QibListEdit and the Enter and Tab key dialog QibSetSoftKeys.
#pragma once
#include <QDialog>
#include <QFrame>
#include <QObject>
#include <QString>
#include <functional>

#include "core/ui/dialogids.h"

class QMenu;
class QKeyEvent;
class QRadioButton;

namespace qib {

class QibRecord;

// ---- uniform access to a field control -------------------------------------------
// Makes a field control: 0 single-line (QLineEdit), 1 multi-line (QPlainTextEdit),
// 2 multi-line rich edit in plain-text mode (QTextEdit).
QWidget* MakeFieldControl(QWidget* parent, int kind);
QString ControlText(const QWidget* control);
void SetControlText(QWidget* control, const QString& text);
QString SelectedControlText(const QWidget* control);
// Replaces the selection (or inserts at the caret).
void InsertControlText(QWidget* control, const QString& text);
// Selects [start, start + length) and makes it visible.
void SelectControlRange(QWidget* control, int start, int length);
bool ControlCanUndo(const QWidget* control);
void UndoControl(QWidget* control);
bool IsMultiLineControl(const QWidget* control);
// Enforces a limit in record units (a line break counts two): input beyond it is
// cut at the end of what was inserted, and `onCut` runs (message 10).
void LimitControlText(QWidget* control, int limit, std::function<void()> onCut);

// ---- keys ---------------------------------------------------------------------------
// The key filter of every field control, the combos, the buttons and the List
// popup's edit; it turns keys into focus moves and commands of the record window.
class RecordKeyFilter : public QObject {
 public:
  RecordKeyFilter(QibRecord* record, QObject* parent) : QObject(parent), record_(record) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FieldKey(QWidget* control, QKeyEvent* key);
  bool ComboKey(QWidget* combo, QKeyEvent* key);
  bool ButtonKey(QWidget* button, QKeyEvent* key);
  bool ListEditKey(QWidget* edit, QKeyEvent* key);
  bool DropOnField(QWidget* control, QEvent* event);
  // Ctrl+letter and Alt+letter handling shared by every control kind.
  bool MappedKey(QKeyEvent* key, bool fromListEdit);
  QibRecord* record_;
};
// The character a Ctrl+letter press stands for (0x01 for A .. 0x1A for Z), 0 otherwise.
char16_t ControlCharacterOf(const QKeyEvent* key);
// The letter of an Alt+letter press ('A'..'Z'), 0 otherwise.
char16_t AltLetterOf(const QKeyEvent* key);

// ---- decoration tags and the context menu ---------------------------------------------
// Wraps the control's selection in the tag of command 162..164: the clipboard gets
// the tagged text and it replaces the selection. Nothing without a selection; a
// result that would not fit the limit shows message 10 and changes nothing.
// 1 wrapped, 0 nothing done.
int WrapSelectionInTag(QWidget* owner, QWidget* control, int command, int limit);
// Selects the first occurrence of `text` in the control, skipping lines of 256
// characters or more; true when found.
bool SelectTextInField(QWidget* control, const QString& text);
// The context menu of field `field` (List popup's edit: field 7, no marker items).
void FillFieldContextMenu(QMenu* menu, int field);

// ---- QibListEdit ----------------------------------------------------------------------
// The List popup: a frameless child of the record window over the Title row, with
// the prompt (a label named "prompt"), the label "List" and one edit (control id 7).
class QibListEdit : public QFrame {
 public:
  QibListEdit(QibRecord* record, const QRect& area, int editX, int lineHeight, bool richEdit, const QString& list);
  QWidget* edit() const { return edit_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QibRecord* record_;
  QWidget* edit_;
  int editX_;
  int lineHeight_;
};

// ---- QibSetSoftKeys -----------------------------------------------------------------------
class QibSetSoftKeys : public QibDialogBase {
 public:
  QibSetSoftKeys(QWidget* parent, int enterMode, int tabMode, std::function<void(int)> showHelp = {});
  int EnterMode() const;
  int TabMode() const;

 private:
  QRadioButton* enterMoves_;
  QRadioButton* tabMoves_;
};
// Command 147: shows the dialog; OK stores ReturnKey and TabKey and updates the
// modes. True when OK was pressed.
bool SetSoftKeys(QWidget* owner, std::u16string_view settingsFile, int& enterMode, int& tabMode,
                 std::function<void(int)> showHelp = {});

}  // namespace qib
