// The record plug-in host, command and output sides (see recordplugins.h).
#include "import/recordplugins.h"

#include <new>

#include "core/messages.h"
#include "import/pluginconst.h"
#include "import/pluginhosts.h"
#include "platform/file.h"
#include "platform/progress.h"
#include "storage/blockfile.h"
#include "storage/fields.h"
#include "storage/recordstore.h"

namespace qib {

// SetTag receives the table together with kTextTagTableBytes, so the struct's size must equal that
// count; a layout change breaks the build here rather than handing the plug-in a wrong length.
static_assert(sizeof(TextTagTable) == kTextTagTableBytes, "the tag table SetTag receives is 2820 bytes");

namespace {

// The block size is given in bytes and each char16_t takes two, so halving it gives the number of
// text units a block holds.
constexpr size_t kBlockUnits = QIB_PLUGIN_BLOCK_BYTES / 2;

// Returns -1 so that callers can show the message and return its result in one step.
int ReportMemoryShort(WindowHandle owner) {
  ShowMessage(owner, kMsgOutOfMemory, kMsgKindOk, 0);
  return -1;
}

// make_unique value-initialises the array, so a fresh block starts as all zero units. It throws
// bad_alloc when memory is short, and the callers catch that.
std::unique_ptr<char16_t[]> NewTextBlock() { return std::make_unique<char16_t[]>(kBlockUnits); }

// The plug-in record of a record: each field's text bounded by its room (Group as
// its two-letter code), every length -1, count 0.
void FillRecordPluginBlock(PluginRecordBlock& block, const RecordBuffer& record) {
  PluginRecord& p = block.record();
  // Reseat runs before any field is written, so the texts go into the host's own slices even when
  // a previous plug-in call overwrote them.
  block.Reseat();  // the host's own capacities and slices, whatever an earlier call left
  for (int k = 0; k < kFieldCount; ++k) {
    // A group code shorter than two units passes through substr(0, 2) unchanged.
    if (k == kFieldGroup) {
      std::u16string code;
      GetGroupCodeText(record, code);
      block.SetWideText(k, std::u16string_view(code).substr(0, 2));
    } else {
      block.SetWideText(k, GetFieldText(record, k));
    }
    // A length of -1 marks a field the plug-in left alone. StoreRecordPluginFields skips every
    // negative length, so only the fields the plug-in set are copied back.
    p.length[k] = -1;
  }
  p.count = 0;
}

// Stores every field the plug-in marked (a length of 0 or more, below the field's
// capacity) over the record's current text, a Japanese Authors marking the Group
// on its way. The number of fields handed over.
int StoreRecordPluginFields(RecordBuffer& record, PluginRecordBlock& block) {
  PluginRecord& p = block.record();
  // A plug-in may have written over the capacity words and text addresses: the
  // host's own hold.
  block.Reseat();
  int stored = 0;
  for (int k = 0; k < kFieldCount; ++k) {
    // The length must be below the capacity, which leaves room for a terminator. For example, with
    // a capacity of 256 a length of 255 is stored and a length of 256 is skipped.
    if (p.length[k] < 0 || p.length[k] >= p.capacity[k]) continue;
    const std::u16string text = PluginFieldText(p, k);
    // The count includes every marked field, even a Group that turns out to be unchanged, so it
    // counts fields handed over, not fields changed.
    ++stored;
    if (k == kFieldGroup) {
      std::u16string before;
      GetGroupCodeText(record, before);
      // An empty code, or one equal to the first two units of the current code, leaves the Group
      // as it is and its bit in the changed mask unset.
      if (!text.empty() && text != std::u16string_view(before).substr(0, 2)) {
        SetGroupFromCodeText(record, text);
        record.changed |= 1 << kFieldGroup;
      }
      continue;
    }
    // Only a SetRecordField answer of 1 on the Authors field calls MarkJapaneseGroup, and that
    // call acts on the plug-in record.
    if (SetRecordField(record, text, k) == 1 && k == kFieldAuthors) MarkJapaneseGroup(p);
  }
  return stored;
}

// The separator entry is optional, so a library without it gets nothing. The three strings are
// locals so that their c_str pointers stay valid for the whole call. Split markers 1, 3 and 0 go
// out as authors, source and other.
void SendRecordSeparators(const PluginLibrary& library, WindowHandle owner, const FieldSplitMarkers* markers) {
  auto separators = library.Entry<QibRecordSendSeparatorFn>(QIB_SYM_RECORD_SEND_SEPARATOR);
  if (separators == nullptr) return;
  static const FieldSplitMarkers kDefaults;
  const FieldSplitMarkers& m = markers != nullptr ? *markers : kDefaults;
  const std::u16string authors(m.Get(1)), source(m.Get(3)), other(m.Get(0));
  separators(owner, authors.c_str(), source.c_str(), other.c_str());
}

bool IsReadOnlyDatabase(const DatabaseState& db) { return db.file.main.mode == kBlockModeReadOnly; }

int RunRecordPluginSteps(RecordPluginContext& context, DatabaseState& db, RecordBuffer& record, RecordBuffer& saved,
                         int currentRecord, int category, RecordPluginCommandHost& host) {
  const WindowHandle owner = context.owner;
  // A currentRecord of 0 selects list mode.
  const bool listMode = currentRecord == 0;
  if (listMode && db.list.selectedCount <= 0) {
    ShowMessage(owner, kMsgNoSelectedRecords, kMsgKindOk, 0);
    return -1;
  }
  std::u16string folder;
  if (FindPluginFolder(context.env, PluginFamily::kRecord, folder) == 0) {
    ShowMessage(owner, kMsgPluginMissing, kMsgKindOk, 0);
    return -1;
  }
  // A read-only database is refused before any block is allocated or any library is loaded.
  if (IsReadOnlyDatabase(db)) {
    ShowFormattedMessage(owner, kMsgReadOnlyFile, db.file.main.path.c_str(), -1, nullptr, kMsgKindOk);
    return -1;
  }
  // The warning applies to list mode only; an empty function lets the run go on.
  if (listMode && context.massChangeWarning && !context.massChangeWarning()) return -1;
  host.work = NewTextBlock();
  std::vector<PluginListEntry> entries;
  // Nothing listed and a cancelled chooser both return 0 (nothing ran), as opposed to -1 for
  // failure.
  if (EnumerateRecordPlugins(context.env, owner, entries, true, category) == 0) return 0;
  RecordPluginMemory ownMemory;
  // ownMemory exists only for this call, so without context.memory the chooser's box state is
  // dropped when the command ends.
  RecordPluginMemory& memory = context.memory != nullptr ? *context.memory : ownMemory;
  const int chosen = ChooseRecordPlugin(owner, entries, false, memory);
  if (chosen < 0) return 0;
  const PluginListEntry& entry = entries[static_cast<size_t>(chosen)];
  host.record = std::make_unique<PluginRecordBlock>();
  if (!host.library.Load(entry.path)) return -1;
  host.function = host.library.Entry<QibRecordFunctionFn>(QIB_SYM_RECORD_FUNCTION);
  // A library without the function entry counts as nothing run. RunRecordPlugin unloads it along
  // with the rest of the host.
  if (host.function == nullptr) return 0;
  if (RunPluginOptionStep(context.env, PluginFamily::kRecord, host.library, entry.baseName, owner,
                          memory.setOptionsFirst) < 0) {
    return -1;
  }
  SendRecordSeparators(host.library, owner, context.markers);
  return ApplyRecordPluginToRecords(context, host.function, host.work.get(), db, record, saved, *host.record,
                                    currentRecord);
}

}  // namespace

// ---- the command side -----------------------------------------------------------------

int RunRecordPlugin(RecordPluginContext& context, DatabaseState& db, RecordBuffer& record, RecordBuffer& saved,
                    int currentRecord, int category) {
  RecordPluginCommandHost host;
  int result = 0;
  // The steps write into a host that lives out here, so the exception path can unload whatever
  // they had loaded or allocated before the bad_alloc.
  try {
    result = RunRecordPluginSteps(context, db, record, saved, currentRecord, category, host);
  } catch (const std::bad_alloc&) {
    UnloadRecordPlugin(host);
    return ReportMemoryShort(context.owner);
  }
  UnloadRecordPlugin(host);
  return result;
}

int EnumerateRecordPlugins(const PluginEnvironment& env, WindowHandle owner, std::vector<PluginListEntry>& entries,
                           bool report, int wantedCategory) {
  PluginListing listing;
  listing.reportMismatch = report;
  listing.reportEmpty = report;
  // Example: wanted 3 keeps only answer 3; wanted 0 keeps answer 2 but drops answers 1 and 3; a
  // negative wanted keeps every library. A library without the category entry is kept only for a
  // negative wanted category.
  listing.keep = [owner, wantedCategory](const PluginLibrary& library) {
    auto category = library.Entry<QibNumberOptionFn>(QIB_SYM_RECORD_CATEGORY);
    if (category == nullptr) return wantedCategory < 0;
    const int answer = category(owner, 1);
    if (wantedCategory > 0) return answer == wantedCategory;
    if (wantedCategory == 0) return answer != kRecordPluginAuthors && answer != kRecordPluginSource;
    return true;
  };
  return EnumeratePlugins(env, PluginFamily::kRecord, owner, entries, listing);
}

int ChooseRecordPlugin(WindowHandle owner, const std::vector<PluginListEntry>& entries, bool selectLabel,
                       RecordPluginMemory& memory) {
  PluginChooserRequest request{PluginFamily::kRecord, &entries, 0, selectLabel};
  const PluginChooserAnswer answer = RunPluginChooser(owner, request);
  // The box is recorded as ticked only when an entry was actually chosen, so a cancel always
  // clears it.
  memory.setOptionsFirst = answer.index >= 0 && answer.setOptionsFirst;
  // An index outside the list counts as a cancel.
  return answer.index >= 0 && answer.index < static_cast<int>(entries.size()) ? answer.index : -1;
}

// After a reset, position is incremented before it is read, so order[0] is never returned and rows
// run from 1 to listLength. Trace with listLength 3: the calls return order[1], order[2] and
// order[3], then position 4 ends the walk with -1.
int NextRecordInListOrder(const RecordList& list, RecordListWalk& walk, int argument) {
  if (argument < 0) {
    walk.position = 0;
    walk.ended = false;
    return 0;
  }
  if (walk.ended) return -1;
  // The record-window path returns its record once; the next call finds the walk ended and returns
  // -1, which ends the loop.
  if (argument > 0) {
    walk.ended = true;
    return argument;
  }
  ++walk.position;
  if (walk.position <= list.listLength && walk.position < static_cast<int>(list.order.size()))
    return list.order[static_cast<size_t>(walk.position)];
  walk.ended = true;
  return -1;
}

int ApplyRecordPluginToRecords(RecordPluginContext& context, QibRecordFunctionFn function, void* work,
                               DatabaseState& db, RecordBuffer& record, RecordBuffer& saved, PluginRecordBlock& block,
                               int currentRecord) {
  const WindowHandle owner = context.owner;
  const bool listMode = currentRecord == 0;
  auto enable = [&context](bool on) {
    if (context.enableMainWindows) context.enableMainWindows(on);
  };
  // Every return from this point re-enables the windows, including the early return when the
  // progress window fails to open.
  enable(false);
  std::unique_ptr<ProgressWindow> progress;
  if (listMode) {
    progress = OpenProgressWindow(owner, LoadMessageText(kMsgPluginCorrecting));
    // This return comes before the wait cursor is set, so there is no cursor to restore.
    if (!progress) {
      enable(true);
      return 0;
    }
  }
  if (db.hooks.waitCursor) db.hooks.waitCursor(true);
  const RecordList& list = db.list;
  const std::vector<int16_t>& chain = list.CurrentChain();
  const int rows = list.listLength;
  RecordListWalk walk;
  NextRecordInListOrder(list, walk, -1);
  // The object is held until the function returns, which covers the whole loop.
  const IndexUpkeepRun upkeepRun(db);
  int changed = 0;
  int visited = 0;
  for (int n = NextRecordInListOrder(list, walk, listMode ? 0 : currentRecord); n > 0;
       n = NextRecordInListOrder(list, walk, 0)) {
    ++visited;
    // In list mode, rows outside the current chain are still walked and counted toward progress,
    // but they are not read or handed to the plug-in.
    if (!listMode || IsInChain(chain, n)) {
      // After a failed read the loop stops, and the records already changed stay counted.
      if (ReadRecord(db, record, n) < 0) {
        ShowMessage(owner, kMsgReadFailed, kMsgKindOk, 0);
        break;
      }
      if (!listMode) saved = record;
      FillRecordPluginBlock(block, record);
      const int r = function(&block.record(), work);
      // A negative result stops the run; a result of 0 leaves the record unstored and moves on.
      if (r < 0) break;
      // The record is as read until its fields are stored: a list run copies it
      // only for a record the plug-in answered for.
      if (r > 0) {
        if (listMode) saved = record;
        if (StoreRecordPluginFields(record, block) > 0) {
          const int written = SaveRecordIfChanged(owner, db, record, saved, n, false, 0);
          // Only a result of 1 counts as a change; any other non-negative answer moves on without
          // counting.
          if (written == 1) ++changed;
          else if (written < 0) break;  // the failed write was shown; the run stops
        }
      }
    }
    // The 64-bit multiply keeps 100 × visited from overflowing. For example, 30 of 120 rows gives
    // 25. The rows > 0 test guards the division.
    if (listMode && visited % kRecordPluginProgressStep == 0 && rows > 0)
      SetProgressPercent(progress.get(), static_cast<int>(100LL * visited / rows));
  }
  // The buffer ends with record number 0 whichever way the loop ended.
  record.recordNumber = 0;
  if (listMode) {
    SetProgressPercent(progress.get(), 100);
    ShowFormattedMessage(owner, kMsgPluginCorrected, nullptr, changed, nullptr, kMsgKindOk);
    progress.reset();
  }
  enable(true);
  if (db.hooks.waitCursor) db.hooks.waitCursor(false);
  return changed;
}

void UnloadRecordPlugin(RecordPluginCommandHost& host) {
  // The function pointer is cleared before the library is unloaded, so the host never holds an
  // address into a freed library. Each member is reset unconditionally, so this works on a host at
  // any stage.
  host.function = nullptr;
  host.library.Unload();
  host.record.reset();
  host.work.reset();
}

// ---- the output side ------------------------------------------------------------------

bool IsRecordPluginBaseName(std::u16string_view name) {
  if (name.empty() || name.size() >= kPluginBaseNameLimit || name.front() == u'.') return false;
  if (name.find(u'/') != std::u16string_view::npos || name.find(u'\\') != std::u16string_view::npos) return false;
  return name.find(u"..") == std::u16string_view::npos;
}

int ChooseOutputRecordPlugin(OutputRecordPluginHost& host, WindowHandle owner, OutputFormat& format) {
  // Any loaded output plug-in is unloaded before the listing, so it is not kept while a new one is
  // chosen.
  UnloadOutputRecordPlugin(host);
  std::u16string folder;
  if (FindPluginFolder(host.env, PluginFamily::kRecord, folder) == 0) {
    ShowMessage(owner, kMsgPluginMissing, kMsgKindOk, 0);
    return -1;
  }
  std::vector<PluginListEntry> entries;
  try {
    if (EnumerateRecordPlugins(host.env, owner, entries, false, kRecordPluginAll) == 0) return -1;
  } catch (const std::bad_alloc&) {
    return ReportMemoryShort(owner);
  }
  RecordPluginMemory& memory = host.memory != nullptr ? *host.memory : host.ownMemory;
  const int chosen = ChooseRecordPlugin(owner, entries, true, memory);
  if (chosen < 0) return -1;
  const std::u16string& base = entries[static_cast<size_t>(chosen)].baseName;
  // The base name is cut to one unit below kCommandUnits before it goes into the slot.
  SetSlotText(format.FilterDll, std::u16string_view(base).substr(0, kCommandUnits - 1));
  return chosen;
}

QibRecordFunctionFn PrepareRecordPlugin(OutputRecordPluginHost& host, WindowHandle owner,
                                        const PluginLibrary& library, std::u16string_view baseName) {
  // The category answer is asked for and then discarded.
  if (auto category = library.Entry<QibNumberOptionFn>(QIB_SYM_RECORD_CATEGORY)) category(owner, 1);
  RecordPluginMemory& memory = host.memory != nullptr ? *host.memory : host.ownMemory;
  // -1 and 0 change nothing and the output goes on; the box is asked for once.
  RunPluginOptionStep(host.env, PluginFamily::kRecord, library, baseName, owner, memory.setOptionsFirst);
  // The box is cleared only when the library has the option entry; otherwise the box stays set for
  // the next load.
  if (library.Symbol(QIB_SYM_RECORD_OPTION) != nullptr) memory.setOptionsFirst = false;
  SendRecordSeparators(library, owner, host.markers);
  if (auto setTag = library.Entry<QibRecordSetTagFn>(QIB_SYM_RECORD_SETTAG)) {
    // The tag table is reloaded from the settings file on each prepare, before SetTag is called.
    LoadTextTagTable(host.env.settingsFile, host.tags);
    setTag(&host.tags, kTextTagTableBytes);
  }
  return library.Entry<QibRecordFunctionFn>(QIB_SYM_RECORD_FUNCTION);
}

int LoadOutputRecordPlugin(OutputRecordPluginHost& host, WindowHandle owner, const RecordBuffer& /*record*/,
                           const OutputFormat& format) {
  const std::u16string_view name = SlotText(format.FilterDll);
  if (name.empty()) return 0;
  // An already loaded plug-in returns 1 even when FilterDll now names another one;
  // ReloadOutputRecordPlugin handles a change of name.
  if (host.loaded) return 1;
  // The name comes from format data: it may only name a library of the folder.
  if (!IsRecordPluginBaseName(name)) return 0;
  std::u16string folder;
  if (FindPluginFolder(host.env, PluginFamily::kRecord, folder) == 0) return 0;
  DirectoryEntry entry;
  // The lookup must find a regular file, and the load then uses the name the lookup returned, not
  // the name from the format.
  if (LookupFile(folder + u"/" + std::u16string(name) + kPluginExtension, entry) != kFileOk || !entry.info.is_regular)
    return 0;
  if (!host.library.Load(folder + u"/" + entry.name)) return 0;
  host.function = PrepareRecordPlugin(host, owner, host.library, name);
  // On failure the host is unloaded, which leaves loaded false and no library held.
  if (host.function == nullptr) {
    UnloadOutputRecordPlugin(host);
    return 0;
  }
  try {
    // The blocks are allocated only after the library has loaded and prepared, and a failure here
    // unloads it again.
    host.answer = NewTextBlock();
    host.record = std::make_unique<PluginRecordBlock>();
  } catch (const std::bad_alloc&) {
    UnloadOutputRecordPlugin(host);
    return ReportMemoryShort(owner);
  }
  host.loaded = true;
  return 1;
}

int ReadRecordPluginAnswer(std::u16string_view answer, int position, int count, std::u16string& output) {
  if (position == 0) return 0;
  const size_t first = answer.find(u'|');
  // Trace of "=*=Qib=*=|A|B|C" with count 3: position 1 gives A and position 2 gives B. Trace of
  // "=*=Qib=*=|x|y": there is no third '|', so part B runs to the end, giving y.
  if (first == std::u16string_view::npos || answer.substr(0, first) != kRecordPluginAnswerMarker) return 0;
  const size_t second = answer.find(u'|', first + 1);
  if (second == std::u16string_view::npos) return 0;
  const std::u16string_view partA = answer.substr(first + 1, second - first - 1);
  const size_t third = answer.find(u'|', second + 1);
  const std::u16string_view partB =
      answer.substr(second + 1, third == std::u16string_view::npos ? std::u16string_view::npos : third - second - 1);
  std::u16string_view chosen = position + 1 == count ? partB : partA;
  if (chosen.size() > kRecordPluginAnswerRoom - 1) {
    chosen = chosen.substr(0, kRecordPluginAnswerRoom - 1);
    // Trimming to 79 units could end on a high surrogate; dropping it leaves 78 units.
    if (chosen.back() >= 0xD800 && chosen.back() <= 0xDBFF) chosen.remove_suffix(1);  // never half a pair
  }
  output.assign(chosen);
  return 1;
}

int CallOutputRecordPlugin(OutputRecordPluginHost& host, RecordBuffer& record, int position, int count,
                           std::u16string& answer) {
  // With no plug-in loaded, or either block missing, the record passes through untouched and the
  // result is 0.
  if (!host.loaded || host.function == nullptr || !host.record || !host.answer) return 0;
  FillRecordPluginBlock(*host.record, record);
  // The first unit is cleared so that an answer left over from the previous record is never read
  // again.
  host.answer[0] = 0;
  const int r = host.function(&host.record->record(), host.answer.get());
  // A result above 0 with stored fields still returns 0; only a negative result reaches the caller
  // as -1.
  if (r < 0) return -1;
  if (r == 0) return 0;
  // The writer formats the changed buffer; nothing of it is saved, so the mask
  // stays as it was and no later save mistakes the correction for an edit.
  const int32_t mask = record.changed;
  StoreRecordPluginFields(record, *host.record);
  record.changed = mask;
  if (position != 0) {
    // The scan stops at kBlockUnits, so an answer the plug-in left without a terminator is still
    // bounded.
    size_t n = 0;
    while (n < kBlockUnits && host.answer[n] != 0) ++n;
    // An empty answer or a failed parse leaves `answer` as the caller passed it.
    if (n > 0) ReadRecordPluginAnswer(std::u16string_view(host.answer.get(), n), position, count, answer);
  }
  return 0;
}

void UnloadOutputRecordPlugin(OutputRecordPluginHost& host) {
  host.loaded = false;
  host.function = nullptr;
  host.library.Unload();
  host.record.reset();
  host.answer.reset();
}

int ReloadOutputRecordPlugin(OutputRecordPluginHost& host, WindowHandle owner, const RecordBuffer& record,
                             const OutputFormat& format, std::u16string_view previousName) {
  const std::u16string_view name = SlotText(format.FilterDll);
  // When nothing is loaded, previousName plays no part.
  if (host.loaded) {
    if (name.empty()) {
      UnloadOutputRecordPlugin(host);
      return 0;
    }
    // The same name keeps the loaded library without reloading it or running its option step
    // again.
    if (name == previousName) return 1;
    UnloadOutputRecordPlugin(host);
    return LoadOutputRecordPlugin(host, owner, record, format);
  }
  if (name.empty()) return 0;
  return LoadOutputRecordPlugin(host, owner, record, format);
}

OutputRecordPluginHooks MakeOutputRecordPluginHooks(std::shared_ptr<OutputRecordPluginHost> host) {
  OutputRecordPluginHooks hooks;
  // Each hook holds its own copy of the shared pointer, so the host lives as long as any hook
  // does.
  hooks.load = [host](WindowHandle owner, const RecordBuffer& record, const OutputFormat& format) {
    return LoadOutputRecordPlugin(*host, owner, record, format);
  };
  hooks.call = [host](RecordBuffer& record, int position, int count, std::u16string& answer) {
    return CallOutputRecordPlugin(*host, record, position, count, answer);
  };
  hooks.unload = [host] { UnloadOutputRecordPlugin(*host); };
  return hooks;
}

}  // namespace qib
