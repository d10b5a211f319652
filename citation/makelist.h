// The reference-list run (list-window command 120, "引用文献ﾘｽﾄ作成(&L)..."): the
// format confirmed, the paper chosen, the outputs named and created, the run
// dialog, the citation pass and the author-year warnings of the log.
//
// Outputs, in the paper's folder, from its base name:
//   processed paper  base + "2" + the paper's extension
//   citation log     base + "2.log"
//   separate list    base + "3" + the extension (plain text), base + "2.txt" (.tex, .rtf)
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "format/citationformat.h"
#include "citation/latexconvert.h"
#include "citation/rtffonts.h"
#include "format/outputhooks.h"
#include "format/rtfwriter.h"
#include "storage/sortstate.h"
#include "platform/messagebox.h"

namespace qib {

struct DatabaseState;
struct FolderState;

constexpr int kCommandMakeCitationList = 120;  // list-window command
inline constexpr char16_t kChoosePaperTitle[] = u"元になる論文ﾌｧｲﾙをｵｰﾌﾟﾝする";
constexpr int kMaxPaperBaseName = 255;         // the paper's base name is cut here
constexpr int kHelpMakeList = 310;             // QibMakeList
constexpr int kHelpSetListFile = 396;          // QibSetListFile
constexpr int kHelpSetLatexOption = 394;       // QibSetLaTeXOption
constexpr int kHelpCommonInfoBase = 420;       // + 2 x sorted + (author-year)

// What QibMakeList shows and the choices it returns.
struct MakeListDialogData {
  std::u16string paperPath;
  std::u16string processedPath;
  std::u16string formatName;
  std::u16string formatComment;
  bool separateList = false;
  bool writeLog = true;
  bool thebibliography = false;
  bool logEnabled = true;              // off under GroupCitation
  bool thebibliographyEnabled = false; // a LaTeX paper
  int commonHelpTopic = kHelpCommonInfoBase;
};
// 1 when Execute was pressed (the choices filled in), else 0.
using MakeListDialogHook = std::function<int(WindowHandle owner, MakeListDialogData& data)>;
// QibSetListFile: the list file's name and extension; `encoding` starts as the
// processed paper's (kOutputAnsi, kOutputUtf16 or kOutputUtf8) and comes back as
// kOutputUtf16 (the Unicode entry) or anything else for the text-file entry, which
// writes the list in the paper's byte encoding. 1 after Execute, else 0.
using SetListFileHook = std::function<int(WindowHandle owner, std::u16string_view name, int& encoding)>;

// The dialogs and shell services of the run. An empty dialog counts as cancelled
// (the LaTeX option dialog: the stored choice is taken).
struct MakeListHooks {
  MakeListDialogHook makeList;
  SetListFileHook setListFile;
  LatexOptionDialog latexOption;
  std::function<void(bool on)> waitCursor;
  std::function<void()> repaintList;
  OutputFontDialogHook outputFonts;  // QibSetOutputFont (RTF papers and command 68)
};

// Lives as long as the program: the LaTeX thebibliography runs so far.
struct MakeListSession {
  int thebibliographyRuns = 0;
  RtfFontChoices fontChoices;          // QibSetOutputFont's choices, kept between uses
  RtfWriterState* rtfFonts = nullptr;  // the program's output fonts (null: read from the settings)
};

// The whole run of command 120 on the open database with the current format.
void MakeCitationList(WindowHandle owner, DatabaseState& database, FormatState& formats, FolderState& folders,
                      const OutputHooks& outputHooks, const MakeListHooks& hooks, MakeListSession& session);

// The sort range of the state in use back to nothing: not sorted, first 1, last 0.
void ResetSortRange(SortState& state);

// The output names of a paper: processed paper, log and separate list. -1 when
// a name would not fit.
struct CitationOutputNames {
  std::u16string processed;
  std::u16string log;
  std::u16string list;
};
int MakeCitationOutputNames(std::u16string_view paperPath, CitationOutputNames& names);

}  // namespace qib
