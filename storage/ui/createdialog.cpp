// QibCreate, the database creation dialog, and the create command that asks for
// the new file's name and hands the dialog to the engine's CreateDatabase.
#include "storage/ui/createdialog.h"

#include <QCheckBox>
#include <array>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/messages.h"
#include "storage/storageconst.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {
namespace {


// Builds a control of type T labelled with `text`, parents it to `parent` so Qt owns and deletes
// it, and tags it with the control id that the shared dialog code looks controls up by.
template <class T>
T* Control(QWidget* parent, const char16_t* text, int id) {
  auto* control = new T(QString::fromUtf16(text), parent);
  SetControlId(control, id);
  return control;
}

// One button of a ChoiceGroup: its label and its control id.
struct Choice {
  const char16_t* text;
  int id;
};

// A group box of three radio buttons or check boxes, one under the other.
template <class T>
std::array<T*, 3> ChoiceGroup(QWidget* parent, QBoxLayout* row, const QString& title, const std::array<Choice, 3>& items) {
  // The buttons are parented to the group box, which is parented to the dialog, so the whole group
  // is deleted with the dialog; each button keeps the id given in `items`.
  auto* group = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(group);
  std::array<T*, 3> buttons{};
  for (size_t i = 0; i < items.size(); ++i) {
    buttons[i] = Control<T>(group, items[i].text, items[i].id);
    layout->addWidget(buttons[i]);
  }
  row->addWidget(group);
  return buttons;
}

}  // namespace

QibCreateDialog::QibCreateDialog(QWidget* parent, const DatabaseFile& db, const CreateDatabaseOptions& preset,
                                 std::function<void(int topic)> showHelp)
    : QibDialogBase(parent, QStringLiteral("QibCreate"), QString::fromUtf16(kCreateDialogTitle), kHelpCreateDatabase,
                    std::move(showHelp)) {
  auto* layout = new QVBoxLayout(this);

  auto* place = new QGridLayout;
  auto* folder = new QLabel(ToQString(db.drive + db.folder), this);
  SetControlId(folder, kCtlCreateFolder);
  auto* name = new QLabel(ToQString(db.title + db.extension), this);
  SetControlId(name, kCtlCreateName);
  // The preset comment is cut to kCommentMaxLength characters before it is shown, and setMaxLength
  // then keeps typing within the same bound.
  comment_ = new QLineEdit(ToQString(preset.comment.substr(0, kCommentMaxLength)), this);
  comment_->setMaxLength(kCommentMaxLength);
  SetControlId(comment_, kCtlCreateComment);
  place->addWidget(new QLabel(QStringLiteral("場所:"), this), 0, 0);
  place->addWidget(folder, 0, 1);
  place->addWidget(new QLabel(QStringLiteral("ﾌｧｲﾙ名:"), this), 1, 0);
  place->addWidget(name, 1, 1);
  auto* commentLabel = new QLabel(QStringLiteral("ｺﾒﾝﾄ(&C):"), this);
  commentLabel->setBuddy(comment_);
  place->addWidget(commentLabel, 2, 0);
  place->addWidget(comment_, 2, 1);
  layout->addLayout(place);

  auto* choices = new QHBoxLayout;
  auto sizes = ChoiceGroup<QRadioButton>(this, choices, QStringLiteral("ﾚｺｰﾄﾞｻｲｽﾞ"),
                                         {{{u"1024 bytes(&S)", kCtlCreateSize1024},
                                           {u"2048 bytes(&M)", kCtlCreateSize2048},
                                           {u"4096 bytes(&B)", kCtlCreateSize4096}}});
  // The 1024-byte size is shown but disabled and not kept as a member, so only 2048 or 4096 can be
  // chosen; a preset of kMainBlockSizeSmall checks 2048, and any other value checks 4096.
  sizes[0]->setEnabled(false);
  size2048_ = sizes[1];
  size4096_ = sizes[2];
  (preset.blockSize == kMainBlockSizeSmall ? size2048_ : size4096_)->setChecked(true);

  auto kinds = ChoiceGroup<QCheckBox>(this, choices, QStringLiteral("ｲﾝﾃﾞｯｸｽ"),
                                      {{{u"著者名(&A)", kCtlCreateAuthors},
                                        {u"ｷｲﾜｰﾄﾞ(&K)", kCtlCreateKeywords},
                                        {u"二重登録ﾁｪｯｸ(&V)", kCtlCreateVerify}}});
  authors_ = kinds[0];
  keywords_ = kinds[1];
  verify_ = kinds[2];
  authors_->setChecked((preset.indexFlags & kIndexAuthors) != 0);
  keywords_->setChecked((preset.indexFlags & kIndexKeywords) != 0);
  verify_->setChecked((preset.indexFlags & kIndexVerify) != 0);

  auto keys = ChoiceGroup<QRadioButton>(this, choices, QStringLiteral("ｷｲの長さ"),
                                        {{{u"15 文字(&1)", kCtlCreateKey15},
                                          {u"20 文字(&2)", kCtlCreateKey20},
                                          {u"25 文字(&3)", kCtlCreateKey25}}});
  // The 15-character key is likewise disabled; a preset of kKeyLengthLong checks 25, and any other
  // key length checks 20.
  keys[0]->setEnabled(false);
  key20_ = keys[1];
  key25_ = keys[2];
  (preset.keyLength == kKeyLengthLong ? key25_ : key20_)->setChecked(true);
  layout->addLayout(choices);

  dateStamp_ = Control<QCheckBox>(this, u"ﾚｺｰﾄﾞ更新のたびに今日の日付に日付を自動更新する(&D)", kCtlCreateDateStamp);
  dateStamp_->setChecked(preset.dateOnRewrite);
  uidFirst_ = Control<QCheckBox>(this, u"UIDの文字列を優先して二重登録ﾁｪｯｸのｲﾝﾃﾞｯｸｽ作成に使用する(&U)", kCtlCreateUidFirst);
  uidFirst_->setChecked(preset.uidFirst);
  layout->addWidget(dateStamp_);
  layout->addWidget(uidFirst_);

  AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
}

