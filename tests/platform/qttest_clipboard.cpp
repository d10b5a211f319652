// The Qt clipboard hook on the offscreen platform: text round trips, LF-only text
// copied by another program reads with CR LF, and RTF travels as text/rtf.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

#include "core/clipboardtext.h"
#include "platform/clipboard.h"
#include "platform/qt/clipboard_qt.h"

namespace qib {

// initTestCase installs the Qt hook before any slot runs. cleanupTestCase sets the hook back to
// null, so nothing after the tests goes through the Qt clipboard.
class ClipboardQtTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallQtClipboardHook(); }
  void cleanupTestCase() { SetClipboardHook(nullptr); }

  void roundTrip() {
    // The length 5 counts UTF-16 units: two CJK characters, CR, LF and x. A result of 0 means the
    // text was put.
    QCOMPARE(PutClipboardText(nullptr, u"学会\r\nx", 5), 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("学会\r\nx"));
    MemoryBlock block = GetClipboardTextHandle(nullptr);
    QVERIFY(!block.IsNull());
    std::u16string out;
    // CopyClipboardText returns the number of units copied out of the handle's block.
    QCOMPARE(CopyClipboardText(nullptr, block, out), 5);
    QVERIFY(out == u"学会\r\nx");
  }

  // The text is set straight on the Qt clipboard, as another program would set it. GetText turns
  // each lone LF into CR LF and leaves an existing CR LF as it is, so no CR is doubled.
  void lineFeedsFromOtherPrograms() {
    QGuiApplication::clipboard()->setText(QStringLiteral("a\nb\r\nc\n"));
    std::u16string text;
    QCOMPARE(Clipboard().GetText(nullptr, text), kClipboardHasData);
    QVERIFY(text == u"a\r\nb\r\nc\r\n");
  }

  // One SetContent call carries both formats. The RTF goes out as raw bytes under the text/rtf
  // MIME type and reads back byte for byte, and the plain text is still offered beside it.
  void richTextBesideText() {
    ClipboardContent content;
    content.has_text = true;
    content.text = u"plain";
    content.has_rtf = true;
    content.rtf = "{\\rtf1\\ansi plain}";
    QCOMPARE(Clipboard().SetContent(nullptr, content), kClipboardOk);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data != nullptr);
    QVERIFY(data->hasFormat(QStringLiteral("text/rtf")));
    QCOMPARE(data->data(QStringLiteral("text/rtf")), QByteArray("{\\rtf1\\ansi plain}"));
    std::string rtf;
    QCOMPARE(Clipboard().GetRtf(nullptr, rtf), kClipboardHasData);
    QVERIFY(rtf == content.rtf);
    std::u16string text;
    QCOMPARE(Clipboard().GetText(nullptr, text), kClipboardHasData);
    QVERIFY(text == u"plain");
  }

  void emptiedClipboardHasNoText() {
    // A default ClipboardContent has no text, so after setting it the text handle must be null.
    QCOMPARE(Clipboard().SetContent(nullptr, ClipboardContent{}), kClipboardOk);
    QVERIFY(GetClipboardTextHandle(nullptr).IsNull());
  }
};

}  // namespace qib

QTEST_MAIN(qib::ClipboardQtTest)
#include "qttest_clipboard.moc"
