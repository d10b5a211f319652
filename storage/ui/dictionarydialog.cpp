// The dictionary pick dialog: QibDic / QibDic2, the painted QibDicListUp, the list
// keys, and PickFromDictionary with its re-entry guard and stored options.
#include "storage/ui/dictionarydialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <new>

#include "core/messageids.h"
#include "core/messages.h"
#include "core/ui/listboxkeys.h"
#include "platform/beep.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "platform/screen.h"
#include "settings/settings.h"

namespace qib {
namespace {

constexpr int kSidewaysPositions = 40;  // character widths the list scrolls sideways
// Set while PickFromDictionary's dialog is running; a second call made during that time returns
// nothing at once, before any message is shown.
bool g_pickOpen = false;

}  // namespace

// ---- QibDicListUp -------------------------------------------------------------------------

QibDicListUp::QibDicListUp(QWidget* parent, const DictionarySearch& state, const DictionaryPickContext& look)
    : QAbstractScrollArea(parent), state_(state), look_(look) {
  setObjectName(QStringLiteral("QibDicListUp"));
  SetControlId(this, kCtlDicList);
  setFont(look.font);
  viewport()->setFont(look.font);
  setFocusPolicy(Qt::StrongFocus);
  // Both scroll bars are always shown, so the viewport size does not change when the number of
  // hits does.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette p = viewport()->palette();
  p.setColor(QPalette::Base, look.background);
  p.setColor(QPalette::Window, look.background);
  viewport()->setPalette(p);
  // The viewport fills itself with the background colour before paintEvent, which only draws the
  // rows and the selection.
  viewport()->setAutoFillBackground(true);
  UpdateScrollRange();
}

// Font line spacing plus 2 pixels, at least 1 so that PageRows and RowAt never divide by zero; for
// example a line spacing of 16 gives 18.
int QibDicListUp::LineHeight() const { return std::max(1, QFontMetrics(font()).lineSpacing() + 2); }

// Whole rows that fit the viewport, at least 1; for example a 170-pixel viewport with 18-pixel
// lines gives 9.
int QibDicListUp::PageRows() const { return std::max(1, viewport()->height() / LineHeight()); }

// -1 whenever there are no hits, whatever index `selected` still holds.
int QibDicListUp::Selected() const { return state_.hits > 0 ? state_.selected : -1; }

// Maps a y coordinate to a hit index counted from `top`: with top 5, y 40 and 18-pixel lines, 5 +
// 2 = 7. The result may lie past the last hit, so callers compare it with `hits`.
int QibDicListUp::RowAt(const QPoint& point) const {
  if (point.y() < 0) return -1;
  return state_.top + point.y() / LineHeight();
}

// The vertical maximum is hits - PageRows, so a full last page ends at the last hit; for example
// 30 hits with 9 rows give 0..21. The horizontal range is fixed at 0..40 character positions with
// a page of 4.
void QibDicListUp::UpdateScrollRange() {
  QScrollBar* v = verticalScrollBar();
  v->setRange(0, std::max(0, state_.hits - PageRows()));
  v->setPageStep(PageRows());
  v->setSingleStep(1);
  // QScrollBar clamps the value to the range. A changed value comes back through scrollContentsBy,
  // which copies it into `top`.
  v->setValue(state_.top);
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, kSidewaysPositions);
  h->setPageStep(4);
  h->setSingleStep(1);
}

void QibDicListUp::Refresh() {
  // `top` is reset before UpdateScrollRange so that the bar's value also becomes 0; the sideways
  // shift is reset too.
  MutableState().top = 0;
  horizontalScrollBar()->setValue(0);
  UpdateScrollRange();
  viewport()->update();
}

// Scrolls only as far as needed. With top 0, 9 rows and selected 12, top becomes 12 - 9 + 1 = 4.
// The final clamp keeps `top` within 0..hits-1.
void QibDicListUp::EnsureSelectedVisible() {
  DictionarySearch& s = MutableState();
  if (s.selected < s.top) s.top = s.selected;
  if (s.selected >= s.top + PageRows()) s.top = s.selected - PageRows() + 1;
  s.top = std::clamp(s.top, 0, std::max(0, s.hits - 1));
  verticalScrollBar()->setValue(s.top);
  viewport()->update();
}

void QibDicListUp::MoveSelection(int delta) {
  DictionarySearch& s = MutableState();
  const int target = s.selected + delta;
  // With no hits, or a target outside 0..hits-1, the list beeps and the selection stays as it was.
  if (s.hits == 0 || target < 0 || target >= s.hits) {
    BeepIfEnabled();
    return;
  }
  s.selected = target;
  EnsureSelectedVisible();
}

