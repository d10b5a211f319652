// Field controls as widgets: text access, the capacity limit, the key filter of
// the record window's controls, the field context menu, decoration tags, the List
// popup editor and the Enter and Tab key dialog.
#include "shell/fieldeditui.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QUrl>
#include <QDropEvent>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

#include "core/messages.h"
#include "settings/settings.h"
#include "core/textutil.h"
#include "platform/beep.h"
#include "platform/clipboard.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "resources/menus.h"
#include "shell/controlkeys.h"
#include "shell/fieldedit.h"
#include "shell/record.h"
#include "shell/recordconst.h"

namespace qib {
namespace {

// Returns the document behind either multi-line edit and null for a single-line edit, a combo or
// any other widget. That null is what IsMultiLineControl tests and what routes the text helpers
// below.
QTextDocument* DocumentOf(const QWidget* control) {
  if (auto* plain = qobject_cast<const QPlainTextEdit*>(control)) return plain->document();
  if (auto* rich = qobject_cast<const QTextEdit*>(control)) return rich->document();
  return nullptr;
}

// The text cursor of a multi-line control (a copy), and setting it back.
QTextCursor CursorOf(const QWidget* control) {
  // Returns a copy of the cursor, so moving it changes nothing on screen until SetCursorOf hands
  // it back. Widgets without a document get a null cursor.
  if (auto* plain = qobject_cast<const QPlainTextEdit*>(control)) return plain->textCursor();
  if (auto* rich = qobject_cast<const QTextEdit*>(control)) return rich->textCursor();
  return {};
}
// Runs `line` on a single-line edit, or `text` on either multi-line edit (the
// plain and the rich edit share their plain-text calls).
template <class Line, class Text>
void ForControl(QWidget* control, Line line, Text text) {
  // The casts are tried in this order and only one callback runs. A widget of any other class,
  // such as a combo, gets neither callback and is left untouched.
  if (auto* l = qobject_cast<QLineEdit*>(control)) {
    line(l);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    text(plain);
  } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
    text(rich);
  }
}

// A single-line edit is skipped because it has no QTextCursor. For the multi-line edits,
// ensureCursorVisible scrolls the new selection into view.
void SetCursorOf(QWidget* control, const QTextCursor& cursor) {
  ForControl(control, [](QLineEdit*) {}, [&cursor](auto* edit) {
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
  });
}

// Converts record form to control form, so "a\r\nb" shows as "a\nb". The record's own text is left
// as it is.
QString ControlForm(const std::u16string& recordText) { return ToQString(ToControlText(recordText)); }

}  // namespace

// Kinds 0 and 2 are named; every other value, 1 included, falls through to the plain multi-line
// edit.
QWidget* MakeFieldControl(QWidget* parent, int kind) {
  if (kind == 0) {
    auto* edit = new QLineEdit(parent);
    edit->setTextMargins(4, 0, 4, 0);
    // This cap is only the widget's ceiling. The field's real capacity is enforced separately by
    // LimitControlText.
    edit->setMaxLength(32767);
    return edit;
  }
  if (kind == 2) {
    auto* edit = new QTextEdit(parent);
    // With rich text refused, paste and drop insert plain text only, which keeps the rich edit in
    // plain-text mode as ControlText expects.
    edit->setAcceptRichText(false);
    // Tab must arrive as a key press so that RecordKeyFilter::FieldKey can choose between a focus
    // move and a literal tab.
    edit->setTabChangesFocus(false);
    edit->document()->setDocumentMargin(4);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return edit;
  }
  auto* edit = new QPlainTextEdit(parent);
  edit->setTabChangesFocus(false);
  edit->document()->setDocumentMargin(4);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  return edit;
}

// The line edit is tested first, so a combo's inner QLineEdit passed directly is read as a line
// edit. The combo branch is reached only for the combo widget itself.
QString ControlText(const QWidget* control) {
  if (auto* line = qobject_cast<const QLineEdit*>(control)) return line->text();
  if (QTextDocument* doc = DocumentOf(control)) return doc->toPlainText();
  if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
  return {};
}

