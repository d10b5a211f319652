// Links from records to files and web pages: the link lines of the Memo field,
// registering a file under the link options (unique name, the database's attached
// folder, deleting the source), finding a linked file that has moved, and the
// decision of what may be opened. Qt-free; the dialogs live in shell/linkdialogs.h.
//
// A link line is a Memo line (lines end with CR LF) that begins with "LINK:" in
// any letter case followed by a path or an address, or with the lower-case
// "http://", when the whole line is the address. New links go in front of the
// Memo as "LINK:" + link + CR LF.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/spawn.h"
#include "settings/folders.h"
#include "storage/database.h"
#include "storage/recordbuffer.h"

namespace qib {

constexpr int kMaxMemoLinks = 99;         // link lines of a Memo that are recognised
constexpr size_t kMaxLinkUnits = 259;     // longest link; a longer one is no link
constexpr size_t kMemoLinkRoom = 1000;    // a Memo with a new link must stay below this
inline constexpr char16_t kLinkPrefix[] = u"LINK:";
inline constexpr char16_t kLinkLineEnd[] = u"\r\n";

// LinkOption bits.
constexpr int kLinkUniqueName = 1;    // give the file the record's unique file name
constexpr int kLinkAttachedFolder = 2;  // keep the file in the attached folder
constexpr int kLinkDeleteSource = 4;  // delete the source after registering
constexpr int kLinkAskDelete = 8;     // ask before deleting the source
constexpr int kDefaultLinkOption = 3;

// The link of one Memo line (without its line end): true and the link for a link
// line. Lines whose link is empty or longer than kMaxLinkUnits are no links.
bool ReadLinkLine(std::u16string_view line, std::u16string& link);
// The links of a Memo in order, at most kMaxMemoLinks.
std::vector<std::u16string> ReadMemoLinks(std::u16string_view memo);
// A web link: "http://", "https://" or "ftp://" at its start, in any letter case.
bool IsWebLink(std::u16string_view link);
// Two links are the same when both are web links or both file links, and they are
// equal ignoring case.
bool IsSameLink(std::u16string_view a, std::u16string_view b);
// True when the link is among the links.
bool HasLink(const std::vector<std::u16string>& links, std::u16string_view link);

// Puts "LINK:" + link + CR LF in front of the Memo when the Memo then stays below
// 1000 characters (and the link is 1..259 units): 1; otherwise -1, Memo unchanged.
int AddLinkToMemo(RecordBuffer& record, std::u16string_view link);
// True when the Memo can take the link (as AddLinkToMemo would).
bool MemoHasRoomForLink(const RecordBuffer& record, std::u16string_view link);
// Removes the first Memo line holding the link (an address line equal to it, or a
// "LINK:" line whose text equals it) with its line end. 1 removed, 0 not found.
int RemoveLinkFromMemo(RecordBuffer& record, std::u16string_view link);

// The attached folder of a database: folder/Title (no final '/').
std::u16string AttachedFolderOf(const DatabaseFile& db);
// The next unique name: a name ending in "-n" gets n + 1, any other "-1".
std::u16string NextUniqueName(std::u16string_view name);

// Applies the link options to one file for the record. With `links` null the
// record's own links are read (drops); otherwise they are the links to compare
// with (the link dialog's list). Refuses a read-only database (message 5) and a
// link the Memo cannot take (message 10) before any file is touched. 1 with the
// final link text in `finalLink`, 0 when the record has no ID yet (message 314),
// -1 when refused, declined or failed (after its message).
int RegisterLinkedFile(WindowHandle owner, const DatabaseFile& db, int linkOptions, const RecordBuffer& record,
                       std::u16string_view path, std::u16string& finalLink,
                       const std::vector<std::u16string>* links = nullptr);

// Finds a file link: the stored path, the attached folder, the database's
// folder, the link sub-folder (LinkFolder) there and the LinkDir folder, by the
// link's name (the part after its last '/' or '\'); a name without an extension
// matches any extension. '*' and '?' are plain characters. 1 found (the path
// becomes the entry found, absolute), 0 a web link (unchanged), -1 not found.
int ResolveLinkedFile(const DatabaseFile& db, const FolderState& folders, std::u16string& path);

// Opens a link: a web link goes to the launcher as written; a file link is
// resolved (message 236 when not found) and opened with the desktop's handler
// when it is a regular file that nobody may execute and not a ".desktop" file,
// else message 234. 1 when the handler was started (never waited for: should it
// fail when it ends, `onEnd` is told, from the event loop), -1 not. Without an
// `onEnd`, a failing end shows message 234 owned by no window: the window that
// asked may be gone by then, and only the caller can watch it.
int OpenLink(WindowHandle owner, const DatabaseFile& db, const FolderState& folders, std::u16string_view link,
             ProgramEndHandler onEnd = {});
// A double-clicked Memo line: opened only when it is a link line. 1 opened, 0 not
// a link line, -1 failed.
int OpenLinkLine(WindowHandle owner, const DatabaseFile& db, const FolderState& folders, std::u16string_view line,
                 ProgramEndHandler onEnd = {});

}  // namespace qib
