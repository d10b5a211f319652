// The help pages beside the program: every topic the code opens (its help-topic
// constants) and every topic the dialogs' numbering fixes is listed in
// resources/help/topics.txt and has a built page; the pages are UTF-8 HTML in
// Japanese whose links between pages all resolve.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Page name -> fragment name, from the table kept beside the pages.
std::map<std::string, std::string> TopicTable() {
  std::map<std::string, std::string> table;
  std::ifstream in(fs::path(QIB_SOURCE_DIR) / "resources/help/topics.txt");
  std::string line;
  const std::regex entry(R"(^\s*([A-Za-z0-9]+)\s+([A-Za-z0-9_-]+))");
  while (std::getline(in, line)) {
    std::smatch m;
    if (line.empty() || line[0] == '#') continue;
    if (std::regex_search(line, m, entry)) table[m[1]] = m[2];
  }
  return table;
}

// Every topic number given to a help constant in the program's sources:
// `kHelp... = N` and `k...HelpTopic... = N`.
std::map<int, std::string> TopicsInCode() {
  std::map<int, std::string> topics;
  const std::regex constant(R"(\b(kHelp\w*|k\w*HelpTopic\w*)\s*=\s*(\d+))");
  const fs::path root(QIB_SOURCE_DIR);
  for (const char* room : {"core", "storage", "settings", "retrieval", "format", "citation", "export", "import",
                           "shell", "plugins", "platform"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / room)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      const std::string text = ReadFile(entry.path());
      for (auto it = std::sregex_iterator(text.begin(), text.end(), constant); it != std::sregex_iterator(); ++it)
        topics[std::stoi((*it)[2])] = (*it)[1].str() + " in " + entry.path().lexically_relative(root).string();
    }
  }
  return topics;
}

// Topics whose numbers are fixed for dialogs that take their number from a base
// or a caller (the citation format editor and its pages, the list-format sheet,
// the file trees of the open and delete commands, the sort range, the source
// reform, the add-ins): they need pages as much as the constants do.
constexpr int kFixedTopics[] = {304, 312, 316, 328, 330, 331, 332, 333, 334, 335, 336, 344, 354, 358, 367, 368,
                                369, 373, 390, 399, 405, 410, 411, 413, 414, 418, 420, 421, 422, 423};

// The pages the Help menu and the plug-ins open.
const char* const kMenuPages[] = {"100", "101", "102", "103", "600", "Litgrab", "ReadLitgrab"};

fs::path HelpFolder() { return fs::path(QIB_HELP_DIR); }

TEST(HelpPages, EveryTopicInTheCodeIsInTheTable) {
  const auto table = TopicTable();
  const auto code = TopicsInCode();
  ASSERT_GT(code.size(), 50u) << "the help constants were not found in " << QIB_SOURCE_DIR;
  for (const auto& [topic, where] : code) {
    if (topic == 0) continue;
    EXPECT_TRUE(table.count(std::to_string(topic))) << "topic " << topic << " (" << where << ") has no page";
  }
  for (int topic : kFixedTopics) EXPECT_TRUE(table.count(std::to_string(topic))) << "topic " << topic;
  for (const char* page : kMenuPages) EXPECT_TRUE(table.count(page)) << page;
}

TEST(HelpPages, EveryTableEntryHasABuiltPage) {
  const auto table = TopicTable();
  ASSERT_FALSE(table.empty());
  for (const auto& [page, fragment] : table) {
    EXPECT_TRUE(fs::is_regular_file(fs::path(QIB_SOURCE_DIR) / "resources/help/pages" / (fragment + ".html")))
        << fragment;
    EXPECT_TRUE(fs::is_regular_file(HelpFolder() / (page + ".html"))) << page;
  }
}

// Every topic has a page written for it: no topic borrows another's text, which
// would describe a different dialog.
TEST(HelpPages, EveryTopicHasAPageOfItsOwn) {
  for (const auto& [page, fragment] : TopicTable()) EXPECT_EQ(fragment, page) << "page " << page << " borrows";
}

// The file tree of open (367), open in a new window (368) and delete (316): each
// page speaks of the tree dialog and its own controls.
TEST(HelpPages, FileTreeTopicsDescribeTheTree) {
  const struct {
    const char* topic;
    bool partials;  // the open forms list partial files and offer their two boxes
  } pages[] = {{"367", true}, {"368", true}, {"316", false}};
  for (const auto& p : pages) {
    const std::string html = ReadFile(HelpFolder() / (std::string(p.topic) + ".html"));
    EXPECT_NE(html.find("<h1>文献ﾌｧｲﾙの選択"), std::string::npos) << p.topic;
    for (const char* label : {"上のﾌｫﾙﾀﾞ", "選択", "次回からｴｸｽﾌﾟﾛｰﾗ形式表示を使用する"})
      EXPECT_NE(html.find(label), std::string::npos) << p.topic << " lacks " << label;
    for (const char* label : {"読みとり専用ﾌｧｲﾙとして開く", "既にｵｰﾌﾟﾝされているﾌｧｲﾙも示す"})
      EXPECT_EQ(html.find(label) != std::string::npos, p.partials) << p.topic << " and " << label;
  }
}

