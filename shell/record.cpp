// QibRecord: the record window's view (panes, state button, field controls,
// combos, buttons, painted labels), its layout, loading a row into the edit
// buffer, saving it through the record store, and committing fields.
#include "shell/record.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "core/fileutil.h"
#include "core/messages.h"
#include "storage/recordstore.h"
#include "platform/beep.h"
#include "platform/collate.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "shell/controlkeys.h"
#include "shell/fieldeditui.h"
#include "shell/recordcommands.h"

namespace qib {
namespace {

// A display pane: right-aligned text on the list's background, as the number,
// ID and date panes show it.
class RecordPane : public QWidget {
 public:
  // The object name lets the pane be found by its pane name; the white Window colour with
  // auto-fill gives the list-like background.
  RecordPane(QWidget* parent, const char* name, std::function<void()> onDoubleClick = {})
      : QWidget(parent), onDoubleClick_(std::move(onDoubleClick)) {
    setObjectName(QString::fromLatin1(name));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
  }
  // Unchanged text is skipped so repeated RepaintPanes calls cause no repaint; the text is also
  // mirrored into the "text" property so it can be read through Qt's property system.
  void SetText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setProperty("text", text);
    update();
  }
  QString text() const { return text_; }

 protected:
  // The frame is inset by one pixel so its right and bottom edges fall inside the widget; the text
  // starts a quarter line down and ends two pixels short of the right edge.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::WindowText));
    int lh = fontMetrics().lineSpacing();
    QRect area(0, lh / 4, width() - 2, height() - lh / 4);
    painter.drawText(area, Qt::AlignRight | Qt::AlignTop, text_);
  }
  // Only the date pane is given a callback, so double-clicks on the number and ID panes do
  // nothing.
  void mouseDoubleClickEvent(QMouseEvent*) override {
    if (onDoubleClick_) onDoubleClick_();
  }

 private:
  QString text_;
  std::function<void()> onDoubleClick_;
};

// The owner-drawn state button: filled with the selection colour while the
// record is in the current selection record.
class StateButton : public QAbstractButton {
 public:
  // NoFocus keeps the button out of the tab order and leaves focus where it was when it is
  // clicked.
  explicit StateButton(QWidget* parent) : QAbstractButton(parent) {
    SetControlId(this, kCtlStateButton);
    setFocusPolicy(Qt::NoFocus);
  }
  void SetSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
  }
  bool selected() const { return selected_; }

 protected:
  // Selected is drawn as a grey fill, unselected as white, both with a light grey frame.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), selected_ ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::white));
    painter.setPen(QColor(0xD3, 0xD3, 0xD3));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  bool selected_ = false;
};

struct ButtonSpec {
  int command;
  const char16_t* text;
};
// The buttons in FocusRecordButton order.
constexpr ButtonSpec kButtons[kRecordButtonCount] = {
    {kCmdNewRecord, u" Ne&W Record "}, {kCmdBackward, u" &Backward "}, {kCmdForward, u" &Forward "},
    {kCmdSaveRecord, u"  Sa&Ve  "},    {kCmdExit, u"  E&xit  "},  {kCmdPanelSwitch, u""}};
// Indices into kButtons: Exit is the default button, and the panel button carries an arrow icon
// instead of text and is placed apart from the bottom row.
constexpr int kExitButton = 4;
constexpr int kPanelButton = 5;

// Field labels in field order; the panes' labels follow.
const char16_t* const kFieldLabels[kFieldCount] = {u"Date",   u"Author(s)", u"Title", u"Source", u"Year",
                                                   u"Keywords", u"Comment", u"List", u"Group", u"Remark",
                                                   u"Memo",   u"Note",      u"UID"};
// Lines of the field rows (Author(s), Title, Source, Year, Keywords, Comment, Memo, Note).
constexpr int kFieldLines[kFieldCount] = {1, 2, 3, 1, 1, 1, 5, 0, 0, 0, 3, 5, 1};
// Fields that have an edit control of their own.
constexpr int kControlFields[] = {kFieldAuthors, kFieldTitle, kFieldSource, kFieldYear, kFieldKeywords,
                                  kFieldComment, kFieldMemo, kFieldNote, kFieldUid};

QString Text(std::u16string_view text) { return ToQString(text); }
std::u16string U16(const QString& text) { return text.toStdU16String(); }

}  // namespace

// Out-of-range indices give an empty name. Names from index 7 on carry the "n:" prefix added by
// ReadRecordSettings; `withoutPrefix` drops everything through the first colon, so "1:Thesis"
// becomes "Thesis".
std::u16string GetGroupName(const GroupNameTable& groups, int index, bool withoutPrefix) {
  if (index < 0 || index >= kGroupCount) return {};
  const std::u16string& name = groups.names[static_cast<size_t>(index)];
  if (withoutPrefix && index >= 7) {
    size_t colon = name.find(u':');
    if (colon != std::u16string::npos) return name.substr(colon + 1);
  }
  return name;
}

// Settings are read before the view is built because the control kinds and both combos' items
// depend on them; a new record takes row RowCount() + 1, which RepaintPanes and LoadRecordIntoView
// treat as the new-record row.
QibRecord::QibRecord(QWidget* parent, DatabaseState& db, std::u16string settingsFile, RecordWindowHost host,
                     RecordDisplayOptions options, int row, bool newRecord)
    : RecordWindowBase(parent), db_(db), settingsFile_(std::move(settingsFile)), host_(std::move(host)), options_(options) {
  setObjectName(QStringLiteral("QibRecord"));
  setFocusPolicy(Qt::StrongFocus);
  ReadRecordSettings();
  CreateRecordView();
  editBuffer().recordNumber = 0;
  currentRow_ = newRecord ? RowCount() + 1 : row;
  RepaintPanes();
  ShowPanel();
  newRecordPending_ = 0;
}

QibRecord::~QibRecord() {
  // The popup and the controls go with their parent; only forget them.
  listEdit_ = nullptr;
}

