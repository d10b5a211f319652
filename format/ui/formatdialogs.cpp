// The Qt dialogs of the citation format engine: split markers, the format
// library's chooser and editor with their FmtListUp list, the new-format name
// and the definition-file dialog. The library and definition work is the
// engine's (format/formatlibrary.h); these classes only ask and dispatch.
#include "format/ui/formatdialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "format/citationconst.h"
#include "core/messages.h"
#include "settings/settings.h"
#include "platform/collate.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {

namespace {


// At most `room` units of a text, never half a surrogate pair.
std::u16string CutText(std::u16string text, std::size_t room) {
  // A text that fits is returned unchanged. Otherwise, if the last kept unit is a high surrogate
  // (0xD800–0xDBFF), one fewer unit is kept so its low half is not split off. For example, room 3
  // over u"ab" followed by a surrogate pair (4 units) keeps only u"ab".
  if (text.size() <= room) return text;
  std::size_t n = room;
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  text.resize(n);
  return text;
}

// QLineEdit counts its length limit in UTF-16 units, the same units that CutText counts when the
// text is read back.
QLineEdit* MakeEdit(QWidget* parent, int id, int maxChars) {
  auto* edit = new QLineEdit(parent);
  edit->setMaxLength(maxChars);
  SetControlId(edit, id);
  return edit;
}

}  // namespace

// A slash is added only between a non-empty folder and the file name. So "cfg" and "cfg/" both
// give "cfg/" + kFormatFileName, and an empty folder gives the bare file name.
std::u16string FormatLibraryPath(const FolderState& folders) {
  std::u16string path = folders.settingsFolder;
  if (!path.empty() && path.back() != u'/') path += u'/';
  path += kFormatFileName;
  return path;
}

// ---- QibSetFieldSeparator ----------------------------------------------------