// The record difference passes over a partner whose database has this one's
// name, as it passes over this instance itself; with no other partner it ends
// without a message. The page says so beside the cases that do give one.
TEST(HelpPages, RecordDifferencePageSaysASameNamedPartnerIsPassedOverSilently) {
  const std::string html = ReadFile(HelpFolder() / "374.html");
  const size_t cases = html.find("<h2>調べられないとき</h2>");
  ASSERT_NE(cases, std::string::npos);
  const size_t item = html.find("同じ名前", cases);
  ASSERT_NE(item, std::string::npos) << "the page does not speak of a partner of the same name";
  const size_t end = html.find("</li>", item);
  ASSERT_NE(end, std::string::npos);
  const std::string said = html.substr(item, end - item);
  EXPECT_NE(said.find("ﾒｯｾｰｼﾞは表示されません"), std::string::npos) << said;
}

bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
    if (n == 99 || i + n >= s.size() + (n == 0 ? 1 : 0)) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

// Elements that must be closed, checked for nesting in the order they open.
bool TagsBalanced(const std::string& html, std::string& problem) {
  static const std::set<std::string> paired = {"html", "head", "body", "title", "h1", "h2", "h3", "p",  "ul",
                                               "ol",   "li",   "dl",   "dt",    "dd", "a",  "pre", "code", "table",
                                               "tr",   "td",   "th",   "em",    "strong", "kbd", "b"};
  std::vector<std::string> open;
  const std::regex tag(R"(<(/?)([a-zA-Z0-9]+)[^>]*>)");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[2];
    if (!paired.count(name)) continue;
    if ((*it)[1].length() == 0) {
      open.push_back(name);
    } else if (open.empty() || open.back() != name) {
      problem = "</" + name + "> closes " + (open.empty() ? std::string("nothing") : "<" + open.back() + ">");
      return false;
    } else {
      open.pop_back();
    }
  }
  if (!open.empty()) problem = "<" + open.back() + "> is not closed";
  return open.empty();
}

// A character reference escaped a second time ("&amp;lt;"), which a browser
// shows as the reference's own text instead of the character.
bool EscapedTwice(const std::string& html, std::string& found) {
  static const std::regex twice(R"(&amp;(amp|lt|gt|quot|apos|#[0-9]+|#x[0-9a-fA-F]+);)");
  std::smatch m;
  if (!std::regex_search(html, m, twice)) return false;
  found = m.str();
  return true;
}

TEST(HelpPages, PagesAreJapaneseUtf8HtmlWhoseLinksResolve) {
  const auto table = TopicTable();
  const std::regex link(R"(href="([^"#]*)(#[^"]*)?")");
  for (const auto& [page, fragment] : table) {
    const fs::path path = HelpFolder() / (page + ".html");
    const std::string html = ReadFile(path);
    ASSERT_FALSE(html.empty()) << path;
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u) << page;
    EXPECT_NE(html.find("<html lang=\"ja\">"), std::string::npos) << page;
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos) << page;
    EXPECT_NE(html.find("<h1>"), std::string::npos) << page;
    EXPECT_TRUE(ValidUtf8(html)) << page;
    std::string problem;
    EXPECT_TRUE(TagsBalanced(html, problem)) << page << ": " << problem;
    std::string twice;
    EXPECT_FALSE(EscapedTwice(html, twice)) << page << " shows " << twice << " as text";
    for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it) {
      const std::string target = (*it)[1];
      if (target.empty()) continue;
      EXPECT_EQ(target.find(':'), std::string::npos) << page << " links outside the help: " << target;
      EXPECT_TRUE(fs::is_regular_file(HelpFolder() / target)) << page << " links to missing " << target;
    }
  }
}

TEST(HelpPages, AValidatorCatchesBrokenPages) {
  std::string problem;
  EXPECT_TRUE(TagsBalanced("<html><body><h1>a</h1><p>b<br></p></body></html>", problem));
  EXPECT_FALSE(TagsBalanced("<html><body><p>b</body></html>", problem));
  EXPECT_FALSE(TagsBalanced("<ul><li>a</ul>", problem));
  std::string twice;
  EXPECT_TRUE(EscapedTwice("<dt>and・&amp;amp;</dt>", twice));
  EXPECT_TRUE(EscapedTwice("==&amp;gt; #123", twice));
  EXPECT_FALSE(EscapedTwice("<dt>and・&amp;</dt> &lt;A&gt;", twice));
  EXPECT_TRUE(ValidUtf8("目次 abc"));
  EXPECT_FALSE(ValidUtf8(std::string("\x82\xa0", 2)));  // CP932 "あ"
  EXPECT_FALSE(ValidUtf8(std::string("\xe7\x9b", 2)));  // cut short
}

}  // namespace
