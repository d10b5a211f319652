// The folder the file-tree tests look at: Alpha.qib ("first db", 3 records),
// Beta.qib ("held", held open for writing by this fixture), sub1/, sub2/, a hidden
// .git/, Sel.prt (Alpha's, 2 records, "chosen"), Empty.prt (Alpha's, none),
// Foreign.prt (a database not here), a truncated Gamma.qib and a garbage Bad.prt.
// No test framework is included here.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file.h"
#include "storage/partialfile.h"
#include "tests/shell/record_fixture.h"

namespace qib::testing {

inline void WriteTreeFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline void WriteTreePartial(const std::string& path, const std::u16string& title, const std::u16string& comment,
                             int records) {
  std::string bytes(kPartialHeaderBytes, '\0');
  PackPartialFileHeader(MakePartialFileHeader(title, comment), reinterpret_cast<uint8_t*>(bytes.data()));
  for (int i = 1; i <= records; ++i) {
    bytes += static_cast<char>(i);
    bytes += '\0';
  }
  WriteTreeFile(path, bytes);
}

struct FileTreeFolder {
  FileTreeFolder() {
    namespace fs = std::filesystem;
    {
      DatabaseState alpha;
      CreateDatabaseOptions o;
      o.comment = u"first db";
      CreateDatabase(nullptr, alpha, dir.File("Alpha.qib"), o);
      for (int i = 0; i < 3; ++i) AddTestRecord(alpha, {{kFieldTitle, u"Title"}});
      CloseDatabase(nullptr, alpha, kCloseNoQuestions);
      DatabaseState beta;
      o.comment = u"held";
      CreateDatabase(nullptr, beta, dir.File("Beta.qib"), o);
      CloseDatabase(nullptr, beta, kCloseNoQuestions);
    }
    holder.Open(dir.File("Beta.qib"), FileOpen::kReadWrite, FileShare::kRead);
    fs::create_directories(dir.Native("sub1"));
    fs::create_directories(dir.Native("sub2"));
    fs::create_directories(dir.Native(".git"));
    WriteTreePartial(dir.Native("Sel.prt"), u"Alpha", u"chosen", 2);
    WriteTreePartial(dir.Native("Empty.prt"), u"Alpha", u"none", 0);
    WriteTreePartial(dir.Native("Foreign.prt"), u"Nowhere", u"foreign", 1);
    std::ifstream in(dir.Native("Alpha.qib"), std::ios::binary);
    std::string head(100, '\0');
    in.read(head.data(), 100);
    WriteTreeFile(dir.Native("Gamma.qib"), head);
    WriteTreeFile(dir.Native("Bad.prt"), std::string(700, '\x5A'));
  }
  RecordTempDir dir;
  File holder;  // holds Beta.qib's writer lock, as another instance would
};

}  // namespace qib::testing
