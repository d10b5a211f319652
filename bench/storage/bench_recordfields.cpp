// The field layer on a full record: setting every field (with the shifts of the
// later fields) and reading every field, derived Source parts included.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "storage/recordbuffer.h"

namespace {

using namespace qib;

// Repeats the seed and cuts the result to exactly length units. "Smith J, Tanaka T, " is 19 units,
// so 53 copies (1,007 units) are cut to 990.
std::u16string Fill(const char16_t* seed, size_t length) {
  std::u16string out;
  while (out.size() < length) out += seed;
  out.resize(length);
  return out;
}

// The record is cleared first, so every call rebuilds the same full record from empty. The long
// fields stay just under round sizes such as 990 and 4990.
void FillRecord(RecordBuffer& b) {
  ClearRecordBuffer(b, 1);
  SetRecordField(b, u"24/05/01", kFieldDate);
  SetRecordField(b, Fill(u"Smith J, Tanaka T, ", 990), kFieldAuthors);
  SetRecordField(b, Fill(u"A study of insulin receptor kinase ", 490), kFieldTitle);
  SetRecordField(b, u"J Biol Chem 273(12): 6543-6551. [Japanese]", kFieldSource);
  SetRecordField(b, u"1998", kFieldYear);
  SetRecordField(b, Fill(u"insulin, kinase, receptor, ", 990), kFieldKeywords);
  SetRecordField(b, Fill(u"Comment text 日本語 ", 4990), kFieldComment);
  SetRecordField(b, u"Copied", kFieldRemark);
  SetRecordField(b, Fill(u"LINK:/home/user/paper.pdf\r\n", 990), kFieldMemo);
  SetRecordField(b, Fill(u"Note text ", 4990), kFieldNote);
  SetRecordField(b, u"PMID9501234", kFieldUid);
}

// Setting the title of a full record alternates between a short and a long text. This forces every
// later field to shift on each set.
void BM_SetRecordFieldFullRecord(benchmark::State& state) {
  auto b = std::make_unique<RecordBuffer>();
  FillRecord(*b);
  std::u16string shortTitle = u"Short title";
  std::u16string longTitle = Fill(u"A long title ", 490);
  bool flip = false;
  for (auto _ : state) {
    // Alternating lengths moves Source..Note (about 11,000 words) each time.
    std::u16string text = flip ? longTitle : shortTitle;
    // The current title is copied out of the buffer before the set rewrites it, and is passed as
    // the old text.
    std::u16string old(GetFieldText(*b, kFieldTitle));
    benchmark::DoNotOptimize(SetRecordField(*b, text, old, kFieldTitle));
    // Flipping makes each timed set change the length of the field.
    flip = !flip;
  }
}
BENCHMARK(BM_SetRecordFieldFullRecord);

void BM_FillWholeRecord(benchmark::State& state) {
  auto b = std::make_unique<RecordBuffer>();
  for (auto _ : state) {
    FillRecord(*b);
    // Marks the buffer's end so the fills are not optimised away.
    benchmark::DoNotOptimize(b->end);
  }
}
BENCHMARK(BM_FillWholeRecord);

void BM_GetRecordFieldAllFields(benchmark::State& state) {
  auto b = std::make_unique<RecordBuffer>();
  FillRecord(*b);
  FieldSplitMarkers markers;
  // The output has room for 5,001 units, the bound passed to each copy. The longest field set here
  // is 4,990 units.
  std::u16string out(5001, u'\0');
  // 19 field numbers (17 and 18 are not among them), which matches the 19 items counted per
  // iteration.
  const int fields[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 20};
  for (auto _ : state) {
    for (int f : fields) benchmark::DoNotOptimize(GetRecordField(*b, f, out.data(), 5001, kCopyBounded, 0, markers));
  }
  state.SetItemsProcessed(state.iterations() * 19);
}
BENCHMARK(BM_GetRecordFieldAllFields);

void BM_GetRecordFieldListColumns(benchmark::State& state) {
  // A list row: Authors, Title, Journal, Year padded to column widths.
  auto b = std::make_unique<RecordBuffer>();
  FillRecord(*b);
  FieldSplitMarkers markers;
  // 200 units hold the widest column, 80, and the padded copies write at most their width.
  char16_t out[200];
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetRecordField(*b, kFieldAuthors, out, 40, kCopyPadRight, 0, markers));
    benchmark::DoNotOptimize(GetRecordField(*b, kFieldTitle, out, 80, kCopyPadRight, 0, markers));
    benchmark::DoNotOptimize(GetRecordField(*b, kFieldJournal, out, 30, kCopyPadRight, 0, markers));
    // The year is padded on the left to four units; the text columns are padded on the right.
    benchmark::DoNotOptimize(GetRecordField(*b, kFieldYear, out, 4, kCopyPadLeft, 0, markers));
  }
}
BENCHMARK(BM_GetRecordFieldListColumns);

}  // namespace
