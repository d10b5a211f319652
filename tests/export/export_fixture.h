// A database for the export tests: Papers.qib in a temporary folder with record 3
// a known review, the folder state and the formats (the RTF writer keeps its
// default fonts).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/citationformat.h"
#include "export/export.h"
#include "format/formatsettings.h"
#include "settings/folders.h"
#include "platform/clipboard.h"
#include "platform/filedialog.h"
#include "platform/progress.h"
#include "platform/scripted_hooks.h"
#include "tests/storage/database_fixture.h"

namespace qib {

// Record 3 of the fixture.
inline testing::Fields Record3() {
  return {{kFieldDate, u"24/05/01"},
          {kFieldAuthors, u"Mangalam H"},
          {kFieldTitle, u"The Bio* toolkits--a brief overview."},
          {kFieldSource, u"Brief  Bioinform 3:296-302"},
          {kFieldYear, u"2002"},
          {kFieldKeywords, u"Humans\tInternet"},
          {kFieldComment, u"Line one\r\nC:\\data"},
          {kFieldRemark, u"r1"},
          {kFieldUid, u"12230038"}};
}

// A plain record numbered n.
inline testing::Fields PlainRecord(int n) {
  std::u16string s = FromUtf8(std::to_string(n));
  return {{kFieldDate, u"24/05/01"},
          {kFieldAuthors, u"Author" + s + u" A"},
          {kFieldTitle, u"Title " + s},
          {kFieldSource, u"J Test " + s + u":1-2"},
          {kFieldYear, u"2000"}};
}

class ExportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = testing::Create(db_, dir_, "Papers");
    folders_.settingsFolder = dir_.u16();
    folders_.settingsFile = dir_.File("Qib.ini");
    folders_.documentFolder = dir_.u16();
    UseFormatSettingsFile(formats_, folders_.settingsFile);
    InitCitationFormat(formats_, nullptr, 1);
    context_.database = &db_;
    context_.formats = &formats_;
    context_.folders = &folders_;
    InitExportLayout(state_);
  }

  // Adds a record (group code optional, e.g. u"ER") and returns its number.
  int AddRecord(const testing::Fields& fields, std::u16string_view group = u"") {
    RecordBuffer& b = db_.buffers->edit;
    RecordBuffer empty;
    ClearRecordBuffer(empty, 1);
    testing::Fill(b, fields);
    if (!group.empty()) SetGroupFromCodeText(b, group);
    EXPECT_EQ(1, SaveRecordIfChanged(nullptr, db_, b, empty, 0, true, 0));
    return b.recordNumber;
  }

  // Records 1..count, record 3 the known review.
  void AddRecords(int count) {
    for (int n = 1; n <= count; ++n) {
      if (n == 3) AddRecord(Record3(), u"ER");
      else AddRecord(PlainRecord(n));
    }
  }

  // Selects records in this order in the current selection record.
  void Select(const std::vector<int>& records) {
    RecordList& list = db_.list;
    std::vector<int16_t>& chain = list.CurrentChain();
    int tail = FindChainTail(chain);
    for (int r : records) tail = AppendToChain(chain, tail, r);
    list.selectedCount += static_cast<int>(records.size());
    list.selections[list.currentSelection].count = list.selectedCount;
  }

  // The list position of a record.
  int PositionOf(int record) const { return db_.list.positions[static_cast<std::size_t>(record)]; }

  std::string ReadFile(const std::string& name) const {
    std::string bytes;
    EXPECT_EQ(0, ReadWholeFile(dir_.File(name), bytes));
    return bytes;
  }

  testing::TempDir dir_;
  testing::FixedToday today_;
  DatabaseState db_;
  std::u16string path_;
  FolderState folders_;
  FormatState formats_;
  ExportContext context_;
  ExportState state_;
};

// UTF-16LE bytes of a text.
inline std::string Utf16Bytes(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

}  // namespace qib
