// The dialogs of the reference-list run: QibMakeList (the run's paper, outputs
// and choices), QibSetListFile (the separate list file's encoding) and
// QibSetLaTeXOption (the LaTeX reserved characters to escape). Each dialog's
// objectName is its template name and each control carries its id; the run
// itself is the engine's (citation/makelist.h), which reaches these dialogs
// through MakeListHooks.
#pragma once
#include <functional>
#include <string>

#include "citation/makelist.h"
#include "core/ui/dialogids.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace qib {

// ---- control ids -------------------------------------------------------------
constexpr int kIdMakeListPaper = 289;          // QibMakeList: the paper's path
constexpr int kIdMakeListProcessed = 290;      // the processed paper's path
constexpr int kIdMakeListFormatName = 291;     // the format's name
constexpr int kIdMakeListComment = 292;        // the format's comment
constexpr int kIdMakeListSeparate = 294;       // "文献ﾘｽﾄを別ﾌｧｲﾙに出力(&S)"
constexpr int kIdMakeListLog = 295;            // "作業の記録をﾛｸﾞﾌｧｲﾙに出力(&L)"
constexpr int kIdMakeListBibliography = 296;   // "&thebibliography環境を使用する"
constexpr int kIdMakeListCommonInfo = 299;     // "共通の情報(&C)"
constexpr int kIdListFileName = 103;           // QibSetListFile: the list file's name
constexpr int kIdListFileAnsi = 434;           // "shift-JIS ﾃｷｽﾄﾌｧｲﾙ(&T)"
constexpr int kIdListFileUnicode = 435;        // "Unicode ﾃｷｽﾄﾌｧｲﾙ(&U)"
constexpr int kIdLatexReserved = 498;          // QibSetLaTeXOption: the reserved characters

inline constexpr char16_t kMakeListTitle[] = u"論文の引用と文献ﾘｽﾄ作成をおこないます";
inline constexpr char16_t kSetListFileTitle[] = u"文献ﾘｽﾄﾌｧｲﾙ";
inline constexpr char16_t kSetLatexOptionTitle[] = u"LaTeX-BibTeX形式ﾌｧｲﾙの処理方法の設定";

// The entry points the run calls (through MakeListHooks).
int RunMakeListDialog(WindowHandle owner, MakeListDialogData& data, std::function<void(int)> showHelp);
int RunSetListFileDialog(WindowHandle owner, std::u16string_view name, int& encoding,
                         std::function<void(int)> showHelp);
int RunSetLatexOptionDialog(WindowHandle owner, std::u16string& reserved, std::function<void(int)> showHelp);
// The run's dialogs (QibSetOutputFont too) as its hooks.
void InstallMakeListDialogs(MakeListHooks& hooks, std::function<void(int)> showHelp);

class MakeListDialog : public QibDialogBase {
  Q_OBJECT

 public:
  MakeListDialog(QWidget* parent, MakeListDialogData& data, std::function<void(int)> showHelp);
  // Copies the three choices into the data and closes.
  void accept() override;

 private:
  MakeListDialogData& data_;
  std::function<void(int)> showHelp_;
  QCheckBox* separate_ = nullptr;
  QCheckBox* log_ = nullptr;
  QCheckBox* bibliography_ = nullptr;
};

class SetListFileDialog : public QibDialogBase {
  Q_OBJECT

 public:
  SetListFileDialog(QWidget* parent, std::u16string_view name, int& encoding, std::function<void(int)> showHelp);
  void accept() override;

 private:
  int& encoding_;
  QRadioButton* unicode_ = nullptr;
};

class SetLatexOptionDialog : public QibDialogBase {
  Q_OBJECT

 public:
  SetLatexOptionDialog(QWidget* parent, std::u16string& reserved, std::function<void(int)> showHelp);
  void accept() override;

 private:
  std::u16string& reserved_;
  QLineEdit* edit_ = nullptr;
};

}  // namespace qib
