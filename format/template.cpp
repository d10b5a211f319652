// The template compiler and the field-part cuts. Templates are compiled into
// fixed slots of 300 items; the cuts split a field at its split marker.
#include "format/template.h"

#include "format/citationconst.h"

namespace qib {

namespace {

// Only ASCII letters count, so a non-ASCII letter in a template falls through Step to the literal
// case.
bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Field code of a field letter (D..U, J V I P, and O when `withLocation`), else -1.
int FieldLetterCode(char16_t letter, bool withLocation) {
  // A letter's position in this string is its field code, so D is 0, T is 2 and U is 12. B and E
  // are missing because Step turns them into parts before calling this.
  static constexpr std::u16string_view kLetters = u"DATSYKCLGRMNU";
  char16_t u = UpperAscii(letter);
  std::size_t at = kLetters.find(u);
  if (at != std::u16string_view::npos) return static_cast<int>(at);
  switch (u) {
    case u'J': return kFieldJournal;
    case u'V': return kFieldVolume;
    case u'I': return kFieldIssue;
    case u'P': return kFieldPages;
    // With withLocation false, as Bang passes it, "!O" is an unknown letter and compiles to a
    // nothing item.
    case u'O': return withLocation ? kFieldLocation : -1;
    default: return -1;
  }
}

uint16_t TagCode(char16_t letter) {
  switch (UpperAscii(letter)) {
    case u'B': return kTagBold;
    case u'I': return kTagItalic;
    case u'U': return kTagUnderline;
    default: return 0;
  }
}

// Walks the template once and appends items to slot_ as it goes. depth_ and open_ form a stack of
// the decoration tags still open. tags_ counts every tag seen, openings and closings alike.
// stopped_ ends the walk early when a literal run fills the slot.
class Compiler {
 public:
  Compiler(CompiledTemplate& slot, std::u16string_view text) : slot_(slot), text_(text) {}

  int Run(bool untagged) {
    std::size_t i = 0;
    while (i < text_.size()) {
      // A full slot ends compiling without an error, and the rest of the text is ignored.
      if (count_ >= kTemplateSlotItems) break;
      int r = Step(i);
      if (r < 0) return r;
      if (stopped_) break;
    }
    // A tag still open at the end is an error; for example "<B>T" fails here.
    if (depth_ > 0) return kTplBadTagNesting;
    return AssignParts(untagged);
  }

 private:
  // Past kTemplateSlotItems items are dropped silently; Run and Tag check the count themselves.
  void Add(uint16_t kind, uint16_t code, uint16_t argument = 0) {
    if (count_ < kTemplateSlotItems) slot_.items[count_++] = TemplateItem{kind, code, argument};
  }

  // One construct starting at text_[i]; advances i. Negative on error.
  int Step(std::size_t& i) {
    char16_t c = text_[i];
    if (IsAsciiLetter(c)) {
      ++i;
      char16_t u = UpperAscii(c);
      // B and E go straight in as second parts of Title (2) and Author (1). They are not
      // kItemField, so AssignParts neither counts them nor renumbers them.
      if (u == u'B') { Add(kItemPart2, 2); return 0; }
      if (u == u'E') { Add(kItemPart2, 1); return 0; }
      int code = FieldLetterCode(c, true);
      if (code >= 0) Add(kItemField, static_cast<uint16_t>(code));
      else Add(kItemNothing, 0);
      return 0;
    }
    switch (c) {
      case u'@': ++i; Add(kItemField, kFieldBracket); return 0;
      case u'?': ++i; Add(kItemField, kFieldEmpty); return 0;
      case u'#': ++i; Add(kItemCitation, 0); return 0;
      case u'%': ++i; Add(kItemSequence, 0); return 0;
      case u'!': return Bang(i);
      case u'$':
      case u'\\': return Escape(i);
      case u'<': return Tag(i);
      case u'>': return kTplBadTagNesting;
      case u'{': return LiteralRun(i);
      case u'}': return kTplStrayBrace;
      default: break;
    }
    ++i;
    // Control characters write nothing. Any other character, including non-ASCII, becomes a
    // literal whose code is the character itself.
    if (c < 0x20 || c == 0x7F) Add(kItemNothing, 0);
    else Add(kItemLiteral, c);
    return 0;
  }