// For the multi-line edits, setPlainText also clears the undo history, so ControlCanUndo is false
// right after a load.
void SetControlText(QWidget* control, const QString& text) {
  ForControl(control, [&text](QLineEdit* line) { line->setText(text); },
             [&text](auto* edit) { edit->setPlainText(text); });
}

// QTextCursor::selectedText marks line breaks with U+2029. Replacing them gives control form, so
// "a" U+2029 "b" becomes "a\nb", which FromControlText then turns into "a\r\nb".
QString SelectedControlText(const QWidget* control) {
  if (auto* line = qobject_cast<const QLineEdit*>(control)) return line->selectedText();
  if (DocumentOf(control)) {
    QString text = CursorOf(control).selectedText();
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    return text;
  }
  return {};
}

// Used for the literal Tab and Enter keys and for tagged text. Any selection is replaced.
void InsertControlText(QWidget* control, const QString& text) {
  ForControl(control, [&text](QLineEdit* line) { line->insert(text); },
             [&text](auto* edit) { edit->insertPlainText(text); });
}

// start and length are control positions, where a line break counts one, not record units.
void SelectControlRange(QWidget* control, int start, int length) {
  if (auto* line = qobject_cast<QLineEdit*>(control)) {
    line->setSelection(start, length);
    return;
  }
  if (QTextDocument* doc = DocumentOf(control)) {
    QTextCursor cursor(doc);
    cursor.setPosition(start);
    // KeepAnchor leaves the anchor at start, so the selection covers [start, start + length).
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    SetCursorOf(control, cursor);
  }
}

// Multi-line edits keep their undo stack on the document, so it is asked there rather than on the
// widget.
bool ControlCanUndo(const QWidget* control) {
  if (auto* line = qobject_cast<const QLineEdit*>(control)) return line->isUndoAvailable();
  if (QTextDocument* doc = DocumentOf(control)) return doc->isUndoAvailable();
  return false;
}

void UndoControl(QWidget* control) {
  if (auto* line = qobject_cast<QLineEdit*>(control)) {
    line->undo();
  } else if (QTextDocument* doc = DocumentOf(control)) {
    doc->undo();
  }
}

// True for both QPlainTextEdit and QTextEdit, and false for line edits and combos.
bool IsMultiLineControl(const QWidget* control) { return DocumentOf(control) != nullptr; }

