// The dialogs of the storage engine share one convention, so that the shell and
// the tests find every control the same way: a dialog's objectName is its
// template name (QibCreate, QibGetPartialFile, ...), and each control carries its
// id both as the int dynamic property "controlId" and as its objectName (the id
// in decimal, "101"). This header holds that convention, the base class of the
// dialogs (centring on the screen when shown, F1 as the Help button 101), and
// every control id and help topic of the storage dialogs in one place.
#pragma once
#include <QDialog>
#include <QKeySequence>
#include <QString>
#include <functional>

#include "platform/qt/captionwidth.h"  // the caption-width rule the dialogs follow

class QBoxLayout;
class QLabel;
class QPushButton;
class QKeyEvent;
class QShowEvent;

namespace qib {

// ---- the convention -----------------------------------------------------------
inline constexpr char kDialogControlIdProperty[] = "controlId";  // dynamic property holding a control's id

// Gives a control its id (the property and the objectName).
void SetControlId(QWidget* control, int id);
// The id a control carries, or -1.
int ControlIdOf(const QWidget* control);
// The child of `dialog` carrying `id`, or null.
QWidget* FindControl(const QWidget* dialog, int id);
template <class T>
T* FindControl(const QWidget* dialog, int id) {
  return qobject_cast<T*>(FindControl(dialog, id));
}

// Where a window of `size` goes to be centred on `screenArea`: x = ((screen width
// - width) / 2 + 4) rounded down to a multiple of 8, y = (screen height - height)
// / 2, relative to the area's top-left corner.
QPoint CentredDialogPoint(const QRect& screenArea, const QSize& size);

// A label naming `control`: the label's access key ("項目(&F)" gives F) moves the
// focus to that control, and the key shows underlined rather than as an "&".
QLabel* LabelFor(QWidget* parent, const QString& text, QWidget* control);

// The access key a control's text gives it (a button, a label naming its buddy,
// a group box), or an empty sequence.
QKeySequence AccessKeyOf(const QWidget* control);
// Whether another control shown in `window` has the access key of `control`.
bool TakesAccessKeyOf(const QWidget* window, const QWidget* control);

// A storage dialog: objectName = template name, centred on the screen when it is
// shown, at least as wide as its caption needs (FitWidthToCaption), F1 presses
// the Help button (id 101) when there is one. Help calls the callback with the
// dialog's topic.
class QibDialogBase : public QDialog {
  Q_OBJECT

 public:
  QibDialogBase(QWidget* parent, const QString& templateName, const QString& title, int helpTopic = 0,
                std::function<void(int topic)> showHelp = {});

