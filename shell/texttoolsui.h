// The record window's text tools as dialogs: QibChangeChar (command 136),
// QibAlignText (137) and the date editor QibEditDate (141). The transforms are
// in shell/texttools.h.
#pragma once
#include <QPoint>
#include <functional>
#include <string>
#include <string_view>

#include "core/ui/dialogids.h"
#include "shell/texttools.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace qib {

// ---- ids ----------------------------------------------------------------------------
constexpr int kCtlCaseUpper = 360;        // QibChangeChar radio "小文字を大文字に変換する(&U)" (mode 0)
constexpr int kCtlCaseLower = 471;        // radio "大文字を小文字に変換する(&L)" (mode 1)
constexpr int kCtlCaseKeepFirst = 472;    // check "先頭の一文字は大文字のまま(&H)", mode 1 only
constexpr int kCtlAlignJoin = 473;        // QibAlignText radio "改行も取り去って詰める(&T)" (1)
constexpr int kCtlAlignKeep = 474;        // radio "改行はそのままにする(&U)" (0)
constexpr int kCtlDateYear = 475;         // QibEditDate edits: year, month, day (2 characters)
constexpr int kCtlDateMonth = 476;
constexpr int kCtlDateDay = 477;
constexpr int kCtlDateToday = 478;        // check "本日の日付を規定値とする(&D)"
constexpr int kCtlDateStamp = 479;        // check "ﾚｺｰﾄﾞ更新のたびに日付を自動更新(&U)": header flag 0x02
constexpr int kHelpAlignText = 307;
constexpr int kHelpChangeCase = 309;
constexpr int kHelpEditDate = 319;

class QibChangeChar : public QibDialogBase {
 public:
  QibChangeChar(QWidget* parent, const TextToolOptions& options, std::function<void(int)> showHelp = {});
  int Mode() const;
  bool KeepFirst() const;

 private:
  QRadioButton* upper_;
  QRadioButton* lower_;
  QCheckBox* keepFirst_;
};

class QibAlignText : public QibDialogBase {
 public:
  QibAlignText(QWidget* parent, const TextToolOptions& options, std::function<void(int)> showHelp = {});
  int Mode() const;

 private:
  QRadioButton* join_;
};

class QibEditDate : public QibDialogBase {
 public:
  // `at`: the dialog's top-left corner on the screen. `readOnly` disables 479.
  QibEditDate(QWidget* parent, QPoint at, std::u16string_view currentDate, bool stamp, bool readOnly,
              bool todayAsDefault, std::function<void(int)> showHelp = {});
  DateParts Typed() const;
  bool TodayAsDefault() const;
  bool Stamp() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowDate(std::u16string_view date);
  QPoint at_;
  std::u16string current_;
  QLineEdit* year_;
  QLineEdit* month_;
  QLineEdit* day_;
  QCheckBox* today_;
  QCheckBox* stamp_;
};

// Command 136: without a selection message 165; otherwise QibChangeChar, and on
// 実行 the selection's case is changed. The result goes to the clipboard first and
// then replaces the selection, so a clipboard that cannot be had changes nothing.
// 1 changed, 0 not.
int ChangeSelectedTextCase(QWidget* owner, QWidget* control, std::function<void(int)> showHelp = {});
// Command 137: the same with QibAlignText and the spacing.
int AlignSelectedText(QWidget* owner, QWidget* control, std::function<void(int)> showHelp = {});
// Command 141: QibEditDate at `at`. -1 cancelled; else 2 when the update option
// (header flag 0x02) is on, 0 when off, with the new Date text in `out`.
int EditDateField(QWidget* owner, QPoint at, bool stamp, bool readOnly, std::u16string_view currentDate,
                  std::u16string& out, std::function<void(int)> showHelp = {});

}  // namespace qib