// Two paths: a line edit counts plain characters, while a multi-line edit counts record units,
// where LF is two. In both, onCut runs once per trimming pass.
void LimitControlText(QWidget* control, int limit, std::function<void()> onCut) {
  if (auto* line = qobject_cast<QLineEdit*>(control)) {
    // setText inside the textChanged handler emits textChanged again. The shared flag makes that
    // nested call return at once.
    auto guard = std::make_shared<bool>(false);
    QObject::connect(line, &QLineEdit::textChanged, line, [line, limit, onCut, guard](const QString& text) {
      if (*guard) return;
      // Example: limit 5, text "abcdefg", caret at 4. Then excess is 2 and cutEnd is 4, so "cd"
      // (the characters just typed before the caret) go, leaving "abefg" with the caret at 2.
      int excess = static_cast<int>(text.size()) - limit;
      if (excess <= 0) return;
      int cursor = line->cursorPosition();
      // The lower bound keeps cutEnd - excess from going negative when the caret sits near the
      // start. The upper bound keeps the cut inside the text.
      int cutEnd = std::clamp(cursor, excess, static_cast<int>(text.size()));
      *guard = true;
      line->setText(text.left(cutEnd - excess) + text.mid(cutEnd));
      line->setCursorPosition(cutEnd - excess);
      *guard = false;
      if (onCut) onCut();
    });
    return;
  }
  QTextDocument* doc = DocumentOf(control);
  if (!doc) return;
  // contentsChanged carries no position, so the last contentsChange is stored here for it to read.
  // busy stops the handlers reacting to their own removal.
  struct Pending {
    int position = 0;
    int added = 0;
    bool busy = false;
  };
  auto pending = std::make_shared<Pending>();
  // Only position and added count are kept. The removed count is ignored.
  QObject::connect(doc, &QTextDocument::contentsChange, control, [pending](int position, int, int added) {
    if (pending->busy) return;
    pending->position = position;
    pending->added = added;
  });
  QObject::connect(doc, &QTextDocument::contentsChanged, control, [doc, limit, onCut, pending] {
    if (pending->busy) return;
    const QString text = doc->toPlainText();
    // The line breaks make this differ from text.size(). For "ab\ncd" the record length is 6,
    // while the control holds 5 characters.
    int excess = RecordTextLength(text.toStdU16String()) - limit;
    if (excess <= 0) return;
    const int size = static_cast<int>(text.size());
    // Cut what was just inserted, from its end; anything still over comes off the end.
    int end = std::clamp(pending->position + pending->added, 0, size);
    int start = end;
    int cut = 0;
    while (start > pending->position && start > 0 && cut < excess) {
      --start;
      cut += text[start] == QLatin1Char('\n') ? 2 : 1;
    }
    // Taken when the inserted span alone cannot cover the excess, for example when the change was
    // a replacement. The walk is then redone from the very end of the text.
    if (cut < excess) {
      end = size;
      start = size;
      cut = 0;
      while (start > 0 && cut < excess) {
        --start;
        cut += text[start] == QLatin1Char('\n') ? 2 : 1;
      }
    }
    // The removal emits both document signals again. With busy set, neither handler records or
    // cuts anything during it.
    pending->busy = true;
    QTextCursor cursor(doc);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    pending->busy = false;
    if (onCut) onCut();
  });
}

// ---- keys -----------------------------------------------------------------------------------

char16_t ControlCharacterOf(const QKeyEvent* key) {
  // Shift is allowed, but Alt is not, so AltGr-style Ctrl+Alt chords give 0. Qt's letter keys are
  // contiguous, so Ctrl+C gives 3.
  const auto mods = key->modifiers();
  if (!(mods & Qt::ControlModifier) || (mods & Qt::AltModifier)) return 0;
  if (key->key() < Qt::Key_A || key->key() > Qt::Key_Z) return 0;
  return static_cast<char16_t>(key->key() - Qt::Key_A + 1);
}

// Qt reports letter keys as upper case whatever Shift says, so the result is always 'A'..'Z'.
char16_t AltLetterOf(const QKeyEvent* key) {
  const auto mods = key->modifiers();
  if (!(mods & Qt::AltModifier) || (mods & Qt::ControlModifier)) return 0;
  if (key->key() < Qt::Key_A || key->key() > Qt::Key_Z) return 0;
  return static_cast<char16_t>(u'A' + (key->key() - Qt::Key_A));
}

namespace {
// Ctrl+T gives 'T' - 'A' + 1 = 0x14. Here it means the character table, not a mapped command.
constexpr char16_t kCtrlT = 0x14;  // Ctrl+T: the character table in a field
bool IsEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }
bool IsCtrl(const QKeyEvent* key) { return (key->modifiers() & Qt::ControlModifier) != 0; }
// PageUp counts with any modifiers; Up counts only with Ctrl.
bool IsBackwardKey(const QKeyEvent* key) {
  return key->key() == Qt::Key_PageUp || (IsCtrl(key) && key->key() == Qt::Key_Up);
}
bool IsForwardKey(const QKeyEvent* key) {
  return key->key() == Qt::Key_PageDown || (IsCtrl(key) && key->key() == Qt::Key_Down);
}
}  // namespace

