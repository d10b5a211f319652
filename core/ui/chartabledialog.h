// The character table dialog QibCharTable: the characters of the user's Qib.tbl
// (core/chartable.h) a page at a time, one choice to insert. The record window,
// its List popup, and the find, replace and bulk-edit dialogs call ShowCharTable
// and insert the choice themselves.
#pragma once
#include <QFont>
#include <QRect>
#include <functional>
#include <string>

#include "core/chartable.h"

class QWidget;

namespace qib {

constexpr int kCtlCharTableList = 494;  // the list of the current page's characters
constexpr int kCtlCharTablePage = 307;  // the next page (with Shift the previous one), wrapping
constexpr int kHelpCharTable = 300;     // help topic of QibCharTable

struct CharTableRequest {
  std::u16string tablePath;     // Qib.tbl: CharTablePath(settings folder)
  std::u16string settingsFile;  // Qib.ini: CharTableLeft, CharTableTop
  QFont font;                   // the display font
  std::function<void(int topic)> showHelp;  // the Help button (none when empty)
};

// What the table keeps for the run of the program: the pages once read, the
// current page, each page's selection, and the dialog's rectangle.
struct CharTableRun {
  CharTable table;
  QRect rect;  // empty until the dialog was closed once
};
// The program's one table.
CharTableRun& ProgramCharTable();

// Reads the table when needed (message 194 when the file is missing, 193 without
// the UTF-16 byte-order mark; read again at the next call), shows the dialog at
// the rectangle of this run, else at the stored position when its left is not 0,
// else centred, and stores the position when it closes. Returns the chosen
// character (one unit or a surrogate pair), empty when none was chosen or the
// table is unusable.
std::u16string ShowCharTable(QWidget* parent, const CharTableRequest& request, CharTableRun& run);
std::u16string ShowCharTable(QWidget* parent, const CharTableRequest& request);

}  // namespace qib
