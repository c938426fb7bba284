// The terminal console's entry points: Start and Stop put the files of
// terminal_state.h together in the one order that is safe (the guard is armed
// before the first byte that changes the terminal), and the waits decide
// when a frame goes out: whenever the viewer waits for input, and during
// long work once the oldest unsent change is 33 ms old.
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/screen_writer.h"
#include "console/terminal_state.h"
#include "console/terminfo.h"
#include "console/video_page.h"

namespace console {
namespace terminal {
namespace {

// DECSCUSR shapes: blinking block and blinking underline, as the PC's.
constexpr int kBlockShape = 1, kUnderlineShape = 3;
// A shape starting this low in the cell reads as an underline.
constexpr int kUnderlineStart = 4;

constinit State state;

// The cursor as last sent, so that a frame goes out only when it or the
// page changed.
struct SentCursor {
  int visible = -1, row = -1, column = -1, shape = -1;
};
constinit SentCursor sent_cursor;

void ToTerminal(const char* bytes, std::size_t length) {
  if (!WriteAll(bytes, length)) state.hangup = true;
}

int CursorVisible() {
  const model::Model& m = model::Get();
  return m.cursor_visible && m.cursor_start <= m.cursor_stop ? 1 : 0;
}

// The shape to send, or -1 when the terminal cannot change it (or need not:
// a hidden cursor has none).
int CursorShape() {
  if (!writer::CursorShapes() || CursorVisible() == 0) return -1;
  return model::Get().cursor_start >= kUnderlineStart ? kUnderlineShape : kBlockShape;
}

bool SendNeeded() {
  const model::Model& m = model::Get();
  if (!state.started) return false;
  if (std::any_of(m.row_changed.begin(), m.row_changed.end(),
                  [](bool changed) { return changed; })) {
    return true;
  }
  const int shape = CursorShape();
  const int visible = CursorVisible();
  return visible != sent_cursor.visible ||
         (visible == 1 && (m.row != sent_cursor.row || m.column != sent_cursor.column)) ||
         (shape >= 0 && shape != sent_cursor.shape);
}

// The terminal's size, or the terminfo entry's when it cannot tell.
void TerminalSize(int& lines, int& columns) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    lines = size.ws_row;
    columns = size.ws_col;
    return;
  }
  lines = terminfo::Number("lines");
  columns = terminfo::Number("cols");
}

}  // namespace

void Send() {
  model::Model& m = model::Get();
  state.unsent = false;
  writer::Frame frame;
  frame.page = m.page.data();
  if (m.pointer_shown) {
    frame.pointer_row = m.pointer_row;
    frame.pointer_column = m.pointer_column;
  }
  frame.cursor_visible = CursorVisible() == 1;
  frame.cursor_row = m.row;
  frame.cursor_column = m.column;
  frame.cursor_shape = CursorShape();
  writer::Send(frame, ToTerminal);
  m.row_changed.fill(false);
  sent_cursor = {CursorVisible(), m.row, m.column, frame.cursor_shape};
}

void SendIfNeeded() {
  if (SendNeeded()) Send();
}

void RepaintWhole() {
  int lines = 0, columns = 0;
  TerminalSize(lines, columns);
  writer::Resize(lines, columns);
  model::Get().rows_above = PageRowsAbove(lines);
  model::Get().row_changed.fill(true);
}

State& Get() { return state; }

long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

}  // namespace terminal

namespace {

// Long work is shown at about 30 frames a second.
constexpr long kFlushIntervalMs = 33;

}  // namespace

namespace model {

void PageChanged() {
  terminal::State& t = terminal::Get();
  if (!t.started) return;
  if (!t.unsent) {
    t.unsent = true;
    t.oldest_change_ms = terminal::NowMs();
    return;
  }
  FlushIfDue();
}

// A poll is no wait: what was drawn goes out when the viewer waits, so that
// one pass of the main loop costs one frame.
void PumpInput() {
  if (terminal::Get().started) terminal::ReadTerminal(0);
}

}  // namespace model

Error Start() {
  using namespace terminal;
  State& t = Get();
  if (t.started) return Error::kOk;
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) return Error::kNotATerminal;
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0' || std::strcmp(type, "dumb") == 0) {
    return Error::kNoTerminalType;
  }
  // Asked before the screen is opened, which would already write.
  if (!terminfo::Load(type) || terminfo::String("cup") == nullptr) {
    return Error::kNoTerminalType;
  }
  if (!SaveModes()) return Error::kNotATerminal;

  std::setlocale(LC_CTYPE, "");
  t.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  t.mouse = terminfo::String("kmous") != nullptr || std::strstr(type, "xterm") != nullptr;
  int lines = 0, columns = 0;
  TerminalSize(lines, columns);
  BuildRestoreString(lines);
  InstallGuard();
  if (!SetInputModes() || pipe2(t.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    RestoreTerminal();
    return Error::kTerminalSetup;
  }
  EnterTerminal();
  writer::Configure(t.utf8, lines, columns);
  // The writer starts without margins; the reader tells it again.
  t.margins = false;
  sent_cursor = SentCursor{};
  SetHandler(SIGWINCH, OnResize, SA_RESTART);
  ArmSuspend();

  model::Reset();
  model::Get().rows_above = PageRowsAbove(lines);
  t.started = true;
  t.hangup = false;
  return Error::kOk;
}

void Stop() {
  using namespace terminal;
  State& t = Get();
  if (!t.started) return;
  SendIfNeeded();
  t.started = false;
  RemoveHandlers();
  RestoreTerminal();
  for (int& fd : t.wake) {
    close(fd);
    fd = -1;
  }
}

bool MouseAvailable() { return terminal::Get().mouse; }

Error WaitInput() {
  const terminal::State& t = terminal::Get();
  for (;;) {
    // Take in what has come first: a resize changes what is to be sent.
    if (t.started) {
      terminal::ReadTerminal(0);
      terminal::SendIfNeeded();
    }
    if (model::InputWaiting()) return Error::kOk;
    if (!t.started || t.hangup) return Error::kHangup;
    terminal::ReadTerminal(-1);
  }
}

void FlushIfDue() {
  const terminal::State& t = terminal::Get();
  if (t.started && t.unsent && terminal::NowMs() - t.oldest_change_ms >= kFlushIntervalMs) {
    terminal::Send();
  }
}

// Bracketed paste is asked only of a terminal whose description has it
// (BE, BD): others may show what they do not know.
void SetLineEditing(bool on) {
  model::Get().line_editing = on;
  terminal::State& state = terminal::Get();
  if (!state.started || state.paste_marked == on) return;
  const char* mode = terminfo::String(on ? "BE" : "BD");
  if (mode == nullptr) return;
  state.paste_marked = on;
  char bytes[16];
  terminal::WriteAll(bytes, terminfo::Unpadded(mode, bytes, sizeof bytes));
}

// The terminal bell has neither pitch nor length.
void Beep(int, float) {
  if (!terminal::Get().started) return;
  const char* bell = terminfo::String("bel");
  char bytes[16];
  terminal::WriteAll(bytes, terminfo::Unpadded(bell != nullptr ? bell : "\a", bytes, sizeof bytes));
}

void Pause(int milliseconds) {
  if (terminal::Get().started) terminal::SendIfNeeded();
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace console