// Extra groups fill names 7 onward with a one-digit prefix: extras[0] "Thesis" becomes "1:Thesis".
// An empty extra leaves an empty name, and FillGroupCombo stops listing at the first empty name.
void QibRecord::ReadRecordSettings() {
  RemarkStrings defaults;
  defaults[0] = u"Copied";
  defaults[1] = u"Not Copied";
  GetRemarkStrings(settingsFile_, remarks_, defaults);
  ExtraGroups extras;
  GetExtraGroups(settingsFile_, extras, kUserGroupRoom);
  for (int i = 0; i < kExtraGroupCount; ++i) {
    groups_.names[7 + i] = extras[i].empty() ? std::u16string()
                                              : std::u16string(1, static_cast<char16_t>(u'1' + i)) + u":" + extras[i];
  }
  enterMode_ = IsSoftKeyEnabled(settingsFile_, kKeyCodeReturn) ? 1 : 0;
  tabMode_ = IsSoftKeyEnabled(settingsFile_, kKeyCodeTab) ? 1 : 0;
  richEdit_ = IsRichEditControlEnabled(settingsFile_) != 0;
  dictionaryState_ = GetDicService(settingsFile_) ? 1 : 0;
  // Any confirm setting other than always-save is treated as ask, and the quiet message flag
  // follows the choice.
  if (GetRecordConfirm(settingsFile_) == kConfirmAlwaysSave) {
    confirmState_ = kConfirmAlwaysSave;
    SetQuietMessageFlag(1);
  } else {
    confirmState_ = kConfirmAsk;
    SetQuietMessageFlag(0);
  }
}

// ---- building the view -------------------------------------------------------------------

void QibRecord::CreateRecordView() {
  // One key filter serves every control, button, combo and the List popup, so keys are handled the
  // same way whichever of them has focus.
  keyFilter_ = new RecordKeyFilter(this, this);
  numberPane_ = new RecordPane(this, kNumberPaneName);
  idPane_ = new RecordPane(this, kIdPaneName);
  datePane_ = new RecordPane(this, kDatePaneName, [this] { RunCommand(kCmdDateEditor); });
  auto* state = new StateButton(this);
  stateButton_ = state;
  connect(state, &QAbstractButton::clicked, this, [this] { RunCommand(kCmdSelect); });

  for (int field : kControlFields) {
    // Year and UID get kind 0; every other field control is kind 2 or 1 depending on the rich-edit
    // setting.
    int kind = field == kFieldYear || field == kFieldUid ? 0 : (richEdit_ ? 2 : 1);
    QWidget* control = MakeFieldControl(this, kind);
    SetControlId(control, field);
    LimitControlText(control, FieldControlLimit(field), [this] { FieldControlLimitReached(); });
    control->installEventFilter(keyFilter_);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this, [this, control](const QPoint& at) {
      ShowFieldContextMenu(control, control->mapToGlobal(at));
    });
    // Fields accept dropped files (the key filter decides what a drop does).
    control->setAcceptDrops(true);
    // A scroll area's keys, mouse events and drops reach its viewport, not the area itself, so the
    // viewport needs the filter and drop acceptance too.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) {
      area->viewport()->setAcceptDrops(true);
      area->viewport()->installEventFilter(keyFilter_);
    }
    fields_[field] = control;
  }

  groupCombo_ = new QComboBox(this);
  SetControlId(groupCombo_, kCtlGroupCombo);
  groupCombo_->setMaxVisibleItems(7);
  groupCombo_->installEventFilter(keyFilter_);
  // `activated` fires only on a user's choice, not on setCurrentIndex from ShowGroupOfRecord, so
  // loading a record does not run the group command.
  connect(groupCombo_, &QComboBox::activated, this, [this](int) { RunCommand(kCmdGroupChanged); });
  FillGroupCombo();

  remarkCombo_ = new QComboBox(this);
  SetControlId(remarkCombo_, kCtlRemarkCombo);
  // NoInsert keeps typed text from becoming a new item; typed text is read back by StoreRemark.
  remarkCombo_->setEditable(true);
  remarkCombo_->setInsertPolicy(QComboBox::NoInsert);
  remarkCombo_->lineEdit()->setMaxLength(kRemarkLength);
  remarkCombo_->installEventFilter(keyFilter_);
  // Keys typed into an editable combo go to its line edit, so both the combo and the line edit are
  // filtered.
  remarkCombo_->lineEdit()->installEventFilter(keyFilter_);
  FillRemarkCombo();

  for (int k = 0; k < kRecordButtonCount; ++k) {
    auto* button = new QPushButton(this);
    SetControlId(button, kButtons[k].command);
    if (k == kPanelButton) {
      button->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    } else {
      button->setText(Text(kButtons[k].text));
      // The mnemonic is shown; the Alt map of the window takes the key, once.
      button->setShortcut(QKeySequence());
    }
    button->setAutoDefault(false);
    // No button is auto-default, so moving focus between buttons never changes which one is
    // default; Exit stays the default throughout.
    button->setDefault(k == kExitButton);
    button->installEventFilter(keyFilter_);
    const int command = kButtons[k].command;
    connect(button, &QPushButton::clicked, this, [this, command] { RunCommand(command); });
    buttons_[k] = button;
  }
  ApplyLayout();
}

// The current index is restored only if it still exists after the rebuild; otherwise the combo is
// left with no selection.
void QibRecord::FillGroupCombo() {
  int keep = groupCombo_->currentIndex();
  groupCombo_->clear();
  for (const std::u16string& name : groups_.names) {
    if (name.empty()) break;
    groupCombo_->addItem(Text(name));
  }
  if (keep >= 0 && keep < groupCombo_->count()) groupCombo_->setCurrentIndex(keep);
}

