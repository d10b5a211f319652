// Build-time generator of the collation weight table: computes it from the
// character rules and writes the C++ source that defines kCollationTable.
//   qib_gen_collatetable <output .cpp>
// The source is written beside and renamed over the output, so a build stopped
// halfway never leaves a cut table to compile.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/collatetable.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output .cpp>\n", argv[0]);
    return 1;
  }
  const std::string output = argv[1];
  const std::string temporary = output + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    qib::WriteCollationTableSource(*qib::ComputeCollationTable(), out);
    out.flush();
    if (!out) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], temporary.c_str());
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::perror(output.c_str());
    return 1;
  }
  return 0;
}
