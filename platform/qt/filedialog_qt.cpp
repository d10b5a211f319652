// File dialogs over a non-native QFileDialog: the request's filters, folder,
// default extension and prompts, plus the encoding box (combo box 252), the
// request's check box and a Help button laid into the dialog's own grid.
#include "platform/qt/filedialog_qt.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTreeView>

#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {
namespace {


std::u16string FromQ(const QString& text) { return text.toStdU16String(); }

constexpr int kSizeColumn = 1, kLastColumn = 3;  // the detail view's size, type and date columns

// Given a folder that does not exist, QFileDialog starts in its parent and puts
// the folder's own name into the file-name box (a data folder not yet made would
// propose "QibData" as the name). The dialog starts in the nearest folder that
// exists instead, with an empty name box.
QString StartFolder(const QString& folder) {
  if (folder.isEmpty()) return folder;
  QString path = QDir::cleanPath(QDir(folder).absolutePath());
  while (!QFileInfo(path).isDir()) {
    const QString parent = QFileInfo(path).path();
    if (parent == path) break;
    path = parent;
  }
  return path;
}

// The detail view's size, type and date columns take the width of what they
// show once a folder is listed, and the dialog widens (up to the screen) so that
// the name column keeps its width: translated texts such as "4 バイト" are
// longer than Qt's default column widths.
void FitDetailColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* model = view != nullptr ? qobject_cast<QFileSystemModel*>(view->model()) : nullptr;
  if (model == nullptr) return;
  QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, [&dialog, view] {
    QHeaderView* header = view->header();
    int need = header->sectionSize(0);
    for (int column = kSizeColumn; column <= kLastColumn; ++column) {
      if (header->isSectionHidden(column)) continue;
      view->resizeColumnToContents(column);
      need += header->sectionSize(column);
    }
    const int lack = need - view->viewport()->width();
    if (lack <= 0) return;
    int width = dialog.width() + lack;
    if (const QScreen* screen = dialog.screen() != nullptr ? dialog.screen() : QGuiApplication::primaryScreen())
      width = std::min(width, screen->availableGeometry().width());
    if (width > dialog.width()) dialog.resize(width, dialog.height());
  });
}

// The type column names a folder "フォルダ", as Qt's Japanese texts do elsewhere;
// Qt's translations lack the word of its icon provider.
class JapaneseIconProvider : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    return info.isDir() ? QStringLiteral("フォルダ") : QFileIconProvider::type(info);
  }
};

// Asks before a file that does not exist is created, as the save dialogs of the
// program always have, and before an existing one is replaced. Both questions
// are about the path the program will make of the chosen one (a database
// "s.qib" is created as "S.qib"), so that typing either spelling gives the same
// answers, and both are the program's own message boxes, which show the
// dialog's title whole: QFileDialog's own overwrite question is a plain
// QMessageBox that fixes its width too narrow for a long title, so it is turned
// off (DontConfirmOverwrite) and asked here in the same words.
class QibFileDialog : public QFileDialog {
 public:
  QibFileDialog(QWidget* parent, const FileDialogRequest& request)
      : QFileDialog(parent, ToQString(request.title), StartFolder(ToQString(request.initialFolder))),
        promptCreate_(request.promptCreate),
        promptOverwrite_(request.promptOverwrite),
        checkedPath_(request.checkedPath) {}

  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
      const QString chosen = files.first();
      const QString checked = checkedPath_ ? ToQString(checkedPath_(FromQ(chosen))) : chosen;
      const bool exists = QFileInfo::exists(checked);
      const QString name = QFileInfo(checked).fileName();
      if (promptCreate_ && !exists &&
          !Ask(FromQ(name) + u"\nこのファイルは存在しません。\nファイルを作成しますか?", 0))
        return;
      // A folder is opened by QFileDialog::accept, never replaced. The chosen
      // name already carries the default extension added to a typed name.
      if (promptOverwrite_ && exists && !QFileInfo(chosen).isDir() &&
          !Ask(FromQ(QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                         .arg(name)),
               1))
        return;
    }
    QFileDialog::accept();
  }

 private:
  bool Ask(std::u16string text, int defaultButton) {
    MessageBoxRequest ask;
    ask.owner = ToWindowHandle(this);
    ask.text = std::move(text);
    ask.title = FromQ(windowTitle());
    ask.buttons = MessageButtons::kYesNo;
    ask.icon = MessageIcon::kWarning;
    ask.defaultButton = defaultButton;
    return ShowMessageBox(ask) == kIdYes;
  }

  bool promptCreate_;
  bool promptOverwrite_;
  std::function<std::u16string(std::u16string_view)> checkedPath_;
};

}  // namespace

