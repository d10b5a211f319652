// The clipboard hook's registry, the built-in in-memory clipboard, the scripted
// one of the tests, and the line-end repair of text taken from other programs.
#include "platform/clipboard.h"

namespace qib {
namespace {

// One part of what the clipboard holds, copied out when it is there.
template <typename Text>
int Take(bool present, const Text& held, Text& out) {
  // Clearing first means an absent part hands back empty output rather than whatever the caller's
  // buffer held.
  out.clear();
  if (!present) return kClipboardEmpty;
  out = held;
  return kClipboardHasData;
}

// The fallback clipboard: SetContent replaces the whole held content, so setting text alone drops
// any RTF set before; the owner window is ignored.
class MemoryClipboard : public ClipboardHook {
 public:
  int SetContent(WindowHandle, const ClipboardContent& content) override {
    content_ = content;
    return kClipboardOk;
  }
  int GetText(WindowHandle, std::u16string& text) override { return Take(content_.has_text, content_.text, text); }
  int GetRtf(WindowHandle, std::string& rtf) override { return Take(content_.has_rtf, content_.rtf, rtf); }

 private:
  ClipboardContent content_;
};

MemoryClipboard& BuiltIn() {
  static MemoryClipboard clipboard;
  return clipboard;
}

// Null means no hook is installed and the built-in clipboard serves.
ClipboardHook*& Installed() {
  static ClipboardHook* hook = nullptr;
  return hook;
}

}  // namespace

ClipboardHook& Clipboard() { return Installed() ? *Installed() : BuiltIn(); }

ClipboardHook* SetClipboardHook(ClipboardHook* hook) {
  ClipboardHook* previous = Installed();
  Installed() = hook;
  return previous;
}

// The extra sixteenth reserved is room for inserted CRs. Example: "a\nb\r\nc" becomes
// "a\r\nb\r\nc"; the existing CR LF is kept, and a lone CR is left as it is.
std::u16string NormalizeClipboardLineEnds(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out += u'\r';
    out += text[i];
  }
  return out;
}

bool IsTransferFileText(std::u16string_view text) {
  // substr clamps, so text shorter than the tag compares unequal; only the prefix is tested, so
  // "TransferFileX" also matches.
  return text.substr(0, std::char_traits<char16_t>::length(kTransferFileTag)) == kTransferFileTag;
}

// The hook it replaced is restored on destruction, so nested instances must be destroyed in
// reverse order of creation.
ScriptedClipboard::ScriptedClipboard() { previous_ = SetClipboardHook(this); }

ScriptedClipboard::~ScriptedClipboard() { SetClipboardHook(previous_); }

int ScriptedClipboard::SetContent(WindowHandle, const ClipboardContent& c) {
  ++set_calls;
  if (fail) return kClipboardError;
  content = c;
  return kClipboardOk;
}

int ScriptedClipboard::GetText(WindowHandle, std::u16string& text) {
  ++get_calls;
  // The call is counted and the output cleared even when failing, so a failure leaves empty text.
  text.clear();
  return fail ? kClipboardError : Take(content.has_text, content.text, text);
}

int ScriptedClipboard::GetRtf(WindowHandle, std::string& rtf) {
  ++get_calls;
  rtf.clear();
  return fail ? kClipboardError : Take(content.has_rtf, content.rtf, rtf);
}

}  // namespace qib
