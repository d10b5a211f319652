// The print dialogs: QibPrint (what to print, the format, the page set-up and the
// font, then Execute) and QibFormatPage (margins, file-name header, page
// numbers, line spacing and the printed page range).
#pragma once
#include <functional>

#include "citation/print.h"
#include "core/ui/dialogids.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace qib {

// QibPrint.
constexpr int kIdPrintFormat = 202;    // "印刷ﾃﾞｰﾀの書式設定(&D)"
constexpr int kIdPrintPage = 203;      // "印刷ﾍﾟｰｼﾞ設定(&P)"
constexpr int kIdPrintCurrent = 204;   // the current record
constexpr int kIdPrintSelected = 205;  // the selected records
constexpr int kIdPrintAll = 206;       // all records
constexpr int kIdPrintFont = 298;      // "ﾌｫﾝﾄ設定(&F)"
constexpr int kIdPrintLetter = 315;    // the letter of the current selection record
inline constexpr char16_t kPrintTitle[] = u"指定の書式に従ってﾃﾞｰﾀを印刷します";

// QibFormatPage.
constexpr int kIdPageTop = 210;
constexpr int kIdPageBottom = 211;
constexpr int kIdPageLeft = 212;
constexpr int kIdPageRight = 213;
constexpr int kIdPageNoHeader = 214;   // "なし(&N)"
constexpr int kIdPageHeader = 215;     // "あり(&H)"
constexpr int kIdPageNumbers = 159;    // the page-number styles
constexpr int kIdPageSpacing = 201;    // the line spacing
constexpr int kIdPageEvery = 207;      // "全てのﾍﾟｰｼﾞ(&A)"
constexpr int kIdPageRange = 208;      // "ﾍﾟｰｼﾞを指定(&S)"
constexpr int kIdPageFirst = 209;      // first page 1..9999
constexpr int kIdPageLast = 160;       // last page 0..9999 (0: to the end)
inline constexpr char16_t kFormatPageTitle[] = u"印刷ﾍﾟｰｼﾞの設定";

// What QibFormatPage changes: the print settings and the page range.
struct FormatPageData {
  PrintSettings* settings = nullptr;
  PrintState* state = nullptr;
};

class QibFormatPageDialog : public QibDialogBase {
  Q_OBJECT

 public:
  QibFormatPageDialog(QWidget* parent, FormatPageData& data, std::function<void(int)> showHelp);
  void accept() override;

 private:
  FormatPageData& data_;
  QSpinBox* margins_[4] = {};
  QRadioButton* header_ = nullptr;
  QComboBox* numbers_ = nullptr;
  QComboBox* spacing_ = nullptr;
  QRadioButton* range_ = nullptr;
  QLineEdit* first_ = nullptr;
  QLineEdit* last_ = nullptr;
};
// 1 after OK, else 0.
int RunFormatPageDialog(WindowHandle owner, FormatPageData& data, std::function<void(int)> showHelp);

class QibPrintDialog : public QibDialogBase {
  Q_OBJECT

 public:
  QibPrintDialog(QWidget* parent, PrintDialogData& data, std::function<void(int)> showHelp);
  void accept() override;

 private:
  PrintDialogData& data_;
  std::function<void(int)> showHelp_;
  QRadioButton* targets_[3] = {};
};
// 1 after Execute, else 0.
int RunPrintDialog(WindowHandle owner, PrintDialogData& data, std::function<void(int)> showHelp);

}  // namespace qib