// Reads the controls back into a fresh options value. Because the disabled buttons can never be
// checked, an unchecked 2048 means 4096 (kMainBlockSizeLarge) and an unchecked 25 means
// kKeyLengthShort; for example all three index boxes checked give kIndexAuthors | kIndexKeywords |
// kIndexVerify.
CreateDatabaseOptions QibCreateDialog::Options() const {
  CreateDatabaseOptions o;
  o.blockSize = size2048_->isChecked() ? kMainBlockSizeSmall : kMainBlockSizeLarge;
  o.indexFlags = static_cast<uint16_t>((authors_->isChecked() ? kIndexAuthors : 0) |
                                       (keywords_->isChecked() ? kIndexKeywords : 0) |
                                       (verify_->isChecked() ? kIndexVerify : 0));
  o.keyLength = key25_->isChecked() ? kKeyLengthLong : kKeyLengthShort;
  o.dateOnRewrite = dateStamp_->isChecked();
  o.uidFirst = uidFirst_->isChecked();
  // The comment is cut to kCommentMaxLength again, counted in UTF-16 units.
  o.comment = comment_->text().left(kCommentMaxLength).toStdU16String();
  return o;
}

// OK first asks kMsgCreateDatabase with OK and Cancel; any answer other than kIdOk leaves the
// dialog open with its choices intact.
void QibCreateDialog::accept() {
  if (ShowMessage(ToWindowHandle(this), kMsgCreateDatabase, kMsgKindOkCancel, 0) != kIdOk) return;
  QDialog::accept();
}

// The callback shows the dialog preset from the options the engine passes in. On Cancel it returns
// false and leaves those options untouched. The pointer is captured as it is, so the bool it
// points to must outlive the callback.
CreateDatabaseDialog MakeCreateDatabaseDialog(WindowHandle owner, bool* uidFirstChoice,
                                              std::function<void(int topic)> showHelp) {
  return [owner, uidFirstChoice, showHelp](const DatabaseFile& db, CreateDatabaseOptions& options) {
    QibCreateDialog dialog(ToQWidget(owner), db, options, showHelp);
    if (dialog.exec() != QDialog::Accepted) return false;
    options = dialog.Options();
    if (uidFirstChoice != nullptr) *uidFirstChoice = options.uidFirst;
    return true;
  };
}

// The help context is set before the chooser opens so that its help button shows the create topic.
int CreateDatabaseInteractive(FolderState& folders, WindowHandle owner, DatabaseState& state, bool& uidFirstChoice) {
  folders.helpContextId = kHelpCreateDatabase;
  DatabaseFile chosen;
  std::u16string path;
  // If the chooser reports an existing main file, the command ends here. Otherwise, with no main
  // path set, `path` stays empty and CreateDatabase is still called with it.
  if (ChooseNewDatabaseFile(folders, owner, chosen) == kDatabaseChosen) {
    path = chosen.chosenPath;
  } else if (!chosen.main.path.empty()) {
    return 0;  // an existing file, refused with message 16: that is the whole answer
  }
  CreateDatabaseOptions preset;
  // The preset takes the caller's UID-first flag, and the callback gets that same flag's address,
  // so an accepted dialog writes the new choice straight back into `uidFirstChoice`.
  preset.uidFirst = uidFirstChoice;
  return CreateDatabase(owner, state, path, preset, MakeCreateDatabaseDialog(owner, &uidFirstChoice, folders.showHelp));
}

}  // namespace qib
