// The template compiler: a template text such as "A: T. S,Y\n" becomes a list of
// TemplateItems for the formatter, held in the compiled-template slots. Also the
// rule that cuts a record field into its three parts at a field split marker.
//
// Template language (letters in either case):
//   D A T S Y K C L G R M N U  fields 0-12;  J V I P O  journal, volume, issue,
//   pages, location (13-16, 19);  @ bracketed Source part (20);  ? empty item (21);
//   B book title (second Title part);  E editors (second Author part);
//   !x field x counted, not written;  # citation number;  % sequence number;
//   $N or \N new line;  $T or \T tab;  $hh or \hh the character hh;
//   <B> <I> <U> and </B> </I> </U> decoration;  {text} literal run (nests);
//   any other printable non-letter (and any non-ASCII character) is a literal.
// The first, second and third occurrence of a field select its parts 1-3; a
// fourth is an error. In untagged mode every field item is the whole field.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/fields.h"
#include "core/messages.h"
#include "core/splitmarkers.h"

namespace qib {

// Item kinds.
constexpr uint16_t kItemNothing = 0;       // writes nothing
constexpr uint16_t kItemField = 1;         // a field before parts are assigned
constexpr uint16_t kItemPart1 = 2;         // first part of a field
constexpr uint16_t kItemPart2 = 4;         // second part of a field
constexpr uint16_t kItemPart3 = 8;         // third part of a field
constexpr uint16_t kItemSequence = 16;     // sequence number of the entry
constexpr uint16_t kItemCharCode = 32;     // a character given by its code
constexpr uint16_t kItemLiteral = 64;      // a literal character
constexpr uint16_t kItemTab = 128;         // tab
constexpr uint16_t kItemNewLine = 256;     // new line
constexpr uint16_t kItemTag = 512;         // decoration tag
constexpr uint16_t kItemWholeField = 1024; // a whole field (untagged mode)
constexpr uint16_t kItemCitation = 2048;   // citation number

// Decoration codes of kItemTag (end codes add 128).
constexpr uint16_t kTagItalic = 2;       // italic start
constexpr uint16_t kTagBold = 4;         // bold start
constexpr uint16_t kTagUnderline = 8;    // underline start
constexpr uint16_t kTagEnd = 128;        // added to a start code for its end

// Field codes of the template beyond those of storage/fields.h.
constexpr int kFieldEmpty = 21;          // an empty item, written as one blank
constexpr int kTemplateFieldCodes = 22;  // field codes 0..21

struct TemplateItem {
  uint16_t kind = 0;
  uint16_t code = 0;
  uint16_t argument = 0;  // 1 = counted but not written
  bool operator==(const TemplateItem&) const = default;
};

constexpr int kTemplateSlotItems = 300;   // items per compiled-template slot
constexpr int kListTemplateSlots = 12;    // list slots 0-11
constexpr int kMaxTemplateTags = 9;       // decoration tags per template

struct CompiledTemplate {
  std::array<TemplateItem, kTemplateSlotItems> items{};
  int count = 0;  // items of the last compile into this slot (0 after an error)
};

// The compiled-template slots: list slots 0-11 (0 the main template, 1-10 the
// exception templates, 11 the label of a LaTeX list entry) and the in-text slots
// for the first, a middle and the last citation of a group.
struct CompiledTemplates {
  std::array<CompiledTemplate, kListTemplateSlots> list;
  CompiledTemplate first;   // slot kind 1
  CompiledTemplate middle;  // slot kind 2
  CompiledTemplate last;    // slot kind 4
};

// The slot of a slot kind (1, 2, 4 in-text; anything else list slot n, 0 when out
// of range).
CompiledTemplate& GetCompiledTemplate(CompiledTemplates& slots, int slotKind, int listSlot);

// Compiles `text` into a slot. Returns the item count (0 for an empty text) or a
// negative error code (kTpl*, format/citationconst.h).
int CompileTemplate(CompiledTemplates& slots, std::u16string_view text, int slotKind, int listSlot,
                    bool untagged);
// As CompileTemplate; for a non-empty text whose result is 0 or negative shows
// message 254 (list slot 0) or 255 (any other slot). An empty text gives 0 quietly.
int CompileTemplateChecked(WindowHandle owner, CompiledTemplates& slots, std::u16string_view text,
                           int slotKind, int listSlot, bool untagged);

// ---- field parts ----------------------------------------------------------

// The fields the items write or count, as bits by field code (bit f for code f),
// for a record read of only those fields (ReadRecordFields, storage/recordstore.h).
uint32_t TemplateFieldBits(const TemplateItem* items, int count);

// The cuts themselves (CutFirstFieldPart and its companions) live in
// core/splitmarkers.h, shared with the key index upkeep.
// Part 2, 4 or 8 of a text (any other part gives the whole text).
std::u16string_view CutFieldPart(std::u16string_view text, int part, std::u16string_view marker);

}  // namespace qib