// Classifies the widget, then routes by event type: drops and Memo double-clicks come first, then
// focus tracking and commits, shortcut claiming, and key presses per control kind.
bool RecordKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  // The List popup's edit is recognised by identity, so it gets ListEditKey and no focus tracking.
  QibListEdit* popup = record_->listEditor();
  const bool isListEdit = popup && widget == popup->edit();
  QWidget* combo = nullptr;
  if (auto* c = qobject_cast<QComboBox*>(widget)) combo = c;
  // An editable combo's inner QLineEdit is treated as its combo, so both share ComboKey and the
  // Remark focus-out test.
  if (auto* line = qobject_cast<QLineEdit*>(widget); line && qobject_cast<QComboBox*>(line->parentWidget()))
    combo = line->parentWidget();
  const bool isButton = qobject_cast<QPushButton*>(widget) != nullptr;
  // Combos and buttons never count as fields, so field > 0 means a field control itself.
  const int field = combo || isButton ? 0 : record_->FieldOfControl(widget);

  // A field control under a viewport: drags arrive at the viewport.
  if (field == 0 && !combo && !isButton && widget->parentWidget()) {
    int owner = record_->FieldOfControl(widget->parentWidget());
    if (owner > 0 && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
                      event->type() == QEvent::Drop)) {
      return DropOnField(widget->parentWidget(), event);
    }
    // A double-click on a Memo line that is a link opens it.
    if (owner == kFieldMemo && event->type() == QEvent::MouseButtonDblClick) {
      // The block under the click is the Memo line passed on. OpenMemoLine's result decides
      // whether the double-click is consumed.
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      QString line;
      if (auto* plain = qobject_cast<QPlainTextEdit*>(widget->parentWidget()))
        line = plain->cursorForPosition(at).block().text();
      else if (auto* rich = qobject_cast<QTextEdit*>(widget->parentWidget()))
        line = rich->cursorForPosition(at).block().text();
      return record_->OpenMemoLine(line);
    }
    return false;
  }
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      if (field > 0) return DropOnField(widget, event);
      return false;
    case QEvent::FocusIn:
      // Each field's focus is recorded first and then reported. The popup edit is left out, so the
      // field it edits stays the focused field.
      if (field > 0 && !isListEdit) {
        record_->SetFocusedField(widget);
        record_->FieldFocused(widget);
      }
      return false;
    case QEvent::FocusOut: {
      auto reason = static_cast<QFocusEvent*>(event)->reason();
      // Focus lost to a popup, such as a context menu or a combo's list, commits nothing.
      if (reason == Qt::PopupFocusReason) return false;
      if (isListEdit) {
        // While a field tool runs, losing focus keeps the popup open. Otherwise it closes with
        // false.
        if (!record_->RunningFieldTool()) record_->CloseListFieldEditor(false);
      } else if (combo && combo == record_->GetFieldEditWindow(kFieldRemark)) {
        // The Remark combo's focus passes to its own children, such as its line edit. The command
        // runs only when focus has left the combo and everything inside it.
        if (!combo->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != combo)
          record_->RunCommand(kCmdRemarkLeft);
      } else if (field > 0) {
        // The second argument is false only when focus left because the window was deactivated.
        record_->CommitRecordField(widget, reason != Qt::ActiveWindowFocusReason);
      }
      return false;
    }
    case QEvent::ShortcutOverride: {
      auto* key = static_cast<QKeyEvent*>(event);
      int command = 0;
      char16_t c = ControlCharacterOf(key);
      // Accepting ShortcutOverride makes Qt deliver the key as a KeyPress here instead of firing
      // an application shortcut. Only mapped Ctrl keys, Ctrl+T and Alt letters with a mapping are
      // claimed.
      bool mapped = c && (c == kCtrlT || MapControlKeyToCommand(c, command) == 0);
      // MapFieldMnemonic returns -1 for letters with no meaning here. Those stay available to
      // other shortcuts.
      if (!mapped && AltLetterOf(key)) mapped = MapFieldMnemonic(AltLetterOf(key), command) >= 0;
      if (mapped) {
        event->accept();
        return true;
      }
      return false;
    }
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // The popup edit is checked first, so its keys never reach FieldKey even when it is a
      // multi-line edit.
      if (isListEdit) return ListEditKey(widget, key);
      if (combo) return ComboKey(combo, key);
      if (isButton) return ButtonKey(widget, key);
      if (field > 0) return FieldKey(widget, key);
      return false;
    }
    default: return false;
  }
}

