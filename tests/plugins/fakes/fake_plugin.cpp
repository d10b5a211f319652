// A fake plug-in of one family (FAKE_FAMILY_*), built by the tests. Its answers
// come from the file that QIB_FAKE_SCRIPT names ("<base>.<key>=<value>" lines,
// <base> the library's file name without extension) and every call is appended
// to the file that QIB_FAKE_LOG names.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/common/qib_plugin.h"
#include "tests/plugins/fakes/fake_script.h"

#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-variable"

namespace {

void SetTextOption(QibPluginChar* text) {
  std::string value = Script("option_text");
  if (!value.empty()) Widen(text, value, QIB_PLUGIN_TEXT_ROOM);
}

int fetchCalls = 0;

// With "<base>.log_unload=1" in the script, the library's unloading is logged.
__attribute__((destructor)) void LogUnload() {
  if (ScriptInt("log_unload", 0) == 1) Log("Unload");
}

}  // namespace

extern "C" {

#if defined(FAKE_FAMILY_read)
// Answers 3 unless the script has "information"; the description comes from the script's
// "description", or "Fake <base>" when there is none.
QIB_PLUGIN_EXPORT int32_t ReadDll_Information_8(QibPluginChar* d, int32_t size) { return Information(d, size, 3); }
QIB_PLUGIN_EXPORT int32_t ReadDll_Option_12(void* owner, int32_t stored, QibPluginChar* text) {
  // The call is logged before SetTextOption runs, so the log shows the text as the host passed it,
  // and the return value is the script's "option" (0 by default).
  int r = OptionResult("Option " + Owner(owner) + " stored=" + std::to_string(stored) + " text=" + Narrow(text));
  // Replaces the caller's text only when "option_text" is scripted; Widen writes at most
  // QIB_PLUGIN_TEXT_ROOM - 1 units and then a terminator.
  SetTextOption(text);
  return r;
}
QIB_PLUGIN_EXPORT int32_t UtilityDll_SendSeparator_16(const QibPluginChar* a, const QibPluginChar* t,
                                                      const QibPluginChar* s, const QibPluginChar* g) {
  Log("SendSeparator " + Narrow(a) + " " + Narrow(t) + " " + Narrow(s) + " " + Narrow(g));
  return 0;
}
// Logs every call, but fills name and answers 1 only when "setup" is scripted; otherwise it
// answers 0 and leaves name untouched.
QIB_PLUGIN_EXPORT int32_t ReadDll_Setup_4(QibPluginChar* name) {
  std::string value = Script("setup");
  Log("Setup");
  if (value.empty()) return 0;
  Widen(name, value, QIB_PLUGIN_TEXT_ROOM);
  return 1;
}
#if !defined(FAKE_READ_NO_READTEXT)
// Lines "<field>=<text>" fill a field (the text copied unit by unit, its length
// the text's, at most the capacity units written); "END" and the closing empty
// line complete the record (1), the empty line only when a field was filled.
QIB_PLUGIN_EXPORT int32_t ReadDll_ReadText_12(const QibPluginChar* line, int32_t length, PluginRecord* r) {
  // An empty line closes the record: 1 if any field line was taken since the record was handed in,
  // else 0; repeated lines for one field each add to count.
  if (length == 0) {
    Log("ReadText end count=" + std::to_string(r->count));
    return r->count > 0 ? 1 : 0;
  }
  // "END" answers the script's "end" (1 by default) whatever count is, so a record can be
  // completed with no fields.
  if (length == 3 && line[0] == 'E' && line[1] == 'N' && line[2] == 'D') return ScriptInt("end", 1);
  // Leading decimal digits give the field index: for "2=Title", k = 2 and i = 1, line[1] is '=',
  // the text starts at 2 and n = 5.
  int k = 0, i = 0;
  while (i < length && line[i] >= '0' && line[i] <= '9') k = k * 10 + (line[i++] - '0');
  // Lines with no digits, only digits, no '=' after the digits, or an index of
  // QIB_PLUGIN_FIELD_COUNT or more answer 0 and leave the record as it was.
  if (i == 0 || i >= length || line[i] != '=' || k >= QIB_PLUGIN_FIELD_COUNT) return 0;
  ++i;
  auto* out = static_cast<QibPluginChar*>(r->text[k]);
  const int n = length - i;
  int w = 0;
  // With capacity 4 and "1=abcdef", n = 6, four units are written, no terminator fits, and
  // length[1] is still set to 6.
  for (; w < n && w < r->capacity[k]; ++w) out[w] = line[i + w];
  if (w < r->capacity[k]) out[w] = 0;
  r->length[k] = n;
  ++r->count;
  return 0;
}
#endif
#elif defined(FAKE_FAMILY_write)
QIB_PLUGIN_EXPORT int32_t WriteDll_Information_8(QibPluginChar* d, int32_t size) { return Information(d, size, 3); }
// Same as the read family's Option, but with no text argument, so nothing is filled.
QIB_PLUGIN_EXPORT int32_t WriteDll_Option_8(void* owner, int32_t stored) {
  return OptionResult("Option " + Owner(owner) + " stored=" + std::to_string(stored));
}
// Unlike the read family's Setup, this one writes no log line.
QIB_PLUGIN_EXPORT int32_t WriteDll_Setup_4(QibPluginChar* name) {
  std::string value = Script("setup");
  if (value.empty()) return 0;
  Widen(name, value, QIB_PLUGIN_TEXT_ROOM);
  return 1;
}
// Writes "<UID>\t<Title>\r\n" and logs the Source and Group it was given.
QIB_PLUGIN_EXPORT int32_t WriteDll_WriteText_24(QibPluginChar* output, const QibPluginChar* source, QibPluginChar*,
                                                QibPluginChar*, PluginRecord* r, void*) {
  // Nothing bounds output here; it receives length[12] + length[2] + 3 units and a terminator,
  // e.g. UID "7" and title "Ab" give "7\tAb\r\n" with output[6] = 0.
  const auto* uid = static_cast<const QibPluginChar*>(r->text[12]);
  const auto* title = static_cast<const QibPluginChar*>(r->text[2]);
  int n = 0;
  for (int i = 0; i < r->length[12]; ++i) output[n++] = uid[i];
  output[n++] = '\t';
  for (int i = 0; i < r->length[2]; ++i) output[n++] = title[i];
  output[n++] = '\r';
  output[n++] = '\n';
  output[n] = 0;
  // Narrow stops at the first zero unit and turns units of 128 or more into '?', so the log line
  // is plain ASCII.
  Log("WriteText source=" + Narrow(static_cast<const QibPluginChar*>(r->text[3])) + " group=" +
      Narrow(static_cast<const QibPluginChar*>(r->text[8])) + " text=" + Narrow(source));
  // The answer is the script's "write", 0 by default.
  return ScriptInt("write", 0);
}
#elif defined(FAKE_FAMILY_download)
QIB_PLUGIN_EXPORT int32_t DownloadDll_Information_8(QibPluginChar* d, int32_t size) { return Information(d, size, 3); }
QIB_PLUGIN_EXPORT int32_t DownloadDll_Option_12(void* owner, int32_t stored, QibPluginChar* search) {
  int r = OptionResult("Option " + Owner(owner) + " stored=" + std::to_string(stored) + " search=" + Narrow(search));
  std::string text = Script("search");
  // The scripted search is written only into a non-null buffer that arrives empty, so a search the
  // host already passed is kept.
  if (!text.empty() && search && search[0] == 0) Widen(search, text, QIB_PLUGIN_TEXT_ROOM);
  return r;
}
QIB_PLUGIN_EXPORT int32_t DownloadDll_Fetch_12(PluginRecord* wide, PluginRecord* narrow, QibPluginChar* line) {
  // With both records null the call only logs the line and is not counted, so the first record
  // fetch reads entry 0 of "fetch".
  if (wide == nullptr && narrow == nullptr) {
    Log("Fetch start " + Narrow(line));
    return 0;
  }
  int n = fetchCalls++;
  // Unscripted, every fetch answers 2; with "fetch=1,1,0" calls 0 and 1 answer 1 and every later
  // call answers 0.
  int r = Sequence("fetch", n, 2);
  Log("Fetch " + std::to_string(n) + " -> " + std::to_string(r));
  // Only odd answers fill fields, and only into wide; narrow is never written.
  if (r & 1) {
    for (int k = 0; k < QIB_PLUGIN_FIELD_COUNT; ++k) {
      std::string value = Script("field" + std::to_string(k));
      if (value.empty()) continue;
      // "<full>" makes a text exactly capacity units long; the room of capacity + 1 lets all of it
      // and the terminator be written.
      if (value == "<full>") value.assign(static_cast<size_t>(wide->capacity[k]), 'x');
      Widen(static_cast<QibPluginChar*>(wide->text[k]), value, static_cast<size_t>(wide->capacity[k]) + 1);
      wide->length[k] = static_cast<int32_t>(value.size());
      ++wide->count;
    }
  }
  return r;
}
#elif defined(FAKE_FAMILY_utility)
QIB_PLUGIN_EXPORT int32_t UtilityDll_Information_8(QibPluginChar* d, int32_t size) { return Information(d, size, 3); }
#if defined(FAKE_UTILITY_TEXT)
// The "Option16" prefix tells this entry apart from the three-argument one in the log.
QIB_PLUGIN_EXPORT int32_t UtilityDll_Option_16(void* owner, int32_t mode, int32_t stored, QibPluginChar* text) {
  int r = OptionResult("Option16 " + Owner(owner) + " mode=" + std::to_string(mode) + " stored=" +
                       std::to_string(stored) + " text=" + Narrow(text));
  SetTextOption(text);
  return r;
}
#else
QIB_PLUGIN_EXPORT int32_t UtilityDll_Option_12(void* owner, int32_t mode, int32_t stored) {
  return OptionResult("Option " + Owner(owner) + " mode=" + std::to_string(mode) + " stored=" + std::to_string(stored));
}
#endif
QIB_PLUGIN_EXPORT int32_t UtilityDll_SendSeparator_16(const QibPluginChar* a, const QibPluginChar* t,
                                                      const QibPluginChar* s, const QibPluginChar* o) {
  Log("SendSeparator " + Narrow(a) + " " + Narrow(t) + " " + Narrow(s) + " " + Narrow(o));
  return 0;
}
QIB_PLUGIN_EXPORT int32_t UtilityDll_Function_12(PluginRecord* a, PluginRecord* b, void*) {
  std::string lengths;
  // Each record's lengths are logged as "n," per field, in field order, before any field is
  // changed.
  for (int k = 0; k < QIB_PLUGIN_FIELD_COUNT; ++k) lengths += std::to_string(a->length[k]) + ",";
  std::string bl;
  for (int k = 0; k < QIB_PLUGIN_FIELD_COUNT; ++k) bl += std::to_string(b->length[k]) + ",";
  Log("Function A=" + lengths + " B=" + bl + " group=" + Narrow(static_cast<QibPluginChar*>(a->text[8])));
  for (int k = 0; k < QIB_PLUGIN_FIELD_COUNT; ++k) {
    std::string value = Script("set" + std::to_string(k));
    if (value.empty()) continue;
    // Here the room is capacity, so at most capacity - 1 units are written, while length still
    // takes the script text's full size; count is left as it was.
    Widen(static_cast<QibPluginChar*>(a->text[k]), value, static_cast<size_t>(a->capacity[k]));
    a->length[k] = static_cast<int32_t>(value.size());
  }
  // Answers the script's "function", 1 by default.
  return ScriptInt("function", 1);
}
#elif defined(FAKE_FAMILY_record)
// The record family answers 1 and has a Function that always answers 0 without logging.
QIB_PLUGIN_EXPORT int32_t QibDll_Information_8(QibPluginChar* d, int32_t size) { return Information(d, size, 1); }
QIB_PLUGIN_EXPORT int32_t PluginDll_Option_8(void* owner, int32_t stored) {
  return OptionResult("Option " + Owner(owner) + " stored=" + std::to_string(stored));
}
QIB_PLUGIN_EXPORT int32_t QibDll_Function_8(PluginRecord*, void*) { return 0; }
#endif

}  // extern "C"
