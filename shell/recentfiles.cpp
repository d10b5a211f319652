// The recent-file list of the File menu.
#include "shell/recentfiles.h"

#include "core/messages.h"
#include "platform/collate.h"

namespace qib {

// Scans until the first empty entry or the first entry equal to `path` ignoring case; `last` is
// the slot that gets overwritten. Example: {A,B,C,D} with "c" stops at 2, shifts A and B down one
// and gives {c,A,B,D}; with no match `last` stays at the final slot, so D drops off.
void PushRecentFile(RecentFiles& files, std::u16string_view path) {
  size_t last = files.size() - 1;  // the place that is dropped
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].empty()) break;
    if (EqualTextNoCase(files[i], path)) {
      last = i;
      break;
    }
  }
  for (size_t i = last; i > 0; --i) files[i] = std::move(files[i - 1]);
  files[0] = std::u16string(path);
}

// Counting stops at the first empty entry, so an entry after a gap is never counted.
int RecentFileCount(const RecentFiles& files) {
  int n = 0;
  while (n < static_cast<int>(files.size()) && !files[static_cast<size_t>(n)].empty()) ++n;
  return n;
}

// Only '/' separates folders, and only the name part loses its extension. Example: n 2,
// "/docs/a&b.qib" gives "&2 a&&b", where the leading "&2" is the menu mnemonic.
std::u16string RecentFileMenuText(int n, std::u16string_view path) {
  const size_t slash = path.rfind(u'/');
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string_view::npos) name = name.substr(0, dot);
  std::u16string text = FormatMessageText(u"&%d ", {n});
  for (char16_t c : name) {
    if (c == u'&') text.push_back(u'&');  // shown as one "&", not a mnemonic
    text.push_back(c);
  }
  return text;
}

// Ids run from the base by entry: with a file open entry 1 is 39, without a file 35.
std::vector<RecentMenuItem> RecentFileMenuItems(const RecentFiles& files, bool fileOpen) {
  std::vector<RecentMenuItem> items;
  const int count = RecentFileCount(files);
  if (count == 0) return items;
  const int base = fileOpen ? kRecentFileOpenBase : kRecentNoFileBase;
  for (int n = 1; n <= count; ++n)
    items.push_back({base + n - 1, RecentFileMenuText(n, files[static_cast<size_t>(n - 1)])});
  // With a file open the first entry is that file and is never cleared, so the clear item appears
  // only from two entries up.
  if (count > (fileOpen ? 1 : 0)) items.push_back({kClearRecentId, kClearRecentText});
  items.push_back({0, {}});
  return items;
}

// Index 0 is skipped with a file open, matching the clear item's rule in RecentFileMenuItems.
bool ClearRecentFiles(RecentFiles& files, bool fileOpen) {
  if (RecentFileCount(files) == 0) return false;
  for (size_t i = fileOpen ? 1 : 0; i < files.size(); ++i) files[i].clear();
  return true;
}

int GetRecentFile(const RecentFiles& files, int commandId, std::u16string& chosenPath) {
  // The offset is always taken from 35, so id 37 picks entry 2; an id that lands outside the list
  // returns -1 and leaves `chosenPath` untouched.
  const int n = commandId - kRecentNoFileBase;
  if (n < 0 || n >= static_cast<int>(files.size())) return -1;
  chosenPath = files[static_cast<size_t>(n)];
  return static_cast<int>(chosenPath.size()) - 1;
}

}  // namespace qib