bool RecordKeyFilter::DropOnField(QWidget* control, QEvent* event) {
  auto* drop = static_cast<QDropEvent*>(event);  // QDragEnterEvent and QDragMoveEvent derive from it
  const QMimeData* data = drop->mimeData();
  if (!data || !data->hasUrls()) return false;  // text drags stay the edit's own
  // Files are taken, so that the drop reaches the field; a dropped file is never
  // inserted as text. The field is committed first; exactly one local file then
  // becomes a link in the record's Memo.
  drop->setDropAction(Qt::CopyAction);
  // Accepting on enter and move as well is needed, or Qt would refuse the later Drop.
  drop->accept();
  if (event->type() == QEvent::Drop) {
    record_->CommitRecordField(control, false);
    const QList<QUrl> urls = data->urls();
    // Several URLs or a remote URL are still accepted and committed, but nothing is linked.
    if (urls.size() == 1 && urls.first().isLocalFile()) record_->LinkDroppedFile(urls.first().toLocalFile());
  }
  return true;
}

// A Ctrl chord that is not mapped returns false at once without trying Alt; ControlCharacterOf
// already excludes Alt.
bool RecordKeyFilter::MappedKey(QKeyEvent* key, bool fromListEdit) {
  int command = 0;
  if (char16_t c = ControlCharacterOf(key)) {
    if (c == kCtrlT) {  // fields and the List popup insert at their caret (FieldKey, ListEditKey)
      record_->RunKeyCommand(kCmdCharacterTable);
      return true;
    }
    if (MapControlKeyToCommand(c, command) == 0) {
      // From the popup, the editor is closed (keeping its text) before the command runs, and
      // RunCommand is used instead of RunKeyCommand.
      if (fromListEdit) {
        record_->CloseListFieldEditor(true);
        record_->RunCommand(command);
      } else {
        record_->RunKeyCommand(command);
      }
      return true;
    }
    return false;
  }
  if (char16_t letter = AltLetterOf(key)) {
    int field = MapFieldMnemonic(letter, command);
    if (field < 0) return false;
    if (fromListEdit) {
      record_->CloseListFieldEditor(true);
      // From the popup, a field letter does not focus that field; kCmdJump runs instead.
      record_->RunCommand(field == 0 ? command : kCmdJump);
    } else if (field == 0) {
      record_->RunKeyCommand(command);
    } else {
      record_->FocusRecordField(field);
    }
    return true;
  }
  return false;
}

bool RecordKeyFilter::FieldKey(QWidget* control, QKeyEvent* key) {
  const int field = record_->FieldOfControl(control);
  const bool ctrl = IsCtrl(key);
  if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
    // Tab mode 1: plain Tab moves and Ctrl+Tab inserts a tab; mode 0 is the reverse. Shift or
    // Backtab moves backwards. A tab is inserted even into a single-line edit.
    bool moves = record_->tabMode() == 1 ? !ctrl : ctrl;
    if (moves) {
      bool backwards = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
      record_->MoveFieldFocus(field, backwards);
    } else {
      InsertControlText(control, QStringLiteral("\t"));
    }
    return true;
  }
  if (IsEnter(key)) {
    // Enter is always consumed. A non-moving Enter in a single-line edit therefore does nothing,
    // since a line edit holds no break.
    bool moves = record_->enterMode() == 1 ? !ctrl : ctrl;
    if (moves) {
      record_->MoveFieldFocus(field, false);
    } else if (IsMultiLineControl(control)) {
      InsertControlText(control, QStringLiteral("\n"));
    }
    return true;
  }
  if (IsBackwardKey(key)) {
    record_->RunCommand(kCmdBackward);
    return true;
  }
  if (IsForwardKey(key)) {
    record_->RunCommand(kCmdForward);
    return true;
  }
  if (key->key() == Qt::Key_Escape) {
    // Button position 4 is the last of ButtonKey's Tab cycle.
    record_->FocusRecordButton(4);
    return true;
  }
  // Inside a field, Ctrl+T inserts at this control's caret instead of running the command through
  // MappedKey.
  if (ControlCharacterOf(key) == kCtrlT) {
    record_->InsertFromCharTable(control);
    return true;
  }
  return MappedKey(key, false);
}

