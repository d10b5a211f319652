// The download and utility plug-in hosts (see pluginhosts.h).
#include "import/pluginhosts.h"

#include <array>
#include <functional>
#include <new>
#include <vector>

#include "core/messages.h"
#include "settings/settings.h"
#include "import/pluginconst.h"
#include "storage/fields.h"

namespace qib {
namespace {


// A field is taken only when its length lies strictly between 0 and its capacity. For example,
// with capacity 256, length 255 is taken, while 256, 0 or -1 are not.
bool Takeable(const PluginRecord& record, int field) {
  return record.length[field] > 0 && record.length[field] < record.capacity[field];
}


// The probe is a single function-local object shared by every host. An empty probe simulates no
// shortage.
std::function<bool()>& MemoryProbe() {
  static std::function<bool()> probe;
  return probe;
}

// A block of the host's own: std::bad_alloc when memory is short (or a test's
// probe says so), which the host turns into message 0 and -1.
template <typename T>
std::unique_ptr<T> HostBlock() {
  // The probe is asked only when set. make_unique can still throw std::bad_alloc by itself.
  if (MemoryProbe() && !MemoryProbe()()) throw std::bad_alloc();
  return std::make_unique<T>();
}

int ReportMemoryShort(WindowHandle owner) {
  ShowMessage(owner, kMsgOutOfMemory, kMsgKindOk, 0);
  return -1;
}

int RunDownloadPluginSteps(DownloadHost& host, WindowHandle owner, std::u16string& searchText, bool storingMode);
int RunUtilityPluginSteps(const PluginEnvironment& env, WindowHandle owner, RecordBuffer& record,
                          const FieldSplitMarkers& markers, const std::function<void(bool)>& busy);

}  // namespace

// The length is clamped into 0..capacity before the scan. For example, length 10, capacity 8 and
// text "abc" followed by a terminator give "abc".
std::u16string PluginFieldText(const PluginRecord& record, int field) {
  const char16_t* text = static_cast<const char16_t*>(record.text[field]);
  size_t n = static_cast<size_t>(std::max(0, std::min(record.length[field], record.capacity[field])));
  size_t terminated = 0;
  while (terminated < n && text[terminated] != 0) ++terminated;
  return std::u16string(text, terminated);
}

// For example, a group of length 2 reading "XY" becomes "KY", while an empty group becomes "KJ".
void MarkJapaneseGroup(PluginRecord& record) {
  char16_t* group = static_cast<char16_t*>(record.text[kFieldGroup]);
  // The second letter counts only within the text the plug-in gave: a cleared
  // record keeps an earlier record's letters behind its first terminator.
  const bool hasSecond = record.length[kFieldGroup] >= 2 && group[0] != 0 && group[1] != 0;
  group[0] = u'K';
  if (!hasSecond) group[1] = u'J';
  group[2] = 0;
  record.length[kFieldGroup] = 2;
}

void SetPluginHostMemoryProbe(std::function<bool()> probe) { MemoryProbe() = std::move(probe); }

void CheckPluginHostMemory() {
  if (MemoryProbe() && !MemoryProbe()()) throw std::bad_alloc();
}

// Either block may be absent, before the first pass or after an unload.
void ClearDownloadRecords(DownloadHost& host) {
  if (host.text) host.text->Clear();
  if (host.bytes) host.bytes->Clear();
}

// fetch is cleared along with the library unload and the freeing of both blocks, so after this
// call no entry or block of the old pass remains.
void UnloadDownloadPlugin(DownloadHost& host) {
  host.fetch = nullptr;
  host.library.Unload();
  host.text.reset();
  host.bytes.reset();
}

// A std::bad_alloc from any allocation in the steps unloads the plug-in, shows the message and
// gives -1.
int RunDownloadPlugin(DownloadHost& host, WindowHandle owner, std::u16string& searchText, bool storingMode) {
  try {
    return RunDownloadPluginSteps(host, owner, searchText, storingMode);
  } catch (const std::bad_alloc&) {
    UnloadDownloadPlugin(host);
    return ReportMemoryShort(owner);
  }
}

namespace {

int RunDownloadPluginSteps(DownloadHost& host, WindowHandle owner, std::u16string& searchText, bool storingMode) {
  // Every pass starts from nothing: any earlier library and its blocks go, and fresh blocks are
  // made.
  UnloadDownloadPlugin(host);
  DownloadHostMemory& memory = host.memory;
  host.text = HostBlock<PluginRecordBlock>();
  host.bytes = HostBlock<PluginRecordBlock>();
  // DownloadFunction is read from the settings once for the program's run. Later passes use the
  // copy in memory.
  if (!memory.lastUsedRead) {
    GetDownloadFunction(host.env.settingsFile, memory.lastUsed);
    memory.lastUsedRead = true;
  }
  // The chooser runs when the search text is empty or no library is kept yet. Otherwise the kept
  // path is loaded again without asking.
  if (searchText.empty() || memory.keptPath.empty()) {
    std::vector<PluginListEntry> entries;
    if (EnumeratePlugins(host.env, PluginFamily::kDownload, owner, entries) == 0) {
      UnloadDownloadPlugin(host);
      return -1;
    }
    // The flag is cleared before the chooser, so a cancelled chooser leaves it off.
    memory.setOptionsFirst = false;
    PluginChooserRequest request{PluginFamily::kDownload, &entries, PreselectPlugin(memory.chooser, memory.lastUsed, entries)};
    PluginChooserAnswer answer = RunPluginChooser(owner, request);
    if (answer.index < 0) return -1;
    memory.chooser.position = answer.index;
    memory.setOptionsFirst = answer.setOptionsFirst;
    memory.keptPath = entries[static_cast<size_t>(answer.index)].path;
  }
  if (!host.library.Load(memory.keptPath)) return -1;
  const std::u16string base = PluginBaseName(memory.keptPath);
  std::array<char16_t, QIB_PLUGIN_TEXT_ROOM> search{};
  // The search text is cut one unit short of the buffer so a terminator always remains for the
  // option step, which may rewrite it.
  std::copy_n(searchText.begin(), std::min(searchText.size(), search.size() - 1), search.begin());
  int result = 0;
  // A failed option step is only noted. The start call and the settings save still happen, and -1
  // is returned at the end.
  if (RunPluginOptionStep(host.env, PluginFamily::kDownload, host.library, base, owner, memory.setOptionsFirst, 0,
                          search.data()) < 0) {
    result = -1;
  }
  // The last unit is forced to zero in case the plug-in filled the whole buffer, so the read back
  // stops inside it.
  search.back() = 0;
  searchText = search.data();
  host.fetch = host.library.Entry<QibDownloadFetchFn>(QIB_SYM_DOWNLOAD_FETCH);
  if (host.fetch == nullptr) return -1;
  char16_t start[2] = {storingMode ? u'1' : u'0', 0};
  // The start call passes no records, only the "1" or "0" text.
  host.fetch(nullptr, nullptr, start);
  SaveDownloadFunction(host.env.settingsFile, base);
  memory.lastUsed = base;
  return result;
}

}  // namespace

// A result of 0 means "call again". Bit 0 of the first other result marks a record, bit 1 the end,
// and a negative value a failure.
int FetchNextDownloadedRecord(DownloadHost& host) {
  if (host.fetch == nullptr || !host.text || !host.bytes) return -1;
  int r = 0;
  do {
    r = host.fetch(&host.text->record(), &host.bytes->record(), host.line.data());
  } while (r == 0);
  return r;
}

// Order matters here. Japanese authors mark the plug-in's own Group field before Group is read
// below. For example, a Japanese record whose plug-in group is empty ends up with "KJ", not "EJ".
int StoreReadPluginFields(RecordBuffer& importRecord, PluginRecordBlock& block) {
  PluginRecord& p = block.record();
  // A plug-in may have written over the capacity words and text addresses: the
  // host's own hold.
  block.Reseat();
  p.count = 0;
  int taken = 0;
  // Date is always set and is not counted in taken.
  SetRecordField(importRecord, GetTodayShortDate(), kFieldDate);
  if (Takeable(p, kFieldAuthors)) {
    std::u16string authors = PluginFieldText(p, kFieldAuthors);
    if (SetRecordField(importRecord, authors, u"", kFieldAuthors) == 1) MarkJapaneseGroup(p);
    ++taken;
  }
  // "EJ" is used when Group is not takeable or its text is empty, for example when it starts with
  // a terminator.
  std::u16string group = Takeable(p, kFieldGroup) ? PluginFieldText(p, kFieldGroup) : std::u16string(kDefaultGroupCode);
  if (group.empty()) group = kDefaultGroupCode;
  SetGroupFromCodeText(importRecord, group);
  for (int field : {kFieldTitle, kFieldSource, kFieldYear, kFieldKeywords, kFieldComment, kFieldList, kFieldMemo,
                    kFieldNote, kFieldUid}) {
    if (!Takeable(p, field)) continue;
    std::u16string text = PluginFieldText(p, field);
    SetRecordField(importRecord, text, u"", field);
    ++taken;
  }
  // The record is cleared so the next fetch starts from an empty record.
  block.Clear();
  return taken;
}

int StoreDownloadedRecord(DownloadHost& host, RecordBuffer& importRecord) {
  // With the blocks already freed, nothing is stored and 0 fields are taken.
  if (!host.text) return 0;
  const int taken = StoreReadPluginFields(importRecord, *host.text);
  ClearDownloadRecords(host);
  return taken;
}

int ReadRecordViaDownloadPlugin(DownloadHost& host, RecordBuffer& importRecord, bool storing) {
  int r = FetchNextDownloadedRecord(host);
  if (r < 0) {
    ClearDownloadRecords(host);
    return r;  // a failed or cancelled download is a read error, not the end
  }
  if (r & 1) {
    // Fields are moved into the import record whenever bit 0 is set. The record bit is passed on
    // only when a field was taken and storing is on; otherwise the fetch reads as the end (2).
    if (StoreDownloadedRecord(host, importRecord) > 0 && storing) return r;
  }
  return 2;
}

namespace {

int ApplyUtilityFunction(QibUtilityFunctionFn function, RecordBuffer& record, PluginRecordBlock& recordA,
                         PluginRecordBlock& recordB, void* work) {
  recordA.Clear();
  // Clear(-1) leaves every length of record B at -1.
  recordB.Clear(-1);
  for (int k = 0; k < kFieldCount; ++k) {
    if (k == kFieldGroup) {
      std::u16string code;
      GetGroupCodeText(record, code);
      recordA.SetWideText(k, code, true);
    } else {
      recordA.SetWideText(k, GetFieldText(record, k), true);
    }
  }
  PluginRecord& a = recordA.record();
  int r = function(&a, &recordB.record(), work);
  // A result of 0 or less leaves the record untouched.
  if (r <= 0) return r;
  recordA.Reseat();  // the host's own capacities and slices, whatever the plug-in left
  for (int k = 0; k < kFieldCount; ++k) {
    // A negative length skips the field: one the plug-in did not return, or one too long for its
    // room.
    if (a.length[k] < 0) continue;
    std::u16string text(recordA.WideText(k));
    if (k == kFieldGroup) {
      std::u16string before;
      GetGroupCodeText(record, before);
      // Group is set, and its bit added to changed, only when the returned code differs from the
      // current one.
      if (text != before) {
        SetGroupFromCodeText(record, text);
        record.changed |= 1 << kFieldGroup;
      }
      continue;
    }
    if (SetRecordField(record, text, k) == 1 && k == kFieldAuthors) MarkJapaneseGroup(a);
  }
  return r;
}

}  // namespace

int ApplyUtilityPlugin(WindowHandle owner, QibUtilityFunctionFn function, RecordBuffer& record,
                       PluginRecordBlock& recordA, PluginRecordBlock& recordB, void* work,
                       const std::function<void(bool)>& busy) {
  // busy brackets only the function call, not the chooser or the option step.
  if (busy) busy(true);
  const int r = ApplyUtilityFunction(function, record, recordA, recordB, work);
  if (busy) busy(false);
  return r;
}

int RunUtilityPlugin(const PluginEnvironment& env, WindowHandle owner, RecordBuffer& record,
                     const FieldSplitMarkers& markers, const std::function<void(bool)>& busy) {
  try {
    return RunUtilityPluginSteps(env, owner, record, markers, busy);
  } catch (const std::bad_alloc&) {
    return ReportMemoryShort(owner);  // every block and the library are freed on the way out
  }
}

namespace {

int RunUtilityPluginSteps(const PluginEnvironment& env, WindowHandle owner, RecordBuffer& record,
                          const FieldSplitMarkers& markers, const std::function<void(bool)>& busy) {
  // The work block is taken before the list, so a memory shortage fails before any chooser is
  // shown.
  auto work = HostBlock<std::array<char16_t, QIB_PLUGIN_BLOCK_BYTES / 2>>();
  std::vector<PluginListEntry> entries;
  // No listed plug-in, a cancelled chooser or a missing function entry give 0 (nothing ran). A
  // failed load or option step gives -1.
  if (EnumeratePlugins(env, PluginFamily::kUtility, owner, entries) == 0) return 0;
  PluginChooserRequest request{PluginFamily::kUtility, &entries, 0};
  PluginChooserAnswer answer = RunPluginChooser(owner, request);
  if (answer.index < 0) return 0;
  const PluginListEntry& chosen = entries[static_cast<size_t>(answer.index)];
  auto recordA = HostBlock<PluginRecordBlock>();
  auto recordB = HostBlock<PluginRecordBlock>();
  PluginLibrary library;
  if (!library.Load(chosen.path)) return -1;
  auto function = library.Entry<QibUtilityFunctionFn>(QIB_SYM_UTILITY_FUNCTION);
  if (function == nullptr) return 0;
  const int mode = (answer.setOptionsFirst ? QIB_UTILITY_MODE_OPTIONS : 0) | (answer.helpFirst ? QIB_UTILITY_MODE_HELP : 0);
  if (RunPluginOptionStep(env, PluginFamily::kUtility, library, chosen.baseName, owner, answer.setOptionsFirst, mode) < 0)
    return -1;
  // The separator entry is optional. The markers are copied into strings so the plug-in receives
  // terminated texts.
  if (auto separators = library.Entry<QibSendSeparatorFn>(QIB_SYM_UTILITY_SEND_SEPARATOR)) {
    std::u16string a(markers.author), t(markers.title), s(markers.source), g(markers.general);
    separators(a.c_str(), t.c_str(), s.c_str(), g.c_str());
  }
  return ApplyUtilityPlugin(owner, function, record, *recordA, *recordB, work->data(), busy);
}

}  // namespace

}  // namespace qib