// Empty remarks are skipped rather than ending the list; if fewer than kRemarkCount were listed,
// one blank item is added so a blank remark can be chosen. The typed text is restored after
// clear() has wiped it.
void QibRecord::FillRemarkCombo() {
  QString text = remarkCombo_->currentText();
  remarkCombo_->clear();
  int count = 0;
  for (const std::u16string& r : remarks_) {
    if (r.empty()) continue;
    remarkCombo_->addItem(Text(r));
    ++count;
  }
  if (count < kRemarkCount) remarkCombo_->addItem(QString());
  remarkCombo_->setEditText(text);
}

// ---- layout ------------------------------------------------------------------------------------

RecordLayout QibRecord::MeasureRecordLayout(QSize client) {
  // Computes geometry only and moves no widget; ApplyLayout applies the result and measuredSize
  // uses it only for its required width.
  RecordLayout l;
  const QFontMetrics fm(font());
  const int lh = std::max(1, fm.lineSpacing());
  auto w = [&](const QString& s) { return fm.horizontalAdvance(s); };
  l.lineHeight = lh;
  const int cw = client.width();
  const int ch = client.height();
  // w6 fits six digits and wd a date with two leading spaces, each with four pixels to spare.
  const int w6 = w(QStringLiteral("888888")) + 4;
  const int wd = w(QStringLiteral("  00/00/00")) + 4;
  l.labelColumn = w(QStringLiteral("Keywords")) + 4;
  // With a 16-pixel line the panes are 24 pixels high.
  const int paneHeight = lh * 3 / 2;

  // Top line.
  l.stateButton = QRect(5, 5, lh + 2, lh * 3 / 2 - 2);
  l.labels.push_back({QPoint(lh + 16, 6), QStringLiteral("Number"), -1});
  l.numberPane = QRect(lh + w(QStringLiteral("Number")) + 20, 4, w6 + 4, paneHeight);
  int x = l.numberPane.x() + w6 + 12;
  l.labels.push_back({QPoint(x, 6), QStringLiteral("ID"), -1});
  l.idPane = QRect(x + w(QStringLiteral("ID")) + 4, 4, w6 + 4, paneHeight);
  x = l.idPane.x() + w6 + 12;
  l.labels.push_back({QPoint(x, 6), QStringLiteral("Date"), -1});
  l.datePane = QRect(x + w(QStringLiteral("Date")) + 4, 4, wd, paneHeight);
  const int comboHeight = std::max(paneHeight, groupCombo_ ? groupCombo_->sizeHint().height() : paneHeight);
  const int arrow = 24;  // the drop-down button of a combo
  l.groupCombo = QRect(l.datePane.x() + wd + 8, 4, w(QStringLiteral("Abstract12345")) + 8 + arrow, comboHeight);
  int showRemark = options_.showRemark;
  int showUid = options_.showUid;
  // Places the remark combo and UID edit to the right of the group combo for the current show
  // flags; it is run again when one of them has to be dropped.
  auto place = [&] {
    int right = l.groupCombo.right() + 1;
    l.remarkCombo = QRect();
    l.uidEdit = QRect();
    if (showRemark) {
      l.remarkCombo = QRect(right + w(QStringLiteral("Remark")) + 8, 4, w(QStringLiteral("8888888888888")) + 8 + arrow,
                            comboHeight);
      right = l.remarkCombo.right() + 1;
    }
    if (showUid) {
      l.uidEdit = QRect(right + w(QStringLiteral("UID")) + 8, 4, 16 * fm.averageCharWidth() + 8, paneHeight);
    }
  };
  place();
  // When both do not fit before the 8-pixel right margin, the one not toggled last is hidden: a
  // last toggle of the remark hides the UID, any other hides the remark.
  if (showRemark && showUid && l.uidEdit.right() + 1 > cw - 8) {
    if (options_.lastToggled == kToggledRemark) {
      showUid = 0;
    } else {
      showRemark = 0;
    }
    place();
  }
  l.showRemark = showRemark;
  l.showUid = showUid;
  if (showRemark) l.labels.push_back({QPoint(l.groupCombo.right() + 5, 6), QStringLiteral("Remark"), -1});
  if (showUid) {
    int labelX = (showRemark ? l.remarkCombo.right() : l.groupCombo.right()) + 5;
    l.labels.push_back({QPoint(labelX, 6), QStringLiteral("UID"), -1});
  }
  int topRight = showUid ? l.uidEdit.right() : showRemark ? l.remarkCombo.right() : l.groupCombo.right();

  // Buttons along the bottom.
  const int buttonHeight = lh * 3 / 2 + 1;
  const int buttonY = ch - buttonHeight - 6;
  x = 20;
  // Only the first five buttons, through Exit, run along the bottom; each is at least its size
  // hint, with a gap of a twentieth of the width, 30 pixels for a width of 600.
  for (int k = 0; k < kExitButton + 1; ++k) {
    QString text = Text(kButtons[k].text).remove(QLatin1Char('&'));
    int width = w(text) + 4;
    if (buttons_[k]) width = std::max(width, buttons_[k]->sizeHint().width());
    l.buttons[k] = QRect(x, buttonY, width, buttonHeight);
    x += width + cw / 20;
  }
  const int buttonsRight = l.buttons[kExitButton].right();
  // The width the top row or the button row needs, used by measuredSize.
  l.requiredWidth = std::max(topRight, buttonsRight) + 9;

  // Field rows.
  auto rowHeight = [&](int lines) { return lines * lh + lh / 2; };
  int y = lh * 3 / 2 + 12;
  const int fieldX = l.labelColumn + 4;
  const int right = cw - 8;
  // Year has no row of its own: it shares the Source row, with Source narrowed by w6 + wd + 4 to
  // make room.
  for (int field : {kFieldAuthors, kFieldTitle, kFieldSource, kFieldKeywords}) {
    int h = rowHeight(kFieldLines[field]);
    int width = right - fieldX;
    if (field == kFieldSource) width -= w6 + wd + 4;
    // Widths never fall below 20 pixels, however narrow the window.
    l.fields[field] = QRect(fieldX, y, std::max(width, 20), h);
    l.labels.push_back({QPoint(4, y + 2), Text(kFieldLabels[field]), field});
    if (field == kFieldSource) {
      int sourceRight = l.fields[field].right() + 1;
      l.labels.push_back({QPoint(sourceRight + 4, y + 2), QStringLiteral("Year"), kFieldYear});
      int yearX = sourceRight + w(QStringLiteral("Year")) + 8;
      l.fields[kFieldYear] = QRect(yearX, y, std::max(right - yearX, 20), h);
    }
    y += h + 4;
  }

  // The shared panel, and Memo in a row of its own when the height allows.
  const int bottom = buttonY - 4;
  const int panelMinimum = rowHeight(5);
  // Whole lines left below the fixed rows once the panel has its five-line minimum.
  const int remainingLines = (bottom - y - panelMinimum) / lh;
  const int n = options_.showMemo;
  l.memoPlacement = kMemoHidden;
  int panelBottom = bottom;
  // Memo is hidden for a setting below 2. It gets its own row when more than 12 - n lines remain,
  // with an extra line when n is under a third of them: n 3 with 12 lines left gives 12 > 9 and 3
  // < 4, so four lines, 72 pixels at a 16-pixel line. With too few lines but at least two, Memo
  // joins the panel.
  if (n >= 2) {
    if (remainingLines > 12 - n) {
      int memoLines = n < remainingLines / 3.0 ? n + 1 : n;
      int memoHeight = rowHeight(memoLines);
      l.fields[kFieldMemo] = QRect(fieldX, bottom - memoHeight, right - fieldX, memoHeight);
      l.labels.push_back({QPoint(4, bottom - memoHeight + 2), QStringLiteral("Memo"), kFieldMemo});
      panelBottom = bottom - memoHeight - 4;
      l.memoPlacement = kMemoOwnRow;
    } else if (remainingLines >= 2) {
      l.memoPlacement = kMemoInPanel;
    }
  }
  // The panel never shrinks below its five-line minimum, even when that runs past the buttons'
  // top.
  l.panel = QRect(fieldX, y, right - fieldX, std::max(panelBottom - y, panelMinimum));
  // Comment, Note and an in-panel Memo share one rectangle; ShowPanel makes only one of them
  // visible.
  l.fields[kFieldComment] = l.panel;
  l.fields[kFieldNote] = l.panel;
  if (l.memoPlacement == kMemoInPanel) l.fields[kFieldMemo] = l.panel;
  l.labels.push_back({QPoint(4, y + 2), QString(), kFieldComment});  // the panel's label, named when painted
  l.buttons[kPanelButton] = QRect(4, y + lh + 6, 28, 18);
  return l;
}