bool RecordKeyFilter::ComboKey(QWidget* combo, QKeyEvent* key) {
  if (key->key() == Qt::Key_Escape) {
    record_->FocusRecordButton(4);
    return true;
  }
  // Tab, Backtab and Enter all move forward; there is no backward move from a combo.
  if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || IsEnter(key)) {
    const RecordLayout& layout = record_->layout();
    if (combo == record_->GetFieldEditWindow(kFieldGroup)) {
      bool uid = layout.showUid != 0;
      bool remark = layout.showRemark != 0;
      // After Group the order is UID if shown, else Remark if shown, else Authors. When Remark is
      // shown and lastToggled is set, it goes straight to Remark, even past a shown UID.
      if (record_->options().lastToggled == kToggledNone || !remark) {
        record_->FocusRecordField(uid ? kFieldUid : remark ? kFieldRemark : kFieldAuthors);
        // When Remark is the target, its combo also gets focus directly, after the field focus
        // call.
        if (!uid && remark) record_->GetFieldEditWindow(kFieldRemark)->setFocus(Qt::TabFocusReason);
      } else {
        record_->GetFieldEditWindow(kFieldRemark)->setFocus(Qt::TabFocusReason);
      }
    } else {
      record_->FocusRecordField(kFieldAuthors);
    }
    return true;
  }
  return MappedKey(key, false);
}

bool RecordKeyFilter::ButtonKey(QWidget* button, QKeyEvent* key) {
  if (IsBackwardKey(key)) {
    record_->RunCommand(kCmdBackward);
    return true;
  }
  if (IsForwardKey(key)) {
    record_->RunCommand(kCmdForward);
    return true;
  }
  if (IsEnter(key)) {
    static_cast<QPushButton*>(button)->click();
    return true;
  }
  if (key->key() == Qt::Key_Escape) {
    record_->FocusRecordButton(4);
    return true;
  }
  if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
    // A button not found in the cycle leaves at as 0. From Exit (4), Tab gives (4+1)%5 = 0; from
    // New Record (0), Backtab gives (0+4)%5 = 4.
    static constexpr int kCycle[] = {kCmdNewRecord, kCmdBackward, kCmdForward, kCmdSaveRecord, kCmdExit};
    int at = 0;
    for (int k = 0; k < 5; ++k)
      if (record_->Button(kCycle[k]) == button) at = k;
    bool backwards = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    record_->FocusRecordButton((at + (backwards ? 4 : 1)) % 5);
    return true;
  }
  return MappedKey(key, false);
}

bool RecordKeyFilter::ListEditKey(QWidget* edit, QKeyEvent* key) {
  // Escape closes the popup the same way as Enter does, with true, so it does not drop the edit.
  if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || IsEnter(key) || key->key() == Qt::Key_Escape) {
    record_->CloseListFieldEditor(true);
    return true;
  }
  if (ControlCharacterOf(key) == kCtrlT) {
    record_->InsertFromCharTable(edit);
    return true;
  }
  return MappedKey(key, true);
}

// ---- tags and menus ---------------------------------------------------------------------------

