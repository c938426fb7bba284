// The terminal guard: the terminal modes saved at Start and a restore
// string built from terminfo at Start are put back by Stop, at exit, and
// by the handlers of SIGTERM, SIGHUP, SIGINT and the fatal signals, with
// tcsetattr, fcntl, poll and write alone, which a signal handler may call.
//
// A parent may leave the terminal non-blocking (O_NONBLOCK is shared by
// every process on the same open terminal). The viewer clears it for its
// run and puts it back at the end; a write that still meets EAGAIN, as when
// the parent sets the flag again meanwhile, waits in poll for the terminal
// to take more instead of spinning.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/terminal_state.h"
#include "console/terminfo.h"

namespace console::terminal {
namespace {

constexpr int kTerminatingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                       SIGABRT, SIGBUS, SIGFPE, SIGILL};

// What the signal handlers may touch: only plain data, filled before the
// first handler is installed.
struct Guard {
  volatile std::sig_atomic_t active = 0;
  termios saved{};
  // The file status flags of standard input and output as found, and
  // whether they could be read.
  int saved_flags[2];
  bool flags_saved[2];
  // The modes the viewer runs in, put back after a suspend.
  termios viewer{};
  char restore[512] = {};
  std::size_t restore_length = 0;
  // What enters the screen again after a suspend.
  char enter[128] = {};
  std::size_t enter_length = 0;
  volatile std::sig_atomic_t suspended = 0;
  // The enter string asks the terminal for reports.
  bool asks = false;
  bool can_stop = false;
  bool exit_hook = false;
};

constinit Guard guard{};

// Appends a terminfo string to `buffer` (of `capacity` bytes, `length`
// used), as far as it fits.
template <std::size_t capacity>
void Append(char (&buffer)[capacity], std::size_t& length, const char* text) {
  length += terminfo::Unpadded(text, buffer + length, capacity - length);
}

void AppendRestore(const char* text) { Append(guard.restore, guard.restore_length, text); }

// The restore without disarming the guard; safe in a signal handler.
void LeaveTerminal() {
  WriteAll(guard.restore, guard.restore_length);
  tcsetattr(STDOUT_FILENO, TCSANOW, &guard.saved);
  for (int fd = STDIN_FILENO; fd <= STDOUT_FILENO; ++fd) {
    if (guard.flags_saved[fd]) fcntl(fd, F_SETFL, guard.saved_flags[fd]);
  }
}

void MakeBlocking() {
  for (int fd = STDIN_FILENO; fd <= STDOUT_FILENO; ++fd) {
    const int flags = guard.saved_flags[fd];
    if (guard.flags_saved[fd] && (flags & O_NONBLOCK) != 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
}

void OnSuspend(int) {
  if (!guard.can_stop) return;
  const int saved_errno = errno;
  if (guard.active != 0) {
    LeaveTerminal();
    guard.suspended = 1;
  }
  // Stop as the default action would, with the terminal already back as
  // the shell expects it.
  SetHandler(SIGTSTP, SIG_DFL, 0);
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
  raise(SIGTSTP);
  // Continued. The shell may have changed the modes meanwhile: they are
  // what the next restore puts back.
  SetHandler(SIGTSTP, OnSuspend, 0);
  if (guard.suspended != 0 && guard.active != 0) {
    guard.suspended = 0;
    termios now{};
    if (tcgetattr(STDOUT_FILENO, &now) == 0) guard.saved = now;
    MakeBlocking();
    tcsetattr(STDOUT_FILENO, TCSANOW, &guard.viewer);
    WriteAll(guard.enter, guard.enter_length);
    // The input reader learns through the resize pipe that the screen
    // must be painted whole, and whether answers are to come.
    const char byte = guard.asks ? 1 : 0;
    if (write(Get().wake[1], &byte, 1) < 0) {
      // The pipe is full: a repaint is already waiting.
    }
  }
  errno = saved_errno;
}

void OnTerminatingSignal(int signal_number) {
  RestoreTerminal();
  // SA_RESETHAND has put the default action back: the signal ends the
  // process as it would have, with a core for the fatal ones.
  raise(signal_number);
}

}  // namespace

bool SaveModes() {
  if (tcgetattr(STDOUT_FILENO, &guard.saved) != 0) return false;
  for (int fd = STDIN_FILENO; fd <= STDOUT_FILENO; ++fd) {
    guard.saved_flags[fd] = fcntl(fd, F_GETFL);
    guard.flags_saved[fd] = guard.saved_flags[fd] >= 0;
  }
  return true;
}

bool WriteAll(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(STDOUT_FILENO, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    pollfd terminal_out = {STDOUT_FILENO, POLLOUT, 0};
    if (poll(&terminal_out, 1, -1) < 0 && errno != EINTR) return false;
    if ((terminal_out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  }
  return true;
}

void BuildRestoreString(int lines) {
  guard.restore_length = 0;
  // Only a terminal with xterm's switchable meta mode (smm) is sent the
  // mode: others may show what they do not know.
  const bool meta_mode = terminfo::String("smm") != nullptr;
  guard.asks = meta_mode;
  if (Get().mouse) AppendRestore(kMouseOff);
  if (meta_mode) AppendRestore(kXtermModesBack);
  AppendRestore(terminfo::String("BD"));  // bracketed paste off, where the terminal has it
  // A frame cut short may leave a scroll region or the line-drawing set.
  AppendRestore(terminfo::Format(terminfo::String("csr"), 0, lines - 1));
  AppendRestore(terminfo::String("rmacs"));
  AppendRestore(terminfo::String("Se"));
  AppendRestore(terminfo::String("sgr0"));
  AppendRestore(terminfo::String("op"));
  // The cursor is shown after leaving the alternate screen: a terminal may
  // restore its visibility with the cursor saved there.
  AppendRestore(terminfo::String("rmcup"));
  AppendRestore(terminfo::String("cnorm"));
  guard.enter_length = 0;
  Append(guard.enter, guard.enter_length, terminfo::String("smcup"));
  if (Get().mouse) Append(guard.enter, guard.enter_length, kMouseOn);
  if (meta_mode) Append(guard.enter, guard.enter_length, kXtermModesOn);
}

// Safe in a signal handler: a flag, write() and tcsetattr() only.
void RestoreTerminal() {
  if (guard.active == 0) return;
  guard.active = 0;
  const int saved_errno = errno;
  // Left while suspended, the terminal is the shell's already.
  if (guard.suspended == 0) LeaveTerminal();
  errno = saved_errno;
}

void EnterTerminal() {
  WriteAll(guard.enter, guard.enter_length);
  if (guard.asks) Get().decoder.AwaitAnswers();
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
  guard.suspended = 0;
  MakeBlocking();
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

void ArmSuspend() {
  // A session leader's process group is orphaned: the kernel discards a
  // stop from the terminal there, as no shell could resume it, so leaving
  // the screen would only make it flicker (and let typed bytes meet the
  // cooked modes meanwhile).
  guard.can_stop = getsid(0) != getpid();
  tcgetattr(STDOUT_FILENO, &guard.viewer);
  SetHandler(SIGTSTP, OnSuspend, 0);
}

void RemoveHandlers() {
  for (const int signal_number : kTerminatingSignals) {
    struct sigaction current {};
    sigaction(signal_number, nullptr, &current);
    if (current.sa_handler == OnTerminatingSignal) SetHandler(signal_number, SIG_DFL, 0);
  }
  SetHandler(SIGWINCH, SIG_DFL, 0);
  SetHandler(SIGTSTP, SIG_DFL, 0);
}

}  // namespace console::terminal