// `which` 0 to 3 give x, y, width and height; any other value, or a field out of range, gives 0.
int QibRecord::GetFieldLayoutValue(int field, int which) const {
  if (field < 0 || field >= kFieldCount) return 0;
  const QRect& r = layout_.fields[static_cast<size_t>(field)];
  switch (which) {
    case 0: return r.x();
    case 1: return r.y();
    case 2: return r.width();
    case 3: return r.height();
    default: return 0;
  }
}

FieldOrderState QibRecord::fieldOrderState() const {
  FieldOrderState s;
  s.memoPlacement = layout_.memoPlacement;
  s.panelState = panelState_;
  s.uidShown = layout_.showUid != 0;
  return s;
}

// After measuring, the host is told when the layout had to show remark or UID differently from
// what the options asked for.
void QibRecord::ApplyLayout() {
  layout_ = MeasureRecordLayout(size());
  const bool settledChanged = layout_.showRemark != options_.showRemark || layout_.showUid != options_.showUid;
  if (settledChanged && host_.displayOptionsSettled) host_.displayOptionsSettled(layout_.showRemark, layout_.showUid);
  numberPane_->setGeometry(layout_.numberPane);
  idPane_->setGeometry(layout_.idPane);
  datePane_->setGeometry(layout_.datePane);
  stateButton_->setGeometry(layout_.stateButton);
  groupCombo_->setGeometry(layout_.groupCombo);
  remarkCombo_->setGeometry(layout_.remarkCombo);
  remarkCombo_->setVisible(layout_.showRemark != 0);
  // UID is placed by its own rectangle in the top row, so the field loop below skips it.
  fields_[kFieldUid]->setGeometry(layout_.uidEdit);
  fields_[kFieldUid]->setVisible(layout_.showUid != 0);
  for (int field : kControlFields) {
    if (field == kFieldUid) continue;
    fields_[field]->setGeometry(layout_.fields[field]);
  }
  for (int k = 0; k < kRecordButtonCount; ++k) buttons_[k]->setGeometry(layout_.buttons[k]);
  // A panel state whose field can no longer be shown falls back to Comment, so the panel is never
  // left empty.
  if (layout_.memoPlacement != kMemoInPanel && panelState_ == kPanelMemo) panelState_ = kPanelComment;
  if (!options_.showNote && panelState_ == kPanelNote) panelState_ = kPanelComment;
  ShowPanel();
  measured_ = true;
}

// Returns early only before the field controls exist. Memo is visible in its own row, or in the
// panel when that is the panel's state; the panel button appears only when there is something
// besides Comment to switch to.
void QibRecord::ShowPanel() {
  if (!measured_ && !fields_[kFieldComment]) return;
  fields_[kFieldComment]->setVisible(panelState_ == kPanelComment);
  fields_[kFieldNote]->setVisible(panelState_ == kPanelNote);
  fields_[kFieldMemo]->setVisible(layout_.memoPlacement == kMemoOwnRow ||
                                  (layout_.memoPlacement == kMemoInPanel && panelState_ == kPanelMemo));
  buttons_[kPanelButton]->setVisible(options_.showNote || layout_.memoPlacement == kMemoInPanel);
  update();
}

void QibRecord::resizeEvent(QResizeEvent*) { ApplyLayout(); }