int WrapSelectionInTag(QWidget* owner, QWidget* control, int command, int limit) {
  // With no selection nothing happens. The selection is turned into record form before tagging, so
  // the clipboard gets CR LF breaks.
  const QString selection = SelectedControlText(control);
  if (selection.isEmpty()) return 0;
  const std::u16string tagged = TagSelection(command, FromControlText(selection.toStdU16String()));
  if (tagged.empty()) return 0;
  const std::u16string whole = ControlText(control).toStdU16String();
  // The length after insertion is the whole text, minus the selection's record length, plus the
  // tagged size. Example: 15 units, a 2-unit selection and a 9-unit tagged form give 22, which
  // exceeds a limit of 20.
  const int after = RecordTextLength(whole) - RecordTextLength(selection.toStdU16String()) +
                    static_cast<int>(tagged.size());
  if (after > limit) {
    ShowMessage(ToWindowHandle(owner), kMsgTextTooLong, kMsgKindOk, 0);
    return 0;
  }
  ClipboardContent content;
  content.has_text = true;
  content.text = tagged;
  Clipboard().SetContent(ToWindowHandle(owner), content);
  // The control gets the tagged text back in control form, replacing the selection.
  InsertControlText(control, ControlForm(tagged));
  return 1;
}

bool SelectTextInField(QWidget* control, const QString& text) {
  const QString whole = ControlText(control);
  const std::u16string pattern = text.toStdU16String();
  int lineStart = 0;
  // Matches are searched one line at a time, so a pattern never spans a line break.
  for (const QString& line : whole.split(QLatin1Char('\n'))) {
    if (line.size() < 256) {
      std::u16string l = line.toStdU16String();
      int at = FindTextExact(pattern.c_str(), l.c_str());
      // FindTextExact's result is used as a 1-based position, with 0 meaning no match.
      if (at > 0) {
        SelectControlRange(control, lineStart + at - 1, static_cast<int>(text.size()));
        return true;
      }
    }
    // The +1 accounts for the LF dropped by split. For "ab\ncd" and "c", the second line starts at
    // 3 and the selection is 3..4.
    lineStart += static_cast<int>(line.size()) + 1;
  }
  return false;
}

void FillFieldContextMenu(QMenu* menu, int field) {
  auto add = [menu](int id, std::u16string_view text) {
    QAction* action = menu->addAction(ToQString(text));
    // Each action carries its command as the object name "cmd_<id>"; the actions have no
    // connections here.
    action->setObjectName(QStringLiteral("cmd_%1").arg(id));
  };
  // The record frame's menus carry these commands under the same texts.
  auto item = [&add](int id) { add(id, MenuTextOf(id)); };
  item(kCmdUndo);
  item(kCmdCut);
  item(kCmdCopy);
  item(kCmdPaste);
  menu->addSeparator();
  item(kCmdItalicTag);
  item(kCmdBoldTag);
  item(kCmdUnderlineTag);
  menu->addSeparator();
  item(kCmdDictionary);
  item(kCmdCharacterTable);
  // The List popup's menu stops after the character table, with no separator or input items.
  if (field == kFieldList) return;
  menu->addSeparator();
  // Source gets both its own item and the general marker item. Authors and Title get only their
  // own item; every other field gets only the marker item.
  if (field == kFieldAuthors) {
    item(kCmdEditorInput);
  } else if (field == kFieldTitle) {
    item(kCmdBookTitleInput);
  } else if (field == kFieldSource) {
    item(kCmdSpecialPageInput);
    add(kCmdGeneralMarkerInput, u"一般分割ﾏｰｶｰ入力");
  } else {
    add(kCmdGeneralMarkerInput, u"一般分割ﾏｰｶｰ入力");
  }
}

// ---- QibListEdit -----------------------------------------------------------------------------

