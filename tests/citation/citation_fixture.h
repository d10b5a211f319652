// Shared set-up of the citation-pass tests: the database Qdb (records 1-4 with
// UIDs on 1-3, record 5 deleted), the formats F-num and F-ay, a settings file
// with the reserved LaTeX characters "_&", today 2024-03-05, and scripted
// dialogs for a run of MakeCitationList.
#pragma once
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "format/citationformat.h"
#include "citation/makelist.h"
#include "format/outputhooks.h"
#include "citation/referencelist.h"
#include "storage/deleterestore.h"
#include "settings/folders.h"
#include "settings/settings.h"
#include "platform/clock.h"
#include "platform/filedialog.h"
#include "platform/profile.h"
#include "tests/citation/citation_formats.h"
#include "tests/storage/database_fixture.h"

namespace qib::testing {

// UTF-16LE with byte-order mark of an ASCII or UTF-8 text.
inline std::string Utf16Bytes(std::string_view utf8) {
  std::u16string text = FromUtf8(std::string(utf8));
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

inline const Fields kQdbRecords[] = {
    {{kFieldAuthors, u"Smith J"}, {kFieldTitle, u"Alpha"}, {kFieldSource, u"J Biol 12:1-5"}, {kFieldYear, u"1990"},
     {kFieldUid, u"U1"}},
    {{kFieldAuthors, u"Brown K"}, {kFieldTitle, u"Beta"}, {kFieldSource, u"J Chem 3:10-20"}, {kFieldYear, u"1995"},
     {kFieldUid, u"U2"}},
    {{kFieldAuthors, u"Lee S"}, {kFieldTitle, u"Gamma"}, {kFieldSource, u"Cell 7:100-110"}, {kFieldYear, u"2001"},
     {kFieldUid, u"U3"}},
    {{kFieldAuthors, u"Kim H"}, {kFieldTitle, u"Delta"}, {kFieldSource, u"Nature 1:1-2"}, {kFieldYear, u"2003"}},
    {{kFieldAuthors, u"Gone G"}, {kFieldTitle, u"Epsilon"}, {kFieldSource, u"Old 1:1"}, {kFieldYear, u"1980"}},
};

class CitationFixture {
 public:
  explicit CitationFixture(bool uidKeys = true) {
    SetClockHook([] { return LocalTime{2024, 3, 5}; });
    CreateDatabaseOptions options = Options();
    options.uidFirst = uidKeys;
    Create(db, dir, "Qdb", options);
    for (const Fields& r : kQdbRecords) Add(db, r);
    EXPECT_EQ(DeleteRecord(nullptr, db, db.list.positions[5]), 0);
    folders.settingsFolder = dir.u16();
    folders.settingsFile = dir.File("Qib.ini");
    folders.documentFolder = dir.u16();
    WriteProfileString(u"CharacterSet", u"TeXSystemCharacter", u"_&", folders.settingsFile);
    formats = std::make_unique<FormatState>();
    InitCitationFormat(*formats, nullptr, 1);
    hooks.makeList = [this](WindowHandle, MakeListDialogData& data) {
      dialogSeen = data;
      if (choose) choose(data);
      ++makeListCalls;
      return makeListAnswer;
    };
    hooks.setListFile = [this](WindowHandle, std::u16string_view name, int& encoding) {
      listFileName = std::u16string(name);
      listFileEncoding = encoding;
      return setListFileAnswer;
    };
  }
  ~CitationFixture() { SetClockHook({}); }

  CitationFormat& Format() { return formats->CurrentFormat; }

  // Writes the paper, chooses it (encoding entry 0 Shift-JIS, 1 UTF-16, -1 the
  // entry the box starts at) and runs the command.
  void Run(const std::string& paper, const std::string& bytes, int encodingIndex = 0) {
    WriteBytes(dir.Native(paper), bytes);
    Choose(paper, encodingIndex);
    MakeCitationList(nullptr, db, *formats, folders, outputHooks, hooks, session);
  }
  void Choose(const std::string& paper, int encodingIndex = 0) {
    ScriptedFileDialog::Answer a;
    a.path = dir.File(paper);
    a.encodingIndex = encodingIndex;
    fileDialog.Push(a);
  }
  std::string Read(const std::string& name) const { return ReadBytes(dir.Native(name)); }
  bool Exists(const std::string& name) const { return fs::exists(dir.Native(name)); }
  std::vector<std::u16string> Messages() const { return Shown(boxes); }

  TempDir dir;
  ScriptedMessageBox boxes;
  ScriptedFileDialog fileDialog;
  DatabaseState db;
  std::unique_ptr<FormatState> formats;
  FolderState folders;
  OutputHooks outputHooks;
  MakeListHooks hooks;
  MakeListSession session;
  MakeListDialogData dialogSeen;
  std::function<void(MakeListDialogData&)> choose;
  int makeListAnswer = 1;
  int makeListCalls = 0;
  int setListFileAnswer = 1;
  std::u16string listFileName;
  int listFileEncoding = -1;
};

// Records 2 and 4 in two scripts (an accented Latin author; a Japanese author,
// title and source) and the format of a mixed-script paper: for a LaTeX paper
// author-year with a separate list in the text-file entry, else numbered.
inline void UseMixedScriptRecords(CitationFixture& f, bool latex) {
  Edit(f.db, 2, {{kFieldAuthors, u"Clarençon F"}});
  Edit(f.db, 4, {{kFieldAuthors, u"田中太郎"}, {kFieldTitle, u"日本語の題"}, {kFieldSource, u"医学 1:1-2"}});
  if (!latex) {
    UseFnum(f.Format());
    return;
  }
  UseFay(f.Format());
  f.choose = [](MakeListDialogData& d) { d.separateList = true; };
  // QibSetListFile's text-file entry, as the dialog answers it.
  f.hooks.setListFile = [](WindowHandle, std::u16string_view, int& encoding) {
    encoding = kOutputAnsi;
    return 1;
  };
}

// The log's header for a paper and its processed copy in the fixture's folder.
inline std::string LogHeader(const CitationFixture& f, const std::string& paper, const std::string& target) {
  return "=====CITATION LOG=====\r\n[date]\r\n24/03/05\r\n[original]\r\n" + f.dir.Native(paper) +
         "\r\n[target]\r\n" + f.dir.Native(target) + "\r\n[data files]\r\nQdb\r\n[citations]\r\n";
}

}  // namespace qib::testing
