// The list-format sheet "文献ﾘｽﾄの書式" (five pages over a copy of a list format)
// and its live preview.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

#include "core/messages.h"
#include "core/ui/stepspinbox.h"
#include "format/formateditor.h"
#include "format/formatter.h"
#include "format/rtfwriter.h"
#include "format/template.h"
#include "format/ui/editorwidgets.h"
#include "format/ui/formateditor.h"
#include "storage/database.h"
#include "storage/fields.h"
#include "storage/recordstore.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {

namespace {

// The field items and symbols of the inserting combos: label and text.
struct Insertable {
  // The text shown as the combo entry.
  const char16_t* label;
  // Stored as the entry's item data. This is what the insert buttons put into the template, not
  // the label.
  const char16_t* text;
};
// Each field label maps to its template letter. "?" is the letter for an empty item.
constexpr Insertable kFieldItems[] = {
    {u"Date", u"D"},    {u"Author(s)", u"A"}, {u"Title", u"T"},   {u"Source", u"S"},   {u"Year", u"Y"},
    {u"Journal", u"J"}, {u"Volume", u"V"},    {u"Issue", u"I"},   {u"Page", u"P"},     {u"Keywords", u"K"},
    {u"Comment", u"C"}, {u"List(Alphabet.)", u"L"}, {u"Group", u"G"}, {u"Remark", u"R"}, {u"Memo", u"M"},
    {u"Note", u"N"},    {u"UID", u"U"},       {u"Empty Item", u"?"}};
// "\\n" is the two characters backslash and n, not a newline. The closing brackets, the period and
// the comma carry a trailing space, so inserting one also separates it from what follows.
constexpr Insertable kSymbols[] = {{u"スペース", u" "},   {u"改行", u"\\n"},       {u"丸括弧", u"("},
                                   {u"丸括弧閉じる", u") "}, {u"角括弧", u"["},       {u"角括弧閉じる", u"] "},
                                   {u"ピリオド", u". "},   {u"コンマ", u", "}};

// Group boxes of the exception page: id and condition bit, Journal .. "3:".
struct GroupBox {
  // The control id the checkbox gets.
  int id;
  // The checkbox text.
  const char16_t* label;
};
// A box's index g in this table is the shift applied to kGroupJournal in the condition word (see
// condition and showSlot), so the order here must follow the group bits. 156 is kIdGroupJournal
// and the rest run 379-387.
constexpr GroupBox kGroupBoxes[kGroupCount] = {{156, u"Journal"},  {379, u"Review"},       {380, u"Chapter"},
                                               {381, u"Book"},     {382, u"Abstract"},     {383, u"Presentation"},
                                               {384, u"Letter"},   {385, u"1:"},           {386, u"2:"},
                                               {387, u"3:"}};

// Each entry's item data holds the text to insert. The insert buttons therefore read currentData
// rather than the visible label.
QComboBox* InsertCombo(QWidget* parent, int id, const Insertable* items, std::size_t count) {
  auto* combo = new QComboBox(parent);
  SetControlId(combo, id);
  for (std::size_t i = 0; i < count; ++i) combo->addItem(ToQString(items[i].label), ToQString(items[i].text));
  return combo;
}

// Runs `taken` whenever `widget` loses the focus.
class FocusOutFilter : public QObject {
 public:
  // The filter is a QObject child of `parent`, so Qt deletes it with that page.
  FocusOutFilter(QObject* parent, std::function<void()> taken) : QObject(parent), taken_(std::move(taken)) {}
  // Only observes the event: it returns the base class answer (false), so the watched control
  // still handles its own focus change.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut && taken_) taken_();
    return QObject::eventFilter(watched, event);
  }

 private:
  // May be empty, and then focus-out does nothing.
  std::function<void()> taken_;
};

// The template control of a page: an edit, or an editable combo of the recent
// templates.
struct TemplateControl {
  // Set in the editor form only. MakeTemplateControl sets exactly one of the two pointers.
  QLineEdit* edit = nullptr;
  // Set in the export and print forms, editable, and listing the recent templates.
  QComboBox* combo = nullptr;
  // Returns whichever control is set, for layout, ids and the focus filter.
  QWidget* widget() const { return edit != nullptr ? static_cast<QWidget*>(edit) : combo; }
  // For the combo this reads the edited text, which need not be one of its items.
  std::u16string Text() const {
    return (edit != nullptr ? edit->text() : combo->currentText()).toStdU16String();
  }
  void SetText(const std::u16string& text) {
    // In the combo this replaces the edit text without adding an item or changing the list.
    if (edit != nullptr) edit->setText(ToQString(text));
    else combo->setEditText(ToQString(text));
  }
  // Puts a field letter or symbol in: at the caret of the edit, appended to the
  // combo's text.
  void Insert(const QString& text) {
    // The edit inserts at its caret, replacing any selection. The combo always appends at the end,
    // whatever its caret.
    if (edit != nullptr) edit->insert(text);
    else combo->setEditText(combo->currentText() + text);
  }
};

// Both forms get the same length limit and the same control id kIdTemplate. The exception page's
// edit reuses that id, so a control is found within its page.
TemplateControl MakeTemplateControl(QWidget* page, bool combo, const FormatState& state, const std::u16string& text) {
  TemplateControl t;
  if (combo) {
    t.combo = new QComboBox(page);
    t.combo->setEditable(true);
    // Empty entries of the recent list are skipped, so the combo holds only non-empty templates.
    for (const std::u16string& recent : state.RecentFormatList)
      if (!recent.empty()) t.combo->addItem(ToQString(recent));
    // Set after the items are added: adding to an empty combo makes the first recent template
    // current. Without this line that template, not the format's own, would show.
    t.combo->setEditText(ToQString(text));
    t.combo->lineEdit()->setMaxLength(kPendingTemplateUnits - 1);
  } else {
    t.edit = new QLineEdit(ToQString(text), page);
    t.edit->setMaxLength(kPendingTemplateUnits - 1);
  }
  SetControlId(t.widget(), kIdTemplate);
  return t;
}

