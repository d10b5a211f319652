// The message-box hook: every box the engines show goes through ShowMessageBox,
// which the shell fills with a Qt box and tests fill with scripted answers.
// Results are the program's button ids (1 OK, 2 Cancel, 6 Yes, 7 No).
#pragma once
#include <functional>
#include <string>

namespace qib {

// An owner window, opaque to the engines; the Qt side casts it to and from QWidget*.
// Engines pass nullptr for none.
struct NativeWindow;
using WindowHandle = NativeWindow*;

// Button ids a box returns.
constexpr int kIdOk = 1;      // OK pressed
constexpr int kIdCancel = 2;  // Cancel pressed (or the box closed)
constexpr int kIdYes = 6;     // Yes pressed
constexpr int kIdNo = 7;      // No pressed

// The buttons a box shows, in this order from the left.
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
// The icon a box shows.
enum class MessageIcon { kNone, kInformation, kQuestion, kWarning, kError };

// The program name every box carries as its title.
inline constexpr char16_t kMessageBoxTitle[] = u"Qib";

struct MessageBoxRequest {
  WindowHandle owner = nullptr;
  std::u16string text;
  std::u16string title = kMessageBoxTitle;
  MessageButtons buttons = MessageButtons::kOk;
  MessageIcon icon = MessageIcon::kInformation;
  int defaultButton = 0;    // 0-based index of the default button among `buttons`
  bool foreground = false;  // bring the box to the front (raise and activate)
  // A question whose Yes keeps an edit that No (or Cancel) would throw away: the
  // questions whether to save an edited record or a changed partial file.
  bool keepsEdit = false;
};

// A hook shows the box and returns the id of the button pressed.
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;

// Installs a hook and returns the one it replaces; an empty hook restores the
// built-in one, which shows nothing, writes the text to stderr and answers with
// the default button.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// Shows a box through the installed hook.
int ShowMessageBox(const MessageBoxRequest& request);

// The answer of a box that nobody answers because the program is ending: Yes to
// a question that keeps an edit, so that no edit is lost on the way out; else the
// escape answer (Cancel where there is one, No in a Yes/No box, OK in an OK box).
int UnansweredBoxAnswer(const MessageBoxRequest& request);

// The ids of the buttons of a kind, left to right (1 to 3 of them).
int MessageButtonCount(MessageButtons buttons);
int MessageButtonId(MessageButtons buttons, int index);

}  // namespace qib
