// What both literature-service plug-ins share on their side of the boundary: where
// the plug-in lies and which settings file the program uses, the service's base
// URL, their message boxes, and moving parsed byte records into wide records.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "plugins/common/qib_plugin.h"

class QWidget;

namespace qib::lit {

inline constexpr char16_t kMessageTitle[] = u"PubMed Search";
inline constexpr char kMessageBoxName[] = "PubMedSearchMessage";  // objectName of the plug-ins' boxes

struct PluginPaths {
  std::u16string libraryFolder;   // the folder of the plug-in library
  std::u16string programFolder;   // its parent: the program's folder
  std::u16string settingsFile;    // Qib.ini by the folder rule
};

// The paths of the library holding `anchor` (any function of it).
PluginPaths LocatePlugin(const void* anchor);
// The E-utilities base URL of the settings file, as UTF-8 with a final '/'.
std::string ServiceBaseUrl(const PluginPaths& paths);

// An information box without owner, titled "PubMed Search", brought to the front.
void ShowPluginMessage(std::u16string_view text);
// Opens the plug-in's help page (help/<pageName>.html beside the program) when it exists.
void OpenPluginHelp(const PluginPaths& paths, std::u16string_view pageName);

// The Information entry of both plug-ins: the description copied (room 80) and
// the family's answer 3 when the size is that of the contract (160), else -1.
int32_t AnswerInformation(QibPluginChar* description, int32_t size, std::u16string_view text);

// The terminated UTF-16 text at `text`, at most `room` - 1 units.
std::u16string TerminatedText(const QibPluginChar* text, size_t room);
// Writes text terminated into a buffer of `room` units (cut to room - 1).
void CopyToBuffer(QibPluginChar* buffer, size_t room, std::u16string_view text);

// Each byte field of `narrow` (UTF-8) decoded into `wide` with room capacity - 1,
// lengths the units stored; the count copied.
void ConvertNarrowToWide(const PluginRecord& narrow, PluginRecord& wide);
// The wide text of a field up to its terminator (bounded by its capacity).
std::u16string WideFieldText(const PluginRecord& wide, int field);
// Stores wide text into a field (room capacity, whole surrogate pairs), length set.
void SetWideField(PluginRecord& wide, int field, std::u16string_view text);

// "1,234,567".
std::u16string FormatThousands(int64_t value);

}  // namespace qib::lit
