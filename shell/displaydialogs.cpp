// The display-settings dialogs: list background, selection colours, Memo lines
// and caption style, and the number and ID colours.
#include "shell/displaydialogs.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <array>

#include "core/messages.h"
#include "platform/colordialog.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"
#include "settings/folders.h"
#include "shell/listbackground.h"
#include "shell/listwindow.h"
#include "storage/blockfile.h"
#include "storage/ui/restoredialogs.h"

namespace qib {
namespace {

// The edit accepts at most this many characters, and both height reads take only this prefix
// before toInt.
constexpr int kHeightDigits = 9;   // characters of the height field read
constexpr int kBitmapNameRoom = 259;  // characters of the bitmap file name

// Creates a radio button owned by parent and tags it with a control id; this is used for the four
// pattern radios, the two Memo radios and the two title-bar radios.
QRadioButton* Radio(QWidget* parent, const QString& text, int id) {
  auto* radio = new QRadioButton(text, parent);
  SetControlId(radio, id);
  return radio;
}

// ---- QibSetListPattern -------------------------------------------------------------------

class ListPatternDialog : public QibDialogBase {
 public:
  // lineHeight_ takes the cursor's line height when it is positive, otherwise the state's line
  // height, and never less than 1. This keeps the suggested height 2 * lineHeight_ at 2 or more.
  ListPatternDialog(QWidget* parent, ShellState& s, int kind, const std::u16string& name, int height)
      : QibDialogBase(parent, QStringLiteral("QibSetListPattern"), QStringLiteral("背景"), kHelpListPattern,
                      s.folders.showHelp),
        state_(s),
        lineHeight_(std::max(1, static_cast<int>(s.cursor.lineHeight > 0 ? s.cursor.lineHeight : s.lineHeight))),
        name_(name),
        height_(height) {
    auto* layout = new QVBoxLayout(this);
    auto* lineRow = new QHBoxLayout;
    lineRow->addWidget(new QLabel(QStringLiteral("行の高さ:"), this));
    auto* lh = new QLabel(QString::number(lineHeight_), this);
    SetControlId(lh, kCtlPatternLineHeight);
    lineRow->addWidget(lh);
    lineRow->addStretch();
    layout->addLayout(lineRow);
    radios_[0] = Radio(this, QStringLiteral("背景色(&C)"), kCtlPatternSolid);
    radios_[1] = Radio(this, QStringLiteral("罫線(&L)"), kCtlPatternGrid);
    radios_[2] = Radio(this, QStringLiteral("縞模様(&S)"), kCtlPatternStripes);
    radios_[3] = Radio(this, QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟ(&B)"), kCtlPatternBitmap);
    for (QRadioButton* r : radios_) layout->addWidget(r);
    auto* grid = new QGridLayout;
    auto* heightLabel = new QLabel(QStringLiteral("高さ(&H):"), this);
    grid->addWidget(heightLabel, 0, 0);
    heightEdit_ = new QLineEdit(this);
    heightLabel->setBuddy(heightEdit_);
    heightEdit_->setMaxLength(kHeightDigits);
    SetControlId(heightEdit_, kCtlPatternHeight);
    grid->addWidget(heightEdit_, 0, 1);
    auto* fileLabel = new QLabel(QStringLiteral("ﾌｧｲﾙ(&F):"), this);
    grid->addWidget(fileLabel, 1, 0);
    fileEdit_ = new QLineEdit(this);
    fileLabel->setBuddy(fileEdit_);
    fileEdit_->setMaxLength(kBitmapNameRoom);
    fileEdit_->setMinimumWidth(280);
    SetControlId(fileEdit_, kCtlPatternFile);
    grid->addWidget(fileEdit_, 1, 1);
    browse_ = MakeButton(QStringLiteral("参照(&R)..."), kCtlPatternBrowse);
    grid->addWidget(browse_, 1, 2);
    layout->addLayout(grid);
    AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);

    // A stored bitmap kind with zero height or an empty name falls back to a solid background and
    // clears both values, so the edits start empty. Otherwise the edits show the stored height and
    // file.
    if (kind == kPatternBitmap) {
      if (height_ == 0 || name_.empty()) {
        name_.clear();
        height_ = 0;
        kind = kPatternSolid;
      } else {
        heightEdit_->setText(QString::number(height_));
        fileEdit_->setText(ToQString(name_));
      }
    }
    // The kinds run 0..3, so the clamp keeps radios_ indexing within its four entries; for
    // example, a current kind of -1 becomes kPatternSolid.
    kind_ = std::clamp(kind, kPatternSolid, kPatternBitmap);
    radios_[static_cast<size_t>(kind_)]->setChecked(true);
    EnableBitmapControls(kind_ == kPatternBitmap);
    // Each radio passes its own index k to ChooseKind, so the order of radios_ must match the kind
    // numbers.
    for (int k = 0; k < 4; ++k) {
      connect(radios_[static_cast<size_t>(k)], &QRadioButton::clicked, this, [this, k] { ChooseKind(k); });
    }
    connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
    // The filter lets eventFilter check the height whenever the edit loses focus, not only on OK.
    heightEdit_->installEventFilter(this);
  }

