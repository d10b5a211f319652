// The read and write plug-in hosts (see readwritehosts.h).
#include "import/readwritehosts.h"

#include <array>
#include <vector>

#include "core/messages.h"
#include "import/addins.h"
#include "import/pluginhosts.h"
#include "import/importsource.h"
#include "settings/settings.h"
#include "platform/codepage.h"
#include "import/sourcereform.h"
#include "storage/fields.h"

namespace qib {

namespace {

// The shared first steps of the read and write hosts: the list, the chooser and
// the load. The chosen entry's base name, or empty (nothing loaded).
std::u16string ChooseAndLoad(const PluginEnvironment& env, PluginFamily family, SpecialHostMemory& memory,
                             WindowHandle owner, PluginLibrary& library, bool& setOptionsFirst) {
  // The last-used name is read from the settings once per memory; afterwards the in-memory name,
  // updated on each successful selection, is used.
  if (!memory.lastUsedRead) {
    if (family == PluginFamily::kRead) GetImportFunction(env.settingsFile, memory.lastUsed);
    else GetExportFunction(env.settingsFile, memory.lastUsed);
    memory.lastUsedRead = true;
  }
  std::vector<PluginListEntry> entries;
  // Zero entries means nothing to choose; the listing has already shown the family's message.
  if (EnumeratePlugins(env, family, owner, entries) == 0) return {};
  // The request's initial selection comes from the kept position, or the last-used name, or 0.
  PluginChooserRequest request{family, &entries, PreselectPlugin(memory.chooser, memory.lastUsed, entries)};
  const PluginChooserAnswer answer = RunPluginChooser(owner, request);
  // RunPluginChooser already turns too-large indices into -1; this check also rejects any other
  // negative or out-of-range index before indexing entries.
  if (answer.index < 0 || answer.index >= static_cast<int>(entries.size())) return {};
  // The position is kept before the load, so a library that then fails to load is still
  // preselected next time.
  memory.chooser.position = answer.index;
  setOptionsFirst = answer.setOptionsFirst;
  const PluginListEntry& chosen = entries[static_cast<size_t>(answer.index)];
  if (!library.Load(chosen.path)) return {};
  return chosen.baseName;
}

}  // namespace

int SelectReadPlugin(ReadPluginHost& host, WindowHandle owner, const FieldSplitMarkers& markers,
                     std::u16string& defaultName) {
  // Any previous library and record are released first, and a fresh record block is made before
  // choosing.
  UnloadReadPlugin(host);
  host.record = std::make_unique<PluginRecordBlock>();
  bool setOptionsFirst = false;
  const std::u16string base =
      ChooseAndLoad(host.env, PluginFamily::kRead, host.memory, owner, host.library, setOptionsFirst);
  // An empty base name means nothing is loaded; unloading here frees the new record block.
  if (base.empty()) {
    UnloadReadPlugin(host);
    return -1;
  }
  int result = 0;
  // A cancelled option step only marks the result: separators, setup and the ReadText lookup still
  // run, and the unload happens at the end.
  if (RunPluginOptionStep(host.env, PluginFamily::kRead, host.library, base, owner, setOptionsFirst) < 0) result = -1;
  if (auto separators = host.library.Entry<QibSendSeparatorFn>(QIB_SYM_READ_SEND_SEPARATOR)) {
    // The markers are copied into strings so each reaches the plug-in as terminated text.
    std::u16string a(markers.author), t(markers.title), s(markers.source), g(markers.general);
    separators(a.c_str(), t.c_str(), s.c_str(), g.c_str());
  }
  if (auto setup = host.library.Entry<QibSetupFn>(QIB_SYM_READ_SETUP)) {
    std::array<char16_t, QIB_PLUGIN_TEXT_ROOM> name{};
    // Only a positive setup answer replaces the default name; the last unit is forced to zero
    // first.
    if (setup(name.data()) > 0) {
      name.back() = 0;
      defaultName = name.data();
    }
  }
  host.readText = host.library.Entry<QibReadTextFn>(QIB_SYM_READ_READTEXT);
  if (host.readText == nullptr) result = -1;
  else SaveImportFunction(host.env.settingsFile, base), host.memory.lastUsed = base;
  if (result < 0) UnloadReadPlugin(host);
  return result;
}

int CallReadPluginReadText(ReadPluginHost& host, std::u16string_view line) {
  if (host.readText == nullptr || !host.record) return -1;
  // The line goes terminated, as the plug-in may read up to its terminator.
  std::u16string text(line.substr(0, kImportLineBound - 1));
  return host.readText(text.c_str(), static_cast<int32_t>(text.size()), &host.record->record());
}

namespace {

// The plug-in line reader over one plug-in record: each line to `call`, a
// record at each positive odd answer, the closing empty line at the end.
template <class Call>
int ReadRecordThroughLines(ImportRun& run, PluginRecordBlock& record, Call call) {
  // Only when a database is attached.
  if (run.db) run.db->list.stampNewRecords = 0;
  std::u16string_view line;
  for (;;) {
    const int n = ReadImportLine(run.source, line, kEscapesDecoded);
    // A source that is not text stops reading with a message and -1; any other negative result is
    // the end of input.
    if (n == kImportLineNotText) {
      ShowMessage(run.owner, kMsgNotTextFile, kMsgKindOk, 0);
      return -1;
    }
    if (n < 0) break;
    const int r = call(line);
    // A positive odd answer means the plug-in has a record ready: r = 3 stores, r = 2 reads on. A
    // store that yields nothing keeps reading.
    if (r > 0 && (r & 1)) {
      if (StoreReadPluginFields(*run.record, record) > 0) return run.storing ? kReadRecord : kReadEnd;
    }
  }
  // The end: an empty line lets the plug-in finish the record it collects.
  call(std::u16string_view(u""));
  // Stores the last record only when storing and the plug-in collected at least one field.
  if (run.storing && record.record().count > 0 && StoreReadPluginFields(*run.record, record) > 0)
    return kReadRecord | kReadEnd;
  return kReadEnd;
}

}  // namespace

int ReadRecordViaReadPlugin(ReadPluginHost& host, ImportRun& run) {
  if (host.readText == nullptr || !host.record) return -1;
  return ReadRecordThroughLines(run, *host.record,
                                [&host](std::u16string_view line) { return CallReadPluginReadText(host, line); });
}

// The add-in form shares the same loop, with the add-in's record and its ReadText call.
int ReadRecordViaReadPlugin(AddinState& addin, ImportRun& run) {
  PluginRecordBlock* record = GetListAddinRecord(addin);
  if (record == nullptr || addin.readText == nullptr) return -1;
  return ReadRecordThroughLines(run, *record,
                                [&addin](std::u16string_view line) { return CallListAddinReadText(addin, line); });
}

// ---- the write host ---------------------------------------------------------------------

int ChooseWritePlugin(WritePluginHost& host, WindowHandle owner, std::u16string& defaultName) {
  // All buffers are released first; the four work buffers, each a block's size in units and
  // zero-filled, exist before choosing and are freed by UnloadWritePlugin on any failure.
  UnloadWritePlugin(host);
  host.record = std::make_unique<PluginRecordBlock>();
  constexpr size_t kUnits = QIB_PLUGIN_BLOCK_BYTES / 2;
  host.output.reset(new char16_t[kUnits]());
  host.source.reset(new char16_t[kUnits]());
  host.third.reset(new char16_t[kUnits]());
  host.work.reset(new char16_t[kUnits]());
  bool setOptionsFirst = false;
  const std::u16string base =
      ChooseAndLoad(host.env, PluginFamily::kWrite, host.memory, owner, host.library, setOptionsFirst);
  if (base.empty()) {
    UnloadWritePlugin(host);
    return -1;
  }
  int result = 0;
  if (RunPluginOptionStep(host.env, PluginFamily::kWrite, host.library, base, owner, setOptionsFirst) < 0) result = -1;
  // Setup follows the read host's rule: only a positive answer sets the default name.
  if (auto setup = host.library.Entry<QibSetupFn>(QIB_SYM_WRITE_SETUP)) {
    std::array<char16_t, QIB_PLUGIN_TEXT_ROOM> name{};
    if (setup(name.data()) > 0) {
      name.back() = 0;
      defaultName = name.data();
    }
  }
  host.writeText = host.library.Entry<QibWriteTextFn>(QIB_SYM_WRITE_WRITETEXT);
  if (host.writeText == nullptr) {
    result = -1;
  } else {
    SaveExportFunction(host.env.settingsFile, base);
    host.memory.lastUsed = base;
  }
  if (result < 0) UnloadWritePlugin(host);
  return result;
}

void FillWritePluginRecord(WritePluginHost& host, const RecordBuffer& record, std::u16string_view sourceText) {
  PluginRecordBlock& block = *host.record;
  // Clear also lays the capacities and text addresses out again, whatever the previous plug-in
  // call wrote over them.
  block.Clear();
  for (int k = 0; k < kFieldCount; ++k) {
    if (k == kFieldGroup) {
      std::u16string code;
      GetGroupCodeText(record, code);
      // The group field gets at most the first two units of the group code.
      block.SetWideText(k, std::u16string_view(code).substr(0, 2));
    } else {
      block.SetWideText(k, GetFieldText(record, k));
    }
  }
  // A non-empty source text replaces the record's source field; SetWideText may cut it further to
  // the field's capacity.
  if (!sourceText.empty()) block.SetWideText(kFieldSource, sourceText.substr(0, kSourceCapacity - 1));
}

int WriteRecordWithPlugin(WritePluginHost& host, File& file, const RecordBuffer& record, void* structuredRecord,
                          std::u16string_view sourceText, int encoding) {
  if (host.writeText == nullptr || !host.record) return -1;
  FillWritePluginRecord(host, record, sourceText);
  constexpr size_t kUnits = QIB_PLUGIN_BLOCK_BYTES / 2;
  // Each call starts with empty output, third and work buffers and a terminated copy of the source
  // text, so nothing of the last record remains in them.
  host.output[0] = 0;
  const size_t n = std::min(sourceText.size(), kUnits - 1);
  std::copy_n(sourceText.begin(), n, host.source.get());
  host.source[n] = 0;
  host.third[0] = 0;
  host.work[0] = 0;
  const int result = host.writeText(host.output.get(), host.source.get(), host.third.get(), host.work.get(),
                                    &host.record->record(), structuredRecord);
  // The output text up to its terminator, at most 16,383 characters.
  host.output[kUnits - 1] = 0;
  size_t length = 0;
  while (length < kUnits - 1 && host.output[length] != 0) ++length;
  const std::u16string_view text(host.output.get(), length);
  std::string bytes;
  // UTF-16 is written little-endian, low byte first: u'A' (0x0041) becomes 0x41 then 0x00.
  if (encoding == kTextEncodingUtf16) {
    bytes.reserve(length * 2);
    for (char16_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
  } else {
    bytes = EncodeAnsi(text);
  }
  // Empty output writes nothing and returns the plug-in's result; a short write gives -1.
  if (!bytes.empty() && file.Write(bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size())) return -1;
  return result;
}

void UnloadWritePlugin(WritePluginHost& host) {
  // The entry point is cleared before the library that holds it is closed.
  host.writeText = nullptr;
  host.library.Unload();
  host.record.reset();
  host.output.reset();
  host.source.reset();
  host.third.reset();
  host.work.reset();
}

WritePluginHooks MakeWritePluginHooks(std::shared_ptr<WritePluginHost> host) {
  WritePluginHooks hooks;
  // Each hook holds a copy of the shared pointer, so the host lives as long as any hook.
  hooks.choose = [host](WindowHandle owner, const RecordBuffer&, std::u16string& defaultName) {
    return ChooseWritePlugin(*host, owner, defaultName);
  };
  hooks.writeRecord = [host](File& file, const RecordBuffer& record, int, const StructuredRecord& structured,
                             std::u16string_view sourceText, int encoding) {
    // The plug-in takes the structured record as a non-const pointer, so the const is cast away
    // here.
    return WriteRecordWithPlugin(*host, file, record, const_cast<StructuredRecord*>(&structured), sourceText,
                                 encoding);
  };
  hooks.unload = [host] { UnloadWritePlugin(*host); };
  return hooks;
}

std::function<int(ImportContext& context, ImportRun& run)> MakeReadPluginTarget(std::u16string programFolder,
                                                                                SpecialHostMemory& memory,
                                                                                const FieldSplitMarkers& markers) {
  // memory and markers are captured by reference and must outlive the returned function;
  // programFolder is copied.
  return [programFolder, &memory, &markers](ImportContext& context, ImportRun& run) -> int {
    PluginEnvironment env{programFolder, context.folders ? context.folders->settingsFile : std::u16string()};
    // Each run gets its own host; the reader below holds it, so the library stays loaded as long
    // as run.reader.
    auto host = std::make_shared<ReadPluginHost>(env, memory);
    // On failure SelectReadPlugin has already unloaded the host.
    if (SelectReadPlugin(*host, run.owner, markers, run.specialName) < 0) return -1;
    run.reader = [host](ImportRun& r) { return ReadRecordViaReadPlugin(*host, r); };
    return 0;
  };
}

void UnloadReadPlugin(ReadPluginHost& host) {
  host.readText = nullptr;
  host.library.Unload();
  host.record.reset();
}

}  // namespace qib
