// The two citation formats the paper-run tests use, F-num and F-ay, for the
// GoogleTest and the Qt Test programs alike.
#pragma once
#include "format/citationformat.h"

namespace qib::testing {

// F-num: numbered in the text ("[1]", arranged, ranges) and in the list ("1.").
inline void UseFnum(CitationFormat& f) {
  f.Text.Numbering = 1;
  f.Text.NumberType = 9;
  f.Text.CiteOption = 6;
  f.List.Numbering = 1;
  f.List.NumberType = 2;
  SetSlotText(f.List.Command, u"{ }A: T. S,Y\\n");
  f.SortRequired = 0;
  f.CitationMethod = kMethodNormal;
}
// F-ay: author and year in the text, an unnumbered list.
inline void UseFay(CitationFormat& f) {
  f.Text.Numbering = 0;
  f.Text.CiteType = 0;
  f.Text.CiteOption = 2;
  f.List.Numbering = 0;
  SetSlotText(f.List.Command, u"A: T. S,Y\\n");
  f.SortRequired = 0;
  f.CitationMethod = kMethodNormal;
}

}  // namespace qib::testing