  int kind() const { return kind_; }
  const std::u16string& name() const { return name_; }
  int height() const { return height_; }

  // Only the bitmap kind is validated. A typed height above 0 must pass CheckHeight before it is
  // stored, while empty or non-numeric text keeps the earlier height_. An empty file name shows
  // kMsgBadFileName and keeps the dialog open. For other kinds, name_ and height_ stay as loaded,
  // and ChooseListPattern writes them back unchanged.
  void accept() override {
    if (kind_ == kPatternBitmap) {
      const int typed = heightEdit_->text().left(kHeightDigits).trimmed().toInt();
      if (typed > 0) {
        if (!CheckHeight()) return;
        height_ = typed;
      }
      const QString file = fileEdit_->text().left(kBitmapNameRoom);
      if (file.isEmpty()) {
        ShowMessage(ToWindowHandle(this), kMsgBadFileName, kMsgKindOk, 0);
        return;
      }
      name_ = file.toStdU16String();
    }
    QibDialogBase::accept();
  }

 protected:
  // CheckHeight shows a message box, which can take focus off the edit. checking_ stops that
  // second FocusOut from starting another check while the first one is still running.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == heightEdit_ && event->type() == QEvent::FocusOut && heightEdit_->isEnabled() && !checking_)
      CheckHeight();
    return QibDialogBase::eventFilter(watched, event);
  }

 private:
  void EnableBitmapControls(bool on) {
    heightEdit_->setEnabled(on);
    fileEdit_->setEnabled(on);
    browse_->setEnabled(on);
  }

  // Choosing the bitmap kind enables its controls and refills empty edits from the last height_
  // and name_. Leaving the bitmap kind disables them but keeps their text for a later return.
  void ChooseKind(int k) {
    if (k == kPatternBitmap) {
      kind_ = k;
      EnableBitmapControls(true);
      if (heightEdit_->text().isEmpty()) heightEdit_->setText(QString::number(height_));
      if (fileEdit_->text().isEmpty()) fileEdit_->setText(ToQString(name_));
      return;
    }
    if (kind_ == kPatternBitmap) EnableBitmapControls(false);
    kind_ = k;
  }

  // The height must be a positive multiple of the line height (and no higher than
  // a bitmap is loaded); otherwise message 311 and twice the line height.
  bool CheckHeight() {
    // The text is read the same way as in accept. On failure the edit is reset to twice the line
    // height (a line height of 14 suggests 28), and false tells accept to keep the dialog open.
    const int typed = heightEdit_->text().left(kHeightDigits).trimmed().toInt();
    if (IsUsableBitmapHeight(typed, lineHeight_)) return true;
    checking_ = true;
    // The line height becomes the text filled into the message.
    const std::u16string lh = FormatMessageText(u"%d", {lineHeight_});
    ShowFormattedMessage(ToWindowHandle(this), kMsgHeightMultiple, lh.c_str(), -1, nullptr, kMsgKindOk);
    heightEdit_->setText(QString::number(2 * lineHeight_));
    checking_ = false;
    return false;
  }

