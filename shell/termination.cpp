// The termination signals: a self-pipe written by the handler and read through a
// socket notifier, the answers of message boxes while the program ends, and the
// event loop with the shut-down after it.
#include "shell/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cerrno>

#include "platform/messagebox.h"
#include "shell/frame.h"

namespace qib {
namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT};

int g_pipe[2] = {-1, -1};
bool g_requested = false;

// Async-signal-safe: one write to a non-blocking pipe, errno kept.
void OnTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

// Every box answers without being shown: `agree` gives Yes or OK; otherwise a
// question whose Yes keeps an edit answers Yes and every other box its escape
// answer (Cancel where there is one, No in a Yes/No box, OK in an OK box).
void AnswerMessagesWithoutAsking(bool agree) {
  SetMessageBoxHook([agree](const MessageBoxRequest& request) {
    if (!agree) return UnansweredBoxAnswer(request);
    switch (request.buttons) {
      case MessageButtons::kOk:
      case MessageButtons::kOkCancel: return kIdOk;
      case MessageButtons::kYesNo:
      case MessageButtons::kYesNoCancel: return kIdYes;
    }
    return kIdCancel;
  });
}

void OnTerminationRequested() {
  char bytes[64];
  while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
  }
  if (g_requested) return;
  g_requested = true;
  AnswerMessagesWithoutAsking(false);
  // Ends the main loop and every loop of an open dialog, which returns as
  // cancelled; loops started after this return at once.
  QCoreApplication::exit(0);
}

}  // namespace

bool InstallTerminationSignals() {
  if (g_pipe[0] >= 0) return true;
  if (QCoreApplication::instance() == nullptr) return false;
  if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return false;
  }
  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { OnTerminationRequested(); });
  struct sigaction action{};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  bool installed = true;
  for (int signal : kTerminationSignals) {
    // A signal the program was started with ignored (nohup, a start in the
    // background) stays ignored: whoever started it asked for that.
    struct sigaction current{};
    if (::sigaction(signal, nullptr, &current) != 0) {
      installed = false;
      continue;
    }
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;
    installed = ::sigaction(signal, &action, nullptr) == 0 && installed;
  }
  return installed;
}

bool TerminationRequested() { return g_requested; }

int RunFrameLoop(std::unique_ptr<QibFrame>& frame) {
  const int code = QApplication::exec();
  if (g_requested) AnswerMessagesWithoutAsking(true);
  frame.reset();  // the destruction steps (QibFrame::ShutDown), when Exit has not run them
  return code;
}

}  // namespace qib
