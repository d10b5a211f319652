// The dialogs of the commands that talk to every running instance:
// QibMultiFileFind (the search sent to every instance), QibMultiFindResult (its
// rows per database) and QibRecordDiff (absent or present records). They fill
// the dialog functions of retrieval/multifile.h.
#pragma once
#include <QFont>
#include <functional>
#include <vector>

#include "core/ui/dialogids.h"
#include "retrieval/multifile.h"
#include "retrieval/ui/searchboxmenu.h"

namespace qib {

// ---- QibMultiFileFind ----
constexpr int kIdMultiFindText = 265;        // the search text (combo box)
constexpr int kIdMultiFindAllFields = 267;   // 全項目にわたる検索をおこなう
constexpr int kIdMultiFindNarrowing = 268;   // narrowing
constexpr int kIdMultiFindCase = 269;        // case-sensitive
constexpr int kIdMultiFindWholeWord = 270;   // whole word
constexpr int kIdMultiFindFieldPaste = 271;  // 項目: the field letter pasted
constexpr int kIdMultiFindFields = 272;      // the field list
constexpr int kIdMultiFindOperatorPaste = 273;  // 論理: the operator token pasted
constexpr int kIdMultiFindOperators = 274;   // the operator list
constexpr int kIdMultiFindNumber = 3301;     // the number of the search to come
constexpr int kHelpMultiFileFind = 361;
// ---- QibMultiFindResult ----
constexpr int kIdMultiResultDescription = 265;  // this instance's newest search
constexpr int kIdMultiResultList = 3302;        // the rows
constexpr int kHelpMultiFindResult = 362;
// ---- QibRecordDiff ----
constexpr int kIdRecordDiffAbsent = 281;   // 相手方のﾌｧｲﾙに存在しないﾚｺｰﾄﾞを検索(&N)
constexpr int kIdRecordDiffPresent = 282;  // 相手方のﾌｧｲﾙと重複しているﾚｺｰﾄﾞを検索(&D)
constexpr int kHelpRecordDiff = 374;

// What the text box of QibMultiFileFind looks like: with a line height of at
// most 25 it takes the display font, margins of 4 and the line height + 4. Its
// menu and Ctrl+T are the search boxes' (the field and operator lists are
// QibFind's, kSearchFieldCodeTable and kSearchOperatorLabels).
struct MultiFindLook {
  QFont displayFont;
  int lineHeight = 20;
  CharacterTableChoice characterTable;
};

// QibMultiFileFind; false when cancelled.
bool ShowMultiFileFindDialog(WindowHandle owner, MultiFileFindQuery& query, const MultiFindLook& look,
                             const std::function<void(int)>& showHelp);
// QibMultiFindResult.
void ShowMultiFindResultDialog(WindowHandle owner, const std::vector<MultiFindResultEntry>& rows,
                               std::u16string_view description, const std::function<void(int)>& showHelp);
// QibRecordDiff; false when cancelled.
bool ShowRecordDiffDialog(WindowHandle owner, int& mode, const std::function<void(int)>& showHelp);
// The text of a row's count column: "%7d  ", or "Error  " for a failed search.
QString MultiFindHitsText(int hits);

}  // namespace qib