QibListEdit::QibListEdit(QibRecord* record, const QRect& area, int editX, int lineHeight, bool richEdit,
                         const QString& list)
    : QFrame(record), record_(record), editX_(editX), lineHeight_(std::max(1, lineHeight)) {
  setObjectName(QString::fromLatin1(kListEditName));
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAutoFillBackground(true);
  setGeometry(area);
  // Either kind is multi-line; richEdit only picks QTextEdit over QPlainTextEdit.
  edit_ = MakeFieldControl(this, richEdit ? 2 : 1);
  SetControlId(edit_, kCtlListEdit);
  // The edit starts one and a half lines down. With a line height of 16 that is 24, and its height
  // is at least 32.
  int y = lineHeight_ * 3 / 2;
  edit_->setGeometry(editX_, y, std::max(40, area.width() - editX_ - 8), std::max(lineHeight_ * 3 / 2 + 8, area.height() - y - 4));
  auto* prompt = new QLabel(ToQString(kListEditPrompt), this);
  prompt->setObjectName(QStringLiteral("prompt"));
  prompt->move(editX_, lineHeight_ / 4);
  prompt->adjustSize();
  auto* label = new QLabel(QStringLiteral("List"), this);
  label->move(4, y + 2);
  label->adjustSize();
  // The text is loaded before the limit is attached, so an initial list over capacity is not cut.
  SetControlText(edit_, list);
  LimitControlText(edit_, kFieldCapacity[kFieldList], [record] { record->FieldControlLimitReached(); });
  edit_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(edit_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { record_->ShowFieldContextMenu(edit_, edit_->mapToGlobal(at)); });
}

// Clicks on the edit go to the edit. Any press on the frame around it closes the popup, keeping
// the text.
void QibListEdit::mousePressEvent(QMouseEvent*) {
  // A click beside the edit acts as Enter.
  record_->CloseListFieldEditor(true);
}

// ---- QibSetSoftKeys ----------------------------------------------------------------------------

QibSetSoftKeys::QibSetSoftKeys(QWidget* parent, int enterMode, int tabMode, std::function<void(int)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibSetSoftKeys"), QStringLiteral("Enter / Tab"), kHelpSoftKeys,
                    std::move(showHelp)) {
  auto* layout = new QVBoxLayout(this);
  auto radio = [this, layout](int id, const char16_t* text, QButtonGroup* group) {
    auto* r = new QRadioButton(ToQString(text), this);
    SetControlId(r, id);
    group->addButton(r);
    layout->addWidget(r);
    return r;
  };
  // Two groups keep the Enter pair and the Tab pair exclusive independently of each other.
  auto* enter = new QButtonGroup(this);
  auto* tab = new QButtonGroup(this);
  enterMoves_ = radio(kCtlEnterMoves, u"Enterで入力ﾌｫｰｶｽ移動、Ctrl+Enterで改行&F(規定値)", enter);
  QRadioButton* enterBreaks = radio(kCtlEnterBreaks, u"Enterで改行、Ctrl+Enterで入力ﾌｫｰｶｽ移動(&N)", enter);
  tabMoves_ = radio(kCtlTabMoves, u"Tabｷｲで入力ﾌｫｰｶｽ移動、Ctrl+Tabでﾀﾌﾞ&D(規定値)", tab);
  QRadioButton* tabInserts = radio(kCtlTabInserts, u"Tabｷｲでﾀﾌﾞ、Ctrl+Tabで入力ﾌｫｰｶｽ移動(T)", tab);
  (enterMode ? enterMoves_ : enterBreaks)->setChecked(true);
  (tabMode ? tabMoves_ : tabInserts)->setChecked(true);
  AddOkCancelRow(layout, ToQString(kOkText), true);
}

// Each mode is 1 when its "moves" button is checked. These are the values FieldKey compares with
// 1.
int QibSetSoftKeys::EnterMode() const { return enterMoves_->isChecked() ? 1 : 0; }
int QibSetSoftKeys::TabMode() const { return tabMoves_->isChecked() ? 1 : 0; }

bool SetSoftKeys(QWidget* owner, std::u16string_view settingsFile, int& enterMode, int& tabMode,
                 std::function<void(int)> showHelp) {
  QibSetSoftKeys dialog(owner, enterMode, tabMode, std::move(showHelp));
  // Cancel leaves both modes and the settings file untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  enterMode = dialog.EnterMode();
  tabMode = dialog.TabMode();
  // On OK the modes are saved even when unchanged.
  SaveSoftKeyDefinition(settingsFile, enterMode, tabMode);
  return true;
}

}  // namespace qib