  void Browse() {
    BlockFile file;
    // The file dialog's Help opens this dialog's page (it has no topic of its own).
    state_.folders.helpContextId = helpTopic();
    // The file edit takes the chosen path only when ChooseTextFile returns 1; otherwise it keeps
    // what was typed.
    if (ChooseTextFile(state_.folders, ToWindowHandle(this), file, kBitmapDialogTitle, nullptr, 0, kTextFileBitmap,
                       kEncodingBoxDisabled, 1) == 1)
      fileEdit_->setText(ToQString(file.path));
  }

  ShellState& state_;
  int lineHeight_;
  std::u16string name_;
  int height_;
  // The selected kind: set in the constructor, changed by radio clicks through ChooseKind, and
  // read by accept and kind().
  int kind_ = 0;
  bool checking_ = false;
  std::array<QRadioButton*, 4> radios_{};
  QLineEdit* heightEdit_ = nullptr;
  QLineEdit* fileEdit_ = nullptr;
  QPushButton* browse_ = nullptr;
};

// ---- QibSetSelectColor ----------------------------------------------------------------------

// An owner-drawn swatch: filled with its colour, framed light gray, sunken edge.
class ColorSwatch : public QPushButton {
 public:
  // Without autoDefault, a focused swatch does not become the default button, so Enter still goes
  // to OK.
  ColorSwatch(QWidget* parent, int32_t color) : QPushButton(parent), color_(color) { setAutoDefault(false); }
  void SetColor(int32_t color) {
    color_ = color;
    update();
  }
  int32_t color() const { return color_; }

 protected:
  // Draws a 2-pixel border in the palette's Mid colour. The inner area gets the record's colour
  // only while enabled; disabled rows get the window colour and look blank. A light-gray frame
  // follows, plus a dotted outer rectangle when the swatch has focus.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Mid));
    const QRect inner = r.adjusted(2, 2, -2, -2);
    p.fillRect(inner, isEnabled() ? ColorFromRgbValue(color_) : palette().color(QPalette::Window));
    p.setPen(QColor(192, 192, 192));
    p.drawRect(inner.adjusted(0, 0, -1, -1));
    if (hasFocus()) {
      p.setPen(Qt::DotLine);
      p.drawRect(r.adjusted(0, 0, -1, -1));
    }
  }

 private:
  int32_t color_;
};

class SelectColorDialog : public QibDialogBase {
 public:
  // colors_ is a copy of the stored selection colours, so picks change only the dialog until
  // ChooseSelectColors reads colors() after OK.
  SelectColorDialog(QWidget* parent, ShellState& s, int inUse)
      : QibDialogBase(parent, QStringLiteral("QibSetSelectColor"), QStringLiteral("選択色"), kHelpSelectColors,
                      s.folders.showHelp),
        state_(s),
        colors_(s.selectColors.colors) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Dialog units (66, 23 + 18k) to (90, 35 + 18k): 24 x 12 units, in pixels of
    // the dialog font (a unit is a quarter of the average width, an eighth of the height).
    const QFontMetrics fm(font());
    // For example, an average character width of 8 and a height of 16 give a 48 x 24 pixel swatch.
    const QSize swatchSize(24 * fm.averageCharWidth() / 4, 12 * fm.height() / 8);
    for (int k = 0; k < 4; ++k) {
      const QChar letter(u'A' + k);
      auto* label = new QPushButton(QStringLiteral("選択記録 &%1").arg(letter), this);
      label->setFlat(true);
      label->setAutoDefault(false);
      SetControlId(label, kCtlSwatchLabelFirst + k);
      auto* swatch = new ColorSwatch(this, colors_[static_cast<size_t>(k)]);
      swatch->setFixedSize(swatchSize);
      SetControlId(swatch, kCtlSwatchFirst + k);
      swatches_[static_cast<size_t>(k)] = swatch;
      // Only the first inUse rows can be used; with inUse 2, rows A and B are enabled and C and D
      // are disabled and drawn blank.
      const bool enabled = k < inUse;
      swatch->setEnabled(enabled);
      label->setEnabled(enabled);
      grid->addWidget(label, k, 0);
      grid->addWidget(swatch, k, 1);
      // The swatch and its flat label button, which carries the &A..&D accelerator, both open the
      // colour dialog for row k.
      connect(swatch, &QPushButton::clicked, this, [this, k] { PickSelectColor(k); });
      connect(label, &QPushButton::clicked, this, [this, k] { PickSelectColor(k); });
    }
    layout->addLayout(grid);
    AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
  }

  const std::array<int32_t, 4>& colors() const { return colors_; }

 private:
  // PickSelectColor: the colour dialog on the swatch's colour.
  void PickSelectColor(int k) {
    // The request starts from the row's current colour. Any result other than 1 leaves both the
    // colour and the swatch untouched.
    ColorDialogRequest request;
    request.owner = ToWindowHandle(this);
    request.initial = colors_[static_cast<size_t>(k)];
    request.helpTopic = kHelpSelectColor;
    request.onHelp = state_.folders.showHelp;
    int32_t chosen = 0;
    if (ChooseColor(request, chosen) != 1) return;
    colors_[static_cast<size_t>(k)] = chosen;
    swatches_[static_cast<size_t>(k)]->SetColor(chosen);
    update();
  }

  ShellState& state_;
  std::array<int32_t, 4> colors_;
  std::array<ColorSwatch*, 4> swatches_{};
};

