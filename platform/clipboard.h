// The clipboard hook: Unicode text, "Rich Text Format" bytes (text/rtf) and the
// "TransferFile" text that instances hand each other. The shell installs the Qt
// clipboard (platform/qt/clipboard_qt.h); tests install a ScriptedClipboard; with
// neither, a private in-memory clipboard serves, so engines always have one.
#pragma once
#include <string>
#include <string_view>

#include "platform/messagebox.h"  // WindowHandle

namespace qib {

constexpr int kClipboardOk = 0;       // done
constexpr int kClipboardEmpty = 0;    // GetText/GetRtf: nothing of that kind is there
constexpr int kClipboardHasData = 1;  // GetText/GetRtf: the data was there and is returned
constexpr int kClipboardError = -1;   // the clipboard could not be had

// The registered format name of RTF and the MIME type it travels under here.
inline constexpr char kRichTextFormatName[] = "Rich Text Format";
inline constexpr char kRichTextMimeType[] = "text/rtf";
// The first word of the header line of a record-transfer text.
inline constexpr char16_t kTransferFileTag[] = u"TransferFile";

// What is put on the clipboard in one go: emptying it and setting every present part.
struct ClipboardContent {
  bool has_text = false;
  std::u16string text;  // Unicode text, without terminator
  bool has_rtf = false;
  std::string rtf;      // RTF bytes, without terminator
};

class ClipboardHook {
 public:
  virtual ~ClipboardHook() = default;
  // Empties the clipboard and puts the content on it: kClipboardOk or kClipboardError.
  virtual int SetContent(WindowHandle owner, const ClipboardContent& content) = 0;
  // Unicode text: kClipboardHasData with the text, kClipboardEmpty when there is
  // none, kClipboardError when the clipboard cannot be had.
  virtual int GetText(WindowHandle owner, std::u16string& text) = 0;
  // RTF bytes, with the same results.
  virtual int GetRtf(WindowHandle owner, std::string& rtf) = 0;
};

// The installed clipboard.
ClipboardHook& Clipboard();
// Installs a clipboard and returns the one it replaces (null for the built-in
// in-memory one); null restores the built-in one. The caller keeps ownership.
ClipboardHook* SetClipboardHook(ClipboardHook* hook);

// Text from other programs may end lines with LF alone: every LF not preceded by
// CR becomes CR LF, so the readers that end lines at CR see each line.
std::u16string NormalizeClipboardLineEnds(std::u16string_view text);

// True when the text begins with the "TransferFile" header word.
bool IsTransferFileText(std::u16string_view text);

// An in-memory clipboard for tests: installs itself for its lifetime, records
// every call, and can be told to fail. `content` is what another program would
// have put there (fill it to script an outside copy).
class ScriptedClipboard : public ClipboardHook {
 public:
  ScriptedClipboard();
  ~ScriptedClipboard() override;
  ScriptedClipboard(const ScriptedClipboard&) = delete;
  ScriptedClipboard& operator=(const ScriptedClipboard&) = delete;

  int SetContent(WindowHandle owner, const ClipboardContent& content) override;
  int GetText(WindowHandle owner, std::u16string& text) override;
  int GetRtf(WindowHandle owner, std::string& rtf) override;

  ClipboardContent content;
  bool fail = false;  // every call answers kClipboardError
  int set_calls = 0;
  int get_calls = 0;

 private:
  ClipboardHook* previous_ = nullptr;
};

}  // namespace qib