void QibDicListUp::ScrollPage(int direction) {
  DictionarySearch& s = MutableState();
  if (s.hits == 0) return;
  // The selection moves one page and is clamped to the hit range; the list beeps only when it is
  // already at that end. For example, with 30 hits, 9 rows and selected 25, paging down gives 29.
  const int target = std::clamp(s.selected + direction * PageRows(), 0, s.hits - 1);
  if (target == s.selected) {
    BeepIfEnabled();
    return;
  }
  s.selected = target;
  // `top` moves one page within 0..hits-PageRows, and EnsureSelectedVisible then corrects it if
  // the clamped selection fell outside the page.
  s.top = std::clamp(s.top + direction * PageRows(), 0, std::max(0, s.hits - PageRows()));
  EnsureSelectedVisible();
}

void QibDicListUp::ScrollSideways(int direction) {
  QScrollBar* h = horizontalScrollBar();
  // The bar clamps the value to 0..40; a change repaints through scrollContentsBy, and paintEvent
  // reads the shift from the bar.
  h->setValue(h->value() + direction);
}

// The dx and dy deltas are ignored: the vertical bar's value becomes `top`, and the sideways shift
// is taken from the horizontal bar at paint time.
void QibDicListUp::scrollContentsBy(int, int) {
  MutableState().top = verticalScrollBar()->value();
  viewport()->update();
}

void QibDicListUp::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
}

void QibDicListUp::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setFont(font());
  const QFontMetrics metrics(font());
  const int lh = LineHeight();
  // The sideways shift is the bar position times the average character width, taken off the
  // 4-pixel left margin at which each row starts.
  const int shift = horizontalScrollBar()->value() * metrics.averageCharWidth();
  // One row more than fits, so that a partly visible last row is still drawn; the loop stops
  // earlier once the hits run out.
  const int rows = viewport()->height() / lh + 1;
  for (int i = 0; i < rows; ++i) {
    const int hit = state_.top + i;
    if (hit >= state_.hits) break;
    const QRect line(0, i * lh, viewport()->width(), lh);
    if (hit == state_.selected) {
      painter.fillRect(line, look_.selection);
      painter.setPen(look_.text);
      // The frame is shrunk by one pixel so that its right and bottom edges fall inside the row.
      painter.drawRect(line.adjusted(0, 0, -1, -1));
    }
    const std::u16string_view text = state_.Text(hit);
    // With no match the whole text is drawn in the text colour. Otherwise it is drawn in three
    // pieces; for example text "ABCDE" with pattern "BC" found at 1 gives "A", "BC" in the
    // highlight colour, then "DE".
    const int at = FindDictionaryMatch(text, state_.pattern);
    // The baseline sits 1 pixel below the row top plus the ascent, inside the 2 extra pixels that
    // LineHeight adds.
    const int baseline = line.y() + 1 + metrics.ascent();
    int x = 4 - shift;
    auto part = [&](std::u16string_view piece, const QColor& colour) {
      const QString s = ToQString(piece);
      painter.setPen(colour);
      painter.drawText(x, baseline, s);
      x += metrics.horizontalAdvance(s);
    };
    if (at < 0) {
      part(text, look_.text);
    } else {
      const size_t n = state_.pattern.size();
      part(text.substr(0, static_cast<size_t>(at)), look_.text);
      part(text.substr(static_cast<size_t>(at), n), look_.highlight);
      part(text.substr(static_cast<size_t>(at) + n), look_.text);
    }
  }
}

void QibDicListUp::mousePressEvent(QMouseEvent* event) {
  // Focus is taken before the row is checked, so keys go to the list even after a beep.
  setFocus(Qt::MouseFocusReason);
  const int row = RowAt(event->position().toPoint());
  if (row < 0 || row >= state_.hits) {
    BeepIfEnabled();
    return;
  }
  MutableState().selected = row;
  viewport()->update();
}

void QibDicListUp::mouseDoubleClickEvent(QMouseEvent* event) {
  const int row = RowAt(event->position().toPoint());
  // A double-click outside the hits is ignored without a beep. Otherwise the row is selected and
  // `taken` is emitted, which the dialog turns into accept.
  if (row < 0 || row >= state_.hits) return;
  MutableState().selected = row;
  emit taken();
}

// ---- QibDic / QibDic2 ------------------------------------------------------------------------

