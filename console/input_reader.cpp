// The input reader: the terminal's bytes, read by us rather than by the
// terminal library, so that one decoder (key_decoder.cpp) serves both
// consoles, and resizes, told by SIGWINCH through a pipe. poll() blocks
// with no timeout unless an ESC waits to be told from a sequence, so a
// viewer at rest costs no CPU.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/screen_writer.h"
#include "console/terminal_state.h"
#include "console/video_page.h"

namespace console::terminal {
namespace {

void QueueEvents(const InputEvent* events, int count) {
  for (int i = 0; i < count; ++i) model::Queue(events[i]);
}

void HandleResize() {
  char drain[16];
  ssize_t n = 0;
  while ((n = read(Get().wake[0], drain, sizeof drain)) > 0) {
    // A resume that asked the terminal again says so with a 1.
    for (ssize_t i = 0; i < n; ++i) {
      if (drain[i] != 0) Get().decoder.AwaitAnswers();
    }
  }
  // A resize, or a resume after a suspend: either way the terminal's
  // size and contents are to be learnt again.
  RepaintWhole();
}

void ReadBytes() {
  State& t = Get();
  // Read on even when the key queue is full: a mouse release may stand
  // behind the keys, and a viewer waiting for it would otherwise wait for
  // ever. Keys past the queue's room are dropped, as a full keyboard
  // buffer drops them.
  std::uint8_t bytes[256];
  const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    t.hangup = true;  // end of file, or EIO: the terminal has gone
    return;
  }
  InputEvent events[KeyDecoder::kMaxEvents];
  const long now = NowMs();
  for (ssize_t i = 0; i < n; ++i) {
    if (bytes[i] == t.suspend_character) {
      raise(SIGTSTP);
      continue;
    }
    QueueEvents(events, t.decoder.Feed(bytes[i], now, events));
  }
  if (t.decoder.LeftRightMargins() && !t.margins) {
    t.margins = true;
    writer::UseLeftRightMargins();
  }
}

}  // namespace

// Raw input, except that the interrupt character still raises SIGINT,
// which the guard turns into an exit with the terminal restored: users
// expect Ctrl-C to leave a full-screen program. Quit stays off, so that
// Ctrl-\ does not dump core. The suspend character comes in as a byte and
// the reader raises SIGTSTP for the viewer alone: from the terminal the
// signal would go to the whole process group, where a spooler being
// started (not yet in a group of its own) would stop, and the viewer with
// it, waiting for that start.
bool SetInputModes() {
  termios modes{};
  if (tcgetattr(STDOUT_FILENO, &modes) != 0) return false;
  modes.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // Output goes out as written: a line feed moves down and no more.
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  modes.c_lflag |= ISIG;
  modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  Get().suspend_character = modes.c_cc[VSUSP] == _POSIX_VDISABLE ? -1 : modes.c_cc[VSUSP];
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
  modes.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  return tcsetattr(STDOUT_FILENO, TCSANOW, &modes) == 0;
}

void OnResize(int) {
  const int saved_errno = errno;
  const char byte = 0;
  if (write(Get().wake[1], &byte, 1) < 0) {
    // The pipe is full: a resize is already waiting to be seen.
  }
  errno = saved_errno;
}

// A pending ESC shortens the wait to the decoder's deadline, and is
// decided when that passes.
void ReadTerminal(int timeout_ms) {
  State& t = Get();
  if (t.decoder.Pending()) {
    const long left = t.decoder.Deadline() - NowMs();
    if (left <= 0) {
      InputEvent events[KeyDecoder::kMaxEvents];
      QueueEvents(events, t.decoder.Pause(events));
      return;
    }
    if (timeout_ms < 0 || left < timeout_ms) timeout_ms = static_cast<int>(left);
  }
  pollfd fds[2] = {{t.hangup ? -1 : STDIN_FILENO, POLLIN, 0}, {t.wake[0], POLLIN, 0}};
  if (poll(fds, 2, timeout_ms) <= 0) return;
  if ((fds[1].revents & POLLIN) != 0) HandleResize();
  if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadBytes();
}

}  // namespace console::terminal
