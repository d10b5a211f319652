// QibSetOutputFont: the Latin, multibyte and Greek output fonts of RTF chosen from
// the font table of an RTF document, and the size in points. The RTF citation
// pass and list command 68 reach it through MakeListHooks::outputFonts.
#pragma once
#include <functional>

#include "citation/makelist.h"
#include "citation/rtffonts.h"
#include "core/ui/dialogids.h"

class QComboBox;
class QLineEdit;

namespace qib {

constexpr int kIdOutputFontLatin = 257;      // "ｱﾙﾌｧﾍﾞｯﾄ(&A)用ﾌｫﾝﾄ"
constexpr int kIdOutputFontMultibyte = 258;  // "非ｱﾙﾌｧﾍﾞｯﾄ(&N)用ﾌｫﾝﾄ"
constexpr int kIdOutputFontGreek = 259;      // "ｷﾞﾘｼｱ(&G)文字用ﾌｫﾝﾄ"
constexpr int kIdOutputFontSize = 260;       // the size in points (up-down 9-16)
inline constexpr char16_t kSetOutputFontTitle[] = u"出力用のﾌｫﾝﾄを設定します";

class SetOutputFontDialog : public QibDialogBase {
  Q_OBJECT

 public:
  SetOutputFontDialog(QWidget* parent, OutputFontDialogData& data, std::function<void(int)> showHelp);
  // The three choices, and the size when it is from 9 to 16.
  void accept() override;

 private:
  OutputFontDialogData& data_;
  QComboBox* combos_[3] = {};
  QLineEdit* size_ = nullptr;
};

// 1 after OK, else 0.
int RunSetOutputFontDialog(WindowHandle owner, OutputFontDialogData& data, std::function<void(int)> showHelp);

}  // namespace qib
