// The clipboard hook over QClipboard. Text read back has every lone LF turned into
// CR LF, since other programs here end lines with LF alone.
#include "platform/qt/clipboard_qt.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <memory>

#include "platform/clipboard.h"

namespace qib {
namespace {

QClipboard* SystemClipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// What the clipboard holds, or null with the result to give (none, or no clipboard).
const QMimeData* HeldData(int& result) {
  QClipboard* clipboard = SystemClipboard();
  result = clipboard ? kClipboardEmpty : kClipboardError;
  return clipboard ? clipboard->mimeData() : nullptr;
}

class QtClipboard : public ClipboardHook {
 public:
  int SetContent(WindowHandle, const ClipboardContent& content) override {
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard) return kClipboardError;
    if (!content.has_text && !content.has_rtf) {
      clipboard->clear();
      return kClipboardOk;
    }
    auto data = std::make_unique<QMimeData>();
    if (content.has_text) {
      data->setText(QString::fromUtf16(content.text.data(), static_cast<qsizetype>(content.text.size())));
    }
    if (content.has_rtf) {
      data->setData(QString::fromLatin1(kRichTextMimeType),
                    QByteArray(content.rtf.data(), static_cast<qsizetype>(content.rtf.size())));
    }
    clipboard->setMimeData(data.release());  // the clipboard owns it from here
    return kClipboardOk;
  }

  int GetText(WindowHandle, std::u16string& text) override {
    text.clear();
    int result;
    const QMimeData* data = HeldData(result);
    if (!data || !data->hasText()) return result;
    QString s = data->text();
    text = NormalizeClipboardLineEnds(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()),
                                                          static_cast<size_t>(s.size())));
    return kClipboardHasData;
  }

  int GetRtf(WindowHandle, std::string& rtf) override {
    rtf.clear();
    int result;
    const QMimeData* data = HeldData(result);
    QString type = QString::fromLatin1(kRichTextMimeType);
    if (!data || !data->hasFormat(type)) return result;
    QByteArray bytes = data->data(type);
    rtf.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return kClipboardHasData;
  }
};

}  // namespace

void InstallQtClipboardHook() {
  static QtClipboard clipboard;
  SetClipboardHook(&clipboard);
}

}  // namespace qib