// The first character of each label is drawn underlined as the mnemonic cue, and the rest follows
// at that character's underlined width. The panel label takes the name of the field the panel now
// shows.
void QibRecord::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QFont underlined = font();
  underlined.setUnderline(true);
  const QFontMetrics fm(font());
  for (const RecordLayout::Label& label : layout_.labels) {
    QString text = label.text;
    if (label.field == kFieldComment) text = Text(kFieldLabels[PanelField(panelState_)]);
    if (text.isEmpty()) continue;
    int baseline = label.at.y() + fm.ascent();
    painter.setFont(underlined);
    painter.drawText(label.at.x(), baseline, text.left(1));
    int first = QFontMetrics(underlined).horizontalAdvance(text.left(1));
    painter.setFont(font());
    painter.drawText(label.at.x() + first, baseline, text.mid(1));
  }
}

// ---- panes ------------------------------------------------------------------------------------

int QibRecord::CurrentRecordNumber() const {
  // `order` maps rows, counted from 1, to record numbers; 0 is returned for the new-record row or
  // any other row outside the list.
  if (currentRow_ < 1 || currentRow_ > RowCount()) return 0;
  return db_.list.order[currentRow_];
}

bool QibRecord::IsReadOnly() const { return db_.file.main.mode == kBlockModeReadOnly; }

void QibRecord::RepaintPanes() {
  auto* number = static_cast<RecordPane*>(numberPane_);
  auto* id = static_cast<RecordPane*>(idPane_);
  auto* date = static_cast<RecordPane*>(datePane_);
  // On the new-record row the ID pane shows the next block number, blocksInUse + 1.
  const bool isNew = currentRow_ > RowCount();
  if (isNew) {
    number->SetText(Text(kNewRecordPaneText));
    id->SetText(Text(FormatMessageText(u"%5d", {db_.file.main.header.blocksInUse + 1})));
  } else {
    number->SetText(Text(FormatMessageText(u"%6d", {currentRow_})));
    id->SetText(Text(FormatMessageText(u"%5d", {CurrentRecordNumber()})));
  }
  date->SetText(Text(GetFieldText(editBuffer(), kFieldDate)));
  int record = CurrentRecordNumber();
  // The state button is filled only for an existing record that belongs to a non-empty current
  // chain.
  static_cast<StateButton*>(stateButton_)
      ->SetSelected(!isNew && record > 0 && !db_.list.CurrentChain().empty() &&
                    IsInChain(db_.list.CurrentChain(), record));
}

// ---- loading and showing -------------------------------------------------------------------------

int QibRecord::LoadRecordIntoView(int row, int readFlag, int setUpNew) {
  // The new-record row (RowCount() + 1) must have list room, growing the list if it is full, and
  // enough free disk space; `setUpNew` then clears the buffers. Other rows are read only when
  // `readFlag` is set; otherwise the buffers are shown as they are. Every failure returns -1
  // before currentRow_ changes.
  RecordBuffers& b = *db_.buffers;
  WindowHandle owner = ToWindowHandle(this);
  if (row == RowCount() + 1) {
    RecordList& list = db_.list;
    if (list.recordTotal >= list.capacity && GrowRecordList(list, db_.file.main.header.maxBlocks) < 0) {
      ShowMessage(owner, kMsgNoNewRecords, kMsgKindOk, 0);
      return -1;
    }
    const std::u16string& folder = db_.file.folder;
    // The host's hook, when set, replaces the disk query; a negative result counts as unknown and
    // does not block the new record.
    int64_t freeKb = db_.hooks.freeDiskSpaceKb ? db_.hooks.freeDiskSpaceKb(folder) : GetFreeDiskSpaceKb(folder);
    if (freeKb >= 0 && freeKb < kDiskSpaceMinimumKb) {
      ShowMessage(owner, kMsgDiskFull, kMsgKindOk, 0);
      return -1;
    }
    if (setUpNew) {
      ClearRecordBuffer(b.edit, 1);
      // Copying the cleared buffer to the saved one makes the fresh record start out unmodified.
      b.saved = b.edit;
    }
  } else if (readFlag) {
    if (row < 1 || row > RowCount()) return -1;
    // The record is read into a separate buffer so a failed read leaves the edit buffer as it was.
    auto read = std::make_unique<RecordBuffer>();
    if (ReadRecord(db_, *read, db_.list.order[row]) < 0) return -1;
    b.edit = *read;
    b.saved = b.edit;
    newRecordPending_ = 0;
  }
  currentRow_ = row;
  ShowRecordFieldTexts(0);
  RepaintPanes();
  // The change mask is cleared after the controls are filled, so a freshly shown record counts as
  // unedited.
  b.edit.changed = 0;
  return 0;
}

// Field 0 refreshes every control, plus the group combo, the remark text and an open List popup;
// any other value refreshes only that field's control. `filling_` keeps FieldControlLimitReached
// quiet while text is set.
void QibRecord::ShowRecordFieldTexts(int field) {
  filling_ = true;
  const RecordBuffer& edit = editBuffer();
  for (int f : kControlFields) {
    if (field != 0 && f != field) continue;
    SetControlText(fields_[f], Text(ToControlText(GetFieldText(edit, f))));
  }
  if (field == 0) {
    ShowGroupOfRecord();
    remarkCombo_->setEditText(Text(GetFieldText(edit, kFieldRemark)));
    if (listEdit_) SetControlText(listEdit_->edit(), Text(ToControlText(GetFieldText(edit, kFieldList))));
  }
  filling_ = false;
}

namespace {
// The group index of a flags word: the first group bit set, Journal (0) without one.
int GroupIndexOf(uint16_t flags) {
  // Example: a flags word with kGroupJournal << 2 set gives group 2.
  for (int i = 0; i < kGroupCount; ++i)
    if (flags & (kGroupJournal << i)) return i;
  return 0;
}
}  // namespace

void QibRecord::ShowGroupOfRecord() {
  int index = GroupIndexOf(RecordFlags(editBuffer()));
  // A group with no combo item, such as an unnamed extra group, shows as group 0.
  groupCombo_->setCurrentIndex(index < groupCombo_->count() ? index : 0);
}

