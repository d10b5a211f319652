// The journal-name dictionary's pick dialog: QibDic (centred) and QibDic2 (placed
// at a rectangle's corner, lifted above the screen's bottom) with the painted hit
// list QibDicListUp. PickFromDictionary opens it on the dictionary engine
// (storage/dictionary.h) and hands back the chosen name.
#pragma once
#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/ui/dialogids.h"
#include "storage/dictionary.h"

class QCheckBox;
class QLineEdit;

namespace qib {

// ---- ids ------------------------------------------------------------------------------
constexpr int kCtlDicStatus = 300;          // read-only edit: the status line of a search
constexpr int kCtlDicReverse = 323;         // check "逆順に表示(&R)", for the run
constexpr int kCtlDicSearch = 491;          // edit: the typed text (49 characters)
constexpr int kCtlDicShowAbbreviated = 492; // check "省略名を表示する(&F)" (UseAbbreviation)
constexpr int kCtlDicOutAbbreviated = 493;  // check "省略名を出力する(&F)" (OutAbbreviation)
constexpr int kCtlDicList = 3501;           // the QibDicListUp list, which also takes the list keys

// What the pick dialog draws with, and where its options are stored.
struct DictionaryPickContext {
  DictionaryFiles* dictionary = nullptr;
  std::u16string settingsFile;      // UseAbbreviation, OutAbbreviation
  QFont font;                       // the display font
  QColor text = Qt::black;          // the display text colour
  QColor background = Qt::white;    // the display background
  QColor highlight = QColor(0, 0, 0xA0);  // the matched part: the ID colour
  QColor selection = QColor(0xC0, 0xC0, 0xC0);  // the selected row's fill
};

// QibDicListUp: the hits of a search, painted one per line; the selected row framed
// and filled with the selection colour; the part of a text that matches the
// typed text drawn in the highlight colour. Scrolls by lines up to the last hit and
// sideways by character widths up to 40 positions. A click selects a row (a beep
// below the last hit), a double-click takes it.
class QibDicListUp : public QAbstractScrollArea {
  Q_OBJECT

 public:
  QibDicListUp(QWidget* parent, const DictionarySearch& state, const DictionaryPickContext& look);
  // Call after every search: the list starts at the first hit, selected.
  void Refresh();
  int Selected() const;
  // Moves the selection by `delta` rows (a beep at either end), scrolling at the edges.
  void MoveSelection(int delta);
  void ScrollPage(int direction);
  void ScrollSideways(int direction);
  int PageRows() const;
  int LineHeight() const;
  int RowAt(const QPoint& point) const;

 signals:
  void taken();  // a double-click

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateScrollRange();
  void EnsureSelectedVisible();
  DictionarySearch& MutableState() const { return const_cast<DictionarySearch&>(state_); }

  const DictionarySearch& state_;
  DictionaryPickContext look_;
};

// QibDic / QibDic2.
class QibDicDialog : public QibDialogBase {
  Q_OBJECT

 public:
  // `placeAt`: the placed form QibDic2 at its left and top; null: the centred QibDic.
  QibDicDialog(QWidget* parent, DictionaryFiles& dictionary, DictionarySearch& state,
               const DictionaryPickContext& context, const QRect* placeAt);
  QLineEdit* SearchEdit() const { return search_; }
  QibDicListUp* List() const { return list_; }
  // Runs the search of the edit's text and refreshes list and status.
  void Search();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DictionaryFiles& dictionary_;
  DictionarySearch& state_;
  bool placed_ = false;
  QPoint placeAt_;
  QLineEdit* search_ = nullptr;
  QLineEdit* status_ = nullptr;
  QCheckBox* showAbbreviated_ = nullptr;
  QCheckBox* outAbbreviated_ = nullptr;
  QCheckBox* reverse_ = nullptr;
  QibDicListUp* list_ = nullptr;
};

// Where the placed form goes: at (left, top), moved up by what would reach below
// the screen's bottom (the window's height, the caption and 6 pixels).
QPoint PlacedDictionaryPoint(QPoint at, int height, int captionHeight, int screenHeight);

// Shows the pick dialog and returns the chosen text (at most 254 characters), or
// nothing: the dictionary unusable (message 56, no dialog), no memory for the
// slots (message 0), Cancel, a read failure (message 3), an empty name, or a
// request while a pick dialog is open. A key (at most 19 characters) goes into
// the search edit and is searched at once when it has 2 characters or more. The
// two abbreviation options are stored whenever the dialog closes.
std::u16string PickFromDictionary(QWidget* parent, const DictionaryPickContext& context, std::u16string_view key = {},
                                  const QRect* placeAt = nullptr);
// True while a pick dialog is open.
bool IsDictionaryPickOpen();

}  // namespace qib
