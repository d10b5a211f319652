// The record plug-in of the record-plug-in bench: swaps the case of the Title's
// Latin letters and marks it to be stored, so every run rewrites every record.
#include "plugins/common/qib_plugin.h"

extern "C" {

QIB_PLUGIN_EXPORT int32_t QibDll_Information_8(QibPluginChar* description, int32_t) {
  const char text[] = "Swap the Title's case";
  for (int i = 0; i < static_cast<int>(sizeof text); ++i) description[i] = static_cast<unsigned char>(text[i]);
  return QIB_RECORD_PLUGIN_ANSWER;
}

QIB_PLUGIN_EXPORT int32_t QibDll_Option_8(void*, int32_t) { return 0; }

QIB_PLUGIN_EXPORT int32_t QibDll_Function_8(PluginRecord* record, void*) {
  auto* title = static_cast<QibPluginChar*>(record->text[2]);
  int length = 0;
  for (; length < record->capacity[2] && title[length] != 0; ++length) {
    const QibPluginChar c = title[length];
    if (c >= 'a' && c <= 'z') title[length] = static_cast<QibPluginChar>(c - 32);
    else if (c >= 'A' && c <= 'Z') title[length] = static_cast<QibPluginChar>(c + 32);
  }
  record->length[2] = length;
  return 1;
}

}  // extern "C"