SetFieldSeparatorDialog::SetFieldSeparatorDialog(QWidget* parent, FormatDialogContext& context)
    : QibDialogBase(parent, QStringLiteral("QibSetFieldSeparator"), QStringLiteral("分割ﾏｰｶｰの設定"),
                kHelpSetFieldSeparator, context.Help()),
      context_(context) {
  // The arrays line up by index (author, title, source, general), giving each edit its id, its
  // label and its current marker.
  static constexpr int kIds[4] = {kIdAuthorMarkerEdit, kIdTitleMarkerEdit, kIdSourceMarkerEdit, kIdGeneralMarkerEdit};
  static const char16_t* const kLabels[4] = {u"著者名(&A):", u"ﾀｲﾄﾙ(&T):", u"出典(&S):", u"その他の項目(&O):"};
  const FieldSplitMarkers& markers = context_.state->SplitMarkers;
  const std::u16string* values[4] = {&markers.author, &markers.title, &markers.source, &markers.general};
  auto* grid = new QGridLayout;
  for (int i = 0; i < 4; ++i) {
    edits_[i] = MakeEdit(this, kIds[i], kMarkerEditChars);
    edits_[i]->setText(ToQString(*values[i]));
    auto* label = new QLabel(ToQString(kLabels[i]), this);
    // The buddy lets the label's & mnemonic move focus to its edit.
    label->setBuddy(edits_[i]);
    grid->addWidget(label, i, 0);
    grid->addWidget(edits_[i], i, 1);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
}

void SetFieldSeparatorDialog::accept() {
  // Works on a copy, then writes all four markers back into the state at once.
  FieldSplitMarkers markers = context_.state->SplitMarkers;
  std::u16string* targets[4] = {&markers.author, &markers.title, &markers.source, &markers.general};
  for (int i = 0; i < 4; ++i) {
    std::u16string text = CutText(edits_[i]->text().toStdU16String(), kMarkerEditChars);
    // A marker needs at least two units. A shorter entry shows the message and keeps that marker's
    // old value, while the other markers are still taken and the dialog still closes. Longer
    // entries are cut again, to kSplitMarkerMaxLength.
    if (text.size() >= 2) {
      *targets[i] = CutText(std::move(text), kSplitMarkerMaxLength);
    } else {
      ShowMessage(ToWindowHandle(this), kMsgSplitMarkerTooShort, kMsgKindOk, 0);
    }
  }
  context_.state->SplitMarkers = markers;
  // The state always receives the markers. They are written to the settings file only when folders
  // are known.
  if (context_.folders != nullptr) SaveFormatSeparators(context_.folders->settingsFile, markers);
  QDialog::accept();
}

// Returns 1 when the dialog was accepted and 0 on cancel.
int EditFieldSplitMarkers(WindowHandle owner, FormatDialogContext& context) {
  SetFieldSeparatorDialog dialog(ToQWidget(owner), context);
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

// ---- QibGetFormatName1 / QibGetFormatName2 -----------------------------------

FormatNameDialog::FormatNameDialog(QWidget* parent, const FormatDialogContext& context, int mode)
    : QibDialogBase(parent,
                mode == kFormatFromListPage ? QStringLiteral("QibGetFormatName1") : QStringLiteral("QibGetFormatName2"),
                QStringLiteral("書式の名前"), kHelpFormatName, context.Help()) {
  // mode chooses both the objectName and the prompt: kFormatFromListPage speaks of the list page's
  // format, and any other mode speaks of the current format.
  auto* text = new QLabel(mode == kFormatFromListPage
                              ? QStringLiteral("文献ﾘｽﾄの書式を書式ﾌｧｲﾙに新規保存します。\n書式の名前を入力してください。")
                              : QStringLiteral("現在の書式を書式ﾌｧｲﾙに新規保存します。\n書式の名前を入力してください。"),
                          this);
  SetControlId(text, kIdFormatNameText);
  edit_ = MakeEdit(this, kIdFormatNameEdit, kFormatNameChars);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(edit_);
  AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
}

std::u16string FormatNameDialog::Name() const {
  std::u16string name = CutText(edit_->text().toStdU16String(), kFormatNameChars);
  // A blank entry is not refused; it becomes kEmptyFormatName.
  return name.empty() ? std::u16string(kEmptyFormatName) : name;
}

int AskFormatName(WindowHandle owner, const FormatDialogContext& context, int mode, std::u16string& name) {
  // Cleared first, so on cancel the caller sees an empty name along with the 0 result.
  name.clear();
  FormatNameDialog dialog(ToQWidget(owner), context, mode);
  if (dialog.exec() != QDialog::Accepted) return 0;
  name = dialog.Name();
  return 1;
}

// ---- FmtListUp ---------------------------------------------------------------

FmtListUp::FmtListUp(QWidget* parent, std::function<void()> beep) : QListWidget(parent), beep_(std::move(beep)) {
  setObjectName(QStringLiteral("FmtListUp"));
  setProperty(kDialogControlIdProperty, kIdFormatListKeys);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A whole number of lines: no line is ever cut at the bottom.
  int line = fontMetrics().height() + 2;
  // The height covers kFormatListLines lines of font height plus 2, both frame edges and the
  // horizontal scroll bar's hinted height. The bar's height is reserved even while the bar is
  // hidden.
  setFixedHeight(kFormatListLines * line + 2 * frameWidth() + horizontalScrollBar()->sizeHint().height());
  setMinimumWidth(fontMetrics().averageCharWidth() * 40);
  // A double-click acts like Enter: both emit kCtlOk, which the owning dialog routes to its OK
  // action.
  connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit command(kCtlOk); });
}

int FmtListUp::PageLines() const {
  // Row height comes from the first row's size hint, falling back to font height plus 2 for an
  // empty list. For example, a 200-pixel viewport with 20-pixel rows gives 10 lines; the result is
  // never less than 1.
  int row = count() > 0 ? sizeHintForRow(0) : 0;
  if (row <= 0) row = fontMetrics().height() + 2;
  return std::max(1, viewport()->height() / row);
}

void FmtListUp::MoveSelection(int delta) {
  int n = count();
  int current = currentRow();
  if (n == 0 || delta == 0) return;
  // With no current row, any move just selects the first row and goes no further.
  if (current < 0) {
    setCurrentRow(0);
    return;
  }
  // Moves are clamped to the list. When the clamp leaves the row where it was (Up on the first
  // row, Down on the last), the beep callback runs instead, if one is set. For example, PageDown
  // of 10 from row 2 in a 5-row list lands on row 4.
  int target = std::clamp(current + delta, 0, n - 1);
  if (target == current) {
    if (beep_) beep_();
    return;
  }
  setCurrentRow(target);
  scrollToItem(item(target));
}