void QibRecord::GroupChosen(int index) {
  if (index < 0 || index >= kGroupCount) return;
  RecordBuffer& edit = editBuffer();
  // Of the old flags only the kRecordJapanese bit is kept; every group bit is cleared and the
  // chosen one set.
  uint16_t flags = static_cast<uint16_t>((RecordFlags(edit) & kRecordJapanese) | (kGroupJournal << index));
  SetImageWord(edit, kWordFlags, flags);
  // The group is marked changed only when it differs from the saved record's group.
  if (index != GroupIndexOf(RecordFlags(savedBuffer()))) edit.changed |= 1 << kFieldGroup;
}

void QibRecord::StoreRemark() {
  // The combo's text is cut to kRemarkLength before it is stored.
  std::u16string text = U16(remarkCombo_->currentText().left(kRemarkLength));
  SetRecordField(editBuffer(), text, kFieldRemark);
}

// ---- saving ------------------------------------------------------------------------------------------

int QibRecord::SaveEditedRecordIfModified(int mode) {
  // Returns -1 when nothing changed; otherwise 0 for a cancel or failed write, or the store's
  // result. The main windows are disabled for the whole save, including the duplicate check.
  RecordBuffers& b = *db_.buffers;
  if (b.edit.changed == 0) return -1;
  if (host_.enableMainWindows) host_.enableMainWindows(false);
  const bool isNew = newRecordPending_ != 0;
  // A new record is first shown the record it may duplicate (the dialog only shows it).
  if (isNew && host_.checkDuplicate && (db_.file.main.header.indexFlags & kIndexVerify) != 0 &&
      GetDatabaseIndex(db_.file.index) != nullptr)
    host_.checkDuplicate(b.edit, 0, -1, 0, 0);
  // The buffer is saved under its own record number, so a list that moved under
  // the record window never drops the edits.
  int recordNumber = isNew ? 0 : b.edit.recordNumber;
  int r = SaveRecordIfChanged(ToWindowHandle(this), db_, b.edit, b.saved, recordNumber, isNew, mode);
  int result = r;
  if (r == 0 || r == kSaveWriteFailed) {
    // Cancelled, or the write failed: edits, mask and saved copy stay for a retry.
    result = 0;
  } else {
    // A completed save makes the edit buffer the new saved copy. A new record saved with result 1
    // becomes the last row, and the host moves the list to it.
    b.edit.changed = 0;
    b.saved = b.edit;
    if (r == 1 && isNew) {
      currentRow_ = RowCount();
      if (host_.setListRow) host_.setListRow(currentRow_, 2);
      if (host_.refreshStatusBar) host_.refreshStatusBar();
      newRecordPending_ = 0;
      RepaintPanes();
    }
  }
  // A dictionary state of 2 is returned to 1 after every save attempt.
  if (dictionaryState_ == 2) dictionaryState_ = 1;
  if (host_.enableMainWindows) host_.enableMainWindows(true);
  return result;
}

// The focused field is committed first so its text is in the buffer before the change check.
// popupBlocked_ stops that commit from opening the List popup while the window closes. Clearing
// the mask at the end means edits left after a non-failed answer are dropped.
bool QibRecord::PrepareClose() {
  CommitFocusedField();
  popupBlocked_ = true;  // the focus leaves the fields as the window goes
  if (listEdit_) CloseListFieldEditor(false);
  if (editBuffer().changed != 0) {
    int r = SaveEditedRecordIfModified(kSaveAskYesNo);
    if (r == 0 && editBuffer().changed != 0) {
      popupBlocked_ = false;
      return false;  // the write failed: keep the window and the edits
    }
  }
  editBuffer().changed = 0;
  return true;
}

// ---- fields -------------------------------------------------------------------------------------------

QWidget* QibRecord::GetFieldEditWindow(int field) const {
  // A negative field asks for the focused control, falling back to Authors; List gives nothing
  // while its popup is closed.
  if (field < 0) return focusedControl_ ? focusedControl_ : fields_[kFieldAuthors];
  if (field == kFieldGroup) return groupCombo_;
  if (field == kFieldRemark) return remarkCombo_;
  if (field == kFieldList) return listEdit_ ? listEdit_->edit() : nullptr;
  if (field >= kFieldCount) return nullptr;
  return fields_[field];
}

// Returns 0 for any control that is not one of the record window's own, including null.
int QibRecord::FieldOfControl(const QWidget* control) const {
  if (!control) return 0;
  for (int f : kControlFields)
    if (fields_[f] == control) return f;
  if (listEdit_ && control == listEdit_->edit()) return kFieldList;
  if (control == groupCombo_) return kFieldGroup;
  if (control == remarkCombo_) return kFieldRemark;
  return 0;
}

void QibRecord::SetFocusedField(QWidget* control) {
  int field = FieldOfControl(control);
  // The group and remark combos are never remembered as the focused field, so CommitFocusedField
  // never passes them to CommitRecordField.
  if (field == 0 || field == kFieldGroup || field == kFieldRemark) return;
  focusedField_ = field;
  focusedControl_ = control;
}

void QibRecord::FieldControlLimitReached() {
  if (filling_) return;
  ShowMessage(ToWindowHandle(this), kMsgTextTooLong, kMsgKindOk, 0);
}