// The preview of a page: the view and its caption.
struct PreviewPane {
  QTextEdit* view = nullptr;
  QLabel* caption = nullptr;
};
// The caption and view get fixed ids; the page's layout places them.
PreviewPane MakePreview(QWidget* page) {
  PreviewPane p;
  p.caption = new QLabel(page);
  SetControlId(p.caption, kIdPreviewCaption);
  p.view = new QTextEdit(page);
  // Read-only, so the preview text is only ever written by PreviewCitation.
  p.view->setReadOnly(true);
  p.view->setMinimumHeight(90);
  SetControlId(p.view, kIdPreview);
  return p;
}

// Appends one text run with the style flags (kStyle* bits) to the document.
void AppendRun(QTextCursor& cursor, const QString& text, int styles) {
  QTextCharFormat f;
  f.setFontItalic((styles & kStyleItalic) != 0);
  f.setFontWeight((styles & kStyleBold) != 0 ? QFont::Bold : QFont::Normal);
  f.setFontUnderline((styles & kStyleUnderline) != 0);
  if (styles & kStyleSuper) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  else if (styles & kStyleSub) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
  cursor.insertText(text, f);
}

// A style code of a tag run or a decoration segment applied to the flags.
int ApplyStyleCode(int styles, int code) {
  // A closing code clears its bits and an opening one adds them. For example, styles bold|italic
  // with code kStyleClosing|kStyleItalic leaves bold only.
  if (code & kStyleClosing) return styles & ~(code & ~kStyleClosing);
  return styles | code;
}

}  // namespace

// Reads the record at list position `position` (1-based, through list.order) and lets the record
// plug-in see it. It compiles the main template as slot 0 and every exception slot that has both a
// condition and a command. It picks the slot from the record's flags, formats the segments and
// renders them as styled runs.
int PreviewCitation(FormatEditorContext& context, const OutputFormat& format, int position, QTextEdit* view,
                    QLabel* caption) {
  // Every failure clears the view, shows "表示不能" and returns -1.
  auto fail = [&] {
    if (view != nullptr) view->clear();
    if (caption != nullptr) caption->setText(ToQString(u"表示不能"));
    return -1;
  };
  DatabaseState* db = context.database;
  // Positions run 1..listLength. Zero, negative, past the end or no database all fail.
  if (db == nullptr || position < 1 || position > db->list.listLength) return fail();
  // Reads into the database's shared scratch buffer, overwriting whatever the buffer held before.
  RecordBuffer& record = db->buffers->scratch;
  const int recordNumber = db->list.order[static_cast<std::size_t>(position)];
  if (ReadRecord(*db, record, recordNumber) < 0) return fail();
  // Without hooks an empty OutputHooks stands in, so the plug-in call below needs no null check.
  static const OutputHooks kNoHooks;
  const OutputHooks& hooks = context.outputHooks != nullptr ? *context.outputHooks : kNoHooks;
  std::u16string answer;
  CallOutputRecordPlugin(hooks, record, position, 1, answer);
  auto output = std::make_unique<OutputState>();
  const bool untagged = (format.OutputFlags & kOutputUntagged) != 0;
  // counts[0] is the main template and counts[1..kExceptionCount] the slots. A skipped slot keeps
  // 0.
  int counts[kExceptionCount + 1] = {};
  counts[0] = CompileTemplate(output->Templates, GetStandardFormatString(format), 0, 0, untagged);
  for (int i = 1; i <= kExceptionCount; ++i) {
    const std::u16string_view command = SlotText(format.ExceptionCommand[i]);
    // A slot with no condition bits or an empty command is not compiled.
    if (format.ExceptionItem[i] == 0 || command.empty()) continue;
    counts[i] = CompileTemplate(output->Templates, command, 0, i, untagged);
    // A slot that compiled to nothing or failed has its stored item count zeroed in the compiled
    // list.
    if (counts[i] <= 0) output->Templates.list[static_cast<std::size_t>(i)].count = 0;
  }
  // An out-of-range answer falls back to the main template.
  int slot = ChooseExceptionFormat(format, output->Templates, RecordFlags(record));
  if (slot < 0 || slot > kExceptionCount) slot = 0;
  // The chosen template must have items. For example, an empty main template gives counts[0] = 0,
  // and the preview shows "表示不能".
  if (counts[slot] <= 0) return fail();
  // A copy, so the numbering change below never reaches the sheet's format.
  OutputFormat working = format;
  std::u16string label;
  // Any nonzero Numbering is normalized to 1. The label is always formatted for number 1 and
  // followed by a space, whatever the record's position.
  if (working.Numbering != 0) {
    working.Numbering = 1;
    PrepareNumberLabel(*output, working, 1, 1, 0, 0);
    FormatNumberLabel(*output, working, label, 1);
    label += u' ';
  }
  FormatterContext formatter;
  formatter.groups = context.groups;
  // The same split markers that the option page lists.
  formatter.markers = &context.state().SplitMarkers;
  std::vector<FormatSegment> segments;
  const CompiledTemplate& t = output->Templates.list[static_cast<std::size_t>(slot)];
  // A formatting failure fails the whole preview, and the view is cleared rather than left
  // half-written.
  if (BuildFormatSegments(formatter, record, working, segments, t.items.data(), counts[slot], 1, recordNumber) < 0)
    return fail();
  if (view != nullptr) {
    view->clear();
    QTextCursor cursor(view->document());
    int styles = 0;
    // The number label is written plain, before any segment's style applies.
    if (!label.empty()) AppendRun(cursor, ToQString(label), styles);
    // The record id shown is the record number, not the list position. For example, record 57 at
    // position 3 gives "[#57] ".
    if (working.RecordId != 0) AppendRun(cursor, QStringLiteral("[#%1] ").arg(recordNumber), styles);
    std::vector<StyleRun> runs;
    // The style flags carry across segments. Tab segments write a tab in the current style, other
    // non-text segments are style codes for what follows, and text segments may hold style tags of
    // their own.
    for (const FormatSegment& segment : segments) {
      if (segment.type == kSegmentTab) {
        AppendRun(cursor, QStringLiteral("\t"), styles);
      } else if (segment.type != kSegmentText) {
        styles = ApplyStyleCode(styles, segment.type);
      } else {
        ParseStyleTags(segment.text, runs);
        for (const StyleRun& run : runs) {
          if (run.type != kStylePlain) {
            styles = ApplyStyleCode(styles, run.type);
            continue;
          }
          // A run's start and length index into this segment's text.
          QString text = ToQString(std::u16string_view(segment.text).substr(run.start, run.length));
          // CRLF line ends become single newlines before insertion.
          text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
          AppendRun(cursor, text, styles);
        }
      }
    }
  }
  // For example, slot 4 gives "例外書式4" and slot 0 gives "標準書式".
  if (caption != nullptr)
    caption->setText(slot == 0 ? ToQString(u"標準書式") : ToQString(u"例外書式") + QString::number(slot));
  return slot;
}