void FmtListUp::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: emit command(kCtlOk); break;
    case Qt::Key_Escape: emit command(kCtlCancel); break;
    case Qt::Key_Space: emit command(kCtlListSpace); break;
    case Qt::Key_Up:
    case Qt::Key_Down:
      // With Shift, kCtlListSpace is emitted before the move, so its handler sees the row that was
      // current before the arrow moved on.
      if (shift) emit command(kCtlListSpace);
      MoveSelection(event->key() == Qt::Key_Up ? -1 : 1);
      break;
    case Qt::Key_PageUp: MoveSelection(-PageLines()); break;
    case Qt::Key_PageDown: MoveSelection(PageLines()); break;
    case Qt::Key_Left: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Right: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    // Only Ctrl+W is taken here. A plain W falls through to the list's own key handling, like
    // every key not listed.
    case Qt::Key_W:
      if (event->modifiers() & Qt::ControlModifier) {
        emit command(kCtlListCtrlW);
        break;
      }
      [[fallthrough]];
    // Unlisted keys return here and leave accepting to the base class; every listed key is
    // accepted below.
    default: QListWidget::keyPressEvent(event); return;
  }
  event->accept();
}

// ---- QibGetFormatFile / QibEditFormat ----------------------------------------

FormatFileDialog::FormatFileDialog(QWidget* parent, FormatDialogContext& context, FormatLibrary& library,
                                   CitationFormat* format, int mode)
    : QibDialogBase(parent, format != nullptr ? QStringLiteral("QibGetFormatFile") : QStringLiteral("QibEditFormat"),
                format != nullptr ? QStringLiteral("書式ﾌｧｲﾙ") : QStringLiteral("書式ﾌｧｲﾙの編集"),
                format != nullptr ? kHelpGetFormatFile : kHelpEditFormat, context.Help()),
      context_(context),
      library_(library),
      format_(format),
      mode_(mode) {
  // The list's commands and the buttons' clicks both end in Command, so keys, double-clicks and
  // buttons share one dispatch.
  list_ = new FmtListUp(this, context_.beep);
  connect(list_, &FmtListUp::command, this, &FormatFileDialog::Command);
  auto* buttons = new QVBoxLayout;
  auto add = [&](const QString& text, int id) {
    QPushButton* b = MakeButton(text, id);
    connect(b, &QPushButton::clicked, this, [this, id] { Command(id); });
    buttons->addWidget(b);
    return b;
  };
  // A non-null format makes the chooser, whose Edit button is shown but disabled. A null format
  // makes the library editor, whose Edit and New buttons are enabled only when an editFormat
  // callback exists.
  if (format_ != nullptr) {
    add(QStringLiteral("読み込み"), kCtlOk);
    add(QStringLiteral("新規保存"), kIdFormatNew);
    add(QStringLiteral("編集"), kIdFormatEdit)->setEnabled(false);
    add(QString::fromUtf16(kCancelText), kCtlCancel);
  } else {
    const bool editor = static_cast<bool>(context_.editFormat);
    add(QStringLiteral("編集"), kIdFormatEdit)->setEnabled(editor);
    add(QStringLiteral("新規作成"), kIdFormatNew)->setEnabled(editor);
    add(QStringLiteral("削除"), kIdFormatDelete);
    add(QStringLiteral("上へ"), kIdFormatUp);
    add(QStringLiteral("下へ"), kIdFormatDown);
    add(QStringLiteral("終了"), kCtlCancel);
  }
  buttons->addWidget(HelpButton());
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  Fill(0);
  list_->setFocus();
}

void FormatFileDialog::Fill(int select) {
  list_->clear();
  const int n = static_cast<int>(library_.blocks.size());
  for (int i = 0; i < n; ++i) list_->addItem(ToQString(FormatNameAt(library_, i)));
  if (n > 0) {
    // Out-of-range positions are clamped: Fill(7) with 5 formats selects row 4, so callers may
    // pass a position past the end.
    list_->setCurrentRow(std::clamp(select, 0, n - 1));
    list_->scrollToItem(list_->currentItem());
  }
}

WindowHandle FormatFileDialog::Owner() { return ToWindowHandle(this); }

int FormatFileDialog::Selected() const {
  int row = list_->currentRow();
  // Returns -1 when no row is current or the row has no block behind it; every caller beeps on -1.
  return row >= 0 && row < static_cast<int>(library_.blocks.size()) ? row : -1;
}