int QibRecord::CommitRecordField(QWidget* control, bool fromControl) {
  int field = FieldOfControl(control);
  if (field == kFieldList) {
    CloseListFieldEditor(false);
    return 0;
  }
  // Only text fields are committed; `committing_` stops a nested commit, such as one set off while
  // the UID message box is up.
  if (field < 1 || field > kFieldUid || field == kFieldGroup || field == kFieldRemark || committing_) return 0;
  committing_ = true;
  RecordBuffer& edit = editBuffer();
  std::u16string text = FromControlText(U16(ControlText(control)));
  int read = FieldCommitReadLength(field);
  // Text beyond the field's read length is dropped before it is stored.
  if (static_cast<int>(text.size()) > read) text.resize(static_cast<size_t>(read));
  if (field == kFieldAuthors || field == kFieldTitle) TrimFieldTail(text);
  // A changed UID already used by another record is stored only when the user answers Yes;
  // otherwise the stored UID is put back into the control.
  if (field == kFieldUid) {
    std::u16string stored(GetFieldText(edit, kFieldUid));
    if (CompareTextNoCase(text, stored) != 0 && IsUidInUse(db_, text, edit.recordNumber) &&
        ShowMessage(ToWindowHandle(this), kMsgSameUid, kMsgKindYesNo, 0) != kIdYes) {
      filling_ = true;
      SetControlText(control, Text(stored));
      filling_ = false;
      committing_ = false;
      return 0;
    }
  }
  // A field whose text changes makes find in the screen start afresh.
  if (host_.resetFindInScreen && GetFieldText(edit, field) != std::u16string_view(text)) host_.resetFindInScreen();
  int japanese = SetRecordField(edit, text, field);
  committing_ = false;
  // The List popup opens only when SetRecordField returns 1 for Authors typed into its control and
  // popups are not blocked.
  if (japanese == 1 && field == kFieldAuthors && fromControl && !popupBlocked_) ShowListFieldEditor();
  return 0;
}

// When no focus-in was seen, the window's focus widget is taken if it lies inside this view.
void QibRecord::CommitFocusedField() {
  if (!focusedControl_) {
    // The window's focus child, should its focus-in never have been seen.
    QWidget* last = window() ? window()->focusWidget() : nullptr;
    if (last && isAncestorOf(last)) SetFocusedField(last);
  }
  if (!focusedControl_) return;
  if (focusedField_ == kFieldList) return;  // the popup stores its text when it closes
  CommitRecordField(focusedControl_, false);
}

// Remark and List cannot be focused this way and beep. A hidden panel field switches the panel
// when it can; a field that cannot be shown, such as a hidden UID or a Note turned off, beeps
// instead.
void QibRecord::FocusRecordField(int field) {
  QWidget* target = GetFieldEditWindow(field);
  if (field == kFieldRemark || field == kFieldList) target = nullptr;
  if (target && !target->isVisible()) {
    // A panel field that the panel does not show: switch the panel to it.
    int wanted = field == kFieldComment ? kPanelComment
                 : field == kFieldMemo && layout_.memoPlacement == kMemoInPanel ? kPanelMemo
                 : field == kFieldNote && options_.showNote ? kPanelNote
                                                            : -1;
    if (wanted < 0) {
      Beep();
      return;
    }
    panelState_ = wanted;
    ShowPanel();
  }
  if (!target) {
    Beep();
    return;
  }
  target->setFocus(Qt::OtherFocusReason);
}

void QibRecord::MoveFieldFocus(int field, bool backwards) {
  // GetNextFieldIndex sees the memo placement, the panel state and whether UID is shown; a result
  // of 0 or less leaves focus where it is.
  int next = GetNextFieldIndex(fieldOrderState(), field, backwards);
  if (next > 0) FocusRecordField(next);
}

void QibRecord::FocusRecordButton(int k) {
  // Hidden or out-of-range buttons are ignored, so focusing the panel button does nothing while it
  // is hidden.
  if (k >= 0 && k < kRecordButtonCount && buttons_[k]->isVisible()) buttons_[k]->setFocus(Qt::OtherFocusReason);
}

QWidget* QibRecord::Button(int command) const {
  for (int k = 0; k < kRecordButtonCount; ++k)
    if (kButtons[k].command == command) return buttons_[k];
  return nullptr;
}

// An open popup is closed first, keeping its text. The new one covers the Title row across the
// whole width, with its text starting at the field column, and becomes the focused field.
void QibRecord::ShowListFieldEditor() {
  if (listEdit_) CloseListFieldEditor(false);
  const QRect title = layout_.fields[kFieldTitle];
  QRect area(0, title.y(), width(), title.height());
  listEdit_ = new QibListEdit(this, area, layout_.labelColumn + 4, layout_.lineHeight, richEdit_,
                              Text(ToControlText(GetFieldText(editBuffer(), kFieldList))));
  listEdit_->edit()->installEventFilter(keyFilter_);
  listEdit_->show();
  listEdit_->raise();
  focusedField_ = kFieldList;
  focusedControl_ = listEdit_->edit();
  listEdit_->edit()->setFocus(Qt::OtherFocusReason);
}

void QibRecord::CloseListFieldEditor(bool focusTitle) {
  if (!listEdit_) return;
  // listEdit_ is cleared before the text is stored, so a call made while this one runs returns at
  // once. deleteLater defers deletion until control returns to the event loop.
  QibListEdit* popup = listEdit_;
  listEdit_ = nullptr;
  std::u16string text = FromControlText(U16(ControlText(popup->edit())));
  const int capacity = kFieldCapacity[kFieldList];
  // Text is cut to the List field's capacity before it is stored.
  if (static_cast<int>(text.size()) > capacity) text.resize(static_cast<size_t>(capacity));
  SetRecordField(editBuffer(), text, kFieldList);
  popup->edit()->removeEventFilter(keyFilter_);
  popup->hide();
  popup->deleteLater();
  if (focusedField_ == kFieldList) {
    focusedField_ = 0;
    focusedControl_ = nullptr;
  }
  if (focusTitle) FocusRecordField(kFieldTitle);
}

