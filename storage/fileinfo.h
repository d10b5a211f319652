// What is known about the open database, or in partial-file mode about the open
// partial file and its database, as the information dialogs QibFileInfo and
// QibPRTInfo show it, and the change of the stored comment: the main header's
// comment (bytes 50-121, storage/blockfile.h) or the partial file's (bytes 536-607,
// storage/partialfile.h).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "storage/database.h"

namespace qib {

inline constexpr char16_t kReadOnlyMark[] = u" [読み取り専用]";        // after a read-only database's name
inline constexpr char16_t kIndexKindAuthors[] = u" + 著者名";          // index flag 0x02
inline constexpr char16_t kIndexKindKeywords[] = u" + ｷｲﾜｰﾄﾞ";         // index flag 0x20
inline constexpr char16_t kIndexKindVerify[] = u" + 二重登録ﾁｪｯｸ";     // index flag 0x08
inline constexpr char16_t kSortInfoNone[] = u"整列情報は記録されていません";    // no stored order
inline constexpr char16_t kSortInfoLoaded[] = u"整列情報は読み込まれています";  // stored order in effect
inline constexpr char16_t kSortInfoNotLoaded[] = u"整列情報は読み込まれていません";  // stored, not in effect
inline constexpr char16_t kFlagOn[] = u"on";    // header flag 0x02 set
inline constexpr char16_t kFlagOff[] = u"off";  // header flag 0x02 clear

// Everything the two dialogs show, as display texts.
struct FileInformation {
  std::u16string readOnlyMark;   // kReadOnlyMark when the main file is open read-only
  std::u16string place;          // the database's folder
  std::u16string name;           // its title and extension
  std::u16string created;        // the creation date from the main header
  std::u16string comment;        // the main header's comment
  std::u16string blockSize;      // "%5d"
  std::u16string recordTotal;    // "%5d": blocks in use
  std::u16string deleted;        // "%5d": the main free count
  std::u16string maxRecords;     // "%5d"
  std::u16string indexKinds;     // IndexKindsText of the open index
  std::u16string sortInfo;       // one of kSortInfo*
  std::u16string dateStamp;      // kFlagOn or kFlagOff
  // Partial-file mode only.
  std::u16string partialPlace;   // the partial file's folder
  std::u16string partialName;    // its name and extension
  std::u16string partialCount;   // records in the list
  std::u16string partialComment; // the partial file's comment
  std::u16string partialDate;    // its last-write date, empty when the file is missing
};

// A figure as the dialogs show it: "%5d".
std::u16string FormatFigure(int value);
// The key kinds of index flags, " + 著者名", " + ｷｲﾜｰﾄﾞ", " + 二重登録ﾁｪｯｸ" for 0x02,
// 0x20, 0x08 in that order, without the first " + "; empty for none.
std::u16string IndexKindsText(int indexFlags);
// Gathers what the dialog of the current mode shows. The index kinds come from the
// open index (empty when the database has none).
FileInformation GatherFileInformation(const DatabaseState& state);

// Stores a new comment of the database (at most 35 characters, zero-filled) in the
// main header and writes it. Nothing is asked or written when it equals the stored
// one (case-sensitive): 0. A read-only main file: formatted message 5 with its
// path, -1. Otherwise message 130 (OK/Cancel): Cancel 0, OK stores it: 1, or -1
// after message 4 when the header cannot be written.
int ChangeDatabaseComment(WindowHandle owner, DatabaseState& state, std::u16string_view comment);
// The same for the open partial file: message 131, then the partial file is
// rewritten in list order with the new comment. A read-only main or partial file:
// formatted message 5 with that file's path, -1.
int ChangePartialComment(WindowHandle owner, DatabaseState& state, std::u16string_view comment);

// The dialog of the mode (QibPRTInfo in partial-file mode, else QibFileInfo):
// shows the information with the comment in an edit; true for OK with the edited
// comment in `comment`, false for Cancel.
using FileInformationDialog =
    std::function<bool(const FileInformation& info, bool partialMode, std::u16string& comment)>;
// The list command: shows the dialog of the mode and stores a changed comment.
// The result of the comment change (0 when nothing changed or cancelled).
int ShowFileInformation(WindowHandle owner, DatabaseState& state, const FileInformationDialog& dialog);

}  // namespace qib
