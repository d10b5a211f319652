// Round trip of the untagged export: six records written in the new-line, tab,
// "|" and CSV layouts, in ANSI and UTF-16, then read back by the untagged import
// into new databases, where every field and group code equals the original.
// The send text goes the same way through the receive command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/deleterestore.h"
#include "import/importengine.h"
#include "tests/export/export_fixture.h"
#include "tests/import/import_test_util.h"

namespace qib {
namespace {

// The same field order is given to the export layout and to the import layout, so each column is
// read back into the field it was written from.
constexpr char16_t kAllFields[] = u"DATSYKCLGRMNU";

// What a record holds, as the user sees it: every field (List derived for
// Western records) and the group code.
std::vector<std::u16string> Snapshot(DatabaseState& db, int n) {
  RecordBuffer buffer;
  EXPECT_EQ(ReadRecord(db, buffer, n), 0) << n;
  // One marker set is reused for every field of the record.
  FieldSplitMarkers markers;
  std::vector<std::u16string> fields;
  for (int f = 0; f < kFieldCount; ++f) {
    // The group code is read as text, not as field contents.
    if (f == kFieldGroup) {
      std::u16string code;
      GetGroupCodeText(buffer, code);
      fields.push_back(code);
    } else {
      fields.push_back(GetRecordFieldText(buffer, f, markers));
    }
  }
  return fields;
}

class RoundTrip : public ExportFixture {
 protected:
  void AddSix() {
    AddRecord(Record3(), u"ER");
    AddRecord({{kFieldAuthors, u"山田太郎、鈴木花子"},
               {kFieldTitle, u"表計算ソフトの能力 ｶﾀｶﾅ"},
               {kFieldSource, u"日本医事新報 12: 45-67"},
               {kFieldYear, u"1985"},
               {kFieldList, u"Yamada T, Suzuki H (J)"}},
              u"KJ");
    // The title holds a tab, quotes, commas, braces and a backslash, which clash with the tab, CSV
    // and "|" separators and with quoting.
    AddRecord({{kFieldAuthors, u"Smith J"},
               {kFieldTitle, u"Tab\there \\textit{x} \"quoted\", with, commas"},
               {kFieldSource, u"J Biol 1:1-5"},
               {kFieldYear, u"2001"}});
    // A CRLF inside the memo must survive the new-line layout.
    AddRecord({{kFieldAuthors, u"Lee K"}, {kFieldMemo, u"Memo line one\r\nMemo line two"}});
    AddRecord({{kFieldAuthors, u"Adams Z"},
               {kFieldTitle, u"A review"},
               {kFieldSource, u"Annu Rev 4:10-20"},
               {kFieldRemark, u"rem9"},
               {kFieldUid, u"99887766"}},
              u"ER");
    // The sixth record is deleted, so a plain export writes only five.
    AddRecord({{kFieldAuthors, u"Gone G"}, {kFieldTitle, u"Deleted record"}});
    ASSERT_EQ(0, DeleteRecord(nullptr, db_, PositionOf(6)));
  }

  // Writes every record to `name` in the layout and encoding given.
  void ExportTo(const std::string& name, int options, bool utf16) {
    ScriptedFileDialog dialogs;
    ScriptedMessageBox boxes;
    boxes.Answer(kIdYes);  // message 266 for ANSI
    ScriptedFileDialog::Answer answer{1, dir_.File(name)};
    answer.encodingIndex = utf16 ? 1 : 0;
    // The encoding is reset before every export, so each case starts from the same setting and the
    // dialog's index picks the encoding.
    folders_.textEncoding = TextEncoding{};
    dialogs.Push(answer);
    SetExportLayout(state_, options, kAllFields);
    ASSERT_GT(ExportRecords(context_, state_, ExportChoices{kExportUntagged, kTargetAll, false, false}), 0);
  }

  // Reads `name` with the untagged import into a new database; the records written.
  int ImportInto(DatabaseState& target, const std::string& name, int separator, bool names, bool utf16) {
    // The copy lives in its own temporary folder, which goes away when this method returns.
    testing::TempDir other;
    std::u16string path = testing::Create(target, other, "Copy");
    FolderState folders;
    folders.settingsFolder = dir_.u16();
    folders.settingsFile = dir_.File("Import.ini");
    folders.documentFolder = dir_.u16();
    // The import is told the encoding instead of detecting it.
    folders.textEncoding = TextEncoding{utf16 ? kTextEncodingUtf16 : kTextEncodingAnsi, false};
    ImportOptions options;
    UntaggedLayout layout;
    layout.order = kAllFields;
    layout.separator = separator;
    // When field names were written, the first record is their header line and is skipped.
    layout.ignoreFirstRecord = names ? 1 : 0;
    ImportContext context;
    context.db = &target;
    context.folders = &folders;
    context.options = &options;
    context.layout = &layout;
    context.dialogs.setImport = testing::SettledImport(kTargetUntagged, kModeContinuous);
    ScriptedFileDialog dialogs;
    ScriptedMessageBox boxes;
    dialogs.Choose(dir_.File(name));
    int written = ImportRecords(context);
    // The copy's files go with its folder: compare before it is removed.
    compared_.clear();
    for (int n = 1; n <= target.list.recordTotal; ++n) compared_.push_back(Snapshot(target, n));
    // freeCount is read as the number of deleted records in the copy.
    deletedInCopy_ = target.file.main.header.freeCount;
    // The copy is closed before its folder is removed at the end of this scope.
    CloseDatabase(nullptr, target, kCloseNoQuestions);
    return written;
  }