QPoint PlacedDictionaryPoint(QPoint at, int height, int captionHeight, int screenHeight) {
  // For example, at y 700 with a height of 300, a caption of 30 and a 1024-pixel screen: 700 + 300
  // + 30 + 6 - 1024 = 12, so y becomes 688. The point only ever moves up, and x is kept.
  const int overflow = at.y() + height + captionHeight + 6 - screenHeight;
  if (overflow > 0) at.ry() -= overflow;
  return at;
}

QibDicDialog::QibDicDialog(QWidget* parent, DictionaryFiles& dictionary, DictionarySearch& state,
                           const DictionaryPickContext& context, const QRect* placeAt)
    : QibDialogBase(parent, placeAt ? QStringLiteral("QibDic2") : QStringLiteral("QibDic"),
                    QStringLiteral("辞書")),
      dictionary_(dictionary),
      state_(state) {
  if (placeAt) {
    placed_ = true;
    // Only the top-left corner is copied, so the rectangle need not outlive the constructor.
    placeAt_ = placeAt->topLeft();
  }
  auto* layout = new QVBoxLayout(this);
  search_ = new QLineEdit(this);
  SetControlId(search_, kCtlDicSearch);
  search_->setMaxLength(kDictionaryTypedMax);
  search_->setFont(context.font);
  layout->addWidget(search_);
  status_ = new QLineEdit(this);
  SetControlId(status_, kCtlDicStatus);
  status_->setReadOnly(true);
  status_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(status_);
  list_ = new QibDicListUp(this, state_, context);
  // At least 50 average character widths wide and 10 lines plus 4 pixels high.
  list_->setMinimumSize(QFontMetrics(context.font).averageCharWidth() * 50,
                        list_->LineHeight() * 10 + 4);
  layout->addWidget(list_, 1);
  auto* boxes = new QHBoxLayout;
  showAbbreviated_ = new QCheckBox(ToQString(u"省略名を表示する(&F)"), this);
  SetControlId(showAbbreviated_, kCtlDicShowAbbreviated);
  showAbbreviated_->setChecked(state_.showAbbreviated);
  outAbbreviated_ = new QCheckBox(ToQString(u"省略名を出力する(&F)"), this);
  SetControlId(outAbbreviated_, kCtlDicOutAbbreviated);
  outAbbreviated_->setChecked(state_.outAbbreviated);
  reverse_ = new QCheckBox(ToQString(u"逆順に表示(&R)"), this);
  SetControlId(reverse_, kCtlDicReverse);
  reverse_->setChecked(state_.reverse);
  boxes->addWidget(showAbbreviated_);
  boxes->addWidget(outAbbreviated_);
  boxes->addWidget(reverse_);
  layout->addLayout(boxes);
  AddOkCancelRow(layout, ToQString(kOkText), false);

  // Every text change reruns the search. The show-abbreviated and reverse boxes change what is
  // listed, so they rerun it too. The output box only sets the flag that PickFromDictionary passes
  // to GetDictionaryEntryText.
  connect(search_, &QLineEdit::textChanged, this, [this] { Search(); });
  connect(showAbbreviated_, &QCheckBox::toggled, this, [this](bool on) {
    state_.showAbbreviated = on;
    Search();
  });
  connect(outAbbreviated_, &QCheckBox::toggled, this, [this](bool on) { state_.outAbbreviated = on; });
  connect(reverse_, &QCheckBox::toggled, this, [this](bool on) {
    state_.reverse = on;
    Search();
  });
  connect(list_, &QibDicListUp::taken, this, [this] {
    // Taken only when there is something to take.
    if (state_.hits > 0) accept();
  });
  search_->installEventFilter(this);
  ListBoxKeyActions keys;
  // Cancel always rejects; OK and Space accept only when there are hits.
  keys.command = [this](int command) {
    if (command == kCtlCancel) {
      reject();
    } else if ((command == kCtlOk || command == kCtlListSpace) && state_.hits > 0) {
      accept();
    }
  };
  // Sideways codes are taken as line left or right. Vertical line codes move the selection, and
  // every other vertical code pages: kPageUp goes up, anything else down.
  keys.scroll = [this](ScrollCode code, bool vertical) {
    if (!vertical) {
      list_->ScrollSideways(code == ScrollCode::kLineUp ? -1 : 1);
    } else if (code == ScrollCode::kLineUp || code == ScrollCode::kLineDown) {
      list_->MoveSelection(code == ScrollCode::kLineUp ? -1 : 1);
    } else {
      list_->ScrollPage(code == ScrollCode::kPageUp ? -1 : 1);
    }
  };
  InstallListBoxKeys(list_, std::move(keys));
  search_->setFocus();
}

