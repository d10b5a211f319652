// The import-method dialogs: the four-page sheet that edits the current method
// (QibOnlineMain, QibOnlineAuthor, QibOnlineOthers, QibOnlineOption), the tag
// file's chooser (QibGetTagFile with its TagListUp list), and saving a method
// into the tag file (QibSaveTag, QibWriteTagFile). The tag file itself is
// import/importmethod.h.
#pragma once
#include <QListWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/ui/dialogids.h"
#include "import/importmethod.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace qib {

// ---- control ids and help topics ---------------------------------------------------
constexpr int kIdMethodName = 191;         // QibOnlineMain and QibWriteTagFile: the name
constexpr int kIdMethodComment = 192;      // QibWriteTagFile: the comment
constexpr int kIdMethodDelimiter = 170;    // the delimiter
constexpr int kIdMethodSeparator = 171;    // the record separator
constexpr int kIdMethodSpaces = 172;       // leading blanks passed over (0..10)
constexpr int kIdMethodTagFile = 168;      // "ﾀｸﾞﾌｧｲﾙ(&F)>>"
constexpr int kIdMakeAuthor = 177;         // strip punctuation from authors
constexpr int kIdAuthorInitial = 397;      // initials only
constexpr int kIdSetToSpace = 164;         // author / keyword sets
constexpr int kIdSetToComma = 165;
constexpr int kIdSetToClear = 166;
constexpr int kIdUidClear = 167;           // the UID clear set
constexpr int kIdMakeSourceCheck = 178;    // ON-ﾁｪｯｸ付き
constexpr int kIdMakeSourceSilent = 179;   // ON-ﾁｪｯｸなし
constexpr int kIdMakeSourceOff = 180;      // OFF
constexpr int kIdSourceTemplate = 408;     // the source template
constexpr int kIdDropIssue = 409;          // SourceOption bit 0
constexpr int kIdExpandPages = 410;        // bit 1
constexpr int kIdAbbreviation = 411;       // bit 2
constexpr int kIdExtractionOn = 175;       // extraction mode on
constexpr int kIdExtractionOff = 176;      // off
constexpr int kIdRelaxTags = 181;          // TagStringent inverted
constexpr int kIdReadAllData0 = 182;       // ReadAllData 0, 1, 2
constexpr int kIdReadAllData1 = 183;
constexpr int kIdReadAllData2 = 184;
constexpr int kIdTagListKeys = 288;        // QibGetTagFile: the list
constexpr int kIdTagDelete = 190;          // 削除(&D)
constexpr int kIdTagUp = 360;              // 上(U)
constexpr int kIdTagDown = 471;            // 下(&D)
constexpr int kIdSaveAsNew = 173;          // QibSaveTag: a new method
constexpr int kIdSaveUpdate = 174;         // update the loaded one
constexpr int kHelpOnlineMain = 364, kHelpOnlineAuthor = 363, kHelpOnlineOthers = 366, kHelpOnlineOption = 365;
constexpr int kHelpGetTagFile = 345, kHelpSaveTag = 381, kHelpWriteTagFile = 416;

inline constexpr char16_t kUnnamedMethod[] = u"＜未定＞";

// What the method dialogs work with.
struct MethodDialogContext {
  std::u16string settingsFolder;  // Qib.tag lives here
  std::u16string settingsFile;    // Qib.ini
  std::function<void()> beep;     // BeepIfEnabled; empty is silent
  std::function<void(int topic)> showHelp;
};

// The method being edited in one sheet and what goes with it.
struct MethodSheetState {
  ImportMethod* current = nullptr;              // the current method (taken on OK)
  RecordSeparatorTexts* separators = nullptr;   // the five separator texts
  int* extractionMode = nullptr;                // in/out
  int* positional = nullptr;                    // in/out
  int target = 0, mode = 0;                     // written with the settings after a save
};

// The sheet: 0 when applied with OK, -1 otherwise.
int EditImportMethod(WindowHandle owner, MethodDialogContext& context, MethodSheetState& state);
// Loads a method from the tag file (created with the standard method when
// missing) into `out`: its block, or -1 when nothing was loaded. `loadedBlock`
// follows moves and deletions of that method.
int ShowGetTagFileDialog(WindowHandle owner, MethodDialogContext& context, ImportMethod& out, int& loadedBlock);
// Saves a method into the tag file: 1 saved (loadedBlock then names its block),
// 0 not saved, -1 failure.
int SaveImportMethod(WindowHandle owner, MethodDialogContext& context, ImportMethod& method, int& loadedBlock,
                     bool loadedFromFile);

// The list of methods: each row the name padded to 20 characters and the comment.
class TagListUp : public QListWidget {
  Q_OBJECT

 public:
  TagListUp(QWidget* parent, std::function<void()> beep);
  void Fill(const std::vector<MethodListEntry>& list, int select);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> beep_;
};

class QibGetTagFile : public QibDialogBase {
  Q_OBJECT

 public:
  QibGetTagFile(QWidget* parent, MethodDialogContext& context, BlockFile& file, std::vector<MethodListEntry>& list,
                int& loadedBlock);
  void accept() override;
  void DeleteSelected();
  void Move(int delta);
  int ChosenBlock() const { return chosen_; }
  const ImportMethod& Chosen() const { return method_; }
  TagListUp* List() const { return list_; }

 private:
  MethodDialogContext& context_;
  BlockFile& file_;
  std::vector<MethodListEntry>& entries_;
  int& loadedBlock_;
  TagListUp* list_ = nullptr;
  int chosen_ = -1;
  ImportMethod method_;
};

class ImportMethodSheet : public QDialog {
  Q_OBJECT

 public:
  ImportMethodSheet(QWidget* parent, MethodDialogContext& context, MethodSheetState& state);
  void accept() override;
  void LoadFromTagFile();
  QWidget* Page(int index) const;

 private:
  void Fill();
  void ReadAll();
  // Leaving the first page: tags that fill their field (31 characters) offer,
  // by message 181, to relax the tag check.
  void OfferRelaxedTagCheck();

  MethodDialogContext& context_;
  MethodSheetState& state_;
  ImportMethod edited_, start_;
  RecordSeparatorTexts separators_;
  int extraction_ = 0;
  int loadedBlock_ = 0;
  bool loadedFromFile_ = false;
  int shownPage_ = 0;  // the page on show, to know the one left
  QTabWidget* tabs_ = nullptr;
  QWidget* pages_[4] = {};
  QLineEdit* name_ = nullptr;
  QLineEdit* tagEdits_[kMethodTagCount] = {};
  QLineEdit* delimiter_ = nullptr;
  QComboBox* separator_ = nullptr;
  QSpinBox* spaces_ = nullptr;
  QCheckBox* makeAuthor_ = nullptr;
  QCheckBox* authorInitial_ = nullptr;
  QLineEdit* authorSets_[3] = {};
  QRadioButton* makeSource_[3] = {};
  QLineEdit* template_ = nullptr;
  QCheckBox* sourceBits_[3] = {};
  QLineEdit* keywordSets_[3] = {};
  QLineEdit* uidClear_ = nullptr;
  QRadioButton* extractionOn_ = nullptr;
  QRadioButton* extractionOff_ = nullptr;
  QCheckBox* relax_ = nullptr;
  QRadioButton* readAll_[3] = {};
};

}  // namespace qib