// ---- QibSetMemoDisplay -------------------------------------------------------------------------

class MemoDisplayDialog : public QibDialogBase {
 public:
  // A value of 0 means hidden, and the show radio is left unchecked. The up-down then starts at
  // kMemoLinesWhenHidden; otherwise it starts at the current line count.
  MemoDisplayDialog(QWidget* parent, int value, std::function<void(int)> help)
      : QibDialogBase(parent, QStringLiteral("QibSetMemoDisplay"), QStringLiteral("Memo 表示"), kHelpMemoDisplay,
                      std::move(help)) {
    auto* layout = new QVBoxLayout(this);
    show_ = Radio(this, QStringLiteral("表示する(&S)"), kCtlMemoShow);
    hide_ = Radio(this, QStringLiteral("表示しない(&H)"), kCtlMemoHide);
    layout->addWidget(show_);
    auto* row = new QHBoxLayout;
    row->addSpacing(20);
    auto* linesLabel = new QLabel(QStringLiteral("最小行数(&L):"), this);
    row->addWidget(linesLabel);
    lines_ = new QLineEdit(this);
    linesLabel->setBuddy(lines_);
    lines_->setMaxLength(3);
    lines_->setFixedWidth(48);
    SetControlId(lines_, kCtlMemoLines);
    row->addWidget(lines_);
    // The up-down is bound to lines_ and limited to kMemoLinesMin..kMemoLinesMax.
    upDown_ = new UpDownControl(this, lines_, kMemoLinesMin, kMemoLinesMax,
                                value == 0 ? kMemoLinesWhenHidden : value);
    row->addWidget(upDown_);
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(hide_);
    AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
    (value == 0 ? hide_ : show_)->setChecked(true);
    // This sets the enabled state once for the initial radio. After that, toggled on show_ fires
    // on both check and uncheck, so clicking Hide also disables the line controls.
    Enable();
    connect(show_, &QRadioButton::toggled, this, [this] { Enable(); });
  }

  // The value after OK: 0 hidden, else the number typed within 2..6.
  int value() const {
    // Out-of-range or unreadable text is clamped rather than rejected: "9" gives 6, and empty text
    // reads as 0 and gives 2.
    if (hide_->isChecked()) return 0;
    const int typed = lines_->text().trimmed().toInt();
    return std::clamp(typed, kMemoLinesMin, kMemoLinesMax);
  }

 private:
  void Enable() {
    lines_->setEnabled(show_->isChecked());
    upDown_->setEnabled(show_->isChecked());
  }

  QRadioButton* show_ = nullptr;
  QRadioButton* hide_ = nullptr;
  QLineEdit* lines_ = nullptr;
  UpDownControl* upDown_ = nullptr;
};

// ---- QibSetTitleBar ---------------------------------------------------------------------------------

