// The terminal guard: the terminal modes saved at Start and a restore
// string built from terminfo at Start are put back by Stop, at exit, and
// by the handlers of SIGTERM, SIGHUP, SIGINT and the fatal signals, with
// tcsetattr and write alone, which a signal handler may call.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/terminal.h"
#include "console/terminfo.h"

namespace console::terminal {
namespace {

// xterm button-event tracking, any-motion tracking (so the pointer can
// follow the mouse) and SGR coordinates, which have no 223-column limit.
constexpr char kMouseOff[] = "\033[?1006l\033[?1003l\033[?1002l";

constexpr int kTerminatingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                       SIGABRT, SIGBUS, SIGFPE, SIGILL};

// What the signal handlers may touch: only plain data, filled before the
// first handler is installed.
struct Guard {
  volatile std::sig_atomic_t active = 0;
  termios saved{};
  char restore[512] = {};
  std::size_t restore_length = 0;
  bool exit_hook = false;
};

Guard guard;

void AppendRestore(const char* text) {
  if (text == nullptr) return;
  for (const char* p = text; *p != '\0'; ++p) {
    // terminfo padding ("$<5>") is for the terminal driver, not the wire.
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    if (guard.restore_length == sizeof guard.restore) return;
    guard.restore[guard.restore_length++] = *p;
  }
}

void OnTerminatingSignal(int signal_number) {
  RestoreTerminal();
  // SA_RESETHAND has put the default action back: the signal ends the
  // process as it would have, with a core for the fatal ones.
  raise(signal_number);
}

}  // namespace

bool SaveModes() { return tcgetattr(STDOUT_FILENO, &guard.saved) == 0; }

void BuildRestoreString() {
  guard.restore_length = 0;
  if (Get().mouse) AppendRestore(kMouseOff);
  AppendRestore(terminfo::String("Se"));
  AppendRestore(terminfo::String("sgr0"));
  AppendRestore(terminfo::String("op"));
  // The cursor is shown after leaving the alternate screen: a terminal may
  // restore its visibility with the cursor saved there, and ncurses saves
  // one (with the cursor hidden) whenever it scrolls a region.
  AppendRestore(terminfo::String("rmcup"));
  AppendRestore(terminfo::String("cnorm"));
}

// Safe in a signal handler: a flag, write() and tcsetattr() only.
void RestoreTerminal() {
  if (guard.active == 0) return;
  guard.active = 0;
  std::size_t written = 0;
  while (written < guard.restore_length) {
    const ssize_t n = write(STDOUT_FILENO, guard.restore + written, guard.restore_length - written);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) written += static_cast<std::size_t>(n);
  }
  tcsetattr(STDOUT_FILENO, TCSANOW, &guard.saved);
}

void SetHandler(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

void InstallGuard() {
  guard.active = 1;
  for (const int signal_number : kTerminatingSignals) {
    // A signal ignored from the start (nohup) stays ignored: the viewer
    // then sees a closed terminal as the end of its input instead.
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;
    SetHandler(signal_number, OnTerminatingSignal, SA_RESETHAND);
  }
  if (!guard.exit_hook) {
    guard.exit_hook = true;
    std::atexit([] { Stop(); });
  }
}

void RemoveHandlers() {
  for (const int signal_number : kTerminatingSignals) {
    struct sigaction current {};
    sigaction(signal_number, nullptr, &current);
    if (current.sa_handler == OnTerminatingSignal) SetHandler(signal_number, SIG_DFL, 0);
  }
  SetHandler(SIGWINCH, SIG_DFL, 0);
  // ncurses' own suspend handler would redraw a screen we have left.
  SetHandler(SIGTSTP, SIG_DFL, 0);
}

}  // namespace console::terminal
