// The modeless search tools of the record window: the search guide, the select
// guide and find in the screen (QibFindEditControl).
#include <QCheckBox>
#include <QComboBox>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <optional>

#include "platform/beep.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "retrieval/selection.h"
#include "retrieval/ui/searchdialogs.h"
#include "storage/database.h"

namespace qib {
namespace {

inline constexpr char16_t kSearchGuideTitle[] = u"検索ﾚｺｰﾄﾞのｶﾞｲﾄﾞをします";
inline constexpr char16_t kSelectGuideTitle[] = u"選択されたﾚｺｰﾄﾞをｶﾞｲﾄﾞします";
inline constexpr char16_t kFindInScreenTitle[] = u"画面の中から文字列を見つけます";

// Where a guide was last closed, shared by both guides; empty until the first close.
QRect& LastGuideRect() {
  // A function-local static, so both guide kinds read and write the same rectangle. A default
  // QRect is invalid, and that is how the guide constructor tells that no guide has been closed
  // yet.
  static QRect rect;
  return rect;
}

// Opening a modeless tool: nothing when the same kind is open; another one is
// closed first. False when nothing is to be opened.
bool MakeRoomForTool(const SearchToolHost& host, int kind) {
  // The same-kind check needs all three host callbacks. If any of them is missing, the check is
  // skipped and the tool is closed and reopened. Example: with the search guide open, a second
  // OpenSearchGuide call returns false here and the open window stays.
  if (host.modelessKind && host.modeless && host.modeless() != nullptr && host.modelessKind() == kind) return false;
  // Whatever modeless tool is open is closed before the caller creates the new window. Without a
  // closeModeless callback nothing is closed, and true is still returned.
  if (host.closeModeless) host.closeModeless();
  return true;
}

// One modeless window serves both guides. searchGuide picks the object name, title, help topic and
// first label, and it decides whether First and Step walk the current search or the selection.
class GuideWindow : public QibDialogBase {
 public:
  // memory is null for the select guide, since OpenSelectGuide passes nullptr. Every use of
  // memory_ checks for null first.
  GuideWindow(const SearchToolHost& host, DatabaseState& database, SearchMemory* memory, bool searchGuide)
      : QibDialogBase(host.owner, searchGuide ? QStringLiteral("QibSearchGuide") : QStringLiteral("QibSelectGuide"),
                      ToQString(searchGuide ? kSearchGuideTitle : kSelectGuideTitle),
                      searchGuide ? kHelpSearchGuide : kHelpSelectGuide, host.showHelp),
        host_(host),
        database_(database),
        memory_(memory),
        searchGuide_(searchGuide) {
    // The window owns itself, so callers keep no owning pointer to it. The host learns of it only
    // through setModeless.
    setAttribute(Qt::WA_DeleteOnClose);
    // The window appears without taking focus. ShowTool also reactivates the owner afterwards, so
    // keys keep going to the record window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setModal(false);
    // The search guide walks the current search by its number: while it is open a
    // remote search may not drop search 1 and shift the numbers under it.
    if (searchGuide_) hold_.emplace();
    auto* layout = new QVBoxLayout(this);
    auto* labels = new QHBoxLayout;
    // Only the first label pair differs between the guides: the search number for the search
    // guide, the selection letter for the select guide. Both fill number_, so Refresh handles
    // either case with one field.
    if (searchGuide_) {
      labels->addWidget(new QLabel(QStringLiteral("検索番号"), this));
      number_ = new QLabel(this);
      SetControlId(number_, kCtlSearchCount);
      labels->addWidget(number_);
    } else {
      labels->addWidget(new QLabel(QStringLiteral("選択記録"), this));
      number_ = new QLabel(this);
      SetControlId(number_, kCtlSelectionLetter);
      labels->addWidget(number_);
    }
    // count_ and ordinal_ are shared by both guides. They show the total and the current record's
    // place among the marked or selected records.
    count_ = new QLabel(this);
    SetControlId(count_, kCtlHitCount);
    ordinal_ = new QLabel(this);
    SetControlId(ordinal_, kCtlGuideOrdinal);
    labels->addWidget(count_);
    labels->addWidget(new QLabel(QStringLiteral("件中"), this));
    labels->addWidget(ordinal_);
    labels->addStretch();
    layout->addLayout(labels);
    auto* buttons = new QHBoxLayout;
    QPushButton* first = MakeButton(QStringLiteral("先頭"), kCtlGuideFirst);
    QPushButton* next = MakeButton(QStringLiteral("次"), kCtlGuideNext);
    QPushButton* previous = MakeButton(QStringLiteral("前"), kCtlGuidePrevious);
    QPushButton* close = MakeButton(QStringLiteral("終了"), kCtlOk);
    for (QPushButton* b : {first, next, previous, close}) buttons->addWidget(b);
    buttons->addWidget(HelpButton());
    layout->addLayout(buttons);
    connect(first, &QPushButton::clicked, this, [this] { First(); });
    // Next and previous share Step, which takes the direction as its sign.
    connect(next, &QPushButton::clicked, this, [this] { Step(1); });
    connect(previous, &QPushButton::clicked, this, [this] { Step(-1); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The labels are filled before the first show. false is passed on to GuideOrdinalText because
    // no move has been made yet.
    Refresh(false);
    // The window reuses the rectangle of the last closed guide of either kind. Until one has
    // closed, the dialog keeps its own placement.
    if (LastGuideRect().isValid()) setGeometry(LastGuideRect());
  }

  // All three labels are recomputed from the database and search memory on each call; nothing is
  // cached. later is only passed on to GuideOrdinalText. Refresh runs after each move and from
  // RefreshGuideWindow.
  void Refresh(bool later) {
    const RecordList& list = database_.list;
    // Without a currentRow callback, row 0 is used.
    const int row = host_.currentRow ? host_.currentRow() : 0;
    if (searchGuide_) {
      // A null memory gives search 0, which shows 0 hits and an ordinal of 0.
      const int search = memory_ ? memory_->request.current : 0;
      const SearchSlot* slot = memory_ ? GetSearchSlot(*memory_, search) : nullptr;
      number_->setText(QString::number(search));
      count_->setText(QString::number(slot ? slot->hits : 0));
      // For search 0 the ordinal is forced to 0 rather than calling GetMarkedOrdinal with 0,
      // because that call is how the select branch asks about the selection.
      ordinal_->setText(ToQString(GuideOrdinalText(search > 0 ? GetMarkedOrdinal(list, row, search) : 0, later)));
    } else {
      // selections is indexed by currentSelection with no range check, so currentSelection must be
      // a valid index whenever a select guide refreshes.
      number_->setText(ToQString(list.selections[list.currentSelection].letter));
      count_->setText(QString::number(list.selectedCount));
      ordinal_->setText(ToQString(GuideOrdinalText(GetMarkedOrdinal(list, row, 0), later)));
    }
  }

 protected:
  void hideEvent(QHideEvent* event) override {
    // Geometry is saved on every hide, including a spontaneous one, so the next guide of either
    // kind opens where this one last stood.
    LastGuideRect() = geometry();
    if (!event->spontaneous()) hold_.reset();  // closed: the numbers are free again
    QDialog::hideEvent(event);
  }

 private:
  // Moves to the first marked row. For the search guide that is the first record of the current
  // search; for the select guide, where search stays 0, it is the first selected record.
  void First() {
    const RecordList& list = database_.list;
    const int search = searchGuide_ ? (memory_ ? memory_->request.current : 0) : 0;
    // The search guide with no current search gets -1 without a lookup. A position below 1 means
    // there is nothing to go to, so the code beeps and leaves the row unchanged.
    const int position = searchGuide_ && search < 1 ? -1 : FindNthMarkedPosition(list, 1, search);
    if (position < 1) {
      BeepIfEnabled();
      return;
    }
    // The move goes through the host's command callback. Refresh then reads the row back through
    // host_.currentRow rather than using position.
    if (host_.recordCommand) host_.recordCommand(kToolCmdGoToRow, position);
    Refresh(true);
  }
  // The search guide hands next and previous to the host's found-record commands and never beeps
  // itself. The select guide works out the target row with StepSelectedRecord from the current
  // row.
  void Step(int direction) {
    if (searchGuide_) {
      if (host_.recordCommand) host_.recordCommand(direction > 0 ? kToolCmdNextFound : kToolCmdPreviousFound, 0);
      Refresh(true);
      return;
    }
    const int row = host_.currentRow ? host_.currentRow() : 0;
    const int position = StepSelectedRecord(database_.list, row, direction);
    // A position below 1 means there is no selected record in that direction. The code beeps, and
    // the row and labels stay as they were.
    if (position < 1) {
      BeepIfEnabled();
      return;
    }
    if (host_.recordCommand) host_.recordCommand(kToolCmdGoToRow, position);
    Refresh(true);
  }

  // The host is held by value, so its callbacks outlive the caller's struct. database_ and memory_
  // are not copied, and both must outlive the window.
  SearchToolHost host_;
  DatabaseState& database_;
  SearchMemory* memory_;
  bool searchGuide_;
  // Engaged only for the search guide, from construction until the first non-spontaneous hide.
  std::optional<SearchNumbersHold> hold_;
  QLabel* number_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* ordinal_ = nullptr;
};

// The window is registered with the host before it is shown, so a later MakeRoomForTool sees it.
// Focus then goes back to the owner, to match WA_ShowWithoutActivating.
void ShowTool(const SearchToolHost& host, QDialog* window, int kind) {
  if (host.setModeless) host.setModeless(window, kind);
  window->show();
  if (host.owner != nullptr) host.owner->activateWindow();
}

// A modeless find box. state is held by reference and shared with FindInScreen, carrying the
// history, the case flag and the last-found flag across openings, so it must outlive the window.
class FindInScreenWindow : public QibDialogBase {
 public:
  FindInScreenWindow(const SearchToolHost& host, FindInScreenState& state)
      : QibDialogBase(host.owner, QStringLiteral("QibFindEditControl"), ToQString(kFindInScreenTitle),
                      kHelpFindInScreen, host.showHelp),
        host_(host),
        state_(state) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    state_.lastFound = false;  // the previous find counts as having found nothing
    auto* layout = new QVBoxLayout(this);
    text_ = new QComboBox(this);
    if (host.displayFont) text_->setFont(*host.displayFont);
    text_->setEditable(true);
    // NoInsert keeps typed text out of the list. Entries are added only after a successful find.
    text_->setInsertPolicy(QComboBox::NoInsert);
    text_->lineEdit()->setMaxLength(kSearchDescriptionLength);
    SetControlId(text_, kCtlSearchText);
    // Empty history entries are skipped. The first remaining entry is shown, so the box opens with
    // it.
    for (const std::u16string& entry : state_.history.texts)
      if (!entry.empty()) text_->addItem(ToQString(entry));
    if (text_->count() > 0) text_->setCurrentIndex(0);
    // The box is sized to about 40 average characters, measured in the display font when one is
    // given.
    text_->setMinimumWidth(text_->fontMetrics().averageCharWidth() * 40);
    layout->addWidget(text_);
    case_ = new QCheckBox(QStringLiteral("大文字小文字を区別(&C)"), this);
    SetControlId(case_, kCtlCaseSensitive);
    case_->setChecked(state_.caseSensitive != 0);
    layout->addWidget(case_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* find = MakeButton(QStringLiteral("検索"), kCtlOk);
    find->setDefault(true);
    QPushButton* close = MakeButton(QStringLiteral("終了"), kCtlCancel);
    row->addWidget(find);
    row->addWidget(close);
    row->addWidget(HelpButton());
    layout->addLayout(row);
    connect(find, &QPushButton::clicked, this, [this] { Find(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The case flag is written to the shared state at once rather than on find, so a change made
    // without searching still persists.
    connect(case_, &QCheckBox::toggled, this, [this](bool on) { state_.caseSensitive = on ? 1 : 0; });
  }

 protected:
  // Enter and the default button run a find instead of closing, so the box stays open between
  // finds.
  void accept() override { Find(); }

 private:
  // Reads the text and the shown record, then lets FindInScreen pull each field editor's lines
  // through the callback. An editor the host cannot supply is reported as disabled, with no lines.
  void Find() {
    const std::u16string text = text_->currentText().toStdU16String();
    const int record = host_.shownRecord ? host_.shownRecord() : 0;
    FindInScreenResult result =
        FindInScreen(ToWindowHandle(this), state_, text, record, [this](int editor) {
          QWidget* widget = host_.fieldEditor ? host_.fieldEditor(editor) : nullptr;
          FindEditorLines lines;
          if (widget == nullptr) {
            lines.enabled = false;
            return lines;
          }
          return EditorLines(widget);
        });
    // Status 1 is handled as a hit: the hit range is selected in that editor. The combo then gets
    // history.texts[0] at the top unless it already holds that text; this reads texts[0], so
    // history must be non-empty after a hit.
    if (result.status == 1 && host_.fieldEditor) {
      SelectEditorRange(host_.fieldEditor(result.editor), result.hit.start, result.hit.end);
      if (text_->findText(ToQString(state_.history.texts[0])) < 0) text_->insertItem(0, ToQString(state_.history.texts[0]));
    }
  }

  SearchToolHost host_;
  FindInScreenState& state_;
  QComboBox* text_ = nullptr;
  QCheckBox* case_ = nullptr;
};

}  // namespace

void OpenSearchGuide(const SearchToolHost& host, DatabaseState& database, SearchMemory& memory) {
  // Nothing opens without a current search (current below 1), since the guide walks that search's
  // marks.
  if (memory.request.current < 1) return;
  if (!MakeRoomForTool(host, kToolModelessSearchGuide)) return;
  ShowTool(host, new GuideWindow(host, database, &memory, true), kToolModelessSearchGuide);
}

void OpenSelectGuide(const SearchToolHost& host, DatabaseState& database) {
  if (!MakeRoomForTool(host, kToolModelessSelectGuide)) return;
  // The select guide gets null memory, so none of its paths touch search memory.
  ShowTool(host, new GuideWindow(host, database, nullptr, false), kToolModelessSelectGuide);
}

void RefreshGuideWindow(QWidget* modeless) {
  // This is called with whatever modeless tool is open. The dynamic_cast makes it do nothing for
  // find in the screen or for null.
  if (auto* guide = dynamic_cast<GuideWindow*>(modeless)) guide->Refresh(true);
}

// Unlike the guides, this box is shown activated, and focus is not handed back to the owner, so
// its text box can take typing straight away.
void ShowFindInScreen(const SearchToolHost& host, FindInScreenState& state) {
  if (!MakeRoomForTool(host, kToolModelessFindInScreen)) return;
  auto* window = new FindInScreenWindow(host, state);
  if (host.setModeless) host.setModeless(window, kToolModelessFindInScreen);
  window->show();
}

// Splits an editor's text into display lines with the character position where each starts, for
// FindInScreen to search. A QLineEdit gives one line at 0; a text edit gives one entry per
// laid-out line of each block. Example: a block at position 10 wrapped after 6 characters gives
// starts 10 and 16.
FindEditorLines EditorLines(QWidget* editor) {
  FindEditorLines lines;
  // enabled reports the widget's own state, but a disabled line edit or text edit still has its
  // lines collected.
  lines.enabled = editor != nullptr && editor->isEnabled();
  if (editor == nullptr) return lines;
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    lines.lines.push_back(line->text().toStdU16String());
    lines.starts.push_back(0);
    return lines;
  }
  QTextDocument* document = nullptr;
  if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) document = plain->document();
  // QPlainTextEdit and QTextEdit are separate classes, so at most one of these casts succeeds. Any
  // other widget type ends up disabled and empty.
  if (auto* rich = qobject_cast<QTextEdit*>(editor)) document = rich->document();
  if (document == nullptr) {
    lines.enabled = false;
    return lines;
  }
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    QTextLayout* layout = block.layout();
    // A block with no layout or no laid-out lines is taken whole, as one line at the block's
    // position.
    if (layout == nullptr || layout->lineCount() == 0) {
      lines.lines.push_back(text.toStdU16String());
      lines.starts.push_back(block.position());
      continue;
    }
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      lines.lines.push_back(text.mid(line.textStart(), line.textLength()).toStdU16String());
      lines.starts.push_back(block.position() + line.textStart());
    }
  }
  return lines;
}

// Focuses the editor and selects from start to end. These positions are in the same coordinates as
// the starts from EditorLines.
void SelectEditorRange(QWidget* editor, int start, int end) {
  if (editor == nullptr) return;
  editor->setFocus(Qt::OtherFocusReason);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    line->setSelection(start, end - start);
    return;
  }
  // A generic lambda, because both text edit classes offer the same cursor calls without a common
  // base. The anchor goes at start and the cursor at end, and the selection is then scrolled into
  // view.
  auto select = [&](auto* edit) {
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
  };
  if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) select(plain);
  else if (auto* rich = qobject_cast<QTextEdit*>(editor)) select(rich);
}

}  // namespace qib
