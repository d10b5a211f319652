// The toolbars and their images, drawn here as a strip of 16 x 16 pictures.
#include "shell/toolbars.h"

#include <QAction>
#include <QPainter>
#include <QPainterPath>

#include "platform/qt/qtext.h"
#include "resources/menus.h"
#include "shell/frame.h"

namespace qib {
namespace {

// Side of each image in pixels; CreateToolbar also uses it as the icon size, so the images are
// shown unscaled.
constexpr int kImageSize = 16;
// Property on each button's action holding its image index, set again when
// SetWriteNumberButtonImage swaps the image.
constexpr char kImageProperty[] = "toolbarImage";
// Property on each toolbar holding its ToolbarKind as an int, read back by ToolbarKindOf.
constexpr char kKindProperty[] = "toolbarKind";

// A page with a folded corner.
void Page(QPainter& p, const QColor& fill) {
  // The outline runs clockwise from the top left and cuts the top-right corner from (10,1) to
  // (13,4); it is filled with `fill` and stroked with the caller's pen, and the two lines after it
  // draw the fold's inner edges.
  QPainterPath path;
  path.moveTo(3, 1);
  path.lineTo(10, 1);
  path.lineTo(13, 4);
  path.lineTo(13, 15);
  path.lineTo(3, 15);
  path.closeSubpath();
  p.fillPath(path, fill);
  p.drawPath(path);
  p.drawLine(10, 1, 10, 4);
  p.drawLine(10, 4, 13, 4);
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour) {
  p.setPen(QPen(colour, 2));
  p.drawLine(from, to);
  // u is the unit direction and n its normal; len is at least 1, so from == to does not divide by
  // zero.
  const QPointF d = to - from;
  const double len = std::max(1.0, std::hypot(d.x(), d.y()));
  const QPointF u(d.x() / len, d.y() / len);
  const QPointF n(-u.y(), u.x());
  QPolygonF head;
  // Triangle head: the tip lies 1.5 px past `to`, and the base corners lie 3.5 px back and 3.5 px
  // to either side.
  head << to + u * 1.5 << to - u * 3.5 + n * 3.5 << to - u * 3.5 - n * 3.5;
  // The pen is left as Qt::NoPen; in Draw, each arrow is drawn either last or just before a
  // Magnifier, which sets its own pen.
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(head);
  p.setBrush(Qt::NoBrush);
}

// The lens is a circle of radius r around (x, y), filled with the painter's current brush; the
// handle starts near its lower right and runs 4 more pixels diagonally.
void Magnifier(QPainter& p, int x, int y, int r, const QColor& colour) {
  p.setPen(QPen(colour, 2));
  p.drawEllipse(QPoint(x, y), r, r);
  p.drawLine(x + r - 1, y + r - 1, x + r + 3, y + r + 3);
}

// Changes the painter's font and pen and leaves them changed; the text is centred in r.
void Glyph(QPainter& p, const QRect& r, const QString& text, const QColor& colour, int pixelSize, bool bold = true) {
  QFont f = p.font();
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  p.setFont(f);
  p.setPen(colour);
  p.drawText(r, Qt::AlignCenter, text);
}

// Every image starts with a 1-pixel ink pen; the brush is whatever earlier steps left, which on a
// fresh painter from ToolbarImage is Qt::NoBrush.
void Draw(QPainter& p, int index) {
  const QColor ink(40, 40, 40);
  const QColor blue(30, 80, 190);
  const QColor green(30, 140, 60);
  const QColor red(200, 40, 40);
  const QColor paper(255, 255, 250);
  p.setPen(QPen(ink, 1));
  switch (index) {
    case 0: {  // open: a folder
      QPolygonF back;
      back << QPointF(1, 4) << QPointF(6, 4) << QPointF(7, 6) << QPointF(14, 6) << QPointF(14, 14) << QPointF(1, 14);
      p.setBrush(QColor(235, 190, 70));
      p.drawPolygon(back);
      QPolygonF front;
      front << QPointF(1, 14) << QPointF(4, 8) << QPointF(15, 8) << QPointF(13, 14);
      p.setBrush(QColor(250, 215, 110));
      p.drawPolygon(front);
      break;
    }
    case 1:  // create a database: a new page with a star
      Page(p, paper);
      Glyph(p, QRect(3, 4, 10, 11), QStringLiteral("+"), green, 12);
      break;
    case 2:  // import: an arrow into a page
      Page(p, paper);
      Arrow(p, QPointF(0, 8), QPointF(9, 8), blue);
      break;
    case 3:  // export: an arrow out of a page
      Page(p, paper);
      Arrow(p, QPointF(7, 8), QPointF(15, 8), green);
      break;
    case 4:  // print: a printer
      p.setBrush(paper);
      p.drawRect(4, 1, 8, 5);
      p.setBrush(QColor(170, 170, 170));
      p.drawRect(1, 6, 14, 6);
      p.setBrush(paper);
      p.drawRect(4, 10, 8, 5);
      p.fillRect(12, 8, 2, 1, green);
      break;
    case 5:  // a new record: a card with a plus
      p.setBrush(paper);
      p.drawRect(1, 3, 13, 10);
      p.drawLine(3, 6, 8, 6);
      p.drawLine(3, 9, 8, 9);
      Glyph(p, QRect(8, 5, 8, 8), QStringLiteral("+"), red, 11);
      break;
    case 6:  // next found record: down arrow with a lens
      Arrow(p, QPointF(5, 1), QPointF(5, 14), blue);
      Magnifier(p, 11, 5, 3, ink);
      break;
    case 7:  // previous found record: up arrow with a lens
      Arrow(p, QPointF(5, 15), QPointF(5, 2), blue);
      Magnifier(p, 11, 5, 3, ink);
      break;
    case 8:  // search: a lens
      p.setBrush(QColor(200, 230, 255));
      Magnifier(p, 6, 6, 4, ink);
      break;
    case 9:  // compound search: two lenses
      Magnifier(p, 4, 5, 3, blue);
      Magnifier(p, 10, 8, 3, ink);
      break;
    case 10:  // select: a check mark
      p.setPen(QPen(green, 2.5));
      p.drawLine(QPointF(2, 8), QPointF(6, 12));
      p.drawLine(QPointF(6, 12), QPointF(14, 3));
      break;
    case 11:  // selected records: a list with checks
      p.setBrush(paper);
      p.drawRect(1, 1, 14, 14);
      for (int y : {4, 8, 12}) {
        p.fillRect(3, y - 1, 2, 2, green);
        p.drawLine(7, y, 13, y);
      }
      break;
    case 12:  // write the number: "#"
      Glyph(p, QRect(0, 0, 16, 16), QStringLiteral("#"), blue, 14);
      break;
    case 13:  // sort: A above Z with an arrow
      Glyph(p, QRect(0, 0, 10, 8), QStringLiteral("A"), ink, 8);
      Glyph(p, QRect(0, 8, 10, 8), QStringLiteral("Z"), ink, 8);
      Arrow(p, QPointF(12, 1), QPointF(12, 14), red);
      break;
    case 14:  // the reference list: a page with numbered lines
      Page(p, paper);
      for (int y : {6, 9, 12}) {
        p.fillRect(4, y, 1, 1, red);
        p.drawLine(6, y, 11, y);
      }
      break;
    case 15:  // undo: a curved arrow to the left
      p.setPen(QPen(blue, 2));
      // drawArc takes angles in 1/16 degree, so 0 to 180 * 16 draws the upper half of the ellipse;
      // the arrow then points down from its left end.
      p.drawArc(QRect(3, 4, 10, 9), 0, 180 * 16);
      Arrow(p, QPointF(3, 7), QPointF(3, 12), blue);
      break;
    case 16:  // copy: two pages
      p.setBrush(paper);
      p.drawRect(1, 1, 8, 10);
      p.drawRect(6, 5, 8, 10);
      break;
    case 17:  // cut: scissors
      p.setPen(QPen(ink, 1.5));
      p.drawLine(4, 1, 10, 10);
      p.drawLine(12, 1, 6, 10);
      p.drawEllipse(QPoint(4, 12), 2, 2);
      p.drawEllipse(QPoint(12, 12), 2, 2);
      break;
    case 18:  // paste: a clipboard
      p.setBrush(QColor(200, 160, 100));
      p.drawRect(2, 2, 11, 13);
      p.setBrush(paper);
      p.drawRect(4, 5, 7, 8);
      p.setBrush(QColor(150, 150, 150));
      p.drawRect(5, 1, 5, 2);
      break;
    case 19:  // dictionary: a closed book
      p.setBrush(QColor(120, 60, 40));
      p.drawRect(3, 1, 10, 14);
      p.fillRect(5, 3, 6, 3, QColor(240, 220, 160));
      break;
    case 20:  // character table: a grid
      p.setBrush(paper);
      p.drawRect(1, 1, 14, 14);
      p.drawLine(1, 8, 15, 8);
      p.drawLine(8, 1, 8, 15);
      Glyph(p, QRect(1, 1, 7, 7), QStringLiteral("字"), ink, 6, false);
      Glyph(p, QRect(8, 8, 7, 7), QStringLiteral("A"), blue, 6);
      break;
    case 21:  // link: two chain rings
      p.setPen(QPen(blue, 2));
      p.drawEllipse(QRect(1, 5, 8, 6));
      p.drawEllipse(QRect(7, 5, 8, 6));
      break;
    case 22:  // help: a question mark in a circle
      p.setBrush(QColor(60, 110, 220));
      // No outline for the disc; Glyph sets its own white pen for the question mark.
      p.setPen(Qt::NoPen);
      p.drawEllipse(QRect(1, 1, 14, 14));
      Glyph(p, QRect(1, 1, 14, 14), QStringLiteral("?"), Qt::white, 11);
      break;
    case 23:  // end editing: a door with an arrow
      p.setBrush(QColor(180, 140, 90));
      p.drawRect(6, 1, 8, 14);
      Arrow(p, QPointF(8, 8), QPointF(0, 8), red);
      break;
    case 24:  // write the number and select: "#" with a check
      // The "#" keeps to the left 12 pixels so the check mark fits on the right; per the header,
      // this is button 176's image in mode 1, and image 12 is used otherwise.
      Glyph(p, QRect(0, 0, 12, 16), QStringLiteral("#"), blue, 13);
      p.setPen(QPen(green, 2));
      p.drawLine(QPointF(9, 11), QPointF(11, 14));
      p.drawLine(QPointF(11, 14), QPointF(15, 8));
      break;
    default:
      break;
  }
}

}  // namespace

QPixmap ToolbarImage(int index) {
  // An index outside 0..kToolbarImageCount - 1 gives a null pixmap before any drawing.
  if (index < 0 || index >= kToolbarImageCount) return QPixmap();
  QPixmap pixmap(kImageSize, kImageSize);
  // A transparent background, so only the drawn shapes show on the toolbar; antialiasing smooths
  // the diagonal and curved strokes.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, true);
  Draw(p, index);
  return pixmap;
}

QToolBar* CreateToolbar(QWidget* parent, ToolbarKind kind, const std::function<void(int)>& run) {
  auto* toolbar = new QToolBar(parent);
  toolbar->setObjectName(kind == ToolbarKind::kRecord ? QStringLiteral("RecordToolbar")
                                                      : QStringLiteral("MainToolbar"));
  toolbar->setProperty(kKindProperty, static_cast<int>(kind));
  toolbar->setMovable(false);
  toolbar->setFloatable(false);
  toolbar->setIconSize(QSize(kImageSize, kImageSize));
  toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Buttons come in table order; an entry with command 0 becomes a separator, which
  // ToolbarCommandIds reports back as 0.
  for (const ToolbarButton& button : ToolbarButtons(kind)) {
    if (button.command == 0) {
      toolbar->addSeparator();
      continue;
    }
    MenuItemData item{button.command, MenuTextOf(button.command), true};
    QAction* action = MakeMenuAction(toolbar, item, run);
    // Forced off whatever MakeMenuAction set, so a toolbar button does not stay pressed.
    action->setCheckable(false);
    action->setIcon(QIcon(ToolbarImage(button.image)));
    // Kept beside the icon so the image index can be read later; SetWriteNumberButtonImage updates
    // both together.
    action->setProperty(kImageProperty, button.image);
    action->setToolTip(ToQString(GetToolbarTipText(kind, button.command)));
    toolbar->addAction(action);
  }
  return toolbar;
}

ToolbarKind ToolbarKindOf(const QToolBar* toolbar) {
  // A toolbar without the property reads as 0, cast to ToolbarKind.
  return static_cast<ToolbarKind>(toolbar->property(kKindProperty).toInt());
}

void UpdateToolbarEnabling(QToolBar* toolbar, const std::function<bool(int id)>& enabled) {
  if (toolbar == nullptr) return;
  for (QAction* action : toolbar->actions()) {
    // The command id is read from the action's data; separators and actions without data read 0
    // and are left as they are.
    const int id = action->data().toInt();
    if (id != 0) action->setEnabled(enabled(id));
  }
}

std::vector<int> ToolbarCommandIds(const QToolBar* toolbar) {
  std::vector<int> ids;
  if (toolbar == nullptr) return ids;
  // isSeparator is checked so that a separator counts as 0 whatever its data holds.
  for (QAction* action : toolbar->actions()) ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
  return ids;
}

void SetWriteNumberButtonImage(int mode, QToolBar* mainToolbar, QToolBar* recordToolbar) {
  // The tables are updated and the image index chosen first; then every action carrying command
  // 176 in either toolbar gets the new icon and index.
  const int image = SetWriteNumberButtonTableImage(mode);
  for (QToolBar* toolbar : {mainToolbar, recordToolbar}) {
    if (toolbar == nullptr) continue;
    for (QAction* action : toolbar->actions()) {
      if (action->data().toInt() != 176) continue;
      action->setIcon(QIcon(ToolbarImage(image)));
      action->setProperty(kImageProperty, image);
    }
  }
}

}  // namespace qib