// Each action's command id comes from its object name, "cmd_" plus the number. Cut, Copy and the
// tag items need a selection; Undo follows the control's own undo state.
void QibRecord::ShowFieldContextMenu(QWidget* control, QPoint globalPos) {
  QMenu menu(this);
  int field = FieldOfControl(control);
  FillFieldContextMenu(&menu, field);
  const bool selection = !SelectedControlText(control).isEmpty();
  for (QAction* action : menu.actions()) {
    int id = action->objectName().mid(4).toInt();
    if (id == 0) continue;
    bool enabled = IsCommandEnabled(id);
    if (id == kCmdCut || id == kCmdCopy || (id >= kCmdItalicTag && id <= kCmdUnderlineTag)) enabled = enabled && selection;
    if (id == kCmdUndo) enabled = ControlCanUndo(control);
    action->setEnabled(enabled);
  }
  QAction* chosen = menu.exec(globalPos);
  if (!chosen) return;
  int id = chosen->objectName().mid(4).toInt();
  if (id >= kCmdUndo && id <= kCmdPaste) {
    // The control is made the focused field first so the edit command acts on it.
    SetFocusedField(control);
    EditCommand(id);
  } else if (id == kCmdCharacterTable) {
    InsertFromCharTable(control);  // as Ctrl+T: at the control's caret
  } else if (id == kCmdDictionary && field == kFieldList) {
    CloseListFieldEditor(true);  // as Ctrl+D in the List popup
    RunCommand(id);
  } else {
    if (id == kCmdDictionary) SetFocusedField(control);
    RunCommand(id);
  }
}

void QibRecord::Beep() const { BeepIfEnabled(); }

// The field is committed and focus moved to Exit with popups blocked, so leaving the field cannot
// open the List popup before the command runs.
void QibRecord::RunKeyCommand(int command) {
  if (!IsRecordCommandAvailable(command)) {
    Beep();  // its work is not in this build: the focus stays where it is
    return;
  }
  CommitFocusedField();
  popupBlocked_ = true;
  FocusRecordButton(kExitButton);
  popupBlocked_ = false;
  RunCommand(command);
}

// ---- the window's own keys and events --------------------------------------------------------

void QibRecord::keyPressEvent(QKeyEvent* event) {
  // F1, Page Up and Page Down are fixed; control characters go through the control-key map. For
  // Alt letters MapFieldMnemonic returns 0 for a command, a positive field to focus, and anything
  // else falls through to Qt.
  if (event->key() == Qt::Key_F1) {
    RunCommand(kCmdHelp);
    return;
  }
  if (event->key() == Qt::Key_PageUp) {
    RunCommand(kCmdBackward);
    return;
  }
  if (event->key() == Qt::Key_PageDown) {
    RunCommand(kCmdForward);
    return;
  }
  int command = 0;
  if (char16_t c = ControlCharacterOf(event); c && MapControlKeyToCommand(c, command) == 0) {
    RunKeyCommand(command);
    return;
  }
  if (char16_t letter = AltLetterOf(event)) {
    int field = MapFieldMnemonic(letter, command);
    if (field == 0) {
      RunKeyCommand(command);
      return;
    }
    if (field > 0) {
      FocusRecordField(field);
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

bool QibRecord::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    int command = 0;
    // Accepting the override makes Qt deliver Alt letters that MapFieldMnemonic knows as key
    // presses here, instead of running them as shortcuts.
    if (AltLetterOf(key) && MapFieldMnemonic(AltLetterOf(key), command) >= 0) {
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

QSize QibRecord::measuredSize(const QSize& available) {
  // Only the width is measured; the height passed in is returned as it is, and an empty size means
  // the current size.
  RecordLayout l = MeasureRecordLayout(available.isEmpty() ? size() : available);
  return QSize(l.requiredWidth, available.height());
}

bool QibRecord::eventFilter(QObject* watched, QEvent* event) {
  // Closing the top-level window runs PrepareClose first; an ignored event keeps the window open
  // with its edits when the save could not complete.
  if (event->type() == QEvent::Close && watched == window() && watched != this) {
    if (!PrepareClose()) {
      event->ignore();
      return true;
    }
  }
  return RecordWindowBase::eventFilter(watched, event);
}

void QibRecord::focusInEvent(QFocusEvent*) {
  // Focus given to the view itself passes to the last focused field while that field is visible.
  if (focusedControl_ && focusedControl_->isVisible()) focusedControl_->setFocus(Qt::OtherFocusReason);
}

void QibRecord::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  struct Item {
    int id;
    const char16_t* text;
    bool separatorAfter;
  };
  static constexpr Item kItems[] = {
      {kCmdWriteNumber, u"番号書き込み(&W)\tCtrl+W", true},
      {kCmdNextFound, u"次ﾚｺｰﾄﾞ(&N)\tCtrl+N", false},
      {kCmdPreviousFound, u"前ﾚｺｰﾄﾞ(&P)\tCtrl+P", true},
      {kCmdFind, u"検索(&F)\tCtrl+F", false},
      {kCmdCompoundFind, u"複合検索(&S)\tCtrl+S", true},
      {kCmdItalicTag, u"文字修飾ﾀｸﾞ ｲﾀﾘｯｸ(&I)", false},
      {kCmdBoldTag, u"\u3000\u3000〃\u3000\u3000\u3000太字(&B)", false},
      {kCmdUnderlineTag, u"\u3000\u3000〃\u3000\u3000\u3000下線(&U)", true},
      {kCmdDictionary, u"辞書(&D)\tCtrl+D", false},
      {kCmdCharacterTable, u"文字ﾃｰﾌﾞﾙ(&T)\tCtrl+T", false},
      {kCmdJump, u"ｼﾞｬﾝﾌﾟ(&J)\tCtrl+G", false},
  };
  for (const Item& item : kItems) {
    QAction* action = menu.addAction(Text(item.text));
    action->setObjectName(QStringLiteral("cmd_%1").arg(item.id));
    bool tag = item.id >= kCmdItalicTag && item.id <= kCmdUnderlineTag;
    // The tag items are always disabled on this background menu; the others follow
    // IsCommandEnabled.
    action->setEnabled(!tag && IsCommandEnabled(item.id));
    if (item.separatorAfter) menu.addSeparator();
  }
  // The chosen id is read back from the "cmd_" object name set above.
  if (QAction* chosen = menu.exec(event->globalPos())) RunCommand(chosen->objectName().mid(4).toInt());
}

}  // namespace qib