  int helpTopic() const { return helpTopic_; }
  // A push button with its text and id (not placed; no auto-default).
  QPushButton* MakeButton(const QString& text, int id);
  // The button row at the bottom right: OK (id 1, default, accepts; its text
  // okText), Cancel (id 2, rejects) and, with withHelp, the Help button. Returns
  // the row so that a dialog can put more buttons into it.
  QBoxLayout* AddOkCancelRow(QBoxLayout* layout, const QString& okText, bool withHelp);
  // The Help button (id 101), made on first use.
  QPushButton* HelpButton();
  void ShowHelp();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int helpTopic_;
  std::function<void(int topic)> showHelp_;
  QPushButton* help_ = nullptr;
};

// ---- ids shared by every dialog ---------------------------------------------------
constexpr int kCtlOk = 1;            // OK / 実行(&E)
constexpr int kCtlCancel = 2;        // Cancel
constexpr int kCtlHelp = 101;        // Help (F1)
constexpr int kCtlUpDown = 256;      // the up-down control beside an edit
constexpr int kCtlListSpace = 307;   // command of Space in a list (choose the cursor row)
constexpr int kCtlListCtrlW = 176;   // command of Ctrl+W in a list (unused by these dialogs)

inline constexpr char16_t kOkText[] = u"OK";
inline constexpr char16_t kCancelText[] = u"ｷｬﾝｾﾙ";
inline constexpr char16_t kHelpText[] = u"ﾍﾙﾌﾟ(&H)";
inline constexpr char16_t kHelpTextNoKey[] = u"ﾍﾙﾌﾟ";  // where a control of the dialog has H
inline constexpr char16_t kExecuteText[] = u"実行(&E)";

// ---- QibCreate: database creation --------------------------------------------------
constexpr int kCtlCreateFolder = 601;       // static: the place (folder)
constexpr int kCtlCreateName = 602;         // static: the file name
constexpr int kCtlCreateComment = 603;      // edit: the comment (35 characters)
constexpr int kCtlCreateSize1024 = 604;     // radio "1024 bytes(&S)", always disabled
constexpr int kCtlCreateSize2048 = 605;     // radio "2048 bytes(&M)"
constexpr int kCtlCreateSize4096 = 606;     // radio "4096 bytes(&B)", preset
constexpr int kCtlCreateAuthors = 607;      // check "著者名(&A)": index flag 0x02
constexpr int kCtlCreateKeywords = 608;     // check "ｷｲﾜｰﾄﾞ(&K)": index flag 0x20
constexpr int kCtlCreateVerify = 609;       // check "二重登録ﾁｪｯｸ(&V)": index flag 0x08
constexpr int kCtlCreateKey15 = 610;        // radio "15 文字(&1)", always disabled
constexpr int kCtlCreateKey20 = 611;        // radio "20 文字(&2)": key length 20, preset
constexpr int kCtlCreateKey25 = 612;        // radio "25 文字(&3)": key length 26
constexpr int kCtlCreateDateStamp = 613;    // check: stamp today's date on every rewrite (header flag 0x02)
constexpr int kCtlCreateUidFirst = 614;     // check: UID first in the duplicate-check key (index flag 0x1000)
constexpr int kHelpCreateDatabase = 503;    // help topic of the creation dialogs

// ---- the partial-file chooser: QibGetPartialFile, QibGetPartialFile2, PRTListUp ---
constexpr int kCtlPartialList = 621;        // the PRTListUp list
constexpr int kCtlPartialSelect = 622;      // check "部分ﾌｧｲﾙを読み込んで選択する(&S)" (QibGetPartialFile2)

// ---- saving a partial file: QibSavePartial, QibPutPartial, QibWritePartial ---------
constexpr int kCtlSaveSelection = 631;      // QibSavePartial radio: save the selected records
constexpr int kCtlSaveUpdate = 632;         // QibSavePartial radio: update the open partial file
constexpr int kCtlPutOverwrite = 633;       // QibPutPartial radio "新規に上書きする(&O)"
constexpr int kCtlPutAppend = 634;          // QibPutPartial radio "部分ﾌｧｲﾙの後に付け加える(ｱﾍﾟﾝﾄﾞ)(&A)", preset
constexpr int kCtlPartialLetter = 635;      // QibPutPartial / QibWritePartial static: the selection record's letter
constexpr int kCtlWriteFolder = 636;        // QibWritePartial static: the place
constexpr int kCtlWriteName = 637;          // QibWritePartial static: the name
constexpr int kCtlWriteComment = 638;       // QibWritePartial edit: the comment (35 characters)
constexpr int kHelpSavePartial = 516;       // help topic of the partial-file save dialog

// ---- restoring: QibRestoreRecord, QibRestoreSerial --------------------------------
constexpr int kCtlRestoreNumber = 641;      // QibRestoreRecord static: the number the record will have
constexpr int kCtlRestorePreview = 642;     // QibRestoreRecord: the preview of the record
constexpr int kCtlRestoreNext = 643;        // QibRestoreRecord button "次の削除ﾚｺｰﾄﾞ(&N)"
constexpr int kCtlSerialDeleted = 644;      // QibRestoreSerial static: records deleted
constexpr int kCtlSerialRecent = 645;       // QibRestoreSerial static: records deleted by the last command
constexpr int kCtlSerialCount = 646;        // QibRestoreSerial edit: how many to restore (up-down 256)

// ---- the stored sort order: QibSortLink ---------------------------------------------
constexpr int kCtlSortLinkStatus = 661;     // static: whether an order is stored and loaded
constexpr int kCtlSortLinkLoad = 662;       // radio "整列情報を読み込む(&R)"
constexpr int kCtlSortLinkSave = 663;       // radio "整列結果を保存する(&W)"
constexpr int kCtlSortLinkSaveAuto = 664;   // radio "整列結果を保存し自動読み込みを設定する(&A)"
constexpr int kCtlSortLinkClear = 665;      // radio "整列情報の保存をｸﾘｱする(&C)"

}  // namespace qib