  std::vector<std::vector<std::u16string>> compared_;
  int deletedInCopy_ = 0;
};

TEST_F(RoundTrip, EveryLayoutAndEncoding) {
  AddSix();
  std::vector<std::vector<std::u16string>> originals;
  // Only the first five records are compared; the deleted sixth is not exported here.
  for (int n = 1; n <= 5; ++n) originals.push_back(Snapshot(db_, n));
  // Only the Source's blank run changes on the way.
  originals[0][kFieldSource] = u"Brief Bioinform 3:296-302";

  struct Case {
    const char* name;
    int separator;
    bool names;
  } layouts[] = {{"newline", kLayoutNewline, false},
                 {"tab", kLayoutTab, true},
                 {"bar", kLayoutBar, false},
                 {"csv", kLayoutCsv, true}};
  for (const Case& c : layouts) {
    for (bool utf16 : {false, true}) {
      std::string name = std::string(c.name) + (utf16 ? "-utf16.txt" : "-ansi.txt");
      SCOPED_TRACE(name);
      // The field-names flag is combined with the separator, so tab and CSV files start with a
      // header line. Four layouts times two encodings make eight files.
      ExportTo(name, c.separator | (c.names ? kLayoutFieldNames : 0), utf16);
      DatabaseState copy;
      EXPECT_EQ(ImportInto(copy, name, c.separator, c.names, utf16), 5);
      ASSERT_EQ(compared_.size(), 5u);
      for (int r = 0; r < 5; ++r)
        for (int f = 0; f < kFieldCount; ++f)
          EXPECT_EQ(ToUtf8(compared_[r][f]), ToUtf8(originals[r][f])) << "record " << r + 1 << " field " << f;
    }
  }
}

TEST_F(RoundTrip, DeletedRecordComesBackDeleted) {
  AddSix();
  std::vector<std::u16string> deleted = Snapshot(db_, 6);
  // kLayoutIncludeDeleted writes the deleted record too, so six come back.
  ExportTo("deleted.txt", kLayoutNewline | kLayoutIncludeDeleted, true);
  DatabaseState copy;
  EXPECT_EQ(ImportInto(copy, "deleted.txt", kLayoutNewline, false, true), 6);
  ASSERT_EQ(compared_.size(), 6u);
  // The copy must hold the record as deleted, not as a live record.
  EXPECT_EQ(deletedInCopy_, 1);
  EXPECT_EQ(ToUtf8(compared_[5][kFieldTitle]), "Deleted record");
  EXPECT_EQ(ToUtf8(compared_[5][kFieldGroup]), ToUtf8(deleted[kFieldGroup]));
  // The expected group code text ends in "[deleted]".
  EXPECT_EQ(ToUtf8(compared_[5][kFieldGroup]), "EJ[deleted]");
}

TEST_F(RoundTrip, SentRecordIsReceivedFieldForField) {
  AddSix();
  // kTargetCurrent sends only the record at this position, the first one.
  context_.currentPosition = PositionOf(1);
  // The scripted clipboard carries the send text to ReceiveRecords.
  ScriptedClipboard clipboard;
  ASSERT_GT(SendRecords(context_, state_, kTargetCurrent), 0);
  std::vector<std::u16string> original = Snapshot(db_, 1);
  original[kFieldSource] = u"Brief Bioinform 3:296-302";

  testing::TempDir other;
  DatabaseState copy;
  testing::Create(copy, other, "Received");
  FolderState folders;
  folders.settingsFolder = other.u16();
  folders.settingsFile = other.File("Qib.ini");
  ImportOptions options;
  UntaggedLayout layout;
  // The layout is left at its defaults; ReceiveRecords needs no field order here.
  ImportContext context;
  context.db = &copy;
  context.folders = &folders;
  context.options = &options;
  context.layout = &layout;
  ScriptedMessageBox boxes;
  EXPECT_EQ(ReceiveRecords(context), 1);
  std::vector<std::u16string> received = Snapshot(copy, 1);
  for (int f = 0; f < kFieldCount; ++f) EXPECT_EQ(ToUtf8(received[f]), ToUtf8(original[f])) << "field " << f;
  CloseDatabase(nullptr, copy, kCloseNoQuestions);
}

}  // namespace
}  // namespace qib
