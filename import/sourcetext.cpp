// Source parts for the importers.
#include "import/sourcetext.h"

namespace qib {

// Example with the drop-issue bit: "12(3)" gives "12" and 1, and "(3)" gives "" and 0.
int GetVolumeWithoutIssue(std::u16string_view text, std::u16string& out, int sourceOption) {
  if (sourceOption & kSourceOptionDropIssue) {
    size_t paren = text.find(u'(');
    if (paren != std::u16string_view::npos) text = text.substr(0, paren);
  }
  out.assign(text.substr(0, 79));
  return out.empty() ? 0 : 1;
}

// Empty parts still get their separators: journal "J", no volume and no issue, with page "5",
// gives "J :5".
std::u16string AssembleSourceText(std::u16string_view journal, std::u16string_view volume,
                                  std::u16string_view issue, std::u16string_view page) {
  std::u16string out(journal);
  out += u' ';
  out += volume;
  if (!issue.empty()) {
    out += u'(';
    out += issue;
    out += u')';
  }
  out += u':';
  out += page;
  return out;
}

}  // namespace qib
