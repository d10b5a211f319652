// The four most recently opened files of the File menu: the list's order, the
// menu items it gives, clearing it, and the entry a command names. No Qt: the
// frame builds the items into its File pop-up.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace qib {

constexpr int kRecentSeparatorId = 33;    // the separator after the recent items
constexpr int kRecentNoFileBase = 35;     // ids 35..38 without a file
constexpr int kRecentFileOpenBase = 39;   // ids 39..42 with a file open
constexpr int kClearRecentId = 186;
inline constexpr char16_t kClearRecentText[] = u"ﾌｧｲﾙ名をｸﾘｱする(&C)";

// PushRecentFile: an entry equal to `path` apart from letter case leaves its
// place, the others move down (the fourth drops off) and `path`, as spelled,
// becomes the first entry.
void PushRecentFile(RecentFiles& files, std::u16string_view path);
// How many entries the list holds (an empty entry ends it).
int RecentFileCount(const RecentFiles& files);

// One item of the File pop-up: id 0 is the separator 33.
struct RecentMenuItem {
  int id = 0;
  std::u16string text;
};
// BuildRecentFileMenu's items, to go before the exit item: "&n name" for each
// entry (the base name without folder or extension, every "&" doubled), the
// clear item 186 when there are more entries than the file now open, then the
// separator. Nothing for an empty list.
std::vector<RecentMenuItem> RecentFileMenuItems(const RecentFiles& files, bool fileOpen);
// The menu text of entry n (1..4) for a path.
std::u16string RecentFileMenuText(int n, std::u16string_view path);

// ClearRecentFiles' list part: without a file every entry goes, with a file open
// the first (the open file) stays. False when the list was empty (nothing changed).
bool ClearRecentFiles(RecentFiles& files, bool fileOpen);

// GetRecentFile: entry id - 35 into `chosenPath`; its length - 1 (-1 for an
// empty entry or an id outside 35..38).
int GetRecentFile(const RecentFiles& files, int commandId, std::u16string& chosenPath);

}  // namespace qib