  int Bang(std::size_t& i) {
    ++i;
    // A lone "!" at the end of the text compiles to nothing.
    if (i >= text_.size()) { Add(kItemNothing, 0); return 0; }
    char16_t c = text_[i++];
    if (IsAsciiLetter(c)) {
      int code = FieldLetterCode(c, false);
      // The argument 1 marks the field as counted but not written. AssignParts still counts it, so
      // "!T T" makes the written T its second part.
      if (code >= 0) Add(kItemField, static_cast<uint16_t>(code), 1);
      else Add(kItemNothing, 0);
    } else if (c < 0x20 || c == 0x7F) {
      Add(kItemNothing, 0);
    } else {
      // After "!", a non-letter is always a literal, so "!!" writes "!" and "!{" writes "{" rather
      // than starting a literal run.
      Add(kItemLiteral, c);
    }
    return 0;
  }

  int Escape(std::size_t& i) {
    ++i;
    if (i >= text_.size()) { Add(kItemNothing, 0); return 0; }
    char16_t c = UpperAscii(text_[i]);
    if (c == u'N') { ++i; Add(kItemNewLine, 0); return 0; }
    if (c == u'T') { ++i; Add(kItemTab, 9); return 0; }
    int high = HexValue(text_[i]);
    int low = i + 1 < text_.size() ? HexValue(text_[i + 1]) : -1;
    // Both hex digits are needed and a zero code is refused. In that case only the first character
    // after the escape sign is consumed. For example "$41" gives code 0x41, while "$0G" gives
    // nothing, then a literal "0", then field G.
    if (high >= 0 && low >= 0 && (high * 16 + low) != 0) {
      i += 2;
      Add(kItemCharCode, static_cast<uint16_t>(high * 16 + low));
    } else {
      ++i;
      Add(kItemNothing, 0);
    }
    return 0;
  }

  int Tag(std::size_t& i) {
    ++i;
    bool end = false;
    if (i < text_.size() && text_[i] == u'/') { end = true; ++i; }
    uint16_t code = i < text_.size() ? TagCode(text_[i]) : 0;
    if (code == 0) return kTplBadTag;
    ++i;
    if (i >= text_.size() || text_[i] != u'>') return kTplBadTag;
    ++i;
    // Closings count too, so the tenth tag of any kind fails. open_ therefore never needs more
    // than kMaxTemplateTags entries.
    if (++tags_ > kMaxTemplateTags) return kTplTooManyTags;
    // A full slot could not hold the tag item, so it is reported as a nesting error.
    if (count_ >= kTemplateSlotItems) return kTplBadTagNesting;
    if (end) {
      // A closing must match the innermost open tag; "<B><I></B>" fails here.
      if (depth_ == 0 || open_[depth_ - 1] != code) return kTplBadTagNesting;
      --depth_;
      Add(kItemTag, static_cast<uint16_t>(code + kTagEnd));
    } else {
      // Reopening a tag that is already open anywhere on the stack is an error, even if it is not
      // the innermost one.
      for (int k = 0; k < depth_; ++k)
        if (open_[k] == code) return kTplRepeatedTag;
      open_[depth_++] = code;
      Add(kItemTag, code);
    }
    return 0;
  }

  // A literal run: every character up to the matching "}" is a literal.
  int LiteralRun(std::size_t& i) {
    ++i;
    int nesting = 0;
    while (true) {
      // A run with no matching brace fails, even after its literals have been added.
      if (i >= text_.size()) return kTplUnclosedBrace;
      char16_t c = text_[i++];
      if (c == u'}') {
        // Inner braces are kept as literals and only the outer pair is dropped. For example
        // "{a{b}c}" writes the literals a { b } c.
        if (nesting == 0) return 0;
        --nesting;
      } else if (c == u'{') {
        ++nesting;
      }
      // The run stops with one item still free, and the rest of the template is left uncompiled
      // and unchecked.
      if (count_ >= kTemplateSlotItems - 1) { stopped_ = true; return 0; }
      Add(kItemLiteral, c);
    }
  }

