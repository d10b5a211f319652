// SetWriteNumberMode: the form of the citation marks that number writing puts on
// the clipboard, the braces of the bracket forms, and the select-on-write flag.
#pragma once
#include <functional>

#include "citation/numberwriting.h"
#include "core/ui/dialogids.h"

class QCheckBox;
class QRadioButton;

namespace qib {

constexpr int kIdMarkNumber = 243;         // "&IDのみ ==> #123"
constexpr int kIdMarkAuthorYear = 348;     // "#番号 筆頭著者名+年号付き ==> [#123 &Author, 1999]"
constexpr int kIdMarkTitled = 103;         // "<ﾌｧｲﾙ名.>#番号 筆頭著者名+年号 ==> [<&Bunken>#123 Author, 1999]"
constexpr int kIdMarkLatexNumber = 501;    // "BibTeX 形式 &1 ==> ~\cite{Bunken:123}"
constexpr int kIdMarkLatexUid = 502;       // "BibTeX 形式 &2 ==> ~\cite{UID}"
constexpr int kIdMarkSelectOnWrite = 307;  // "番号書き込みと同時に、そのﾚｺｰﾄﾞを選択する(&S)"
constexpr int kIdMarkBraces = 503;         // "... { ..... } を用いる(&P)"
inline constexpr char16_t kSetWriteNumberModeTitle[] = u"番号書き込みの書式";

class SetWriteNumberModeDialog : public QibDialogBase {
  Q_OBJECT

 public:
  SetWriteNumberModeDialog(QWidget* parent, WriteNumberModeData& data, std::function<void()> beep,
                           std::function<void(int)> showHelp);
  // The chosen mode and braces.
  void accept() override;

 private:
  int ChosenMode() const;

  WriteNumberModeData& data_;
  std::function<void()> beep_;
  QRadioButton* modes_[5] = {};
  QCheckBox* braces_ = nullptr;
};

// 1 after OK, else 0.
int RunSetWriteNumberModeDialog(WindowHandle owner, WriteNumberModeData& data, std::function<void()> beep,
                                std::function<void(int)> showHelp);

}  // namespace qib