// Every page edits the copies f and t. The caller's `format` and `title` are written only after
// OK, at the end. The page lambdas capture this function's locals by reference, which stay alive
// through exec.
int EditListFormat(WindowHandle owner, FormatEditorContext& context, OutputFormat& format, std::u16string& title,
                   bool numberingRequired, int mode) {
  FormatState& state = context.state();
  const bool editForm = mode == kListSheetEditor;
  const bool printForm = mode == kListSheetPrint;
  // The working copy. Cancelling simply drops it.
  OutputFormat f = format;
  std::u16string t = title;
  // A pending template taken for the caller's format follows its copy.
  const std::u16string callerPending(PendingTemplateOf(format));
  if (!callerPending.empty()) SetPendingTemplate(&f, callerPending);
  // Wrapping starts on when CharPerLine is nonzero. The spin boxes then show the format's own
  // width and indent, and otherwise the proposed defaults.
  bool wrap = f.CharPerLine != 0;
  const int proposedWidth = wrap ? f.CharPerLine : kWrapWidthProposed;
  const int proposedIndent = wrap ? f.HeadSpace : kWrapIndentProposed;
  // Local to the sheet. The next-record buttons move it, but context.currentPosition is not
  // changed.
  int position = context.currentPosition;
  static const OutputHooks kNoHooks;
  const OutputHooks& hooks = context.outputHooks != nullptr ? *context.outputHooks : kNoHooks;
  // Lives until this function returns, so it spans the dialog's exec.
  RecordPluginScope pluginScope(hooks);
  // The plug-in is loaded only when a database exists, using the same scratch buffer the preview
  // reads into.
  if (context.database != nullptr)
    LoadOutputRecordPlugin(hooks, owner, context.database->buffers->scratch, f);

  FormatSheet sheet(ToQWidget(owner), QStringLiteral("QibListFormatSheet"), ToQString(u"文献ﾘｽﾄの書式"),
                    context.Help());
  const WindowHandle sheetHandle = ToWindowHandle(&sheet);
  // These lambdas read context on each call, so they see the database as it is at click time.
  auto recordCount = [&] { return context.RecordCount(); };
  auto listLength = [&] { return context.database != nullptr ? context.database->list.listLength : 0; };
  // Returns -1 with no database or when reading fails. It shares the scratch buffer with the
  // preview, which rereads its own record each time.
  auto recordFlagsAt = [&](int pos) -> int {
    if (context.database == nullptr) return -1;
    RecordBuffer& r = context.database->buffers->scratch;
    if (ReadRecordFields(*context.database, r, context.database->list.order[static_cast<std::size_t>(pos)], 0) < 0)
      return -1;
    return RecordFlags(r);
  };

  // ---- page 1: 書式定義 --------------------------------------------------------
  QLineEdit* titleEdit = nullptr;
  // These pointers are filled while their pages are built. The lambdas read them through
  // references, so they must be set before any signal fires.
  QComboBox* styles = nullptr;
  QSpinBox* firstNumber = nullptr;
  TemplateControl mainTemplate;
  PreviewPane mainPreview;
  // Stays null until the exception page is built, so refreshPreviews checks it.
  PreviewPane slotPreview;
  // Both pages preview the current record under the edited format, so every
  // change of the format or of the record redraws both.
  auto refreshPreviews = [&] {
    PreviewCitation(context, f, position, mainPreview.view, mainPreview.caption);
    if (slotPreview.view != nullptr) PreviewCitation(context, f, position, slotPreview.view, slotPreview.caption);
  };
  // Skips an unchanged text, so a focus-out without edits takes nothing. The previews redraw only
  // when TakeListTemplate does not refuse the text.
  auto takeMainTemplate = [&] {
    const std::u16string text = mainTemplate.Text();
    const std::u16string current = GetStandardFormatString(f);
    if (text == current) return;
    if (TakeListTemplate(sheetHandle, state, f, text, editForm) != kTemplateRefused) refreshPreviews();
  };
  // The take callback. Style 0 means unnumbered. In the editor form with numberingRequired, style
  // 0 is refused with a message and style 2 is forced. It then stores the title, the first number
  // and the template.
  QWidget* main = sheet.AddPage(editForm ? QStringLiteral("QibFormatMain2") : QStringLiteral("QibFormatMain"),
                                ToQString(u"書式定義"), kHelpListMain, [&] {
                                  int style = styles->currentIndex();
                                  if (style != 0) {
                                    f.Numbering = 1;
                                    // Numbered lists start at 1 or more. For example, StartNumber
                                    // 0 becomes 1.
                                    if (f.StartNumber <= 0) f.StartNumber = 1;
                                  } else if (editForm && numberingRequired) {
                                    ShowMessage(sheetHandle, kMsgListNeedsNumbering, kMsgKindOk, 0);
                                    style = 2;
                                    styles->setCurrentIndex(2);
                                    f.Numbering = 1;
                                  } else {
                                    f.Numbering = 0;
                                  }
                                  // The combo index itself is stored as NumberType, 0 included.
                                  f.NumberType = static_cast<int16_t>(style);
                                  t = titleEdit->text().toStdU16String();
                                  // The record count goes along with the spin box value.
                                  TakeListFirstNumber(f, firstNumber->value(), recordCount());
                                  takeMainTemplate();
                                });
  {
    auto* grid = new QGridLayout(main);
    titleEdit = new QLineEdit(ToQString(t), main);
    // One unit below kTitleOfListUnits, the size of the title slot.
    titleEdit->setMaxLength(static_cast<int>(kTitleOfListUnits) - 1);
    SetControlId(titleEdit, kIdListTitle);
    styles = new QComboBox(main);
    SetControlId(styles, kIdNumberStyle);
    styles->addItems(NumberStyleLabels());
    // Unnumbered shows row 0. Otherwise NumberType is clamped into the combo's rows.
    styles->setCurrentIndex(f.Numbering != 0 ? std::clamp<int>(f.NumberType, 0, kNumberStyleRows - 1) : 0);
    firstNumber = new StepRangeSpinBox(main, 0, 99999, 1, 999);
    // Qt shows "-" in place of the spin box's minimum value.
    firstNumber->setSpecialValueText(QStringLiteral("-"));
    SetControlId(firstNumber, kIdFirstNumber);
    // 0 when unnumbered, so the special text "-" shows.
    firstNumber->setValue(styles->currentIndex() == 0 ? 0 : f.StartNumber);
    // A style change updates Numbering and NumberType at once so the preview follows. The spin box
    // shows at least 1, but f.StartNumber itself changes only when the page is taken.
    QObject::connect(styles, &QComboBox::currentIndexChanged, main, [&](int style) {
      f.Numbering = style != 0 ? 1 : 0;
      f.NumberType = static_cast<int16_t>(style);
      firstNumber->setValue(style == 0 ? 0 : std::max<int>(1, f.StartNumber));
      refreshPreviews();
    });
    // A combo of recent templates in the export and print forms, and a plain edit in the editor
    // form.
    mainTemplate = MakeTemplateControl(main, !editForm, state, GetStandardFormatString(f));
    // Leaving the template control takes its text. The filter is owned by the page.
    mainTemplate.widget()->installEventFilter(new FocusOutFilter(main, takeMainTemplate));
    QPushButton* take = sheet.MakeButton(ToQString(u"更新"), kIdTakeTemplate);
    QObject::connect(take, &QPushButton::clicked, main, takeMainTemplate);
    QPushButton* sample = sheet.MakeButton(ToQString(u"実例"), kIdSample);
    QObject::connect(sample, &QPushButton::clicked, main, [&] {
      std::u16string text;
      // ChooseFormatBySample returns the sample index 0-2, or -1 when cancelled. A chosen sample
      // is taken at once.
      if (ChooseFormatBySample(sheetHandle, context, text) >= 0) {
        mainTemplate.SetText(text);
        takeMainTemplate();
      }
    });
    QPushButton* field = sheet.MakeButton(ToQString(u"項目"), kIdInsertField);
    QComboBox* fields = InsertCombo(main, kIdFieldItems, kFieldItems, std::size(kFieldItems));
    QPushButton* symbol = sheet.MakeButton(ToQString(u"記号"), kIdInsertSymbol);
    QComboBox* symbols = InsertCombo(main, kIdSymbols, kSymbols, std::size(kSymbols));
    // Only the combo pointer is captured by value. mainTemplate is read through the reference and
    // is assigned above before any click.
    QObject::connect(field, &QPushButton::clicked, main, [&, fields] { mainTemplate.Insert(fields->currentData().toString()); });
    QObject::connect(symbol, &QPushButton::clicked, main, [&, symbols] { mainTemplate.Insert(symbols->currentData().toString()); });
    QPushButton* next = sheet.MakeButton(ToQString(u"該当ﾚｺｰﾄﾞ"), kIdNextRecord);
    QObject::connect(next, &QPushButton::clicked, main, [&] {
      // The next other record written by the main template, wrapping.
      const int n = listLength();
      // Compiled afresh from f on each click, so unsaved slot edits count only once taken into f.
      auto output = std::make_unique<OutputState>();
      const bool untagged = (f.OutputFlags & kOutputUntagged) != 0;
      CompileTemplate(output->Templates, GetStandardFormatString(f), 0, 0, untagged);
      // Every slot with a nonzero condition is compiled here, whatever its command.
      for (int i = 1; i <= kExceptionCount; ++i) {
        if (f.ExceptionItem[i] != 0)
          CompileTemplate(output->Templates, SlotText(f.ExceptionCommand[i]), 0, i, untagged);
      }
      auto byMain = [&](int pos) {
        const int flags = recordFlagsAt(pos);
        return flags >= 0 && ChooseExceptionFormat(f, output->Templates, flags) == 0;
      };
      // The loop visits each other position once, wrapping, and never the current one. For
      // example, with n = 5 and position 4, it tries 5, 1, 2 and 3.
      for (int step = 1; step < n; ++step) {
        const int pos = (position - 1 + step) % n + 1;
        if (byMain(pos)) {
          position = pos;
          refreshPreviews();
          return;
        }
      }
      // If no other record matches but the current one does, the sheet beeps. Otherwise it shows
      // the no-match message.
      if (n > 0 && position >= 1 && position <= n && byMain(position)) context.Beep();
      else ShowMessage(sheetHandle, kMsgNoMatchingRecord, kMsgKindOk, 0);
    });
    mainPreview = MakePreview(main);
    grid->addWidget(new QLabel(ToQString(u"ﾀｲﾄﾙ"), main), 0, 0);
    grid->addWidget(titleEdit, 0, 1, 1, 3);
    grid->addWidget(new QLabel(ToQString(u"番号"), main), 1, 0);
    grid->addWidget(styles, 1, 1);
    grid->addWidget(firstNumber, 1, 2);
    grid->addWidget(new QLabel(ToQString(u"書式"), main), 2, 0);
    grid->addWidget(mainTemplate.widget(), 2, 1, 1, 2);
    grid->addWidget(take, 2, 3);
    grid->addWidget(sample, 3, 0);
    grid->addWidget(field, 3, 1);
    grid->addWidget(fields, 3, 2);
    grid->addWidget(symbol, 4, 1);
    grid->addWidget(symbols, 4, 2);
    if (!editForm) {
      // Export and print forms only.
      QPushButton* library = sheet.MakeButton(ToQString(u"書式ﾌｧｲﾙ"), kIdListLibrary);
      grid->addWidget(library, 4, 0);
      QObject::connect(library, &QPushButton::clicked, main, [&] {
        // A temporary citation format seeded with the sheet's list part and title, so the chooser
        // starts from the current values. When it returns 1, both come back into f and t and the
        // controls are reloaded.
        auto chosen = std::make_unique<CitationFormat>();
        InitCitationFormat(state, chosen.get(), 0);
        chosen->List = f;
        SetSlotText(chosen->TitleOfList, t);
        if (ChooseFormatFromFile(sheetHandle, *context.dialogs, *chosen, kFormatFromListPage) == 1) {
          f = chosen->List;
          t = std::u16string(SlotText(chosen->TitleOfList));
          titleEdit->setText(ToQString(t));
          // Setting the index also fires the style handler, which rewrites Numbering and
          // NumberType from the index.
          styles->setCurrentIndex(f.Numbering != 0 ? f.NumberType : 0);
          mainTemplate.SetText(GetStandardFormatString(f));
          refreshPreviews();
        }
      });
    }
    grid->addWidget(next, 4, 3);
    grid->addWidget(mainPreview.caption, 5, 0, 1, 4);
    grid->addWidget(mainPreview.view, 6, 0, 1, 4);
  }

  // ---- page 2: 例外書式 --------------------------------------------------------
  int slot = 1;
  QComboBox* slotBox = nullptr;
  QLineEdit* slotTemplate = nullptr;
  QCheckBox* alphaOnly = nullptr;
  QCheckBox* nonAlphaOnly = nullptr;
  QCheckBox* groupBoxes[kGroupCount] = {};
  QPushButton* slotNext = nullptr;
  // Builds the condition word from the boxes. For example, "Alphabeticalのみ" with Review (g = 1)
  // gives kFormatNotJapanese | kGroupJournal << 1.
  auto condition = [&] {
    int c = 0;
    if (alphaOnly->isChecked()) c |= kFormatNotJapanese;
    if (nonAlphaOnly->isChecked()) c |= kFormatJapaneseOnly;
    for (int g = 0; g < kGroupCount; ++g)
      if (groupBoxes[g]->isChecked()) c |= kGroupJournal << g;
    return c;
  };
  // Loads slot `slot` into the controls. A language box shows checked only when exactly its own
  // bit of the two is set. The next-record button is enabled only when some group bit is set.
  auto showSlot = [&] {
    const int c = f.ExceptionItem[slot];
    slotTemplate->setText(ToQString(SlotText(f.ExceptionCommand[slot])));
    alphaOnly->setChecked((c & (kFormatNotJapanese | kFormatJapaneseOnly)) == kFormatNotJapanese);
    nonAlphaOnly->setChecked((c & (kFormatNotJapanese | kFormatJapaneseOnly)) == kFormatJapaneseOnly);
    for (int g = 0; g < kGroupCount; ++g) groupBoxes[g]->setChecked((c & (kGroupJournal << g)) != 0);
    slotNext->setEnabled((c & kGroupAllBits) != 0);
    refreshPreviews();
  };
  // Writes the edit and the boxes into slot `slot`. It must run before `slot` changes, or the
  // edits land in the wrong slot.
  auto saveSlot = [&] {
    SaveExceptionSlot(sheetHandle, f, slot, slotTemplate->text().toStdU16String(), condition());
  };
  QWidget* exceptions = sheet.AddPage(QStringLiteral("QibFormatException"), ToQString(u"例外書式"),
                                      kHelpListException, [&] {
                                        // The take callback saves the shown slot before the
                                        // preview redraws.
                                        saveSlot();
                                        refreshPreviews();
                                      });
  {
    auto* grid = new QGridLayout(exceptions);
    slotBox = new QComboBox(exceptions);
    SetControlId(slotBox, kIdExceptionSlot);
    // Right-aligned to two characters, " 1" .. "10".
    for (int i = 1; i <= kExceptionCount; ++i) slotBox->addItem(QStringLiteral("%1").arg(i, 2));
    slotTemplate = new QLineEdit(exceptions);
    // One unit below kCommandUnits, the size of the command slot.
    slotTemplate->setMaxLength(static_cast<int>(kCommandUnits) - 1);
    // The same id as the main page's template control.
    SetControlId(slotTemplate, kIdTemplate);
    alphaOnly = new QCheckBox(ToQString(u"Alphabeticalのみ"), exceptions);
    nonAlphaOnly = new QCheckBox(ToQString(u"Non-alphabeticalのみ"), exceptions);
    SetControlId(alphaOnly, kIdAlphabeticalOnly);
    SetControlId(nonAlphaOnly, kIdNonAlphabeticalOnly);
    // Connected to clicked, not toggled, so only user clicks enforce the exclusion. showSlot's
    // setChecked does not, and unchecking the other box does not fire its own handler.
    QObject::connect(alphaOnly, &QCheckBox::clicked, exceptions, [&](bool on) {
      if (on) nonAlphaOnly->setChecked(false);
    });
    QObject::connect(nonAlphaOnly, &QCheckBox::clicked, exceptions, [&](bool on) {
      if (on) alphaOnly->setChecked(false);
    });
    auto* groups = new QGroupBox(ToQString(u"ｸﾞﾙｰﾌﾟ"), exceptions);
    auto* groupGrid = new QGridLayout(groups);
    for (int g = 0; g < kGroupCount; ++g) {
      groupBoxes[g] = new QCheckBox(ToQString(kGroupBoxes[g].label), groups);
      SetControlId(groupBoxes[g], kGroupBoxes[g].id);
      // Five boxes per row: g / 5 is the row and g % 5 the column, so the 10 groups fill two rows.
      groupGrid->addWidget(groupBoxes[g], g / 5, g % 5);
      // Connected to toggled, so showSlot's programmatic checks also run it. slotNext is read
      // through the reference and is assigned below before the first showSlot.
      QObject::connect(groupBoxes[g], &QCheckBox::toggled, exceptions,
                       [&] { slotNext->setEnabled((condition() & kGroupAllBits) != 0); });
    }
    // The old slot is saved before switching. An index equal to the current slot does nothing, so
    // reselecting neither saves nor reloads.
    QObject::connect(slotBox, &QComboBox::currentIndexChanged, exceptions, [&](int index) {
      if (index + 1 == slot) return;
      saveSlot();
      slot = index + 1;
      showSlot();
    });
    QPushButton* sample = sheet.MakeButton(ToQString(u"実例"), kIdSample);
    QObject::connect(sample, &QPushButton::clicked, exceptions, [&] {
      std::u16string text;
      if (ChooseFormatBySample(sheetHandle, context, text) >= 0) slotTemplate->setText(ToQString(text));
    });
    QPushButton* field = sheet.MakeButton(ToQString(u"項目"), kIdInsertField);
    QComboBox* fields = InsertCombo(exceptions, kIdFieldItems, kFieldItems, std::size(kFieldItems));
    QPushButton* symbol = sheet.MakeButton(ToQString(u"記号"), kIdInsertSymbol);
    QComboBox* symbols = InsertCombo(exceptions, kIdSymbols, kSymbols, std::size(kSymbols));
    QObject::connect(field, &QPushButton::clicked, exceptions,
                     [&, fields] { slotTemplate->insert(fields->currentData().toString()); });
    QObject::connect(symbol, &QPushButton::clicked, exceptions,
                     [&, symbols] { slotTemplate->insert(symbols->currentData().toString()); });
    QPushButton* numbered = sheet.MakeButton(ToQString(u"順番表示"), kIdNumberedView);
    QPushButton* grouped = sheet.MakeButton(ToQString(u"ｸﾞﾙｰﾌﾟ別表示"), kIdGroupedView);
    // Saves the shown slot first so the view sees its edits. A chosen slot 1-10 becomes current:
    // `slot` is set before the index changes and the combo's signals are blocked, so the change
    // handler does not run. showSlot then reloads in every case, since the view may have changed
    // f.
    auto view = [&](int kind) {
      saveSlot();
      const int chosen = ShowExceptionFormatView(sheetHandle, context, f, kind);
      if (chosen >= 1 && chosen <= kExceptionCount) {
        slot = chosen;
        const QSignalBlocker block(slotBox);
        slotBox->setCurrentIndex(chosen - 1);
      }
      showSlot();
    };
    // Captures the lambda by copy. Its own captures are references to locals that live until
    // return.
    QObject::connect(numbered, &QPushButton::clicked, exceptions, [view] { view(kNumberedView); });
    QObject::connect(grouped, &QPushButton::clicked, exceptions, [view] { view(kGroupedView); });
    slotNext = sheet.MakeButton(ToQString(u"該当ﾚｺｰﾄﾞ"), kIdNextRecord);
    QObject::connect(slotNext, &QPushButton::clicked, exceptions, [&] {
      // The next other record the slot's condition applies to, wrapping.
      const int c = condition();
      const int n = listLength();
      for (int step = 1; step < n; ++step) {
        const int pos = (position - 1 + step) % n + 1;
        const int flags = recordFlagsAt(pos);
        if (flags >= 0 && FormatAppliesToRecord(c, flags)) {
          position = pos;
          refreshPreviews();
          return;
        }
      }
      // If no other record matches, the current record is checked so the sheet beeps rather than
      // reports no match.
      const int flags = n > 0 && position >= 1 && position <= n ? recordFlagsAt(position) : -1;
      if (flags >= 0 && FormatAppliesToRecord(c, flags)) context.Beep();
      else ShowMessage(sheetHandle, kMsgNoMatchingRecord, kMsgKindOk, 0);
    });
    slotPreview = MakePreview(exceptions);
    grid->addWidget(slotBox, 0, 0);
    grid->addWidget(slotTemplate, 0, 1, 1, 3);
    grid->addWidget(sample, 1, 0);
    grid->addWidget(field, 1, 1);
    grid->addWidget(fields, 1, 2);
    grid->addWidget(symbol, 2, 1);
    grid->addWidget(symbols, 2, 2);
    grid->addWidget(alphaOnly, 3, 0);
    grid->addWidget(nonAlphaOnly, 3, 1);
    grid->addWidget(groups, 4, 0, 1, 4);
    grid->addWidget(numbered, 5, 0);
    grid->addWidget(grouped, 5, 1);
    grid->addWidget(slotNext, 5, 3);
    grid->addWidget(slotPreview.caption, 6, 0, 1, 4);
    grid->addWidget(slotPreview.view, 7, 0, 1, 4);
    // The page opens on slot 1.
    showSlot();
  }

  // ---- page 3: 著者の書式 --------------------------------------------------------
  std::unique_ptr<AuthorListBoxes> authorLists;
  std::unique_ptr<AuthorNameBoxes> authorNames;
  QWidget* authors = sheet.AddPage(QStringLiteral("QibFormatAuthor"), ToQString(u"著者の書式"), kHelpListAuthor, [&] {
    // The counts are taken before the rest of the author list boxes.
    TakeListAuthorCounts(f, authorLists->AuthorNumber(), authorLists->LeadingAuthor());
    authorLists->Take(f);
    refreshPreviews();
  });
  {
    auto* layout = new QVBoxLayout(authors);
    auto* grid = new QGridLayout;
    // The list boxes are placed from row 0 of their own grid. The name boxes follow below them in
    // the page's layout.
    authorLists = std::make_unique<AuthorListBoxes>(authors, grid, 0, f);
    layout->addLayout(grid);
    authorNames = std::make_unique<AuthorNameBoxes>(authors, layout, context, f);
  }

  // ---- page 4: 出典の書式 ----------------------------------------------------------
  QCheckBox* sourceCapitals = nullptr;
  // Taking only redraws: the boxes on this page write f directly when clicked.
  QWidget* source =
      sheet.AddPage(QStringLiteral("QibFormatSource"), ToQString(u"出典の書式"), kHelpListSource, refreshPreviews);
  {
    // With both page flags set, start-page-only wins. This runs before the boxes read f, so they
    // open consistent.
    if ((f.PageFlags & kReformPage) && (f.PageFlags & kStartPageOnly)) f.PageFlags &= ~kReformPage;
    auto* layout = new QVBoxLayout(source);
    auto box = [&](const char16_t* text, int id, bool on) {
      auto* b = new QCheckBox(ToQString(text), source);
      SetControlId(b, id);
      b->setChecked(on);
      layout->addWidget(b);
      return b;
    };
    QCheckBox* insert = box(u"句読点を挿入する", kIdSourcePunctInsert, (f.Punctuation & kPunctAddSourcePeriod) != 0);
    QCheckBox* remove = box(u"句読点を除去する", kIdSourcePunctRemove, (f.Punctuation & kPunctRemoveSource) != 0);
    // This box and the capitals dialog both work on the same ToUpper bit, 0x8.
    sourceCapitals = box(u"出典を大文字にする", kIdCapitals, (f.ToUpper & 0x8) != 0);
    QCheckBox* reform = box(u"ﾍﾟｰｼﾞ番号を省略形にする", kIdReformPage, (f.PageFlags & kReformPage) != 0);
    QCheckBox* startOnly = box(u"開始ﾍﾟｰｼﾞ番号のみを使用する", kIdStartPageOnly, (f.PageFlags & kStartPageOnly) != 0);
    // Clicking box a on sets bitA and clears bitB in `word`, and unchecks box b. Clicking it off
    // clears bitA only. For example, with kPunctRemoveSource set, checking insert sets
    // kPunctAddSourcePeriod, clears the remove bit and unchecks remove.
    auto exclusive = [&](QCheckBox* a, QCheckBox* b, int16_t& word, int bitA, int bitB) {
      QObject::connect(a, &QCheckBox::clicked, source, [&word, b, bitA, bitB](bool on) {
        word = static_cast<int16_t>(on ? ((word | bitA) & ~bitB) : (word & ~bitA));
        if (on) b->setChecked(false);
      });
    };
    // Each pair is wired both ways, so either box of a pair clears the other.
    exclusive(insert, remove, f.Punctuation, kPunctAddSourcePeriod, kPunctRemoveSource);
    exclusive(remove, insert, f.Punctuation, kPunctRemoveSource, kPunctAddSourcePeriod);
    exclusive(reform, startOnly, f.PageFlags, kReformPage, kStartPageOnly);
    exclusive(startOnly, reform, f.PageFlags, kStartPageOnly, kReformPage);
    QObject::connect(sourceCapitals, &QCheckBox::clicked, source, [&](bool on) {
      f.ToUpper = static_cast<int16_t>(on ? (f.ToUpper | 0x8) : (f.ToUpper & ~0x8));
    });
    layout->addStretch();
  }

  // ---- page 5: ｵﾌﾟｼｮﾝ -----------------------------------------------------------------
  QRadioButton* wrapOn = nullptr;
  QSpinBox* width = nullptr;
  QSpinBox* indent = nullptr;
  // The print form never wraps. The width and indent are taken only when wrapping.
  QWidget* options = sheet.AddPage(QStringLiteral("QibFormatOption"), ToQString(u"ｵﾌﾟｼｮﾝ"), kHelpListOption, [&] {
    wrap = !printForm && wrapOn->isChecked();
    if (wrap) TakeWrapValues(f, width->value(), indent->value());
    refreshPreviews();
  });
  {
    auto* grid = new QGridLayout(options);
    QPushButton* plugin = sheet.MakeButton(ToQString(u"ﾌﾟﾗｸﾞｲﾝDLL"), kIdRecordPlugin);
    auto* pluginName = new QLabel(options);
    SetControlId(pluginName, kIdRecordPluginName);
    // Reads f at call time, so the label follows the plug-in the chooser stores. An empty
    // FilterDll shows "- (なし)".
    auto showPlugin = [&f, pluginName] {
      const std::u16string_view name = SlotText(f.FilterDll);
      pluginName->setText(name.empty() ? ToQString(u"- (なし)") : ToQString(name));
    };
    showPlugin();
    // Disabled when the context gives no chooser.
    plugin->setEnabled(static_cast<bool>(context.chooseRecordPlugin));
    QObject::connect(plugin, &QPushButton::clicked, options, [&, showPlugin] {
      // A failed choice clears FilterDll, so no plug-in is left named.
      if (!context.chooseRecordPlugin(sheetHandle, f)) SetSlotText(f.FilterDll, u"");
      showPlugin();
    });
    QPushButton* upper = sheet.MakeButton(ToQString(u"大文字設定"), kIdToUpperButton);
    QObject::connect(upper, &QPushButton::clicked, options, [&] {
      EditUppercaseFields(sheetHandle, context, f);
      // The capital boxes of the author and source pages show the same bits.
      authorNames->Refresh();
      sourceCapitals->setChecked((f.ToUpper & 0x8) != 0);
    });
    auto* noWrap = new QRadioButton(ToQString(u"改行をしない"), options);
    wrapOn = new QRadioButton(ToQString(u"改行する"), options);
    SetControlId(noWrap, kIdNoWrap);
    SetControlId(wrapOn, kIdWrap);
    auto* wrapGroup = new QButtonGroup(options);
    wrapGroup->addButton(noWrap);
    wrapGroup->addButton(wrapOn);
    (wrap && !printForm ? wrapOn : noWrap)->setChecked(true);
    width = new QSpinBox(options);
    // The width ranges 0-999 and the indent 0-99.
    width->setRange(0, 999);
    width->setValue(proposedWidth);
    SetControlId(width, kIdWrapWidth);
    indent = new QSpinBox(options);
    indent->setRange(0, 99);
    indent->setValue(proposedIndent);
    SetControlId(indent, kIdWrapIndent);
    // The width and indent are usable only while wrapping is chosen.
    auto enableWrap = [&] {
      width->setEnabled(wrapOn->isChecked());
      indent->setEnabled(wrapOn->isChecked());
    };
    enableWrap();
    // In the print form wrapping is refused: the sheet beeps and the no-wrap button is checked
    // again, which the exclusive button group turns off the wrap button for.
    QObject::connect(wrapOn, &QRadioButton::clicked, options, [&, noWrap, enableWrap] {
      if (printForm) {
        context.Beep();
        noWrap->setChecked(true);
      }
      enableWrap();
    });
    QObject::connect(noWrap, &QRadioButton::clicked, options, enableWrap);
    auto* recordId = new QCheckBox(ToQString(u"ﾚｺｰﾄﾞID書き込み"), options);
    SetControlId(recordId, kIdRecordIdOption);
    recordId->setChecked(f.RecordId != 0);
    // RecordId is stored as 1 or 0.
    QObject::connect(recordId, &QCheckBox::clicked, options, [&](bool on) { f.RecordId = on ? 1 : 0; });
    auto* untagged = new QCheckBox(ToQString(u"ﾀｸﾞ無しﾃｷｽﾄﾌｧｲﾙ形式"), options);
    SetControlId(untagged, kIdUntaggedOption);
    untagged->setChecked((f.OutputFlags & kOutputUntagged) != 0);
    QObject::connect(untagged, &QCheckBox::clicked, options, [&](bool on) {
      f.OutputFlags = static_cast<int16_t>(on ? (f.OutputFlags | kOutputUntagged) : (f.OutputFlags & ~kOutputUntagged));
    });
    grid->addWidget(plugin, 0, 0);
    grid->addWidget(pluginName, 0, 1, 1, 3);
    grid->addWidget(upper, 1, 0);
    grid->addWidget(noWrap, 2, 0);
    grid->addWidget(wrapOn, 3, 0);
    grid->addWidget(new QLabel(ToQString(u"行幅"), options), 3, 1);
    grid->addWidget(width, 3, 2);
    grid->addWidget(new QLabel(ToQString(u"字下げ"), options), 4, 1);
    grid->addWidget(indent, 4, 2);
    grid->addWidget(recordId, 5, 0);
    grid->addWidget(untagged, 6, 0);
    // Read-only labels of the state's split markers. Their ids run from kIdMarkerAuthors up to
    // kIdMarkerAuthors + 3, in rows 7-10.
    const FieldSplitMarkers& markers = state.SplitMarkers;
    const std::u16string_view texts[4] = {markers.author, markers.title, markers.source, markers.general};
    const char16_t* labels[4] = {u"著者", u"表題", u"出典", u"一般"};
    for (int i = 0; i < 4; ++i) {
      auto* marker = new QLabel(ToQString(texts[i]), options);
      SetControlId(marker, kIdMarkerAuthors + i);
      grid->addWidget(new QLabel(ToQString(labels[i]), options), 7 + i, 0);
      grid->addWidget(marker, 7 + i, 1);
    }
  }

  // Pages are finished first, and the preview is drawn once before the dialog shows.
  sheet.Finish();
  refreshPreviews();
  const int answer = sheet.exec();
  // Any answer other than Accepted counts as cancelled.
  if (answer != QDialog::Accepted) {
    // The copy is dropped with any template taken for it; the caller's stays.
    SetPendingTemplate(callerPending.empty() ? nullptr : &format, callerPending);
    return 0;
  }
  // Printing keeps the caller's wrap values untouched. Without wrapping, CharPerLine 0 marks it
  // off. With wrapping, the values are already in f.
  if (printForm) {
    f.CharPerLine = format.CharPerLine;
    f.HeadSpace = format.HeadSpace;
  } else if (!wrap) {
    f.CharPerLine = 0;
  }
  // The pending template belongs to the copy. It is read before the assignment and re-attached to
  // `format`, which the caller keeps after f is gone.
  const std::u16string pending(PendingTemplateOf(f));
  format = f;
  title = t;
  // The export and print forms also update the current format's list part. The editor form leaves
  // it alone.
  if (mode != kListSheetEditor) state.CurrentFormat.List = f;
  SetPendingTemplate(pending.empty() ? nullptr : &format, pending);
  return 1;
}

}  // namespace qib
