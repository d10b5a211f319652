// The plug-in side helpers: locating the library and the settings file, the
// message box and the record conversions described in pluginside.h.
#include "plugins/common/pluginside.h"

#include <dlfcn.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "settings/settings.h"
#include "platform/codepage.h"
#include "platform/profilefolders.h"
#include "platform/text.h"
#include "plugins/common/eutils.h"
#include "plugins/common/medline.h"

namespace qib::lit {
namespace {

QString ToQ(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A cut that would end on a high surrogate (D800 to DBFF) drops it, so a pair is never split: room
// 3 on "ab" followed by a pair gives 2.
size_t CutUtf16(std::u16string_view text, size_t room) {
  size_t n = std::min(text.size(), room);
  if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return n;
}

}  // namespace

// dladdr on an address inside this library yields the library's own path. The program folder is
// taken as the parent of the library folder, and the settings folder is resolved from it. Every
// path stays empty when the lookup fails, and settingsFile stays empty without a settings folder.
PluginPaths LocatePlugin(const void* anchor) {
  PluginPaths paths;
  Dl_info info{};
  if (dladdr(anchor, &info) == 0 || info.dli_fname == nullptr) return paths;
  std::u16string library = FromUtf8(info.dli_fname);
  paths.libraryFolder = FolderOfPath(library);
  paths.programFolder = FolderOfPath(paths.libraryFolder);
  FolderEnvironment env = CurrentFolderEnvironment();
  env.programPath = JoinPath(paths.programFolder, u"Qib");
  ProgramFolders folders;
  ResolveProgramFolders(env, folders);
  if (!folders.settingsFolder.empty()) paths.settingsFile = JoinPath(folders.settingsFolder, u"Qib.ini");
  return paths;
}

std::string ServiceBaseUrl(const PluginPaths& paths) {
  std::u16string url;
  GetEUtilitiesBaseUrl(paths.settingsFile, url);
  return NormalizeBaseUrl(ToUtf8(url));
}

// Without a QApplication the message is silently dropped. The box is kept on top and raised so it
// shows above the host's windows, and exec blocks until it is closed.
void ShowPluginMessage(std::u16string_view text) {
  if (QApplication::instance() == nullptr) return;
  QMessageBox box(QMessageBox::Information, ToQ(kMessageTitle), ToQ(text), QMessageBox::Ok);
  box.setObjectName(kMessageBoxName);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.raise();
  box.activateWindow();
  box.exec();
}

void OpenPluginHelp(const PluginPaths& paths, std::u16string_view pageName) {
  QString path = ToQ(JoinPath(JoinPath(paths.programFolder, u"help"), std::u16string(pageName) + u".html"));
  // The help page is opened only when the file exists; otherwise nothing happens.
  if (QFileInfo(path).isFile()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// The description is always filled; the answer is given only when the caller's structure size
// matches, else -1.
int32_t AnswerInformation(QibPluginChar* description, int32_t size, std::u16string_view text) {
  CopyToBuffer(description, QIB_PLUGIN_DESCRIPTION_CHARS, text);
  return size == QIB_PLUGIN_INFO_SIZE ? QIB_PLUGIN_ANSWER : -1;
}

// Room counts the terminator, so at most room - 1 units are read, stopping at the first zero.
std::u16string TerminatedText(const QibPluginChar* text, size_t room) {
  if (text == nullptr || room == 0) return {};
  size_t n = 0;
  while (n + 1 < room && text[n] != 0) ++n;
  return std::u16string(text, n);
}

void CopyToBuffer(QibPluginChar* buffer, size_t room, std::u16string_view text) {
  if (buffer == nullptr || room == 0) return;
  size_t n = CutUtf16(text, room - 1);
  std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(n), buffer);
  buffer[n] = 0;
}

std::u16string WideFieldText(const PluginRecord& wide, int field) {
  if (field < 0 || field >= QIB_PLUGIN_FIELD_COUNT || wide.text[field] == nullptr || wide.capacity[field] <= 0)
    return {};
  return TerminatedText(static_cast<const QibPluginChar*>(wide.text[field]),
                        static_cast<size_t>(wide.capacity[field]) + 1);
}

void SetWideField(PluginRecord& wide, int field, std::u16string_view text) {
  if (field < 0 || field >= QIB_PLUGIN_FIELD_COUNT || wide.text[field] == nullptr || wide.capacity[field] <= 0)
    return;
  size_t n = CutUtf16(text, static_cast<size_t>(wide.capacity[field]) - 1);
  // A room of n + 1 makes CopyToBuffer write exactly the n units already cut on a pair boundary,
  // plus the terminator.
  CopyToBuffer(static_cast<QibPluginChar*>(wide.text[field]), n + 1, text);
  wide.length[field] = static_cast<int32_t>(n);
}

// Every field is rewritten: a narrow field without a positive length gives an empty wide field,
// and the record count is carried over.
void ConvertNarrowToWide(const PluginRecord& narrow, PluginRecord& wide) {
  wide.count = narrow.count;
  for (int k = 0; k < QIB_PLUGIN_FIELD_COUNT; ++k) {
    std::u16string text;
    if (narrow.length[k] > 0) text = DecodeUtf8(NarrowFieldText(narrow, k));
    SetWideField(wide, k, text);
  }
}

// Digits of the absolute value get a comma before each group of three counted from the right, so
// 1234567 gives "1,234,567"; the sign is put back in front.
std::u16string FormatThousands(int64_t value) {
  std::u16string digits = FromUtf8(std::to_string(value < 0 ? -value : value));
  std::u16string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += u',';
    out += digits[static_cast<size_t>(i)];
  }
  return value < 0 ? u"-" + out : out;
}

}  // namespace qib::lit