void QibDicDialog::Search() {
  // The status line comes from the new hit count, and Refresh returns the list to its first row.
  SearchDictionary(ToWindowHandle(this), dictionary_, state_, search_->text().toStdU16String());
  status_->setText(ToQString(DictionaryStatusText(state_.hits)));
  list_->Refresh();
}

bool QibDicDialog::eventFilter(QObject* watched, QEvent* event) {
  // The search edit passes Down and Page Down to the list when there are hits.
  if (watched == search_ && event->type() == QEvent::KeyPress && state_.hits > 0) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown) {
      list_->setFocus(Qt::OtherFocusReason);
      if (key->key() == Qt::Key_Down) list_->MoveSelection(1);
      else list_->ScrollPage(1);
      // Returning true consumes the key, so the edit never sees it; all other events go on to the
      // base class.
      return true;
    }
  }
  return QibDialogBase::eventFilter(watched, event);
}

void QibDicDialog::showEvent(QShowEvent* event) {
  QibDialogBase::showEvent(event);  // centres the dialog
  // The placed form moves only after the base has centred it, so that height() is the laid-out
  // height; the caption height comes from the style.
  if (!placed_) return;
  const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
  move(PlacedDictionaryPoint(placeAt_, height(), caption, GetScreenSize().height));
}

// ---- PickFromDictionary ------------------------------------------------------------------------

bool IsDictionaryPickOpen() { return g_pickOpen; }

std::u16string PickFromDictionary(QWidget* parent, const DictionaryPickContext& context, std::u16string_view key,
                                  const QRect* placeAt) {
  // The re-entry guard is checked before the dictionary, so a nested call shows no message.
  if (g_pickOpen) return {};
  WindowHandle owner = ToWindowHandle(parent);
  if (context.dictionary == nullptr || !IsDictionaryOpen(*context.dictionary)) {
    ShowMessage(owner, kMsgDictionaryUnavailable, kMsgKindOk, 0);
    return {};
  }
  // The search state lives on the heap, and a failed allocation is reported with kMsgOutOfMemory
  // instead of propagating.
  std::unique_ptr<DictionarySearch> state;
  try {
    state = std::make_unique<DictionarySearch>();
  } catch (const std::bad_alloc&) {
    ShowMessage(owner, kMsgOutOfMemory, kMsgKindOk, 0);
    return {};
  }
  // Bit 2 of the stored options is show-abbreviated and bit 1 is output-abbreviated; they are
  // saved back in the same two values.
  const int options = GetAbbreviationOptions(context.settingsFile);
  state->showAbbreviated = (options & 2) != 0;
  state->outAbbreviated = (options & 1) != 0;
  g_pickOpen = true;
  int entry = 0;
  {
    QibDicDialog dialog(parent, *context.dictionary, *state, context, placeAt);
    // The key is cut to kDictionaryKeyMax units. Setting the text fires textChanged, which runs
    // Search.
    if (!key.empty()) {
      // Setting the text runs the search when it has two characters or more.
      dialog.SearchEdit()->setText(ToQString(key.substr(0, std::min(key.size(), size_t{kDictionaryKeyMax}))));
    }
    const bool ok = dialog.exec() == QDialog::Accepted;
    // `entry` stays 0 unless the dialog was accepted with a selection inside the hit range; the
    // index is checked before `entries` is read.
    if (ok && state->hits > 0 && state->selected >= 0 && state->selected < state->hits)
      entry = state->entries[static_cast<size_t>(state->selected)];
  }
  g_pickOpen = false;
  // Saved on every close, Cancel included, so box changes made in the dialog are kept.
  SaveAbbreviationOptions(context.settingsFile, state->showAbbreviated ? 1 : 0, state->outAbbreviated ? 1 : 0);
  if (entry <= 0) return {};
  std::u16string text;
  // Text buffer of kDictionaryPickedMax + 1 passed as the limit; a negative result shows
  // kMsgReadFailed and gives nothing back.
  if (GetDictionaryEntryText(*context.dictionary, entry, state->outAbbreviated, text, kDictionaryPickedMax + 1) < 0) {
    ShowMessage(owner, kMsgReadFailed, kMsgKindOk, 0);
    return {};
  }
  return text;
}

}  // namespace qib
