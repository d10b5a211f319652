// The template compiler (items for each construct, every error code) and the
// field-part cuts at the split markers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/citationconst.h"
#include "format/template.h"
#include "core/messages.h"
#include "platform/scripted_hooks.h"

namespace qib {
namespace {

using Items = std::vector<TemplateItem>;

// Compiles into a fresh CompiledTemplates with both slot arguments zero, so the items land in
// slots.list[0], which is where the loop reads them back. The raw result goes out through result,
// so a caller can compare it with an error code. When the result is zero or negative, no items are
// copied.
Items Compile(std::u16string_view text, bool untagged = false, int* result = nullptr) {
  CompiledTemplates slots;
  int n = CompileTemplate(slots, text, 0, 0, untagged);
  if (result) *result = n;
  Items items;
  // The item index is cast to std::size_t because the count comes back as an int.
  for (int k = 0; k < n; ++k) items.push_back(slots.list[0].items[static_cast<std::size_t>(k)]);
  return items;
}

// The argument defaults to zero, so most expected rows give only kind and code.
TemplateItem It(uint16_t kind, uint16_t code, uint16_t argument = 0) { return {kind, code, argument}; }

// Each case must produce both the item list and a returned count equal to that list's length.
TEST(TemplateCompiler, ItemTable) {
  struct Case {
    std::u16string text;
    bool untagged;
    Items expected;
  };
  const std::vector<Case> cases = {
      {u"A: T. S,Y\\n", false,
       {It(2, 1), It(64, ':'), It(64, ' '), It(2, 2), It(64, '.'), It(64, ' '), It(2, 3), It(64, ','), It(2, 4),
        It(256, 0)}},
      {u"A A A", false, {It(2, 1), It(64, ' '), It(4, 1), It(64, ' '), It(8, 1)}},
      {u"??", false, {It(2, 21), It(4, 21)}},
      {u"@", true, {It(1024, 20)}},
      {u"A", true, {It(1024, 1)}},
      {u"d a t s y k c l g r m n u", true,
       {It(1024, 0), It(64, ' '), It(1024, 1), It(64, ' '), It(1024, 2), It(64, ' '), It(1024, 3), It(64, ' '),
        It(1024, 4), It(64, ' '), It(1024, 5), It(64, ' '), It(1024, 6), It(64, ' '), It(1024, 7), It(64, ' '),
        It(1024, 8), It(64, ' '), It(1024, 9), It(64, ' '), It(1024, 10), It(64, ' '), It(1024, 11), It(64, ' '),
        It(1024, 12)}},
      {u"JVIPO", false, {It(2, 13), It(2, 14), It(2, 15), It(2, 16), It(2, 19)}},
      {u"BET", false, {It(4, 2), It(4, 1), It(2, 2)}},
      {u"!AA", false, {It(2, 1, 1), It(4, 1)}},
      {u"!B!E!O!?!", false, {It(0, 0), It(0, 0), It(0, 0), It(64, '?'), It(0, 0)}},
      {u"#%", false, {It(2048, 0), It(16, 0)}},
      {u"$41", false, {It(32, 0x41)}},
      {u"\\6a", false, {It(32, 0x6A)}},
      {u"$4,", false, {It(0, 0), It(64, ',')}},
      {u"$00", false, {It(0, 0), It(64, '0')}},
      {u"\\t$T", false, {It(128, 9), It(128, 9)}},
      {u"$n\\N", false, {It(256, 0), It(256, 0)}},
      {u"<B><I>A</I></B>", false, {It(512, 4), It(512, 2), It(2, 1), It(512, 130), It(512, 132)}},
      {u"<u>x</u>", false, {It(512, 8), It(0, 0), It(512, 136)}},
      {u"{a{b}c}", false, {It(64, 'a'), It(64, '{'), It(64, 'b'), It(64, '}'), It(64, 'c')}},
      {u"{In:}", false, {It(64, 'I'), It(64, 'n'), It(64, ':')}},
      {u"F\x01" u"x", false, {It(0, 0), It(0, 0), It(0, 0)}},
      {u"年A", false, {It(64, u'年'), It(2, 1)}},
  };
  for (const Case& c : cases) {
    int result = 0;
    Items items = Compile(c.text, c.untagged, &result);
    // Each UTF-16 unit is narrowed to a char only to label a failure, so only ASCII templates
    // print readably.
    EXPECT_EQ(result, static_cast<int>(c.expected.size())) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(items, c.expected) << std::string(c.text.begin(), c.text.end());
  }
}

// Each template must return exactly the listed code; "A !A A A" shows that the "!" form still
// counts toward the four uses.
TEST(TemplateCompiler, ErrorCodes) {
  const std::vector<std::pair<std::u16string, int>> cases = {
      {u"A A A A", kTplFieldFourTimes},     {u"A !A A A", kTplFieldFourTimes},
      {u"<B><I>A</B></I>", kTplBadTagNesting}, {u"A>", kTplBadTagNesting},
      {u"<B>A", kTplBadTagNesting},         {u"</I>", kTplBadTagNesting},
      {u"<B>A<B>", kTplRepeatedTag},        {u"<X>", kTplBadTag},
      {u"<BA", kTplBadTag},                 {u"<", kTplBadTag},
      {u"</>", kTplBadTag},                 {u"<B></B><B></B><B></B><B></B><B></B>", kTplTooManyTags},
      {u"{abc", kTplUnclosedBrace},         {u"{a{b}", kTplUnclosedBrace},
      {u"a}", kTplStrayBrace},
  };
  for (const auto& [text, code] : cases) {
    int result = 0;
    Compile(text, false, &result);
    EXPECT_EQ(result, code) << std::string(text.begin(), text.end());
  }
  // result starts at -1 so the empty-template check proves Compile wrote 0 rather than leaving it
  // untouched.
  int result = -1;
  Compile(u"", false, &result);
  EXPECT_EQ(result, 0);
  // The table gives kTplTooManyTags for ten tags, but nine stay under that count, so the unclosed
  // <I> is reported as a nesting error instead.
  Compile(u"<B></B><B></B><B></B><B></B><I>", false, &result);  // nine tags, one left open
  EXPECT_EQ(result, kTplBadTagNesting);
}

// The compile result is capped at kTemplateSlotItems, and each slot index keeps its own count.
TEST(TemplateCompiler, SlotLimitAndSlots) {
  CompiledTemplates slots;
  // 400 dashes is more than a slot holds, so the result is exactly the item cap.
  std::u16string longText(400, u'-');
  EXPECT_EQ(CompileTemplate(slots, longText, 0, 0, false), kTemplateSlotItems);
  std::u16string run = u"{" + std::u16string(400, u'x') + u"}";
  // A braced run of the same length stops one item short of the cap.
  EXPECT_EQ(CompileTemplate(slots, run, 0, 0, false), kTemplateSlotItems - 1);
  // Slots 1 and 4 are compiled separately, and GetCompiledTemplate must read back each one's own
  // count (1 and 2).
  EXPECT_EQ(CompileTemplate(slots, u"Y", 1, 0, false), 1);
  EXPECT_EQ(CompileTemplate(slots, u"YY", 4, 0, false), 2);
  EXPECT_EQ(GetCompiledTemplate(slots, 1, 0).count, 1);
  EXPECT_EQ(GetCompiledTemplate(slots, 4, 0).count, 2);
  // The fourth argument 11 selects slots.list[11], and "T" gives It(2, 2) as in the first
  // ItemTable row.
  EXPECT_EQ(CompileTemplate(slots, u"T", 0, 11, false), 1);
  EXPECT_EQ(slots.list[11].items[0], It(2, 2));
}

// The scripted box records every message, and its calls accumulate across the checks below.
TEST(TemplateCompiler, CheckedMessages) {
  ScriptedMessageBox box;
  CompiledTemplates slots;
  // An empty template returns 0 and shows no message.
  EXPECT_EQ(CompileTemplateChecked(nullptr, slots, u"", 0, 0, false), 0);
  EXPECT_TRUE(box.calls().empty());
  EXPECT_EQ(CompileTemplateChecked(nullptr, slots, u"A A A A", 0, 0, false), kTplFieldFourTimes);
  ASSERT_EQ(box.calls().size(), 1u);
  EXPECT_EQ(box.calls()[0].text, LoadMessageText(kMsgFormatError));
  // The same failing path with a fourth argument of 3 shows the exception-format message instead
  // of the plain one.
  EXPECT_EQ(CompileTemplateChecked(nullptr, slots, u"{x", 0, 3, false), kTplUnclosedBrace);
  ASSERT_EQ(box.calls().size(), 2u);
  EXPECT_EQ(box.calls()[1].text, LoadMessageText(kMsgExceptionFormatError));
  // A successful compile adds no call, so the count stays at two.
  EXPECT_EQ(CompileTemplateChecked(nullptr, slots, u"A", 0, 0, false), 1);
  EXPECT_EQ(box.calls().size(), 2u);
}

// The rows show that the marker matches regardless of case ("(ed)" and "(Ed)") and of doubled
// spaces ("(in  x)" for "(In x)"). A line break before the marker is dropped from the first part,
// and the third part is empty when the marker occurs only once.
TEST(FieldParts, Cuts) {
  struct Case {
    std::u16string text, marker, first, second, third;
  };
  const std::vector<Case> cases = {
      {u"Smith J, Lee K (Ed) Brown A", u"(Ed)", u"Smith J, Lee K", u"Brown A", u""},
      {u"a (ed) b (Ed) c", u"(Ed)", u"a", u"b", u"c"},
      {u"Smith J\r\n  (Ed) Brown A", u"(Ed)", u"Smith J", u"Brown A", u""},
      {u"no marker", u"(Ed)", u"no marker", u"", u""},
      {u"x(Ed)y", u"(Ed)", u"x", u"y", u""},
      {u"a  ||  b", u"||", u"a ", u"b", u""},
      {u"a (in  x) b", u"(In x)", u"a", u"b", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutFirstFieldPart(c.text, c.marker), c.first);
    EXPECT_EQ(CutSecondFieldPart(c.text, c.marker), c.second);
    EXPECT_EQ(FindThirdFieldPart(c.text, c.marker), c.third);
  }
}

}  // namespace
}  // namespace qib
