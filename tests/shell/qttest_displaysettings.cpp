// The display settings and the bars, driven on the offscreen platform with
// scripted hooks and a fixed line height: the list background (patterns, the
// user's bitmap, damaged bitmaps), the four display dialogs, the toolbars, the
// frame layout with header and status bar, the column header, the status bar's
// panes and the recent files of the File menu.
#include <QBuffer>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>
#include <cmath>
#include <fstream>
#include <set>

#include "core/messages.h"
#include "platform/colordialog.h"
#include "platform/filedialog.h"
#include "platform/profile.h"
#include "platform/scripted_hooks.h"
#include "shell/barlogic.h"
#include "shell/columnheader.h"
#include "shell/commandids.h"
#include "shell/displaydialogs.h"
#include "shell/fonts.h"
#include "shell/framebars.h"
#include "shell/listbrushes.h"
#include "shell/record.h"
#include "shell/statusbar.h"
#include "shell/toolbars.h"
#include "tests/qt_screenshots.h"
#include "tests/shell/shell_fixture.h"

using namespace qib;
using namespace qib::testing;

namespace {

// Reads one key from the settings file. A missing key comes back as "<missing>", which keeps it
// apart from a key that is stored empty.
std::u16string IniValue(const std::u16string& ini, std::u16string_view section, std::u16string_view key) {
  std::u16string value;
  ProfileReader(ini).GetString(section, key, u"<missing>", 300, value);
  return value;
}

// The program with `lib` open at a fixed line height.
void OpenAt(Harness& h, const std::u16string& path, int lineHeight) {
  // The override is set before the open, so the list measures its rows at this height. Tests that
  // change the font pass 0 here.
  h.state.lineHeightOverride = lineHeight;
  // The scripted file dialog lives until the function returns, which is long enough for kCmdOpen
  // to take its answer.
  ScriptedFileDialog files;
  files.Choose(path);
  h.frame->routeCommand(kCmdOpen);
  // The fixed size and the processed events make pixel positions and laid-out widths the same on
  // every run.
  h.frame->resize(800, 500);
  QCoreApplication::processEvents();
}

QColor PixelOfList(Harness& h, int x, int y) {
  QWidget* viewport = h.list()->viewport();
  // The repaint comes before the grab, so the image shows the brush and colours as they are now.
  viewport->repaint();
  return viewport->grab().toImage().pixelColor(x, y);
}

// A point of row `row` (1-based on the screen) right of every text.
QPoint RowPoint(Harness& h, int row) {
  // For example, with a line height of 16, row 3 gives y = 2·16 + 8 − 2 = 38. x is four pixels
  // from the right edge, where no text reaches.
  const int lh = h.list()->cursor().lineHeight;
  return QPoint(h.list()->viewport()->width() - 4, (row - 1) * lh + lh / 2 - 2);
}

void SendFocusOut(QWidget* widget) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(widget, &out);
}

std::vector<QAction*> FileMenuActions(QibFrame& frame) {
  // InitPopup(0) rebuilds the File menu as opening it would, so the items reflect the recent files
  // and the open state at this moment.
  frame.InitPopup(0);
  QMenu* file = frame.menuBar()->actions().first()->menu();
  const auto actions = file->actions();
  return std::vector<QAction*>(actions.begin(), actions.end());
}

// The item of the File pop-up with an id, as opening the menu shows it.
QAction* FileMenuAction(QibFrame& frame, int id) {
  for (QAction* a : FileMenuActions(frame))
    if (a->data().toInt() == id) return a;
  qWarning("no item %d in the File menu", id);
  return nullptr;
}

// The File pop-up's items from the first recent item on: texts, "|" for a separator.
QStringList RecentPart(QibFrame& frame) {
  QStringList items;
  bool started = false;
  for (QAction* a : FileMenuActions(frame)) {
    const int id = a->data().toInt();
    // The recent part starts at the first recent item (ids 35 to 42), at the clear item 186, or at
    // the separator named cmd_33, whichever comes first. With no recent files nothing starts it
    // and the list stays empty.
    if ((id >= 35 && id <= 42) || id == 186 || a->objectName() == QStringLiteral("cmd_33")) started = true;
    if (!started) continue;
    if (a->isSeparator()) {
      // The separator named cmd_33 is written "|33" and any other separator "|", so the tests can
      // tell where the recent block ends.
      items << (a->objectName() == QStringLiteral("cmd_33") ? QStringLiteral("|33") : QStringLiteral("|"));
    } else {
      items << QStringLiteral("%1:%2").arg(id).arg(a->text());
    }
  }
  return items;
}

bool WriteBytes(const std::u16string& path, const QByteArray& bytes) {
  std::ofstream out(ToUtf8(path), std::ios::binary);
  out.write(bytes.constData(), bytes.size());
  return static_cast<bool>(out);
}

// Four bytes, least significant first. For example, 70 gives 46 00 00 00 in hex.
QByteArray Le32(uint32_t v) {
  QByteArray b(4, 0);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return b;
}

// A BMP header that declares width x height, 24 bits, followed by a few bytes.
QByteArray DeclaredBmp(uint32_t width, uint32_t height) {
  // Writes "BM", then the declared file size 54 + 16, a reserved zero and a pixel data offset of
  // 54.
  QByteArray b("BM");
  b += Le32(54 + 16) + Le32(0) + Le32(54);
  // Writes a 40-byte info header with the declared width and height.
  b += Le32(40) + Le32(width) + Le32(height);
  // Writes one plane and 24 bits per pixel.
  b += QByteArray("\x01\x00\x18\x00", 4);
  // Writes no compression, a zero image size, two resolution fields with equal values and two zero
  // colour counts.
  b += Le32(0) + Le32(0) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
  // Writes only 16 bytes of pixel data, far fewer than the declared width and height need.
  b += QByteArray(16, '\x7f');
  return b;
}

}  // namespace

class DisplaySettingsTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test starts with this setting at 0, whatever an earlier test left.
  void init() { SetWriteNumberButtonTableImage(0); }

  // ---- the list background ---------------------------------------------------------

  void stripesFollowRowsAtSixteenAndAtSeventeen() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(12)) == 12);
    // Pattern 2 is the stripes; the background colour is set only to show that the stripe colours
    // below are what the pattern paints.
    h.Set(u"DiplayOption", u"ListPattern", u"2");
    h.Set(u"DiplayOption", u"BackgroundColor", u"15658734");  // 0xEEEEEE
    QCOMPARE(h.Start(), 0);
    OpenAt(h, h.File("Lib.qib"), 16);
    QCOMPARE(int(h.list()->cursor().lineHeight), 16);
    // Rows alternate: odd rows show the grey stripe and even rows white.
    QCOMPARE(PixelOfList(h, RowPoint(h, 1).x(), RowPoint(h, 1).y()), QColor(214, 211, 206));
    QCOMPARE(PixelOfList(h, RowPoint(h, 2).x(), RowPoint(h, 2).y()), QColor(255, 255, 255));
    QCOMPARE(PixelOfList(h, RowPoint(h, 3).x(), RowPoint(h, 3).y()), QColor(214, 211, 206));
    QVERIFY(h.state.brushes->pattern);
    // Command 67 with a font whose line height is 17, which has no built-in
    // bitmap: the stripes are drawn for it and still follow the rows.
    WhenDialog(QStringLiteral("QibDisplayFont"), [&h](QDialog* d) {
      // The override changes inside the handler before OK, so the remeasuring that OK triggers
      // sees 17.
      h.state.lineHeightOverride = 17;
      Click(d, kCtlOk);
    });
    h.list()->onCommand(kCmdListDisplayFont);
    QCOMPARE(int(h.list()->cursor().lineHeight), 17);
    QCOMPARE(PixelOfList(h, RowPoint(h, 1).x(), RowPoint(h, 1).y()), QColor(214, 211, 206));
    QCOMPARE(PixelOfList(h, RowPoint(h, 2).x(), RowPoint(h, 2).y()), QColor(255, 255, 255));
    // At 17 pixels, row 3 starts at y 34. Pixel 34 is the stripe and 33, the last line of row 2,
    // is white, so the stripes follow 17-pixel rows rather than a 16- or 18-pixel period.
    QCOMPARE(PixelOfList(h, RowPoint(h, 3).x(), 2 * 17), QColor(214, 211, 206));  // row 3's first pixel
    QCOMPARE(PixelOfList(h, RowPoint(h, 3).x(), 2 * 17 - 1), QColor(255, 255, 255));
    QCOMPARE(h.state.listPattern, 2);
    QVERIFY(h.state.brushes->pattern);
  }

  // A 14-point display font: every stored column width grows with the font's
  // average character, so the Year column still shows "2001:" whole; the
  // stripes stay at the new line height; the scaled widths are stored at once
  // and a restart lays the list out the same.
  // A last column of Year (80 pixels at the default font) widens with a larger
  // display font by the same measure as the stored widths, and stays so after a
  // restart, when the stored widths come back scaled.
  void lastYearColumnScalesWithTheFontAsTheStoredWidths() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    // A stored first layout that ends in a Year column.
    h.Set(u"RecordDisplay", u"ListItem1", u"0, 101 4 0 0 0, 175 53 0 0 0, First Author-Year");
    QCOMPARE(h.Start(), 0);
    OpenAt(h, h.File("Lib.qib"), 0);
    h.list()->viewport()->repaint();
    QCOMPARE(h.state.view.columns[2].kindCode, kColumnKindYear);
    // The column width before the font change.
    QCOMPARE(h.state.view.columns[2].width, 80);  // the default font
    WhenDialog(QStringLiteral("QibDisplayFont"), [](QDialog* d) {
      Ctl<QSpinBox>(d, kCtlFontPoints)->setValue(16);
      Click(d, kCtlOk);
    });
    h.list()->onCommand(kCmdListDisplayFont);
    h.list()->viewport()->repaint();
    // first is the layout's first stored width after the change to 16 points; it must have grown
    // beyond 175 by more than 20 pixels.
    const int first = h.state.view.layouts[0].widths[0];
    QVERIFY(first > 175 + 20);
    // Accepts a width within one pixel of 80 × first / 175, the Year column scaled by the same
    // ratio as the first width. For example, first = 210 expects 96.
    auto scaledLike = [first](int width) { return std::abs(width * 175.0 - 80.0 * first) <= 175.0; };
    const int last = h.state.view.columns[2].width;
    QVERIFY2(scaledLike(last), qPrintable(QStringLiteral("last %1, first %2").arg(last).arg(first)));
    h.frame->close();
    Harness again;
    // The second run starts from a copy of the first run's settings file, so only stored values
    // carry over.
    QVERIFY(QFile::copy(ToQString(h.Ini()), ToQString(again.Ini())));
    QCOMPARE(again.Start(), 0);
    OpenAt(again, h.File("Lib.qib"), 0);
    again.list()->viewport()->repaint();
    QCOMPARE(again.state.view.layouts[0].widths[0], first);
    QCOMPARE(again.state.view.columns[2].width, last);
  }

  void fourteenPointFontScalesTheColumnsAndKeepsTheStripes() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(12)) == 12);
    h.Set(u"DiplayOption", u"ListPattern", u"2");
    QCOMPARE(h.Start(), 0);
    OpenAt(h, h.File("Lib.qib"), 0);
    auto yearShowsWhole = [](Harness& run) {
      const ListColumn& year = run.state.view.columns[2];
      if (year.kindCode != kColumnKindYear) return false;
      const QFontMetrics fm(run.list()->viewport()->font());
      // The room is the column width less one character, as the list paints it. The text must fit
      // there without an ellipsis.
      const int room = year.width - run.list()->cursor().charWidth;  // as the list paints it
      return fm.elidedText(QStringLiteral("2001:"), Qt::ElideRight, room) == QStringLiteral("2001:");
    };
    QVERIFY(yearShowsWhole(h));
    const std::array<int32_t, 5> before = h.state.view.layouts[0].widths;
    WhenDialog(QStringLiteral("QibDisplayFont"), [](QDialog* d) {
      Ctl<QSpinBox>(d, kCtlFontPoints)->setValue(14);
      Click(d, kCtlOk);
    });
    h.list()->onCommand(kCmdListDisplayFont);
    const int lh = h.list()->cursor().lineHeight;
    // The 14-point line height matches none of the built-in heights, so the stripes checked below
    // are drawn for this height.
    QVERIFY(lh != 15 && lh != 16 && lh != 18 && lh != 20);  // no built-in bitmap for it
    QVERIFY(yearShowsWhole(h));
    QVERIFY(h.state.view.layouts[0].widths[0] > before[0]);
    QVERIFY(h.state.view.layouts[0].widths[1] > before[1]);
    QCOMPARE(PixelOfList(h, RowPoint(h, 1).x(), RowPoint(h, 1).y()), QColor(214, 211, 206));
    QCOMPARE(PixelOfList(h, RowPoint(h, 2).x(), RowPoint(h, 2).y()), QColor(255, 255, 255));
    QVERIFY(h.state.brushes->pattern);
    // The scaled layout is in the file right after the font change, before any exit writes it.
    QVERIFY(IniValue(h.Ini(), u"RecordDisplay", u"ListItem1") == FormatListDisplayFormat(h.state.view.layouts[0]));
    QVERIFY(SaveScreenshot(h.frame.get(), QStringLiteral("list_14pt.png")));
    const ListLayouts scaled = h.state.view.layouts;
    h.frame->close();
    Harness again;
    QVERIFY(QFile::copy(ToQString(h.Ini()), ToQString(again.Ini())));
    QCOMPARE(again.Start(), 0);
    OpenAt(again, h.File("Lib.qib"), 0);
    // Every layout, not only the current one, comes back from the file with the scaled widths.
    for (int n = 0; n < kListLayoutCount; ++n) QCOMPARE(again.state.view.layouts[n].widths, scaled[n].widths);
    QCOMPARE(int(again.list()->cursor().lineHeight), lh);
    QVERIFY(yearShowsWhole(again));
  }

  void gridIsADottedLineUnderEachRow() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(5)) == 5);
    h.Set(u"DiplayOption", u"ListPattern", u"1");
    QCOMPARE(h.Start(), 0);
    OpenAt(h, h.File("Lib.qib"), 20);
    // The comma operator repaints first, then grabs the viewport image.
    const QImage shot = (h.list()->viewport()->repaint(), h.list()->viewport()->grab().toImage());
    const int x = h.list()->viewport()->width() - 8;  // an even pattern column
    // At a line height of 20, row 1's inside is white. Its last line, y 19, is dotted, alternating
    // light at x and dark at x + 1, and y 39 is the same for row 2.
    QCOMPARE(shot.pixelColor(x, 5), QColor(255, 255, 255));
    QCOMPARE(shot.pixelColor(x, 19), QColor(204, 204, 204));
    QCOMPARE(shot.pixelColor(x + 1, 19), QColor(102, 102, 102));
    QCOMPARE(shot.pixelColor(x, 39), QColor(204, 204, 204));
  }

  void listPatternDialogChecksHeightAndNameThenPaintsTheBitmap() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(5)) == 5);
    QCOMPARE(h.Start(), 0);
    OpenAt(h, h.File("Lib.qib"), 18);
    QImage bitmap(8, 36, QImage::Format_RGB32);
    bitmap.fill(QColor(10, 120, 200));
    const std::u16string bmp = h.File("Back.bmp");
    QVERIFY(bitmap.save(ToQString(bmp), "BMP"));
    bool stayedOpen = false;
    WhenDialog(QStringLiteral("QibSetListPattern"), [&](QDialog* d) {
      // The dialog shows the current line height. The height field stays disabled until the bitmap
      // kind is chosen.
      QCOMPARE(Ctl<QLabel>(d, kCtlPatternLineHeight)->text(), QStringLiteral("18"));
      QVERIFY(!Ctl<QLineEdit>(d, kCtlPatternHeight)->isEnabled());
      Click(d, kCtlPatternBitmap);
      auto* height = Ctl<QLineEdit>(d, kCtlPatternHeight);
      QVERIFY(height->isEnabled());
      QCOMPARE(height->text(), QStringLiteral("18"));  // the stored height fills the empty field
      // 45 is not a multiple of 18. Focus-out shows the message and rewrites the field to 36 while
      // the dialog stays open.
      height->setText(QStringLiteral("45"));
      SendFocusOut(height);
      QCOMPARE(box.calls().size(), size_t(1));
      QVERIFY(box.calls().back().text == u"高さは 18 の倍数でなければなりません");
      QCOMPARE(height->text(), QStringLiteral("36"));
      Ctl<QLineEdit>(d, kCtlPatternFile)->clear();
      Click(d, kCtlOk);
      // An empty file name makes OK show kMsgBadFileName and keeps the dialog open; the second OK
      // with the bitmap's path closes it.
      QVERIFY(box.calls().back().text == LoadMessageText(kMsgBadFileName));
      stayedOpen = d->isVisible();
      Ctl<QLineEdit>(d, kCtlPatternFile)->setText(ToQString(bmp));
      Click(d, kCtlOk);
    });
    h.list()->onCommand(kCmdBackground);
    QVERIFY(stayedOpen);
    // The file and the checked height are written, the kind becomes 3, and row 1 shows the
    // bitmap's colour.
    QVERIFY(IniValue(h.Ini(), u"DiplayOption", u"BitmapFile") == bmp);
    QVERIFY(IniValue(h.Ini(), u"DiplayOption", u"BitmapHeight") == u"36");
    QCOMPARE(h.state.listPattern, 3);
    QVERIFY(h.state.brushes->pattern);
    QCOMPARE(PixelOfList(h, RowPoint(h, 1).x(), RowPoint(h, 1).y()), QColor(10, 120, 200));

    // Cancel: nothing written, kind and brush as they were.
    h.Set(u"DiplayOption", u"BitmapHeight", u"54");
    // BitmapHeight was set to 54 before this cancel, so any write by the dialog would show in the
    // file.
    WhenDialog(QStringLiteral("QibSetListPattern"), [](QDialog* d) {
      Click(d, kCtlPatternGrid);
      Click(d, kCtlCancel);
    });
    h.list()->onCommand(kCmdBackground);
    QVERIFY(IniValue(h.Ini(), u"DiplayOption", u"BitmapHeight") == u"54");
    QCOMPARE(h.state.listPattern, 3);
    QCOMPARE(PixelOfList(h, RowPoint(h, 1).x(), RowPoint(h, 1).y()), QColor(10, 120, 200));
  }

  void solidBackgroundTakesTheChosenColourOrKeepsItsOwn() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(5)) == 5);
    h.Set(u"DiplayOption", u"ListPattern", u"2");
    QCOMPARE(h.Start(), 0);
    OpenAt(h, h.File("Lib.qib"), 16);
    ScriptedColorDialog colours;
    // The colour dialog is scripted to cancel. Solid is still taken as the kind, and the
    // background keeps its white.
    colours.Cancel();
    WhenDialog(QStringLiteral("QibSetListPattern"), [](QDialog* d) {
      QVERIFY(Ctl<QRadioButton>(d, kCtlPatternStripes)->isChecked());
      Click(d, kCtlPatternSolid);
      Click(d, kCtlOk);
    });
    h.list()->onCommand(kCmdBackground);
    QCOMPARE(h.state.listPattern, 0);
    QCOMPARE(colours.calls().size(), size_t(1));
    // The help topic given to the colour dialog is checked along with the call count.
    QCOMPARE(colours.calls()[0].helpTopic, 501);
    QCOMPARE(PixelOfList(h, RowPoint(h, 1).x(), RowPoint(h, 1).y()), QColor(255, 255, 255));
    // The next colour dialog answers green, and a plain OK on the solid kind already chosen takes
    // it.
    colours.Choose(0x00FF00);
    WhenDialog(QStringLiteral("QibSetListPattern"), [](QDialog* d) { Click(d, kCtlOk); });
    h.list()->onCommand(kCmdBackground);
    QCOMPARE(h.state.colors.background, 0x00FF00);
    QCOMPARE(PixelOfList(h, RowPoint(h, 2).x(), RowPoint(h, 2).y()), QColor(0, 255, 0));
    // The grid at a line height without a built-in bitmap: drawn for it, its
    // dotted line on each row's last pixel line.
    h.state.lineHeightOverride = 17;
    // MeasureFont applies the 17-pixel override without a font dialog, so the grid is built for
    // 17.
    h.list()->MeasureFont();
    WhenDialog(QStringLiteral("QibSetListPattern"), [](QDialog* d) {
      Click(d, kCtlPatternGrid);
      Click(d, kCtlOk);
    });
    h.list()->onCommand(kCmdBackground);
    QCOMPARE(h.state.listPattern, 1);
    const int x = h.list()->viewport()->width() - 8;  // an even pattern column
    QCOMPARE(PixelOfList(h, x, RowPoint(h, 1).y()), QColor(255, 255, 255));
    // Row 1's last line is y 16 and row 2's is y 33. The dotted line sits on each row's last pixel
    // line at a 17-pixel period.
    QCOMPARE(PixelOfList(h, x, 16), QColor(204, 204, 204));
    QCOMPARE(PixelOfList(h, x + 1, 33), QColor(102, 102, 102));
  }

  void backgroundAndColoursAreKeptAcrossARestart() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(4)) == 4);
    QCOMPARE(h.Start(), 0);
    OpenAt(h, h.File("Lib.qib"), 16);
    WhenDialog(QStringLiteral("QibSetListPattern"), [](QDialog* d) {
      Click(d, kCtlPatternStripes);
      Click(d, kCtlOk);
    });
    h.list()->onCommand(kCmdBackground);
    ScriptedColorDialog colours;
    // The ID colour dialog answers 0x0000C0; the stored value below is its decimal form, 192.
    colours.Choose(0x0000C0);
    h.list()->onCommand(kCmdIdColor);
    h.frame->close();
    QVERIFY(IniValue(h.Ini(), u"DiplayOption", u"ListPattern") == u"2");
    QVERIFY(IniValue(h.Ini(), u"DiplayOption", u"IDColor") == u"192");
    Harness again;
    QVERIFY(QFile::copy(ToQString(h.Ini()), ToQString(again.Ini())));
    QCOMPARE(again.Start(), 0);
    QCOMPARE(again.state.listPattern, 2);
    QCOMPARE(again.state.colors.id, 0x0000C0);
    OpenAt(again, h.File("Lib.qib"), 16);
    // After the restart the stripes are painted from the stored kind without any dialog.
    QCOMPARE(PixelOfList(again, RowPoint(again, 1).x(), RowPoint(again, 1).y()), QColor(214, 211, 206));
  }

  // A bitmap that does not load keeps the stripes on the screen, while the
  // chosen kind is the one held and written at exit.
  void unloadableBitmapKeepsTheBrushButTakesTheKind() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(5)) == 5);
    h.Set(u"DiplayOption", u"ListPattern", u"2");
    QCOMPARE(h.Start(), 0);
    OpenAt(h, h.File("Lib.qib"), 18);
    const QColor stripe(214, 211, 206);
    QCOMPARE(PixelOfList(h, RowPoint(h, 1).x(), RowPoint(h, 1).y()), stripe);
    const std::u16string missing = h.File("Missing.bmp");
    WhenDialog(QStringLiteral("QibSetListPattern"), [&](QDialog* d) {
      Click(d, kCtlPatternBitmap);
      // The kind and file name are taken even though the file does not exist. The brush built for
      // the stripes stays, as the pixels below show.
      Ctl<QLineEdit>(d, kCtlPatternHeight)->setText(QStringLiteral("36"));
      Ctl<QLineEdit>(d, kCtlPatternFile)->setText(ToQString(missing));
      Click(d, kCtlOk);
    });
    h.list()->onCommand(kCmdBackground);
    QVERIFY(IniValue(h.Ini(), u"DiplayOption", u"BitmapFile") == missing);
    QCOMPARE(h.state.listPattern, 3);
    QVERIFY(h.state.brushes->pattern);
    QCOMPARE(PixelOfList(h, RowPoint(h, 1).x(), RowPoint(h, 1).y()), stripe);
    QCOMPARE(PixelOfList(h, RowPoint(h, 2).x(), RowPoint(h, 2).y()), QColor(255, 255, 255));
    h.frame->close();
    // Exit writes the kind the dialog chose, not the one on the screen.
    QVERIFY(IniValue(h.Ini(), u"DiplayOption", u"ListPattern") == u"3");
  }

  void damagedBitmapsGiveTheSolidBackground() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(5)) == 5);
    // Truncated: the header of a real 8 x 36 bitmap without its pixels.
    QImage bitmap(8, 36, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(bitmap.save(&buffer, "BMP"));
    // The first 70 bytes of a real bitmap keep its header but lose most pixels.
    QVERIFY(WriteBytes(h.File("Cut.bmp"), bytes.left(70)));
    // Huge.bmp declares 60000 × 60000 pixels over 16 bytes of data.
    QVERIFY(WriteBytes(h.File("Huge.bmp"), DeclaredBmp(60000, 60000)));
    QVERIFY(WriteBytes(h.File("Good.bmp"), bytes));
    QVERIFY(LoadUserBitmap(h.File("Cut.bmp"), 36, 18).isNull());
    QVERIFY(LoadUserBitmap(h.File("Huge.bmp"), 36, 18).isNull());
    // A good file still gives a null image when the requested height is 2147483646 with a line
    // height of 2.
    QVERIFY(LoadUserBitmap(h.File("Good.bmp"), 2147483646, 2).isNull());
    QVERIFY(LoadUserBitmap(h.File("Missing.bmp"), 36, 18).isNull());
    // A good 8 × 36 file comes back at the requested height: 36 keeps it, and 72 gives 8 × 72.
    QCOMPARE(LoadUserBitmap(h.File("Good.bmp"), 36, 18).size(), QSize(8, 36));
    QCOMPARE(LoadUserBitmap(h.File("Good.bmp"), 72, 18).size(), QSize(8, 72));
    h.Set(u"DiplayOption", u"ListPattern", u"3");
    h.Set(u"DiplayOption", u"BitmapFile", ToQString(h.File("Huge.bmp")).toStdU16String());
    h.Set(u"DiplayOption", u"BitmapHeight", u"36");
    QCOMPARE(h.Start(), 0);
    OpenAt(h, h.File("Lib.qib"), 18);
    // A bitmap that fails at start leaves no pattern brush, and the list shows the white solid
    // background.
    QVERIFY(!h.state.brushes->pattern);
    QCOMPARE(PixelOfList(h, RowPoint(h, 1).x(), RowPoint(h, 1).y()), QColor(255, 255, 255));
    // BuildListBrushes is called directly after each setting. Neither the truncated file nor the
    // good file with the oversized height yields a pattern.
    for (const std::u16string& setting : {h.File("Cut.bmp"), h.File("Good.bmp")}) {
      h.Set(u"DiplayOption", u"BitmapFile", setting);
      h.Set(u"DiplayOption", u"BitmapHeight", setting == h.File("Good.bmp") ? u"2147483646" : u"36");
      BuildListBrushes(h.state);
      QVERIFY(!h.state.brushes->pattern);
    }
  }

  // ---- the dialogs -----------------------------------------------------------------

  void selectColorsDisableUnusedSwatchesAndStoreTheChoice() {
    Harness h;
    ScriptedMessageBox box;
    h.Set(u"SelectOption", u"SelectBufferNumber", u"2");
    QCOMPARE(h.Start(), 0);
    ScriptedColorDialog colours;
    colours.Choose(0x0000FF);
    WhenDialog(QStringLiteral("QibSetSelectColor"), [](QDialog* d) {
      // With two selection buffers, the swatches 233, 234, 237 and 238 are enabled and the other
      // four disabled.
      for (int id : {233, 234, 237, 238}) QVERIFY2(Ctl<QWidget>(d, id)->isEnabled(), qPrintable(QString::number(id)));
      for (int id : {235, 236, 239, 240}) QVERIFY2(!Ctl<QWidget>(d, id)->isEnabled(), qPrintable(QString::number(id)));
      // Swatch 233 opens the colour dialog once, starting from 0xC0C0C0 with help topic 513. The
      // chosen blue becomes colour A and the current colour, and the call answers 1.
      Click(d, 233);
      Click(d, kCtlOk);
    });
    QCOMPARE(ChooseSelectColors(h.frame.get(), h.state), 1);
    QCOMPARE(colours.calls().size(), size_t(1));
    QCOMPARE(colours.calls()[0].initial, 0xC0C0C0);
    QCOMPARE(colours.calls()[0].helpTopic, 513);
    QVERIFY(IniValue(h.Ini(), u"DiplayOption", u"SelectColorA") == u"255");
    // B is written too, as its unchanged value 0xC0C0C0 in decimal.
    QVERIFY(IniValue(h.Ini(), u"DiplayOption", u"SelectColorB") == u"12632256");
    QCOMPARE(h.state.selectColors.current, 0x0000FF);
    // Changing B while A is current leaves the current colour: answer 0.
    colours.Choose(0x00FF00);
    WhenDialog(QStringLiteral("QibSetSelectColor"), [](QDialog* d) {
      Click(d, 238);
      Click(d, kCtlOk);
    });
    // B changed while A is current: B is written as 65280 (0x00FF00) and the call answers 0.
    QCOMPARE(ChooseSelectColors(h.frame.get(), h.state), 0);
    QVERIFY(IniValue(h.Ini(), u"DiplayOption", u"SelectColorB") == u"65280");
    // Cancel writes nothing.
    colours.Choose(0x123456);
    WhenDialog(QStringLiteral("QibSetSelectColor"), [](QDialog* d) {
      Click(d, 234);
      Click(d, kCtlCancel);
    });
    QCOMPARE(ChooseSelectColors(h.frame.get(), h.state), 0);
    QVERIFY(IniValue(h.Ini(), u"DiplayOption", u"SelectColorB") == u"65280");
    // Cancel leaves colour B at green in memory as well as in the file.
    QCOMPARE(h.state.selectColors.colors[1], 0x00FF00);
  }

  // The swatches follow the selection records of the open database, not the
  // number stored for the next start.
  void selectColorSwatchesFollowTheOpenDatabase() {
    struct Case {
      const char16_t* atOpen;  // SelectBufferNumber when the database opens
      const char16_t* stored;  // SelectBufferNumber written afterwards
      int inUse;
    };
    // Each case opens with one buffer count and then stores the other, so the swatches can only
    // follow the open database.
    const Case cases[] = {{u"2", u"4", 2}, {u"4", u"2", 4}};
    for (const Case& c : cases) {
      Harness h;
      ScriptedMessageBox box;
      QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
      h.Set(u"SelectOption", u"SelectBufferNumber", c.atOpen);
      QCOMPARE(h.Start(), 0);
      OpenAt(h, h.File("Lib.qib"), 16);
      // selectionCount is taken from the settings when the database opens.
      QCOMPARE(h.state.db.list.selectionCount, c.inUse);
      h.Set(u"SelectOption", u"SelectBufferNumber", c.stored);
      std::vector<int> enabled;
      WhenDialog(QStringLiteral("QibSetSelectColor"), [&](QDialog* d) {
        for (int id = 233; id <= 240; ++id)
          if (Ctl<QWidget>(d, id)->isEnabled()) enabled.push_back(id);
        Click(d, kCtlCancel);
      });
      h.list()->onCommand(kCmdSelectColors);
      // Two buffers enable four swatches; four buffers enable all eight.
      const std::vector<int> expected = c.inUse == 2 ? std::vector<int>{233, 234, 237, 238}
                                                     : std::vector<int>{233, 234, 235, 236, 237, 238, 239, 240};
      QCOMPARE(enabled, expected);
    }
  }

  void memoDisplayClampsTheLines() {
    struct Case {
      int start;
      const char* typed;  // null: hide
      bool ok;
      int expected;
    };
    // A typed 9 comes back as 6 and 1 as 2, so the count is clamped to 2 to 6, and hiding gives 0.
    // Cancel returns the starting value, and a start of 0 shows 3 in a disabled field.
    const Case cases[] = {{3, "9", true, 6}, {3, "1", true, 2}, {4, nullptr, true, 0},
                          {5, "4", false, 5}, {0, "5", true, 5}, {0, nullptr, false, 0}};
    QWidget owner;
    for (const Case& c : cases) {
      WhenDialog(QStringLiteral("QibSetMemoDisplay"), [&c](QDialog* d) {
        auto* lines = Ctl<QLineEdit>(d, kCtlMemoLines);
        QCOMPARE(lines->isEnabled(), c.start != 0);
        // A start of 0 shows 3 in the field, so Show has a value to offer.
        QCOMPARE(lines->text(), QString::number(c.start == 0 ? 3 : c.start));
        if (c.typed == nullptr) {
          Click(d, kCtlMemoHide);
        } else {
          Click(d, kCtlMemoShow);
          QVERIFY(lines->isEnabled());
          lines->setText(QString::fromLatin1(c.typed));
        }
        Click(d, c.ok ? kCtlOk : kCtlCancel);
      });
      // A plain widget owns the dialog; no harness or state is needed.
      QCOMPARE(EditMemoDisplay(&owner, c.start, {}), c.expected);
    }
  }

  void titleBarStyleIsWrittenAndShown() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    h.Set(u"DiplayOption", u"TitleBar", u"0");
    QCOMPARE(h.Start(), 0);
    OpenAt(h, h.File("Lib.qib"), 16);
    // TitleBar 0 shows only the database's title.
    QCOMPARE(h.frame->windowTitle(), QStringLiteral("Lib"));
    WhenDialog(QStringLiteral("QibSetTitleBar"), [](QDialog* d) {
      QVERIFY(Ctl<QRadioButton>(d, kCtlTitleNameOnly)->isChecked());
      Click(d, kCtlTitleFull);
      Click(d, kCtlOk);
    });
    h.list()->onCommand(kCmdTitleBar);
    QVERIFY(IniValue(h.Ini(), u"DiplayOption", u"TitleBar") == u"1");
    // The full style is written at once, and the title shows a fixed prefix followed by the full
    // path.
    QCOMPARE(h.frame->windowTitle(), QStringLiteral("文献ﾌｧｲﾙ - ") + ToQString(h.File("Lib.qib")));
    WhenDialog(QStringLiteral("QibSetTitleBar"), [](QDialog* d) {
      Click(d, kCtlTitleNameOnly);
      Click(d, kCtlCancel);
    });
    h.list()->onCommand(kCmdTitleBar);
    // Cancel leaves the style at 1 in memory and in the file.
    QCOMPARE(h.state.switches.titleBar, 1);
    QVERIFY(IniValue(h.Ini(), u"DiplayOption", u"TitleBar") == u"1");
  }

  void numberAndIdColoursComeFromTheColourDialog() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QCOMPARE(h.Start(), 0);
    OpenAt(h, h.File("Lib.qib"), 16);
    ScriptedColorDialog colours;
    // The first colour dialog answers blue, and the second is cancelled.
    colours.Choose(0x0000FF);
    colours.Cancel();
    h.list()->onCommand(kCmdFigureColor);
    h.list()->onCommand(kCmdIdColor);
    QCOMPARE(h.state.colors.figure, 0x0000FF);
    // The ID colour keeps its default after the cancel, while the first call started from the
    // figure colour's default.
    QCOMPARE(h.state.colors.id, 0xA00000);
    QCOMPARE(colours.calls().size(), size_t(2));
    QCOMPARE(colours.calls()[0].initial, 0x008000);
    QCOMPARE(colours.calls()[1].initial, 0xA00000);
    QCOMPARE(colours.calls()[1].helpTopic, 509);
    // The record window's panes show the colours.
    h.list()->onCommand(kCmdCurrentRecord);
    QWidget* record = h.frame->recordWindow();
    QVERIFY(record != nullptr);
    // The stored value keeps red in its low byte, so 0x0000FF paints (255, 0, 0) and 0x00C000
    // paints (0, 192, 0).
    QCOMPARE(record->findChild<QWidget*>("numberPane")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    colours.Choose(0x00C000);
    h.list()->onCommand(kCmdIdColor);
    QCOMPARE(record->findChild<QWidget*>("idPane")->palette().color(QPalette::WindowText), QColor(0, 192, 0));
    QCOMPARE(record->findChild<QWidget*>("idPane")->palette().color(QPalette::Window), QColor(255, 255, 255));
  }

  // ---- toolbars, layout, header, status bar ---------------------------------------

  void toolbarsCarryTheirCommandsAndTips() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QCOMPARE(h.Start(), 0);
    QibClientArea* client = h.frame->clientArea();
    // The toolbar before any file is open, and after the open the longer list below.
    QCOMPARE(ToolbarCommandIds(client->toolbar()), (std::vector<int>{20, 18, 0, 126}));
    QCOMPARE(client->toolbar()->findChild<QAction*>(QStringLiteral("cmd_20"))->toolTip(), QStringLiteral("ﾌｧｲﾙを開く"));
    OpenAt(h, h.File("Lib.qib"), 16);
    const std::vector<int> main{19, 28, 29, 30, 0, 87, 0, 88, 89, 92, 93, 0, 100, 106, 176, 113, 0, 120, 0, 126};
    QCOMPARE(ToolbarCommandIds(client->toolbar()), main);
    QCOMPARE(client->toolbar()->findChild<QAction*>(QStringLiteral("cmd_19"))->toolTip(), QStringLiteral("ﾌｧｲﾙを開く"));
    // Buttons are enabled like their menu items (printing is built).
    QVERIFY(client->toolbar()->findChild<QAction*>(QStringLiteral("cmd_28"))->isEnabled());
    QVERIFY(client->toolbar()->findChild<QAction*>(QStringLiteral("cmd_30"))->isEnabled());
    h.list()->onCommand(kCmdCurrentRecord);
    QibPopup* popup = h.frame->recordFrame();
    QVERIFY(popup != nullptr);
    QToolBar* record = RecordToolbarOf(popup);
    QVERIFY(record != nullptr);
    QCOMPARE(ToolbarCommandIds(record), (std::vector<int>{52, 0, 87, 0, 132, 133, 134, 135, 0, 88, 89, 92, 93, 0, 100,
                                                          176, 0, 179, 158, 161, 0, 126}));
    QCOMPARE(record->findChild<QAction*>(QStringLiteral("cmd_161"))->toolTip(), QStringLiteral("文字ﾃｰﾌﾞﾙ"));
    // Reads the image index the write-number button carries on a toolbar: 12 by default, and 24
    // after SetWriteNumberButtonImage(1). Both toolbars follow each call.
    auto image176 = [](QToolBar* t) { return t->findChild<QAction*>(QStringLiteral("cmd_176"))->property("toolbarImage").toInt(); };
    QCOMPARE(image176(client->toolbar()), 12);
    SetWriteNumberButtonImage(1, client->toolbar(), record);
    QCOMPARE(image176(client->toolbar()), 24);
    QCOMPARE(image176(record), 24);
    SetWriteNumberButtonImage(0, client->toolbar(), record);
    QCOMPARE(image176(client->toolbar()), 12);
    QCOMPARE(image176(record), 12);
    // Images of the strip are all different.
    std::set<qint64> keys;
    // Each image of the strip is hashed; as many distinct hashes as images means no two images are
    // the same.
    for (int i = 0; i < kToolbarImageCount; ++i) {
      const QImage image = ToolbarImage(i).toImage();
      QVERIFY(!image.isNull());
      keys.insert(qHashBits(image.constBits(), image.sizeInBytes()));
    }
    QCOMPARE(keys.size(), size_t(kToolbarImageCount));
    // A toolbar button runs its command: 52 closes the record frame.
    record->findChild<QAction*>(QStringLiteral("cmd_52"))->trigger();
    // The close finishes only once events are processed.
    QCoreApplication::processEvents();
    QVERIFY(h.frame->recordFrame() == nullptr);
  }

  void frameLaysOutTheBarsAndSwitchesThem() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(5)) == 5);
    QCOMPARE(h.Start(), 0);
    OpenAt(h, h.File("Lib.qib"), 16);
    QibClientArea* client = h.frame->clientArea();
    QVERIFY(client->toolbar() && client->header() && client->statusBar());
    const int tb = client->toolbar()->height();
    QVERIFY(tb > 0);
    // The header starts right under the toolbar and is 18 pixels tall. The stack starts at tb +
    // 17, one pixel over the header's last line.
    QCOMPARE(client->header()->geometry().top(), tb);
    QCOMPARE(client->header()->height(), 18);
    // The status bar takes the last 26 pixels, and the stack ends right above it.
    QCOMPARE(client->stack()->geometry().top(), tb + 17);
    QCOMPARE(client->statusBar()->height(), 26);
    QCOMPARE(client->statusBar()->geometry().bottom(), client->height() - 1);
    QCOMPARE(client->stack()->geometry().bottom() + 1, client->height() - 26);
    // Each switch removes its bar and moves the stack's edge to fill the room it left.
    h.frame->routeCommand(kCmdHeader);
    QCoreApplication::processEvents();
    QVERIFY(client->header() == nullptr);
    QCOMPARE(h.state.switches.header, 0);
    QCOMPARE(client->stack()->geometry().top(), tb);
    h.frame->routeCommand(kCmdStatusBar);
    QVERIFY(client->statusBar() == nullptr);
    QCOMPARE(client->stack()->geometry().bottom() + 1, client->height());
    h.frame->routeCommand(kCmdToolbar);
    QVERIFY(client->toolbar() == nullptr);
    QCOMPARE(client->stack()->geometry().top(), 0);
    QCOMPARE(h.state.switches.toolBar, 0);
    h.frame->InitPopup(1);
    // The View menu's check mark follows the switch once InitPopup rebuilds the menu.
    for (QAction* a : h.frame->menuBar()->actions()[1]->menu()->actions())
      if (a->data().toInt() == kCmdToolbar) QVERIFY(!a->isChecked());
    h.frame->routeCommand(kCmdToolbar);
    h.frame->routeCommand(kCmdHeader);
    h.frame->routeCommand(kCmdStatusBar);
    QCOMPARE(client->stack()->geometry().top(), tb + 17);
    // 54 with the record frame open takes its toolbar away and brings it back.
    h.list()->onCommand(kCmdCurrentRecord);
    QibPopup* popup = h.frame->recordFrame();
    QVERIFY(RecordToolbarOf(popup) != nullptr);
    // With the record frame open, the toolbar command also takes away or brings back the record
    // frame's own toolbar.
    h.frame->routeCommand(kCmdToolbar);
    QVERIFY(RecordToolbarOf(popup) == nullptr);
    h.frame->routeCommand(kCmdToolbar);
    QVERIFY(RecordToolbarOf(popup) != nullptr);
    // Exit writes the switches as they are.
    h.frame->routeCommand(kCmdHeader);
    h.frame->close();
    // Only the header is off at exit, so only its key is written as 0.
    QVERIFY(IniValue(h.Ini(), u"DiplayOption", u"Header") == u"0");
    QVERIFY(IniValue(h.Ini(), u"DiplayOption", u"ToolBar") == u"1");
    QVERIFY(IniValue(h.Ini(), u"DiplayOption", u"StatusBar") == u"1");
  }

  void barsSwitchedOffStayOffAtStart() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(5)) == 5);
    h.Set(u"DiplayOption", u"ToolBar", u"0");
    h.Set(u"DiplayOption", u"StatusBar", u"0");
    h.Set(u"DiplayOption", u"Header", u"0");
    QCOMPARE(h.Start(), 0);
    QVERIFY(h.frame->clientArea()->toolbar() == nullptr);
    OpenAt(h, h.File("Lib.qib"), 16);
    QibClientArea* client = h.frame->clientArea();
    QVERIFY(client->toolbar() == nullptr);
    QVERIFY(client->statusBar() == nullptr);
    QVERIFY(client->header() == nullptr);
    QCOMPARE(client->stack()->geometry().top(), 0);
    QCOMPARE(client->stack()->height(), client->height());
    // 107 with the header switched off shows it and switches it on.
    h.list()->onCommand(kCmdNextLayout);
    QVERIFY(client->header() != nullptr);
    QCOMPARE(h.state.switches.header, 1);
    QCOMPARE(client->stack()->geometry().top(), 17);
  }

  void headerShowsTheLayoutAndDragsWidths() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(5)) == 5);
    QCOMPARE(h.Start(), 0);
    OpenAt(h, h.File("Lib.qib"), 16);
    QibListHeader* header = h.frame->clientArea()->header();
    QVERIFY(header != nullptr);
    QStringList titles;
    for (int i = 0; i < header->count(); ++i) titles << header->model()->headerData(i, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"No", "First Author", "Year", "Title"}));
    // The number column has a fixed width, so a resize request leaves it at its size.
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Fixed);
    const int number = header->sectionSize(0);
    header->resizeSection(0, number + 30);
    QCOMPARE(header->sectionSize(0), number);
    const auto& cols = h.state.view.columns;
    // Header section 2 maps to layout width index 1. Resizing it writes that width, the column's
    // width and the x of the next column.
    QCOMPARE(cols[2].width, 53);
    header->resizeSection(2, 100);
    QCOMPARE(h.state.view.layouts[h.state.view.current].widths[1], 100);
    QCOMPARE(cols[2].width, 100);
    QCOMPARE(cols[3].x, cols[2].x + 100);
    h.list()->viewport()->repaint();  // the next layout keeps the width
    QCOMPARE(h.state.view.columns[2].width, 100);
    // A title click answers with the column's sort request; the number column 2.
    header->sectionClicked(1);
    // A click on the first-author title answers 1 with sort key 0; the number column answers 2.
    QCOMPARE(header->lastClickAnswer(), 1);
    QCOMPARE(header->lastClickSort()[0], 0);
    header->sectionClicked(0);
    QCOMPARE(header->lastClickAnswer(), 2);
    // A drag shows a band over the list and takes the width on release.
    const int edge = header->sectionViewportPosition(3) - 1;
    // The press lands one pixel left of section 3, on the edge of section 2.
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, 5));
    QTest::mouseMove(header->viewport(), QPoint(edge + 40, 5));
    // An explicit move carrying the held left button is sent in addition to QTest::mouseMove, so
    // the header sees a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + 40, 5), header->viewport()->mapToGlobal(QPointF(edge + 40, 5)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &move);
    // During the drag the section grows to 140 and the band follows the pointer.
    QCOMPARE(header->sectionSize(2), 140);
    QCOMPARE(header->bandX(), edge + 40);
    // The column width is taken only on release, and then the band is hidden.
    QCOMPARE(h.state.view.columns[2].width, 100);  // not yet
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, 5));
    QCOMPARE(header->bandX(), -1);
    QCOMPARE(h.state.view.columns[2].width, header->sectionSize(2));
    // 107 with the header switched off shows it again.
    h.frame->routeCommand(kCmdHeader);
    QVERIFY(h.frame->clientArea()->header() == nullptr);
    h.list()->onCommand(kCmdNextLayout);
    QVERIFY(h.frame->clientArea()->header() != nullptr);
    QCOMPARE(h.state.switches.header, 1);
    // The next layout's second title differs from the first's, which shows that 107 moved to the
    // next layout.
    QCOMPARE(h.frame->clientArea()->header()->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("Last Author"));
  }

  void statusBarShowsRowRecordCountAndSelection() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(10)) == 10);
    QCOMPARE(h.Start(), 0);
    OpenAt(h, h.File("Lib.qib"), 16);
    h.list()->SetCurrentRow(3, 0);
    h.list()->onCommand(kCmdDeleteRecord);  // record 3, OK
    QCOMPARE(h.list()->rowCount(), 9);
    h.list()->SetCurrentRow(5, 0);
    // After the deletion, row 5 holds record 6.
    QCOMPARE(int(h.state.db.list.order[5]), 6);
    h.state.db.list.selectedCount = 2;
    h.list()->RefreshStatusBar();
    QibStatBar* bar = h.frame->clientArea()->statusBar();
    QStringList panes;
    for (int i = 0; i < 4; ++i) panes << bar->pane(i)->text();
    // The panes show the current row, its record number, the record total and the selected count,
    // each right-aligned in five characters.
    QCOMPARE(panes, (QStringList{"    5", "    6", "    9", "    2"}));
    QCOMPARE(bar->label(3), QStringLiteral("Selected Records (A)"));
    // The label's letter follows currentSelection: 0 gives A and 1 gives B.
    h.state.db.list.currentSelection = 1;
    h.list()->RefreshStatusBar();
    QCOMPARE(bar->label(3), QStringLiteral("Selected Records (B)"));
    h.state.db.list.currentSelection = 0;
    // A scroll or a new current row shows at the next paint of the list.
    h.list()->SetCurrentRow(7, 0);
    h.list()->viewport()->repaint();
    QCOMPARE(bar->pane(0)->text(), QStringLiteral("    7"));
    // A new record being entered: "新規 " and the number it will get.
    h.list()->onCommand(kCmdNewRecord);
    QVERIFY(h.frame->recordWindow() != nullptr);
    h.list()->RefreshStatusBar();
    QCOMPARE(bar->pane(0)->text(), QStringLiteral("新規 "));
    // A new record shows a fixed text in the first pane and, in the second, the next number, total
    // + 1 = 11, while the total stays 10.
    QCOMPARE(bar->pane(1)->text(), QStringLiteral("   11"));
    QCOMPARE(h.state.db.list.recordTotal, 10);
  }

  // ---- recent files ------------------------------------------------------------------

  void fileMenuListsTheRecentFiles() {
    Harness h;
    ScriptedMessageBox box;
    QCOMPARE(h.Start(), 0);
    // With no recent files there is no recent part and no clear item.
    QCOMPARE(RecentPart(*h.frame), QStringList{});
    for (QAction* a : FileMenuActions(*h.frame)) QVERIFY(a->data().toInt() != 186);
    h.state.recentFiles = {h.File("Lib.qib"), h.File("Other.prt"), u"", u""};
    // With no file open the recent ids start at 35. Empty entries are skipped, titles lose their
    // extension, and exit is item 52.
    QCOMPARE(RecentPart(*h.frame), (QStringList{"35:&1 Lib", "36:&2 Other", "186:ﾌｧｲﾙ名をｸﾘｱする(&C)", "|33",
                                                "52:終了(&X)"}));
    QVERIFY(h.frame->action(35)->isEnabled());
    h.state.recentFiles = {h.File("R&D.qib"), u"", u"", u""};
    // An ampersand in a file name is doubled so it shows instead of making a shortcut.
    QCOMPARE(RecentPart(*h.frame), (QStringList{"35:&1 R&&D", "186:ﾌｧｲﾙ名をｸﾘｱする(&C)", "|33", "52:終了(&X)"}));
    h.state.recentFiles = {};
    QCOMPARE(RecentPart(*h.frame), QStringList{});
  }

  void fourDatabasesThenTheFirstFromTheFileMenu() {
    Harness h;
    ScriptedMessageBox box;
    const char* names[] = {"One.qib", "Two.qib", "Three.qib", "Four.qib"};
    for (int i = 0; i < 4; ++i) QVERIFY(BuildDatabase(h.File(names[i]), NumberedRecords(i + 1)) == i + 1);
    QCOMPARE(h.Start(), 0);
    for (const char* name : names) {
      ScriptedFileDialog files;
      files.Choose(h.File(name));
      // kCmdListOpen is used once a file is open, so each later database replaces the open one.
      h.frame->routeCommand(h.state.fileOpen() ? kCmdListOpen : kCmdOpen);
    }
    QCOMPARE(h.state.db.file.title, std::u16string(u"Four"));
    // With a file open the recent ids start at 39, most recent first, and exit becomes 53.
    QCOMPARE(RecentPart(*h.frame), (QStringList{"39:&1 Four", "40:&2 Three", "41:&3 Two", "42:&4 One",
                                                "186:ﾌｧｲﾙ名をｸﾘｱする(&C)", "|33", "53:終了(&X)"}));
    // Id 42, the oldest entry, reopens One, which then moves to the top of the list.
    FileMenuAction(*h.frame, 42)->trigger();
    QCOMPARE(h.state.db.file.title, std::u16string(u"One"));
    QCOMPARE(h.list()->rowCount(), 1);
    QCOMPARE(RecentPart(*h.frame).first(), QStringLiteral("39:&1 One"));
  }

  void recentFilesFollowOpensAndReopen() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QVERIFY(BuildDatabase(h.File("Other.qib"), NumberedRecords(4)) == 4);
    QCOMPARE(h.Start(), 0);
    OpenAt(h, h.File("Lib.qib"), 16);
    QVERIFY(h.state.recentFiles[0] == h.File("Lib.qib"));
    QCOMPARE(RecentPart(*h.frame), (QStringList{"39:&1 Lib", "|33", "53:終了(&X)"}));
    {
      ScriptedFileDialog files;
      files.Choose(h.File("Other.qib"));
      h.list()->onCommand(kCmdListOpen);
    }
    QCOMPARE(h.state.db.file.title, std::u16string(u"Other"));
    QVERIFY((h.state.recentFiles == RecentFiles{h.File("Other.qib"), h.File("Lib.qib"), u"", u""}));
    // 40: the open file closes and entry 2 opens.
    FileMenuAction(*h.frame, 40)->trigger();
    QCOMPARE(h.state.db.file.title, std::u16string(u"Lib"));
    QCOMPARE(h.list()->rowCount(), 3);
    QVERIFY((h.state.recentFiles == RecentFiles{h.File("Lib.qib"), h.File("Other.qib"), u"", u""}));
    // 39: entry 1 is the open file itself: closed and opened again.
    FileMenuAction(*h.frame, 39)->trigger();
    QCOMPARE(h.state.db.file.title, std::u16string(u"Lib"));
    QVERIFY(h.state.fileOpen());
    // 186 with a file open keeps only the open file.
    QCOMPARE(RecentPart(*h.frame), (QStringList{"39:&1 Lib", "40:&2 Other", "186:ﾌｧｲﾙ名をｸﾘｱする(&C)", "|33",
                                                "53:終了(&X)"}));
    FileMenuAction(*h.frame, 186)->trigger();
    // 186 with a file open keeps only the open file and writes the list at once.
    QVERIFY(IniValue(h.Ini(), u"QibMRUFiles", u"File1") == h.File("Lib.qib"));
    QVERIFY(IniValue(h.Ini(), u"QibMRUFiles", u"File2") == u"");
    QCOMPARE(RecentPart(*h.frame), (QStringList{"39:&1 Lib", "|33", "53:終了(&X)"}));
    // Exit writes the list; the next start reads it.
    h.frame->close();
    Harness again;
    // The new run starts with only Other in File1, and with no file open its entry is id 35.
    QVERIFY(WriteProfileString(u"QibMRUFiles", u"File1", h.File("Other.qib"), again.Ini()) >= 0);
    QCOMPARE(again.Start(), 0);
    QVERIFY(again.state.recentFiles[0] == h.File("Other.qib"));
    FileMenuAction(*again.frame, 35)->trigger();
    QCOMPARE(again.state.db.file.title, std::u16string(u"Other"));
  }
};

QTEST_MAIN(DisplaySettingsTest)
#include "qttest_displaysettings.moc"
