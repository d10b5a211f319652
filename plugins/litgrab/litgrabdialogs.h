// The dialogs of the download plug-in: options, the search text with its history,
// the search result, and the progress dialogs that run a batch download.
#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/ui/dialogids.h"

class QCheckBox;
class QLabel;

namespace qib::lit {

// Control ids.
constexpr int kLgHelp = 100;            // Help (every dialog)
constexpr int kLgFullAuthor = 102;      // UseFullAuthor
constexpr int kLgRemoveSpace = 103;     // RemoveInitialSpace
constexpr int kLgAddPeriod = 104;       // AddInitialPeriod
constexpr int kLgToInitial = 105;       // FullNameToInitial
constexpr int kLgIssue = 106;           // IssueInParenthesis
constexpr int kLgMesh = 107;            // MeshToKeywords
constexpr int kLgAffiliation = 108;     // AffiliationToMemo
constexpr int kLgPmid = 109;            // PmidToUid
constexpr int kLgSearchCombo = 101;     // search text (DllGetSearchString)
constexpr int kLgResultText = 101;      // search text (DllShowResult)
constexpr int kLgResultCount = 111;     // hit count (DllShowResult)
constexpr int kLgAnotherSearch = 110;   // 別の検索 (DllShowResult)
constexpr int kLgModeLabel = 112;       // 読み込んで記録 / テスト読み込み
constexpr int kLgBytesLabel = 113;      // bytes received
constexpr int kLgAbort = 114;           // 中止
constexpr int kLgBytesCommand = 200;    // the byte total update

constexpr int kHistoryCount = 4;
constexpr int kHistoryRoom = 128;
constexpr int kSearchTextChars = 255;

using HelpOpener = std::function<void()>;

// DllSetOption: -1 on Cancel, else the new option word (bits 0..7).
int RunLitgrabOptionDialog(QWidget* owner, uint32_t word, const HelpOpener& help);
// DllGetSearchString: 1 Run (text set), 0 Cancel.
int RunSearchStringDialog(QWidget* owner, const std::array<std::u16string, kHistoryCount>& history,
                          std::u16string& text, const HelpOpener& help);
// DllShowResult: 1 Next, 110 Another search, 2 Cancel.
int RunSearchResultDialog(QWidget* owner, const std::u16string& text, long hits, const HelpOpener& help);

// DllShowProgress / DllShowProgressBig: runs `download` at the first tick of a
// 20 ms timer and closes itself when it returns. `download` gets the callback
// that shows the running byte total.
class ProgressDialog : public QibDialogBase {
  Q_OBJECT
 public:
  ProgressDialog(bool big, bool recordMode, bool* cancelFlag,
                 std::function<int(const std::function<void(int64_t)>&)> download);
  int status() const { return status_; }
  void ShowBytes(int64_t bytes);

 protected:
  void reject() override {}  // Close is greyed: only Abort stops a download
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* bytes_ = nullptr;
  bool* cancel_;
  std::function<int(const std::function<void(int64_t)>&)> download_;
  int status_ = -1;
  bool started_ = false;
};

}  // namespace qib::lit