QString QtFilterPattern(const std::u16string& pattern) {
  QStringList parts;
  for (const QString& one : ToQString(pattern).split(u';', Qt::SkipEmptyParts)) {
    QString p = one.trimmed();
    if (p == u"*.*" || p == u"*") {
      parts << QStringLiteral("*");
      continue;
    }
    QString out;
    for (QChar c : p) {
      if (c.isLetter() && c.unicode() < 0x80) {
        out += u'[';
        out += c.toLower();
        out += c.toUpper();
        out += u']';
      } else {
        out += c;
      }
    }
    parts << out;
  }
  return parts.join(u' ');
}

int ShowQtFileDialog(const FileDialogRequest& request, FileDialogResult& result) {
  JapaneseIconProvider icons;  // outlives the dialog, which only borrows it
  QibFileDialog dlg(ToQWidget(request.owner), request);
  dlg.setIconProvider(&icons);
  dlg.setObjectName(request.templateName.empty() ? QStringLiteral("QibFileDialog") : ToQString(request.templateName));
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setOption(QFileDialog::HideNameFilterDetails, true);
  dlg.setOption(QFileDialog::DontConfirmOverwrite, true);  // QibFileDialog::accept asks instead
  bool save = request.kind == FileDialogKind::kSave;
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save || !request.fileMustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.defaultExtension.empty()) dlg.setDefaultSuffix(ToQString(request.defaultExtension));

  QStringList filters;
  for (const auto& f : request.filters) filters << ToQString(f.name) + QStringLiteral(" (") + QtFilterPattern(f.pattern) + QChar(u')');
  if (!filters.isEmpty()) {
    dlg.setNameFilters(filters);
    int index = request.filterIndex >= 1 && request.filterIndex <= filters.size() ? request.filterIndex - 1 : 0;
    dlg.selectNameFilter(filters[index]);
  }
  if (!request.initialName.empty()) {
    // A name proposed for the file, never a folder's.
    const QString name = ToQString(request.initialName);
    if (!QFileInfo(dlg.directory(), name).isDir()) dlg.selectFile(name);
  }
  FitDetailColumns(dlg);

  auto* grid = qobject_cast<QGridLayout*>(dlg.layout());
  QComboBox* encoding = nullptr;
  QCheckBox* check = nullptr;
  if (grid != nullptr && !request.encodingChoices.empty()) {
    int row = grid->rowCount();
    auto* label = new QLabel(ToQString(request.encodingLabel), &dlg);
    encoding = new QComboBox(&dlg);
    encoding->setObjectName(QStringLiteral("252"));
    for (const auto& choice : request.encodingChoices) encoding->addItem(ToQString(choice));
    if (request.encodingIndex >= 0 && request.encodingIndex < encoding->count())
      encoding->setCurrentIndex(request.encodingIndex);
    encoding->setEnabled(request.encodingEnabled);
    label->setBuddy(encoding);
    grid->addWidget(label, row, 0);
    grid->addWidget(encoding, row, 1);
  }
  if (grid != nullptr && request.checkBoxId != 0) {
    check = new QCheckBox(ToQString(request.checkBoxText), &dlg);
    check->setObjectName(QString::number(request.checkBoxId));
    check->setChecked(request.checkBoxChecked);
    grid->addWidget(check, grid->rowCount(), 0, 1, grid->columnCount());
  }
  if (request.helpContextId != 0 && request.onHelp) {
    if (auto* box = dlg.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
      QPushButton* help = box->addButton(QDialogButtonBox::Help);
      help->setText(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
      int topic = request.helpContextId;
      auto onHelp = request.onHelp;
      QObject::connect(box, &QDialogButtonBox::helpRequested, &dlg, [onHelp, topic] { onHelp(topic); });
      // F1 presses it from whichever control has the focus. A shortcut, not a
      // key handler: the name box takes every key it is given, F1 included.
      auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), &dlg);
      QObject::connect(f1, &QShortcut::activated, help, &QPushButton::click);
    }
  }

  int accepted = dlg.exec() == QDialog::Accepted ? 1 : 0;
  if (encoding != nullptr) result.encodingIndex = encoding->currentIndex();
  if (check != nullptr) result.checkBoxChecked = check->isChecked();
  if (!filters.isEmpty()) result.filterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
  if (accepted == 1) {
    const QStringList files = dlg.selectedFiles();
    if (files.isEmpty()) return 0;
    result.path = FromQ(files.first());
  }
  return accepted;
}

void InstallQtFileDialogHook() { SetFileDialogHook(ShowQtFileDialog); }

}  // namespace qib
