// A small database for the search and sort tests and benchmarks: created in a
// temporary folder through the storage engine, filled with records through the
// field layer and the record store, and removed again with its folder.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "storage/database.h"
#include "storage/fields.h"
#include "storage/recordbuffer.h"
#include "storage/recordstore.h"
#include "platform/clock.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"

namespace qib::fixture {

// The day the fixture databases take as today: "20/02/29".
constexpr int kFixtureYear = 2020;
constexpr int kFixtureMonth = 2;
constexpr int kFixtureDay = 29;

// One record's fields; empty fields stay empty. `group` is a two-letter code
// (e.g. "EB"); `date` replaces the date the record would get. Every member has a
// default, so a record can be written with designated initializers.
struct Record {
  std::u16string authors{}, title{}, source{}, year{}, keywords{}, comment{}, list{}, remark{}, memo{}, note{},
      uid{}, date{}, group{};
};

class Database {
 public:
  explicit Database(const std::vector<Record>& records, const std::string& name = "Fix") : name_(name) {
    static int serial = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("qib_retrieval_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    std::filesystem::create_directories(folder_);
    const std::u16string path = FromUtf8((folder_ / (name + ".qib")).string());
    CreateDatabaseOptions options;
    ok_ = CreateDatabase(nullptr, state_, path, options) == 1;
    if (!ok_) return;
    state_.list.stampNewRecords = 0;  // keep the fixture's dates
    // A record without a date gets "today": a fixed day, so searches and sorts on
    // the Date do not depend on when the tests run.
    SetClockHook([] { return LocalTime{kFixtureYear, kFixtureMonth, kFixtureDay}; });
    for (const Record& record : records) {
      if (Add(record) <= 0) ok_ = false;
    }
    SetClockHook({});
  }
  ~Database() {
    CloseDatabase(nullptr, state_, kCloseNoQuestions);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Appends a record; returns its number (or a negative code).
  int Add(const Record& record) {
    RecordBuffer& buffer = *scratch_;
    ClearRecordBuffer(buffer, 1);
    const std::pair<int, const std::u16string*> fields[] = {
        {kFieldAuthors, &record.authors}, {kFieldTitle, &record.title},     {kFieldSource, &record.source},
        {kFieldYear, &record.year},       {kFieldKeywords, &record.keywords}, {kFieldComment, &record.comment},
        {kFieldList, &record.list},       {kFieldRemark, &record.remark},   {kFieldMemo, &record.memo},
        {kFieldNote, &record.note},       {kFieldUid, &record.uid},         {kFieldDate, &record.date}};
    for (const auto& [field, text] : fields) {
      if (!text->empty()) SetRecordField(buffer, *text, field);
    }
    if (!record.group.empty()) SetGroupFromCodeText(buffer, record.group);
    return WriteRecord(nullptr, state_, buffer, state_.list.recordTotal + 1, 0);
  }

  bool ok() const { return ok_; }
  DatabaseState& state() { return state_; }
  RecordBuffer& buffer() { return *reader_; }
  std::filesystem::path mainPath() const { return folder_ / (name_ + ".qib"); }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::string name_;
  std::filesystem::path folder_;
  DatabaseState state_;
  std::unique_ptr<RecordBuffer> scratch_ = std::make_unique<RecordBuffer>();
  std::unique_ptr<RecordBuffer> reader_ = std::make_unique<RecordBuffer>();
  bool ok_ = false;
};

// `count` generated English records: one to three authors made of a few
// syllables (many ties), a year (one in ten blank), a title and a source.
inline std::vector<Record> GenerateRecords(int count, unsigned seed) {
  std::mt19937 random(seed);
  const std::u16string syllables[] = {u"ka", u"Mo", u"ri", u"Ta", u"ne", u"SU", u"yo", u"Ha"};
  const auto word = [&](int parts) {
    std::u16string text;
    for (int i = 0; i < parts; ++i) text += syllables[random() % 8];
    return text;
  };
  std::vector<Record> records(count);
  for (Record& record : records) {
    const int authors = 1 + static_cast<int>(random() % 3);
    for (int a = 0; a < authors; ++a) {
      if (a > 0) record.authors += u", ";
      record.authors += word(2) + u" " + std::u16string(1, static_cast<char16_t>(u'A' + random() % 4));
    }
    if (random() % 10 != 0) record.year = FromUtf8(std::to_string(1980 + random() % 40));
    record.title = word(3) + u" of " + word(2) + u" cells";
    record.source = u"J " + word(2) + u" " + FromUtf8(std::to_string(1 + random() % 300)) + u": " +
                    FromUtf8(std::to_string(1 + random() % 999));
  }
  return records;
}

// The database of a benchmark program: `count` generated records, made on first
// use (message boxes answered by script) and kept until the program ends; null
// when it could not be made. Every call of one program passes the same values.
inline Database* KeptGeneratedDatabase(int count, unsigned seed) {
  static ScriptedMessageBox boxes;
  static Database db(GenerateRecords(count, seed));
  return db.ok() ? &db : nullptr;
}

}  // namespace qib::fixture
