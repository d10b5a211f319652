// The citation pass of RTF papers. The paper (held in memory) is read by the RTF
// reader three times: counting the citation marks of its visible text,
// collecting them, and copying it into the processed paper, where every mark is
// replaced in place by its generated text as a font group and the reference
// list goes in front of the paper's last closing brace (one paragraph group with
// a hanging indent), or into a separate list file written afterwards.
//
// The fonts the inserted text uses are fonts of the processed paper: those the
// paper's font table lacks join it at its end under free numbers (both tables of
// a Word "\upr" pair, under the same numbers).
//
// Replacing a mark drops only the bytes of the constructs that produced its
// visible characters (a Unicode word "\uN" with its fallback among them); group
// braces, other control words and destinations inside it are copied after the
// generated text, so the paper's groups stay balanced.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "citation/citationmarks.h"
#include "citation/rtffonts.h"
#include "citation/textpass.h"
#include "format/rtfwriter.h"

namespace qib {

// The RTF pass over one paper. Construction binds the run (BindRtfCitationPass);
// its resources go with it (ReleaseRtfCitationList).
class RtfCitationPass {
 public:
  RtfCitationPass(TextPassContext& context, TextPassFiles& files);

  // The pass: the number of citation entries, or -1 (its message shown, or none
  // where the run stops without one). `begun()` tells whether any output byte
  // was written before a failure.
  int MakeRtfCitationList();
  // The cited-record table with its group starts and ids, for the separate list.
  CitationTables& tables() { return tables_; }
  const LinkedFileTable& linked() const { return linked_; }
  // Out-of-range or not-in-list references were met.
  bool hadProblems() const { return tables_.errors > 0; }
  bool begun() const { return begun_; }
  const RtfWriterState& fonts() const { return fonts_; }

  // The pieces, public for their tests.
  int ParsePaper(int pass);
  int WriteRtfWithCitations();
  // The generated RTF of a cited entry into `rtf` (the text for the log into
  // `generated`): its byte length, 0 for nothing, -1 or -5 to stop.
  int FormatCitationNumber(const CitationEntry& e, int given, std::u16string& generated, std::string& rtf);
  // "[unsolved]", "[number out of range]", "[record out of range]#n",
  // "[record deleted] #n" or nothing; returns the length.
  static int FormatCitationProblem(std::u16string& generated, int number, int flags);
  // The list before the paper's last brace: 0; -1 when the main template does
  // not compile; -2 when it ended early (message 50 or 51 shown). `opened` tells
  // whether its paragraph group was started.
  int WriteRtfReferenceList(bool& opened);

 private:
  int SkipRtfCitationAndLog(const CitationEntry& e, std::u16string_view generated);
  int WriteLabeledLine(std::string& out, std::u16string_view label, std::u16string_view line);
  int Emit(std::string_view bytes);
  int ChooseFonts();

  TextPassContext& ctx_;
  TextPassFiles& files_;
  CitationFormat& format_;
  std::string_view paper_;
  int64_t listOffset_ = -1;  // offset of the paper's last closing brace
  LinkedFileTable linked_;
  CitationTables tables_;
  InTextCitations inText_;
  RtfWriterState fonts_;
  // Entries the processed paper's font tables gain before their closing braces
  // (offsets ascending): its table's, and in a Word "\upr" pair the second's too.
  std::vector<std::pair<std::size_t, std::string>> addedFonts_;
  char16_t open_ = u'[', close_ = u']';
  bool scannerStopped_ = false;
  bool begun_ = false;
};

// The RTF pass of a reference-list run and the separate list after it (in RTF
// list mode, with the text tags of the settings). The number of citation
// entries, or -1. Its end message, 166, or 167 when references were out of range
// or not in the list, is left in `files` for the run to show after the outputs.
int RunRichTextCitationPass(TextPassContext& context, TextPassFiles& files);

}  // namespace qib
