// Source reform's dialogs: QibMakeSourceWarning, which sets the source template
// and its options before a reform (and, from the list, whether it runs over all
// records), and QibReformString, which shows a reformed Source for confirmation.
#pragma once
#include <QString>
#include <functional>
#include <string>

#include "import/sourcereform.h"

class QWidget;

namespace qib {

struct DictionaryPickContext;

// ---- control ids and help topic -----------------------------------------------------
constexpr int kIdReformTemplate = 408;      // QibMakeSourceWarning: the source template (49 characters)
constexpr int kIdReformDropIssue = 409;     // SourceOption bit 0
constexpr int kIdReformExpandPages = 410;   // bit 1
constexpr int kIdReformAbbreviation = 411;  // bit 2
constexpr int kIdReformAllRecords = 121;    // "全ﾚｺｰﾄﾞに対してこの操作をおこなう(&A)"
constexpr int kIdReformOld = 466;           // QibReformString: the Source as it stands (read-only)
constexpr int kIdReformNew = 467;           // the reformed Source (editable)
constexpr int kIdReformNoMoreChecks = 468;  // the confirmation switch off for the next records
constexpr int kIdReformDictionary = 469;    // "辞書(&D)"
constexpr int kIdReformStop = 4001;         // "中止(&A)"
constexpr int kHelpSourceReform = 358;

// QibMakeSourceWarning (a beep first): edits `sourceTemplate` and `option`. 0
// cancelled, kMakeSourceGo, or kMakeSourceGoAll when the all-records box (offered
// only with offerAll) was ticked.
int ShowMakeSourceDialog(QWidget* parent, std::u16string& sourceTemplate, int& option, bool offerAll,
                         std::function<void(int topic)> showHelp = {});

// The confirmation hook over QibReformString. Button 469 picks a journal name
// through `pick` (empty: 469 disabled) and inserts it at the caret of edit 467.
ReformConfirmHook MakeReformConfirmHook(std::function<std::u16string(QWidget* parent)> pick,
                                        std::function<void(int topic)> showHelp = {});

// Record-window command 169 on the edit buffer: the [QibSourceOption] template
// and option from `settingsFile`, QibMakeSourceWarning without the all-records
// choice, the compile (message 261), ReformSourceString with confirmation and
// without stop. 1 when the Source was reformed into `edit` (the template and
// option then saved), 0 when nothing was to do (message 163), -1 cancelled or
// failed.
int RunRecordSourceReform(QWidget* owner, SourceReformState& reform, const std::u16string& settingsFile,
                          RecordBuffer& edit, std::function<void(int topic)> showHelp = {});

// List-window command 169: the same dialog with the all-records choice, then
// ReformSourcesOfSelection over all or the selected records; the template and
// option saved afterwards. The count reformed, or -1.
int RunListSourceReform(QWidget* owner, SourceReformState& reform, const std::u16string& settingsFile,
                        DatabaseState& db, std::function<void(int topic)> showHelp = {});

}  // namespace qib