void FormatFileDialog::Command(int id) {
  const bool chooser = format_ != nullptr;
  switch (id) {
    // The same id does different work in each mode. OK loads in the chooser and edits in the
    // editor; New stores the given format in the chooser and creates a blank one in the editor.
    // Edit, Delete, Up and Down do nothing in the chooser.
    case kCtlOk: chooser ? Load() : EditSelected(); break;
    case kCtlCancel: reject(); break;
    case kIdFormatNew: chooser ? StoreAsNew() : NewFormat(); break;
    case kIdFormatEdit:
      if (!chooser) EditSelected();
      break;
    case kIdFormatDelete:
      if (!chooser) DeleteSelected();
      break;
    case kIdFormatUp:
      if (!chooser) MoveSelected(-1);
      break;
    case kIdFormatDown:
      if (!chooser) MoveSelected(1);
      break;
    default: break;
  }
}

void FormatFileDialog::Load() {
  int position = Selected();
  if (position < 0) {
    context_.Beep();
    return;
  }
  CitationFormat read;
  // A failed read ends the dialog with 0. Since only done(1) counts as success for
  // ChooseFormatFromFile, format_ is overwritten only after a good read.
  if (ReadFormatRecord(Owner(), library_, position, read) < 0) {
    done(0);
    return;
  }
  *format_ = read;
  done(1);
}

void FormatFileDialog::StoreAsNew() {
  std::u16string name;
  // Any mode other than kFormatFromListPage gets the editor's wording.
  if (AskFormatName(Owner(), context_, mode_ == kFormatFromListPage ? kFormatFromListPage : kFormatFromEditor,
                    name) == 0) {
    done(0);
    return;
  }
  // A copy is stored under the new name at the end of the library. format_ itself takes only the
  // new name, and only after the store returns 0.
  CitationFormat stored = *format_;
  SetSlotText(stored.FormatName, name);
  // Declining message 150, or a failed write, stores nothing: the dialog ends
  // without a format.
  if (StoreFormatRecord(Owner(), library_, stored, static_cast<int>(library_.blocks.size())) != 0) {
    done(0);
    return;
  }
  SetSlotText(format_->FormatName, name);
  done(1);
}

void FormatFileDialog::NewFormat() {
  if (!context_.editFormat) return;
  // Refuses once the library holds capacity formats, before any editing starts.
  if (static_cast<int>(library_.blocks.size()) >= library_.capacity) {
    ShowMessage(Owner(), kMsgNoMoreFormats, kMsgKindOk, 0);
    return;
  }
  FormatState& state = *context_.state;
  CitationFormat fresh;
  // The new format starts from InitCitationFormat, with the undecided name and an empty comment.
  // It goes through state.EditedFormat, where the editFormat callback edits it in place.
  InitCitationFormat(state, &fresh, 0);
  SetSlotText(fresh.FormatName, kUndecidedFormatName);
  SetSlotText(fresh.FormatComment, u"");
  state.EditedFormat = fresh;
  int result = context_.editFormat(Owner(), state, false);
  // Both OK and store-as-new append the result, and any other answer discards it. The new row is
  // selected only when the store returns 0, and the dialog stays open either way.
  if (result != kEditorOk && result != kEditorStoreAsNew) return;
  const int end = static_cast<int>(library_.blocks.size());
  if (StoreFormatRecord(Owner(), library_, state.EditedFormat, end) == 0) Fill(end);
}

void FormatFileDialog::EditSelected() {
  if (!context_.editFormat) return;
  int position = Selected();
  if (position < 0) {
    context_.Beep();
    return;
  }
  FormatState& state = *context_.state;
  CitationFormat read;
  if (ReadFormatRecord(Owner(), library_, position, read) < 0) return;
  state.EditedFormat = read;
  int result = context_.editFormat(Owner(), state, true);
  // OK writes back over the same position and reselects it. Store-as-new appends the format and
  // selects the new row, or stays on the old row when the store fails.
  if (result == kEditorOk) {
    StoreFormatRecord(Owner(), library_, state.EditedFormat, position);
    Fill(position);
  } else if (result == kEditorStoreAsNew) {
    const int end = static_cast<int>(library_.blocks.size());
    Fill(StoreFormatRecord(Owner(), library_, state.EditedFormat, end) == 0 ? end : position);
  }
}

