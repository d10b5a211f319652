// The file tree's folder scan on a folder of databases, partial files and
// damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/file.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "shell/filetree.h"
#include "tests/shell/filetree_fixture.h"

namespace qib::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::pair<std::u16string, int>> Items(const FileTreeTable& table) {
  std::vector<std::pair<std::u16string, int>> items;
  // Partial entries report their parent index instead of their kind, so Sel shows 2, the index of
  // Alpha's entry, and Foreign shows -1.
  for (const auto& e : table.entries) items.emplace_back(FileTreeItemText(e), e.kind == kTreePartial ? e.parent : e.kind);
  return items;
}

TEST(FileTree, ScanListsFoldersDatabasesAndTheirPartialFiles) {
  FileTreeFolder folder;
  ScriptedMessageBox box;
  FileTreeTable table;
  table.mode = kTreeModePartials;
  table.showAllFiles = false;
  // In partials mode without showAllFiles, the scan returns 5 entries, Beta is left out, and
  // table.partials counts the 2 partial entries.
  ASSERT_EQ(5, ScanDatabaseFolder(nullptr, table, FromUtf8(folder.dir.path())));
  // Foreign.prt is in the table but shown nowhere (parent -1).
  EXPECT_EQ(Items(table), (std::vector<std::pair<std::u16string, int>>{{u"sub1", kTreeFolder},
                                                                       {u"sub2", kTreeFolder},
                                                                       {u"Alpha (3: first db)", kTreeDatabase},
                                                                       {u"Foreign (1: foreign)", -1},
                                                                       {u"Sel (2: chosen)", 2}}));
  EXPECT_EQ(table.partials, 2);
  EXPECT_EQ(table.entries[2].attributes, kTreeAttributeNormal);
  EXPECT_EQ(FileTreeEntryPath(table, table.entries[2]), FromUtf8(folder.dir.Native("Alpha.qib")));
  EXPECT_TRUE(box.calls().empty());

  // Showing files in use elsewhere adds Beta; folders alone leave the files out.
  table.showAllFiles = true;
  // With showAllFiles, Beta joins as entry 3, right after Alpha, for 6 entries. Folders mode
  // returns only the 2 subfolders.
  ASSERT_EQ(ScanDatabaseFolder(nullptr, table, FromUtf8(folder.dir.path())), 6);
  EXPECT_EQ(FileTreeItemText(table.entries[3]), u"Beta (0: held)");
  table.mode = kTreeModeFolders;
  EXPECT_EQ(2, ScanDatabaseFolder(nullptr, table, FromUtf8(folder.dir.path())));
}

TEST(FileTree, PartialFilesInTheAttachedFolderAreTopLevel) {
  FileTreeFolder folder;
  fs::create_directories(folder.dir.Native("Alpha"));
  fs::copy_file(folder.dir.Native("Sel.prt"), folder.dir.Native("Alpha/Kept.prt"));
  FileTreeTable table;
  // Scanning Alpha's attached folder itself makes the copied partial file top-level, not the child
  // of any entry.
  ASSERT_EQ(1, ScanDatabaseFolder(nullptr, table, FromUtf8(folder.dir.Native("Alpha"))));
  EXPECT_EQ(table.entries[0].parent, kFileTreeTopLevel);
  EXPECT_EQ(FileTreeItemText(table.entries[0]), u"Kept (2: chosen)");
}

TEST(FileTree, FiveHundredTwelveSubfoldersFail) {
  RecordTempDir dir;
  for (int i = 0; i < 511; ++i) fs::create_directories(dir.Native("f" + std::to_string(i)));
  fs::create_directories(dir.Native(".hidden"));
  FileTreeTable table;
  table.mode = kTreeModeFolders;
  // The hidden folder is not counted, so 511 folders pass. A 512th fails the scan with -1, as does
  // a missing folder.
  EXPECT_EQ(511, ScanDatabaseFolder(nullptr, table, FromUtf8(dir.path())));
  fs::create_directories(dir.Native("f511"));
  EXPECT_EQ(-1, ScanDatabaseFolder(nullptr, table, FromUtf8(dir.path())));
  EXPECT_EQ(-1, ScanDatabaseFolder(nullptr, table, FromUtf8(dir.Native("missing"))));
}

TEST(FileTree, ParentLookup) {
  FileTreeTable table;
  table.entries.push_back({kTreeFolder, 0, 0, kFileTreeTopLevel, u"Alpha", u"", u""});
  table.entries.push_back({kTreeDatabase, 0x80, 3, kFileTreeTopLevel, u"Alpha", u"", u".qib"});
  // The database name matches apart from case, skipping the folder entry of the same name at index
  // 0. With no such database, the second pair gives kFileTreeTopLevel and the third gives -1.
  EXPECT_EQ(1, FindParentDatabaseEntry(table, u"ALPHA", u"x"));
  EXPECT_EQ(kFileTreeTopLevel, FindParentDatabaseEntry(table, u"Other", u"other"));
  EXPECT_EQ(-1, FindParentDatabaseEntry(table, u"Other", u"x"));
}

}  // namespace
}  // namespace qib::testing
