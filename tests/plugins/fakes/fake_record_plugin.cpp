// A fake record plug-in, built by the tests in two forms: with its category entry
// QibDll_Option_8 and, with FAKE_RECORD_NO_CATEGORY, without it. Its answers come
// from the file that QIB_FAKE_SCRIPT names ("<base>.<key>=<value>" lines, <base>
// the library's file name without extension) and every call is appended to the
// file that QIB_FAKE_LOG names. Keys:
//   information  Information's answer (1)
//   category     QibDll_Option_8's answer (0)
//   option       PluginDll_Option_8's answer (0)
//   function     the Function results in call order, comma-separated (1; the last repeats)
//   set<k>       a text stored into field k (its length the text's)
//   upper<k>     1: field k upper-cased (ASCII) and marked to be stored
//   length<k>    a length handed back for field k whatever its text
//   answer       the answer text written into the block
#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/common/qib_plugin.h"
#include "tests/plugins/fakes/fake_script.h"

namespace {

int calls = 0;

}  // namespace

extern "C" {

QIB_PLUGIN_EXPORT int32_t QibDll_Information_8(QibPluginChar* description, int32_t size) {
  return Information(description, size, QIB_RECORD_PLUGIN_ANSWER);
}

#if !defined(FAKE_RECORD_NO_CATEGORY)
QIB_PLUGIN_EXPORT int32_t QibDll_Option_8(void* owner, int32_t asked) {
  Log("Category " + Owner(owner) + " " + std::to_string(asked));
  return ScriptInt("category", 0);
}
#endif

QIB_PLUGIN_EXPORT int32_t PluginDll_Option_8(void* owner, int32_t stored) {
  Log("Option " + Owner(owner) + " stored=" + std::to_string(stored));
  return ScriptInt("option", 0);
}

QIB_PLUGIN_EXPORT int32_t QibDll_SendSeparator_16(void* owner, const QibPluginChar* authors,
                                                  const QibPluginChar* source, const QibPluginChar* other) {
  Log("SendSeparator " + Owner(owner) + " " + Narrow(authors) + " " + Narrow(source) + " " + Narrow(other));
  return 0;
}

QIB_PLUGIN_EXPORT int32_t QibDll_SetTag_8(void* table, int32_t size) {
  // The first slot (Newline) of the tag table: 64 units.
  Log("SetTag " + std::to_string(size) + " " + Narrow(static_cast<const QibPluginChar*>(table)));
  return 0;
}

QIB_PLUGIN_EXPORT int32_t QibDll_Function_8(PluginRecord* r, void* block) {
  const int n = calls++;
  std::string lengths;
  for (int k = 0; k < QIB_PLUGIN_FIELD_COUNT; ++k) lengths += std::to_string(r->length[k]) + ",";
  Log("Function " + std::to_string(n) + " count=" + std::to_string(r->count) + " lengths=" + lengths +
      " title=" + Narrow(static_cast<const QibPluginChar*>(r->text[2])) +
      " group=" + Narrow(static_cast<const QibPluginChar*>(r->text[8])) +
      " answer=" + Narrow(static_cast<const QibPluginChar*>(block)));
  for (int k = 0; k < QIB_PLUGIN_FIELD_COUNT; ++k) {
    auto* text = static_cast<QibPluginChar*>(r->text[k]);
    const std::string value = Script("set" + std::to_string(k));
    if (!value.empty()) {
      Widen(text, value, static_cast<size_t>(r->capacity[k]));
      r->length[k] = static_cast<int32_t>(value.size());
    }
    if (ScriptInt("upper" + std::to_string(k), 0) == 1) {
      int length = 0;
      for (; length < r->capacity[k] && text[length] != 0; ++length)
        if (text[length] >= 'a' && text[length] <= 'z') text[length] = static_cast<QibPluginChar>(text[length] - 32);
      r->length[k] = length;
    }
    const std::string forced = Script("length" + std::to_string(k));
    if (!forced.empty()) r->length[k] = std::atoi(forced.c_str());
  }
  const std::string answer = Script("answer");
  if (!answer.empty()) Widen(static_cast<QibPluginChar*>(block), answer, QIB_PLUGIN_BLOCK_BYTES / 2);
  return Sequence("function", n, 1);
}

}  // extern "C"