void FormatFileDialog::DeleteSelected() {
  int position = Selected();
  if (position < 0) {
    context_.Beep();
    return;
  }
  // The list is refreshed only when the delete returns 0. Fill clamps the position if the last row
  // was the one removed.
  if (DeleteFormatRecord(Owner(), library_, position) == 0) Fill(position);
}

void FormatFileDialog::MoveSelected(int delta) {
  int position = Selected();
  int target = position + delta;
  // A move needs a selection and a target inside the library, so Up on the first format or Down on
  // the last only beeps.
  if (position < 0 || target < 0 || target >= static_cast<int>(library_.blocks.size())) {
    context_.Beep();
    return;
  }
  // The selection follows the moved format to its new row.
  if (SwapFormatRecords(Owner(), library_, position, target) == 0) Fill(target);
}

int ChooseFormatFromFile(WindowHandle owner, FormatDialogContext& context, CitationFormat& format, int mode) {
  FormatLibrary library;
  // A failed open returns 0 without showing the list. The result is 1 only when Load or StoreAsNew
  // ended the dialog with done(1).
  if (OpenFormatFile(owner, *context.state, library, FormatLibraryPath(*context.folders)) < 0) return 0;
  FormatFileDialog dialog(ToQWidget(owner), context, library, &format, mode);
  return dialog.exec() == 1 ? 1 : 0;
}

int EditFormatFile(WindowHandle owner, FormatDialogContext& context) {
  FormatLibrary library;
  // -1 reports a file that could not be opened; otherwise the result is 0, whatever was done in
  // the list.
  if (OpenFormatFile(owner, *context.state, library, FormatLibraryPath(*context.folders)) < 0) return -1;
  FormatFileDialog dialog(ToQWidget(owner), context, library, nullptr, 0);
  dialog.exec();
  return 0;
}

// ---- QibFormatDefFile --------------------------------------------------------

FormatDefFileDialog::FormatDefFileDialog(QWidget* parent, FormatDialogContext& context, CitationFormat& format)
    : QibDialogBase(parent, QStringLiteral("QibFormatDefFile"), QStringLiteral("書式定義ﾌｧｲﾙ"), kHelpFormatDefFile,
                context.Help()),
      context_(context),
      format_(format) {
  read_ = new QRadioButton(QStringLiteral("書式定義ﾌｧｲﾙから書式を読み込む(&R)"), this);
  SetControlId(read_, kIdDefinitionRead);
  auto* write = new QRadioButton(QStringLiteral("現在の書式を書式定義ﾌｧｲﾙに書き込む(&W)"), this);
  SetControlId(write, kIdDefinitionWrite);
  read_->setChecked(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(read_);
  layout->addWidget(write);
  AddOkCancelRow(layout, QStringLiteral("実行"), true);
}

void FormatDefFileDialog::accept() {
  WindowHandle owner = ToWindowHandle(this);
  const bool reading = read_->isChecked();
  // Writing is refused while the format still has the undecided name, compared without regard to
  // case: the message shows and the dialog closes with 0.
  if (!reading && CompareTextNoCase(SlotText(format_.FormatName), kUndecidedFormatName) == 0) {
    ShowMessage(owner, kMsgNameTheFormat, kMsgKindOk, 0);
    done(0);
    return;
  }
  BlockFile file;  // only its path is used
  // The file dialog has no topic of its own: its Help opens this dialog's page,
  // not that of whichever file command set the topic last.
  context_.folders->helpContextId = helpTopic();
  // The direction is passed as 0 for reading and 1 for writing. A file choice that does not return
  // 1 leaves without calling done, so the dialog stays open for another try.
  if (ChooseTextFile(*context_.folders, owner, file, kDefinitionFileTitle, nullptr, reading ? 0 : 1,
                     kTextFileDefinition, kEncodingBoxDisabled, 1) != 1) {
    return;  // back to the choice
  }
  int result = RunFormatDefinition(owner, *context_.state, reading ? 0 : 1, file.path, format_);
  // The dialog closes with 1 only when reading and RunFormatDefinition returned 1. A write always
  // closes with 0.
  done(reading && result == 1 ? 1 : 0);
}

int ReadOrWriteFormatDefinition(WindowHandle owner, FormatDialogContext& context, CitationFormat& format) {
  FormatDefFileDialog dialog(ToQWidget(owner), context, format);
  // Returns 1 only when the dialog ended with done(1).
  return dialog.exec() == 1 ? 1 : 0;
}

}  // namespace qib
