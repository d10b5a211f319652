// QibVerifyOne, QibVerifyOneX and their record view.
#include "retrieval/ui/verifydialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRect>
#include <QVBoxLayout>
#include <memory>

#include "storage/fields.h"
#include "core/messages.h"
#include "storage/recordstore.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {

namespace {

// The window rectangle of the last duplicate dialog, reused by the next one.
QRect& LastVerifyRect() {
  // This function-local static is shared by every duplicate dialog for the life of the program. It
  // stays invalid until the first dialog closes, so the first dialog opens at its default
  // geometry.
  static QRect rect;
  return rect;
}

// VerifyDialog wires each button to Answer with a kVerify* code. ShowDuplicateDialog reads
// answer() after exec returns.
class VerifyDialog : public QibDialogBase {
 public:
  VerifyDialog(QWidget* parent, DatabaseState& db, const DuplicateDialogRequest& request,
               std::function<void()> beep, std::function<void(int)> showHelp)
      : QibDialogBase(parent, request.mode == kCheckBeforeStore ? QStringLiteral("QibVerifyOne")
                                                                : QStringLiteral("QibVerifyOneX"),
                      QStringLiteral("二重登録の確認 － 類似したﾚｺｰﾄﾞを示します"), kHelpVerifyOne, std::move(showHelp)),
        listed_(request.listPosition > 0),
        beep_(std::move(beep)) {
    auto* layout = new QVBoxLayout(this);
    auto* labels = new QHBoxLayout;
    // A position of 0 or less shows 外部 instead of a number.
    auto* position = new QLabel(request.listPosition > 0 ? QString::number(request.listPosition)
                                                         : QStringLiteral("外部"),
                                this);
    SetControlId(position, kIdVerifyPosition);
    auto* number = new QLabel(QString::number(request.recordNumber), this);
    SetControlId(number, kIdVerifyNumber);
    labels->addWidget(position);
    labels->addWidget(number);
    labels->addStretch();
    layout->addLayout(labels);
    // The record view gets stretch 1, so it takes any extra height when the dialog is resized.
    layout->addWidget(new QibVerifyListUp(this, db, request.recordNumber), 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    // `row` is captured by reference, which holds because `add` is only called inside this
    // constructor. Each click lambda captures `this` and its own answer code by value.
    auto add = [&](const QString& text, int id, int answer) {
      QPushButton* b = MakeButton(text, id);
      connect(b, &QPushButton::clicked, this, [this, answer] { Answer(answer); });
      row->addWidget(b);
      return b;
    };
    QPushButton* stop = nullptr;
    QPushButton* jump = nullptr;
    if (request.mode == kCheckBeforeStore) {
      add(QStringLiteral("採用"), kCtlOk, kVerifyAccept)->setDefault(true);
      add(QStringLiteral("新しいﾃﾞｰﾀで置換"), kIdVerifyReplace, kVerifyReplace);
      add(QStringLiteral("不採用"), kCtlCancel, kVerifyReject);
      stop = add(QStringLiteral("中止"), kIdVerifyStop, kVerifyStop);
    } else {
      add(QStringLiteral("OK"), kCtlOk, kVerifyAccept)->setDefault(true);
      jump = add(QStringLiteral("ｼﾞｬﾝﾌﾟ"), kIdVerifyJump, kVerifyJump);
      stop = add(QStringLiteral("中止"), kIdVerifyStop, kVerifyStop);
    }
    // Jump shows only when showStop is set and hideJump is not; 中止 shows only when both are set.
    // So at most one of the two is visible. For example, showStop=true and hideJump=false shows
    // ｼﾞｬﾝﾌﾟ and hides 中止.
    if (jump) jump->setVisible(request.showStop && !request.hideJump);
    if (stop) stop->setVisible(request.showStop && request.hideJump);
    row->addWidget(HelpButton());
    layout->addLayout(row);
    // The dialog reopens where the user last left a duplicate dialog.
    if (LastVerifyRect().isValid()) setGeometry(LastVerifyRect());
  }
  int answer() const { return answer_; }

 protected:
  // The geometry is saved on every way out (button, Esc, window close), because all of them end in
  // done.
  void done(int r) override {
    LastVerifyRect() = geometry();
    QDialog::done(r);
  }

 private:
  // A jump on an unlisted record beeps when a beep hook is set and keeps the dialog open. Every
  // other answer is stored and closes it.
  void Answer(int answer) {
    if (answer == kVerifyJump && !listed_) {
      if (beep_) beep_();
      return;
    }
    answer_ = answer;
    accept();
  }
  bool listed_;
  std::function<void()> beep_;
  int answer_ = kVerifyReject;  // closing the window otherwise rejects
};

}  // namespace

// Only a reference to db is kept, so db must outlive the widget. The record is not read here.
QibVerifyListUp::QibVerifyListUp(QWidget* parent, DatabaseState& db, int recordNumber)
    : QWidget(parent), db_(db), recordNumber_(recordNumber) {
  setObjectName(QStringLiteral("QibVerifyListUp"));
  setMinimumSize(480, 160);
}

// A fresh buffer is read on every call, so the texts reflect the store as it is now. On a negative
// ReadRecord result, head and body are left unchanged and false is returned.
bool QibVerifyListUp::Read(QString& head, QString& body) const {
  auto work = std::make_unique<RecordBuffer>();
  if (ReadRecord(db_, *work, recordNumber_) < 0) return false;
  // The head text is "Authors: Title Source,Year", and the body is the keywords and comment on two
  // labelled lines.
  head = QStringLiteral("%1: %2 %3,%4")
             .arg(ToQString(GetFieldText(*work, kFieldAuthors)), ToQString(GetFieldText(*work, kFieldTitle)),
                  ToQString(GetFieldText(*work, kFieldSource)), ToQString(GetFieldText(*work, kFieldYear)));
  body = QStringLiteral("[Keywords] %1\n[Comment] %2")
             .arg(ToQString(GetFieldText(*work, kFieldKeywords)), ToQString(GetFieldText(*work, kFieldComment)));
  return true;
}

QString QibVerifyListUp::headText() const {
  QString head, body;
  // Reads the record again, so a failed read yields an empty string rather than an earlier text.
  return Read(head, body) ? head : QString();
}

QString QibVerifyListUp::bodyText() const {
  QString head, body;
  return Read(head, body) ? body : QString();
}

void QibVerifyListUp::paintEvent(QPaintEvent*) {
  QString head, body;
  // Because the record is read on every paint, a record that fails to read shows the message on
  // each repaint, and nothing is drawn.
  if (!Read(head, body)) {
    ShowMessage(ToWindowHandle(const_cast<QibVerifyListUp*>(this)), kMsgReadFailed, kMsgKindOk, 0);
    return;
  }
  PaintRecordPreview(this, head, body);
}

void PaintRecordPreview(QWidget* widget, const QString& head, const QString& body) {
  QPainter painter(widget);
  // Text is inset 4 px left and right and 2 px top and bottom from the widget edges.
  QRect area = widget->rect().adjusted(4, 2, -4, -2);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // The tab stop is the width of four spaces in the widget's font.
  option.setTabStopDistance(4 * widget->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
  // The head is measured with the same rectangle and options it is drawn with, so its wrapped
  // height is known. For example, a bottom of 40 puts the rule at y=42 and starts the body at
  // y=44.
  QRectF headRect = painter.boundingRect(QRectF(area), head, option);
  painter.drawText(QRectF(area), head, option);
  int y = static_cast<int>(headRect.bottom()) + 2;
  painter.setPen(QColor(128, 128, 128));
  painter.drawLine(area.left(), y, area.right(), y);
  // The pen is restored to the palette's text colour after the grey rule, so the body is drawn in
  // the normal colour.
  painter.setPen(widget->palette().color(QPalette::WindowText));
  // The body gets the rest of the area below the rule: height area.bottom() - y - 2, starting 2 px
  // under the rule.
  painter.drawText(QRectF(area.left(), y + 2, area.width(), area.bottom() - y - 2), body, option);
}

int ShowDuplicateDialog(WindowHandle owner, DatabaseState& db, const DuplicateDialogRequest& request,
                        const std::function<void()>& beep, const std::function<void(int)>& showHelp) {
  VerifyDialog dialog(ToQWidget(owner), db, request, beep, showHelp);
  dialog.exec();
  // If the window was closed without a button, this is answer_'s initial kVerifyReject.
  return dialog.answer();
}

namespace {

constexpr int kHelpVerifyAllTopic = 302;
constexpr int kIdVerifyLeftPosition = 453;
constexpr int kIdVerifyRightPosition = 454;

// db.list.positions is indexed by record number. A record of 0 or less, or past the table, gives
// position 0.
int ListPosition(const DatabaseState& db, int record) {
  const RecordList& list = db.list;
  return record > 0 && record < static_cast<int>(list.positions.size()) ? list.positions[record] : 0;
}

class VerifyAllWindow : public QibDialogBase {
 public:
  VerifyAllWindow(QWidget* parent, DatabaseState& db, int left, int right, std::function<void(int)> showHelp)
      : QibDialogBase(parent, QStringLiteral("QibVerifyAll"),
                      QStringLiteral("二重登録の確認 － お互いに類似したﾚｺｰﾄﾞを示します"), kHelpVerifyAllTopic,
                      std::move(showHelp)),
        positions_{ListPosition(db, left), ListPosition(db, right)} {
    auto* layout = new QVBoxLayout(this);
    auto* views = new QHBoxLayout;
    const int records[2] = {left, right};
    const int ids[2] = {kIdVerifyLeftPosition, kIdVerifyRightPosition};
    for (int k = 0; k < 2; ++k) {
      auto* column = new QVBoxLayout;
      auto* position = new QLabel(QString::number(positions_[k]), this);
      SetControlId(position, ids[k]);
      column->addWidget(position);
      auto* view = new QibVerifyListUp(this, db, records[k]);
      view->setMinimumSize(300, 220);
      column->addWidget(view, 1);
      views->addLayout(column, 1);
    }
    layout->addLayout(views, 1);
    auto* row = new QHBoxLayout;
    auto add = [&](const QString& text, int id, int answer) {
      QPushButton* b = MakeButton(text, id);
      connect(b, &QPushButton::clicked, this, [this, answer] { Answer(answer); });
      row->addWidget(b);
      return b;
    };
    // The two delete buttons use their answer codes as their control ids as well.
    add(QStringLiteral("削除(&L)"), kVerifyAllDeleteLeft, kVerifyAllDeleteLeft);
    row->addStretch();
    add(QStringLiteral("OK"), kCtlOk, kVerifyAllOk)->setDefault(true);
    add(QStringLiteral("中止"), kIdVerifyStop, kVerifyAllStop);
    add(QString::fromUtf16(kCancelText), kCtlCancel, kVerifyAllCancel);
    row->addWidget(HelpButton());
    row->addStretch();
    add(QStringLiteral("削除(&R)"), kVerifyAllDeleteRight, kVerifyAllDeleteRight);
    layout->addLayout(row);
  }
  int answer() const { return answer_; }

 private:
  void Answer(int answer) {
    if (answer == kVerifyAllDeleteLeft || answer == kVerifyAllDeleteRight) {
      // The message quotes the list position of the side being deleted: left for 削除(&L), right for
      // 削除(&R).
      const int position = positions_[answer == kVerifyAllDeleteLeft ? 0 : 1];
      // No or Cancel returns to the dialog; only Yes deletes.
      if (ShowFormattedMessage(ToWindowHandle(this), kMsgDeleteRecordNumber, nullptr, position, nullptr,
                               kMsgKindYesNoCancel) != kIdYes)
        return;
    }
    answer_ = answer;
    accept();
  }
  int positions_[2];
  int answer_ = kVerifyAllCancel;  // closing the window is Cancel
};

}  // namespace

int ShowVerifyAllDialog(WindowHandle owner, DatabaseState& db, int leftRecord, int rightRecord,
                        const std::function<void(int)>& showHelp) {
  VerifyAllWindow dialog(ToQWidget(owner), db, leftRecord, rightRecord, showHelp);
  dialog.exec();
  // A window closed without a button returns answer_'s initial kVerifyAllCancel.
  return dialog.answer();
}

}  // namespace qib
