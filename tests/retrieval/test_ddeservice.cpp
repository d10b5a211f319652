// The server's items and the client requests, over real sockets between
// databases served in this process.
#include <gtest/gtest.h>

#include <cstring>

#include "core/messageids.h"
#include "core/messages.h"
#include "platform/scripted_hooks.h"
#include "retrieval/ddeservice.h"
#include "retrieval/duplicatecheck.h"
#include "storage/keyindex.h"
#include "storage/recordstore.h"
#include "tests/retrieval/dde_fixture.h"
#include "tests/retrieval/fake_peer.h"

namespace qib {
namespace {

using fixture::Served;

std::u16string Ask(DdeServer& server, std::u16string_view item, std::u16string_view topic = kDdeTopicMultiFile) {
  auto reply = server.Answer(topic, kDdeFormatText, item);
  if (!reply) return u"<none>";
  return DdeReplyText(*reply);
}

// Each test gets a fresh IPC runtime and a database named "A" served from the fixture's first
// record set; env_ is declared first, so it is built before a_ and destroyed after it.
class DdeServerTest : public ::testing::Test {
 protected:
  IpcTestRuntime env_;
  Served a_{fixture::RecordsA(), "A"};
};

TEST_F(DdeServerTest, CountsAndPath) {
  ASSERT_TRUE(a_.db.ok());
  const std::u16string path = a_.db.state().file.main.path;
  // The record count item puts the count right-aligned in five characters and then the main file
  // path, so 4 records gives "    4" followed by the path.
  EXPECT_EQ(Ask(a_.server, u"MultiFileRecNumber"), u"    4" + path);
  EXPECT_EQ(Ask(a_.server, u"MultiFileCheckFile"), u"4");
  // Topic "a" finds the database named "A" without regard to case, while "B" names no served
  // database and gets no reply.
  EXPECT_EQ(Ask(a_.server, u"MultiFileCheckFile", u"a"), u"4");
  EXPECT_EQ(Ask(a_.server, u"MultiFileCheckFile", u"B"), u"<none>");
  // Format 2 is not the text format, so even a known item is refused.
  EXPECT_FALSE(a_.server.Answer(kDdeTopicMultiFile, 2, u"MultiFileCheckFile"));
}

TEST_F(DdeServerTest, RecordData) {
  auto reply = a_.server.Answer(kDdeTopicMultiFile, kDdeFormatText, u"MultiFileRecData|2");
  ASSERT_TRUE(reply);
  // A packed record is 37112 bytes, and the four bytes at offset 37104 carry the record number
  // asked for; memcpy reads them without casting the byte pointer.
  ASSERT_EQ(reply->size(), 37112u);
  int32_t number = 0;
  std::memcpy(&number, reply->data() + 37104, 4);
  EXPECT_EQ(number, 2);
  // Numbers below 1 or above the count of 4, non-digits, a missing bar or number, a negative
  // number and one beyond 32 bits all get no reply.
  for (const char16_t* bad : {u"MultiFileRecData|0", u"MultiFileRecData|5", u"MultiFileRecData|x",
                              u"MultiFileRecData", u"MultiFileRecData|", u"MultiFileRecData|-1",
                              u"MultiFileRecData|99999999999"}) {
    EXPECT_FALSE(a_.server.Answer(kDdeTopicMultiFile, kDdeFormatText, bad)) << ToUtf8(bad);
  }
}

TEST_F(DdeServerTest, ConnectRules) {
  // The topic must be "MultiFile_Retrieval" with exactly that case, or the database name in any
  // case; another service name is refused whatever the topic.
  EXPECT_TRUE(a_.server.AcceptConnect(kDdeServiceName, u"MultiFile_Retrieval"));
  EXPECT_FALSE(a_.server.AcceptConnect(kDdeServiceName, u"multifile_retrieval"));
  EXPECT_TRUE(a_.server.AcceptConnect(kDdeServiceName, u"a"));
  EXPECT_FALSE(a_.server.AcceptConnect(u"qibuni_server", u"A"));
  // Over the socket too, and nothing while nothing is open.
  EXPECT_TRUE(ConnectDdeServer(u"a"));
  EXPECT_FALSE(ConnectDdeServer(u"multifile_retrieval"));
  // Pointing the server at an empty DatabaseState makes it behave as if no database is open, so
  // connecting by name fails and ConnectAllDdeServers returns 0 with an empty list.
  DatabaseState closed;
  a_.server.SetContext(&closed);
  EXPECT_FALSE(ConnectDdeServer(u"a"));
  DdeConversationList list;
  ASSERT_EQ(ConnectAllDdeServers(list), 0);
  EXPECT_EQ(list.size(), 0);
}

TEST_F(DdeServerTest, RecordDiffLetters) {
  EXPECT_EQ(Ask(a_.server, u"RecordDiff"), u"RAKSNMA");
  // Partial mode changes only the first letter, from R to P; the flag is cleared again so later
  // steps see the normal state.
  a_.db.state().file.stateFlags |= kDbPartialMode;
  EXPECT_EQ(Ask(a_.server, u"RecordDiff").substr(0, 7), u"PAKSNMA");
  a_.db.state().file.stateFlags &= ~kDbPartialMode;
  IndexFile* index = GetDatabaseIndex(a_.db.state().file.index);
  ASSERT_NE(index, nullptr);
  // A key length of 26 instead of 20 turns the sixth letter from M to L; the length is set back
  // before the index closes.
  index->keyLength = 26;
  EXPECT_EQ(Ask(a_.server, u"RecordDiff"), u"RAKSNLA");
  index->keyLength = 20;
  CloseIndexFile(a_.db.state().file.index);
  // Once the index is closed the reply starts with 0 and has N in the four index letters.
  EXPECT_EQ(Ask(a_.server, u"RecordDiff"), u"0NNNNMA");
}

TEST_F(DdeServerTest, DuplicateLookup) {
  EXPECT_EQ(Ask(a_.server, u"RecordDiff"), u"RAKSNMA");
  // A lookup item is "!", a key, a bar and the text; V means a match and X none. A case-only
  // difference still matches, a changed letter or a key with no text does not.
  EXPECT_EQ(Ask(a_.server, u"!N99401_123-125|1999Smith J.Gene regulation in yeast"), u"V");
  EXPECT_EQ(Ask(a_.server, u"!N99401_123-125|1999Smith J.Gene regulation in yeasT"), u"V");  // case only
  EXPECT_EQ(Ask(a_.server, u"!N99401_123-125|1999Smith J.Gene regulation in yeasx"), u"X");
  EXPECT_EQ(Ask(a_.server, u"!N99401_123-125"), u"X");
  // The text is everything after the first bar.
  EXPECT_EQ(Ask(a_.server, u"!N99401_123-125|1999Smith J.Gene|regulation"), u"X");
  // The walk of a local index list goes on where it was.
  IndexFile* index = GetDatabaseIndex(a_.db.state().file.index);
  // Two keys are read, the walk is reset and one key read; after a lookup in between, the next
  // read must give the second key again, so the lookup leaves the walk where it was.
  std::u16string key;
  ASSERT_GT(NextIndexKey(*index, key), 0);
  const std::u16string first = key;
  ASSERT_GT(NextIndexKey(*index, key), 0);
  const std::u16string second = key;
  ResetIndexWalk(*index);
  ASSERT_GT(NextIndexKey(*index, key), 0);
  EXPECT_EQ(Ask(a_.server, u"!N99401_123-125|1999Smith J.Gene regulation in yeast"), u"V");
  ASSERT_GT(NextIndexKey(*index, key), 0);
  EXPECT_EQ(key, second);
  (void)first;
}

TEST_F(DdeServerTest, MatchKeyOfARecord) {
  RecordBuffer& buffer = a_.db.buffer();
  ASSERT_EQ(ReadRecord(a_.db.state(), buffer, 1), 0);
  std::u16string item;
  // Record 1 yields exactly the lookup item used above with result 1, while record 4 gives 0.
  ASSERT_EQ(MakeRecordMatchKey(a_.db.state(), buffer, item, 0), 1);
  EXPECT_EQ(item, u"!N99401_123-125|1999Smith J.Gene regulation in yeast");
  ASSERT_EQ(ReadRecord(a_.db.state(), buffer, 4), 0);
  EXPECT_EQ(MakeRecordMatchKey(a_.db.state(), buffer, item, 0), 0);
}

TEST_F(DdeServerTest, RemoteSearchCommitsAndRestores) {
  fixture::SearchMemory& m = a_.memory;
  // The server writes into the fixture's search memory, so the test can see each committed search
  // and the options around it.
  a_.server.searchMemory() = m.access;
  m.request.caseSensitive = 1;
  m.choice = {3, 2};
  // A search answers "R", the hit count in five characters and the path; it is committed as entry
  // 1 with description "All:smith", an expression target, and bit 0 of marks[1] set.
  EXPECT_EQ(Ask(a_.server, u"A0A000smith"), u"R    1" + a_.db.state().file.main.path);
  EXPECT_EQ(m.request.count, 1);
  EXPECT_EQ(m.request.current, 1);
  EXPECT_EQ(m.descriptions[1], u"All:smith");
  EXPECT_EQ(m.request.caseSensitive, 1);
  EXPECT_EQ(m.request.target, kSearchTargetExpression);
  EXPECT_EQ(m.choice.field, 3);
  EXPECT_EQ(m.choice.operatorIndex, 2);
  EXPECT_EQ(a_.db.state().list.marks[1] & 1, 1);
  // An expression search with the field choice of the command.
  EXPECT_EQ(Ask(a_.server, u"T0I000yeast"), u"R    1" + a_.db.state().file.main.path);
  EXPECT_EQ(m.request.count, 2);
  // Refused commands: nothing committed, options and choice unchanged.
  m.request.narrowing = 0;
  m.request.wholeWord = 1;
  for (const char16_t* bad : {u"A0I010T:\"x", u"", u"Z0I000x", u"A9I000x", u"A0X000x", u"A0I002x", u"a0I000x",
                              u"A0I00"}) {
    // Each malformed command gets 32767 in place of the count and commits nothing.
    EXPECT_EQ(Ask(a_.server, bad), u"R32767" + a_.db.state().file.main.path) << ToUtf8(bad);
    EXPECT_EQ(m.request.count, 2) << ToUtf8(bad);
    EXPECT_EQ(m.request.caseSensitive, 1);
    EXPECT_EQ(m.request.wholeWord, 1);
    EXPECT_EQ(m.request.narrowing, 0);
    EXPECT_EQ(m.choice.field, 3);
    EXPECT_EQ(m.choice.operatorIndex, 2);
  }
  // While a search dialog holds the search numbers, nothing changes.
  {
    // While a SearchNumbersHold lives the server answers 32767 and the count stays 2; the hold
    // ends at the closing brace.
    SearchNumbersHold hold;
    EXPECT_EQ(Ask(a_.server, u"A0A000smith").substr(0, 6), u"R32767");
    EXPECT_EQ(m.request.count, 2);
  }
}

TEST_F(DdeServerTest, ClientRequestsOverTheSocket) {
  auto c = ConnectDdeServer(u"A");
  ASSERT_TRUE(c);
  EXPECT_EQ(RequestDatabaseSize(*c), 4);
  auto buffer = std::make_unique<RecordBuffer>();
  // RequestRecordData returns 0 and fills the buffer, or -1 for a record number outside 1 to 4.
  ASSERT_EQ(RequestRecordData(*buffer, *c, 2), 0);
  EXPECT_EQ(GetFieldText(*buffer, kFieldTitle), u"Cell cycle control");
  EXPECT_EQ(buffer->recordNumber, 2);
  EXPECT_EQ(RequestRecordData(*buffer, *c, 5), -1);
  EXPECT_EQ(RequestRecordData(*buffer, *c, 0), -1);
  DdeConversationList list;
  // The one served database gives one conversation; RequestRecordCount returns its count and path,
  // and NextDdeServer then returns -1.
  ASSERT_EQ(ConnectAllDdeServers(list), 0);
  ASSERT_EQ(list.size(), 1);
  std::u16string path;
  EXPECT_EQ(RequestRecordCount(list, path), 4);
  EXPECT_EQ(path, a_.db.state().file.main.path);
  EXPECT_EQ(NextDdeServer(list), -1);
  std::u16string title;
  EXPECT_EQ(RequestIndexState(*c, a_.db.state(), title, 20), -1);  // this database itself
}

TEST(DdeClient, IndexStateReplies) {
  struct Case {
    const char16_t* reply;
    int keyLength;
    int result;
  };
  // Traced: RAKSNMB gives 0x2A, a U in fifth place adds 0x1000, P first gives -2, a last letter A
  // gives -1, an L sixth letter, key length 26 or a one-letter reply give 1, and a leading 0 or
  // RNNNNSB with length 16 give 0.
  const Case cases[] = {
      {u"RAKSNMB", 20, 0x2A},  {u"RAKSUMB", 20, 0x102A}, {u"PAKSNMB", 20, -2}, {u"RAKSNMA", 20, -1},
      {u"RAKSNLB", 20, 1},     {u"RAKSNMB", 26, 1},      {u"R", 20, 1},        {u"0NNNNMB", 20, 0},
      {u"RNNNNSB", 16, 0},
  };
  for (const Case& c : cases) {
    std::u16string title;
    EXPECT_EQ(ParseIndexStateReply(c.reply, u"a", title, c.keyLength), c.result) << ToUtf8(c.reply);
  }
}

TEST(DdeClient, MapDdeError) {
  // Each IPC error code maps to a fixed number; 0 maps to 9, and 0x4004, 0x4007 and 0x400F map to
  // 0.
  const std::pair<int, int> cases[] = {{0, 9},       {0x4000, 1},  {0x4001, 2},  {0x4002, 3},  {0x4003, 4},
                                       {0x4005, 5},  {0x4006, 6},  {0x4008, 7},  {0x4009, 10}, {0x400A, 8},
                                       {0x400B, 11}, {0x400C, 12}, {0x400D, 13}, {0x400E, 14}, {0x4010, 15},
                                       {0x4004, 0},  {0x4007, 0},  {0x400F, 0}};
  for (auto [error, code] : cases) {
    SetIpcLastError(error);
    EXPECT_EQ(MapDdeError(), code) << error;
  }
}

TEST(DdeClient, TimedOutItemGivesTheTimeOutRow) {
  IpcTestRuntime env;
  // The fake peer never answers, so the item request runs out of time.
  fixture::FakePeer peer("QibUni_Server.1", [](const std::u16string&) { return std::nullopt; });
  auto c = IpcConversation::Connect(ListIpcServices().at(0), kDdeServiceName, u"X", 1000);
  ASSERT_TRUE(c);
  std::u16string out;
  // The result 15 is the same number MapDdeError gives for 0x4010; the time-out row is written to
  // out and the conversation is closed.
  EXPECT_EQ(RequestDdeItem(*c, u"A0A000x", out, 270, 1), 15);  // held to 6 seconds
  EXPECT_EQ(out, u"R    0Time out");
  EXPECT_FALSE(c->open());
}

TEST(DdeClient, InconsistentRecordIsRefused) {
  IpcTestRuntime env;
  auto buffer = std::make_unique<RecordBuffer>();
  // A valid packed record 1 titled "Title text" is built once into good, and each case damages its
  // own copy.
  std::vector<uint8_t> good(37112, 0);
  PackRecordBuffer(*[] {
    // The buffer is static so the pointer the lambda returns stays valid while PackRecordBuffer
    // reads it.
    static RecordBuffer b;
    ClearRecordBuffer(b, 1);
    SetRecordField(b, u"Title text", kFieldTitle);
    b.recordNumber = 1;
    return &b;
  }(), std::span<uint8_t, kRecordBufferBytes>(good.data(), kRecordBufferBytes));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int result;
  };
  std::vector<Case> cases;
  {
    // The sender's start table out of order: the positions are made again from
    // the packed texts, so the record reads as it is.
    std::vector<uint8_t> b = good;
    b[36864 + 4] = 0x40;
    b[36864 + 8] = 0x01;
    cases.push_back({"start words out of order", b, 0});
  }
  {
    std::vector<uint8_t> b = good;
    for (std::size_t i = 112; i < 32768; i += 2) b[i] = 'a';
    cases.push_back({"text without terminators", b, -1});
  }
  {
    std::vector<uint8_t> b = good;
    b[36976] = 31;
    cases.push_back({"31 overflow blocks", b, -1});
  }
  {
    std::vector<uint8_t> b = good;
    b[37104 + 3] = 0x80;
    cases.push_back({"negative record number", b, -1});
  }
  // A reply one byte short of the packed size is refused.
  cases.push_back({"37,111 bytes", std::vector<uint8_t>(good.begin(), good.end() - 1), -1});
  int k = 0;
  for (const Case& c : cases) {
    // Each case serves its own fake peer under a new numbered name and connects to it by its path
    // in the service folder.
    const std::string name = "QibUni_Server." + std::to_string(++k);
    fixture::FakePeer peer(name, [&](const std::u16string&) { return std::optional(c.bytes); });
    std::string folder;
    ASSERT_EQ(IpcServiceFolder(folder), 0);
    auto conversation = IpcConversation::Connect(folder + "/" + name, kDdeServiceName, u"X", 1000);
    ASSERT_TRUE(conversation) << c.what;
    EXPECT_EQ(RequestRecordData(*buffer, *conversation, 1), c.result) << c.what;
    // Only the accepted case checks the title, since the start positions rebuilt from the packed
    // texts must still find it.
    if (c.result == 0) EXPECT_EQ(GetFieldText(*buffer, kFieldTitle), u"Title text");
  }
}

}  // namespace
}  // namespace qib