  int AssignParts(bool untagged) {
    int occurrences[kTemplateFieldCodes] = {};
    for (int k = 0; k < count_; ++k) {
      TemplateItem& item = slot_.items[k];
      if (item.kind != kItemField) continue;
      if (untagged) { item.kind = kItemWholeField; continue; }
      // Codes at or above kTemplateFieldCodes are not counted and always become part 1.
      int n = item.code < kTemplateFieldCodes ? ++occurrences[item.code] : 1;
      if (n > 3) return kTplFieldFourTimes;
      item.kind = static_cast<uint16_t>(n == 1 ? kItemPart1 : n == 2 ? kItemPart2 : kItemPart3);
    }
    // For "{}" this is 0 even though the text was not empty.
    return count_;
  }

  CompiledTemplate& slot_;
  std::u16string_view text_;
  int count_ = 0;
  int tags_ = 0;
  int depth_ = 0;
  uint16_t open_[kMaxTemplateTags + 1] = {};
  bool stopped_ = false;
};

}  // namespace

CompiledTemplate& GetCompiledTemplate(CompiledTemplates& slots, int slotKind, int listSlot) {
  switch (slotKind) {
    case 1: return slots.first;
    case 2: return slots.middle;
    case 4: return slots.last;
    default: break;
  }
  // Only list slots are clamped; for slot kinds 1, 2 and 4, listSlot is ignored.
  if (listSlot < 0 || listSlot >= kListTemplateSlots) listSlot = 0;
  return slots.list[static_cast<std::size_t>(listSlot)];
}

int CompileTemplate(CompiledTemplates& slots, std::u16string_view text, int slotKind, int listSlot,
                    bool untagged) {
  CompiledTemplate& slot = GetCompiledTemplate(slots, slotKind, listSlot);
  // The text ends at the first NUL, if there is one.
  std::size_t nul = text.find(u'\0');
  if (nul != std::u16string_view::npos) text = text.substr(0, nul);
  Compiler compiler(slot, text);
  int result = compiler.Run(untagged);
  // After an error the items may be partly overwritten, but the count of 0 makes the slot read as
  // empty.
  slot.count = result > 0 ? result : 0;
  return result;
}

int CompileTemplateChecked(WindowHandle owner, CompiledTemplates& slots, std::u16string_view text,
                           int slotKind, int listSlot, bool untagged) {
  std::size_t nul = text.find(u'\0');
  if (nul != std::u16string_view::npos) text = text.substr(0, nul);
  // A text that is empty, or that starts with NUL, clears the slot without compiling it and
  // without a message.
  if (text.empty()) {
    GetCompiledTemplate(slots, slotKind, listSlot).count = 0;
    return 0;
  }
  int result = CompileTemplate(slots, text, slotKind, listSlot, untagged);
  // This is also reached by a non-empty template that compiles to 0 items, such as "{}". For
  // in-text slot kinds the message still depends on listSlot.
  if (result <= 0)
    ShowMessage(owner, listSlot == 0 ? kMsgFormatError : kMsgExceptionFormatError, kMsgKindOk, 0);
  return result;
}

uint32_t TemplateFieldBits(const TemplateItem* items, int count) {
  uint32_t bits = 0;
  for (int i = 0; i < count; ++i) {
    const uint16_t kind = items[i].kind;
    const bool field = kind == kItemField || kind == kItemPart1 || kind == kItemPart2 || kind == kItemPart3 ||
                       kind == kItemWholeField;
    // Fields with code 32 or above get no bit. Counted-only items do set their bit. For example "T
    // B ?" gives bit 2 (T and B) and bit 21.
    if (field && items[i].code < 32) bits |= 1u << items[i].code;
  }
  return bits;
}

// part takes the item kinds kItemPart1, kItemPart2 and kItemPart3 (2, 4 and 8), so an item's kind
// can be passed straight in.
std::u16string_view CutFieldPart(std::u16string_view text, int part, std::u16string_view marker) {
  switch (part) {
    case kItemPart1: return CutFirstFieldPart(text, marker);
    case kItemPart2: return CutSecondFieldPart(text, marker);
    case kItemPart3: return FindThirdFieldPart(text, marker);
    default: return text;
  }
}

}  // namespace qib