class TitleBarDialog : public QibDialogBase {
 public:
  // Any value other than 1 starts with the file-name-only radio checked.
  TitleBarDialog(QWidget* parent, int value, std::function<void(int)> help)
      : QibDialogBase(parent, QStringLiteral("QibSetTitleBar"), QStringLiteral("ﾀｲﾄﾙﾊﾞｰ表示"), kHelpTitleBar,
                      std::move(help)) {
    auto* layout = new QVBoxLayout(this);
    nameOnly_ = Radio(this, QStringLiteral("ﾌｧｲﾙ名のみ(&N)"), kCtlTitleNameOnly);
    full_ = Radio(this, QStringLiteral("ﾌｧｲﾙの種類、ﾌｫﾙﾀﾞとﾌｧｲﾙ名(&F)"), kCtlTitleFull);
    layout->addWidget(nameOnly_);
    layout->addWidget(full_);
    AddOkCancelRow(layout, QString::fromUtf16(kOkText), true);
    (value == 1 ? full_ : nameOnly_)->setChecked(true);
  }
  int value() const { return full_->isChecked() ? 1 : 0; }

 private:
  QRadioButton* nameOnly_ = nullptr;
  QRadioButton* full_ = nullptr;
};

}  // namespace

// An index outside 0..3 gives 0 instead of reading past the four stored colours.
int32_t GetSelectColor(const ShellState& s, int index) {
  return index >= 0 && index < 4 ? s.selectColors.colors[static_cast<size_t>(index)] : 0;
}

// The stored bitmap name and height are read before the dialog opens. On OK they are written back
// even when another kind was chosen, so the bitmap settings survive a switch to another
// background. On cancel nothing is written and -1 is returned.
int ChooseListPattern(QWidget* owner, ShellState& s, int currentKind) {
  std::u16string name;
  const int height = GetBackgroundBitmap(s.settingsFile(), name);
  ListPatternDialog dialog(owner, s, currentKind, name, height);
  if (dialog.exec() != QDialog::Accepted) return -1;
  SaveBackgroundBitmap(s.settingsFile(), dialog.name(), dialog.height());
  return dialog.kind();
}

int ChooseSelectColors(QWidget* owner, ShellState& s) {
  // The selection records of the open list; the stored number only takes
  // effect at the next open.
  const int inUse = std::clamp<int>(s.db.list.selectionCount, 1, kMaxSelectionRecords);
  SelectColorDialog dialog(owner, s, inUse);
  if (dialog.exec() != QDialog::Accepted) return 0;  // the copy stays as it was
  s.selectColors.colors = dialog.colors();
  SaveSelectColors(s.settingsFile(), s.selectColors);
  // The current selection record is clamped to 0..3 for indexing. 1 is returned only when that
  // record's colour differs from s.selectColors.current, which is then updated. Changing only the
  // other records still saves them but returns 0.
  const int current = std::clamp<int>(s.db.list.currentSelection, 0, 3);
  const int32_t colour = s.selectColors.colors[static_cast<size_t>(current)];
  if (colour == s.selectColors.current) return 0;
  s.selectColors.current = colour;
  return 1;
}

int EditMemoDisplay(QWidget* owner, int current, const std::function<void(int)>& showHelp) {
  MemoDisplayDialog dialog(owner, current, showHelp);
  // Nothing is saved here; the caller hands the result to SetMemoDisplayMode.
  if (dialog.exec() != QDialog::Accepted) return current;
  return dialog.value();
}

int EditTitleBarStyle(QWidget* owner, std::u16string_view settingsFile, int current,
                      const std::function<void(int)>& showHelp) {
  TitleBarDialog dialog(owner, current, showHelp);
  if (dialog.exec() != QDialog::Accepted) return current;
  // Unlike the Memo setting, the caption style is written to the settings file here, before it is
  // returned.
  SaveTitleBarOption(settingsFile, dialog.value());
  return dialog.value();
}

bool ChooseNumberColor(QWidget* owner, ShellState& s, bool idColor) {
  // colour refers to the field inside s.colors itself, so the assignment below changes the state
  // directly; nothing is saved to the settings file here.
  int32_t& colour = idColor ? s.colors.id : s.colors.figure;
  ColorDialogRequest request;
  request.owner = ToWindowHandle(owner);
  request.initial = colour;
  request.helpTopic = kHelpNumberColors;
  request.onHelp = s.folders.showHelp;
  int32_t chosen = 0;
  if (ChooseColor(request, chosen) != 1) return false;
  colour = chosen;
  return true;
}

}  // namespace qib
