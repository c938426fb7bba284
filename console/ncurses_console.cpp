// The terminal console: shows the shared video page through ncursesw and
// reads the terminal's input into the shared queues.
//
// The 80x25 screen stands at the top-left corner of the terminal, so a
// mouse report's cell is the page's cell with no offset; the rest of a
// larger terminal stays blank. A smaller terminal shows a request for
// 80x25 instead, the viewer goes on, and the whole page is drawn again
// once the terminal fits.
//
// Output goes through ncurses alone, one doupdate per send: whenever the
// viewer waits for input, and during long work once the oldest unsent
// change is 33 ms old. Input is read by us, not by ncurses, so that one
// decoder (key_decoder.cpp) serves both consoles. poll() blocks with no
// timeout unless an ESC waits to be told from a sequence, so a viewer at
// rest costs no CPU.
//
// The guard: the terminal modes saved at Start and a restore string built
// from terminfo at Start are put back by Stop, at exit, and by the handlers
// of SIGTERM, SIGHUP, SIGINT and the fatal signals, with tcsetattr and
// write alone, which a signal handler may call.
#include <fcntl.h>
#include <langinfo.h>
#include <ncurses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termcap.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/glyphs.h"
#include "console/video_page.h"

namespace console {
namespace {

// How long an ESC waits for the rest of a sequence. The viewer has no use
// for a lone ESC, so this can be generous for slow links.
constexpr long kEscapeTimeoutMs = 100;
// Long work is shown at about 30 frames a second.
constexpr long kFlushIntervalMs = 33;

constexpr char kTooSmallText[] = "Please make the terminal at least 80x25.";

// xterm button-event tracking, any-motion tracking (so the pointer can
// follow the mouse) and SGR coordinates, which have no 223-column limit.
constexpr char kMouseOn[] = "\033[?1002h\033[?1003h\033[?1006h";
constexpr char kMouseOff[] = "\033[?1006l\033[?1003l\033[?1002l";

// DECSCUSR shapes: blinking block and blinking underline, as the PC's.
constexpr int kBlockShape = 1, kUnderlineShape = 3;
// A shape starting this low in the cell reads as an underline.
constexpr int kUnderlineStart = 4;

// The palette's colours 0-7 in the terminal's order: VGA counts blue,
// green, red where ANSI counts red, green, blue.
constexpr short kTerminalColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                     COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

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

// The state of the terminal side. ncurses itself is global state, so the
// console owns it here, in one place.
struct Terminal {
  bool started = false;
  bool utf8 = false;
  bool mouse = false;
  // Colour: one pair per foreground and background; without 16 colours
  // bright foregrounds are bold; without enough pairs, attributes only.
  bool colour = false;
  bool sixteen = false;
  int pair_offset = 0;
  const char* shape_string = nullptr;  // terminfo Ss, or null

  // The screen as last sent, to send only what changed.
  bool too_small = false;
  int sent_row = -1, sent_column = -1;
  int sent_visible = -1, sent_shape = -1;

  // Page changes not yet sent, and when the oldest was made.
  bool unsent = false;
  long oldest_change_ms = 0;

  KeyDecoder decoder;
  long last_byte_ms = 0;
  bool hangup = false;
  int wake[2] = {-1, -1};  // written by the SIGWINCH handler
};

Guard guard;
Terminal terminal;

// The coarse clock is enough for a 33 ms frame and a 100 ms ESC wait, and
// costs a fraction of the precise one: it is read on every page change.
long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

bool Usable(const char* capability) {
  return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

// --- the guard ---

void AppendRestore(const char* text) {
  if (!Usable(text)) return;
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

void BuildRestoreString() {
  guard.restore_length = 0;
  if (terminal.mouse) AppendRestore(kMouseOff);
  AppendRestore(tigetstr("Se"));
  AppendRestore(tigetstr("sgr0"));
  AppendRestore(tigetstr("op"));
  // The cursor is shown after leaving the alternate screen: a terminal may
  // restore its visibility with the cursor saved there, and ncurses saves
  // one (with the cursor hidden) whenever it scrolls a region.
  AppendRestore(tigetstr("rmcup"));
  AppendRestore(tigetstr("cnorm"));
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

void OnTerminatingSignal(int signal_number) {
  RestoreTerminal();
  // SA_RESETHAND has put the default action back: the signal ends the
  // process as it would have, with a core for the fatal ones.
  raise(signal_number);
}

void OnResize(int) {
  const int saved_errno = errno;
  const char byte = 0;
  if (write(terminal.wake[1], &byte, 1) < 0) {
    // The pipe is full: a resize is already waiting to be seen.
  }
  errno = saved_errno;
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

// --- colours and cells ---

void SetUpColours() {
  Terminal& t = terminal;
  if (!has_colors() || start_color() == ERR) return;
  t.sixteen = COLORS >= 16;
  const int foregrounds = t.sixteen ? 16 : 8;
  const int combinations = foregrounds * 8;
  if (COLOR_PAIRS < combinations) return;
  // With a spare pair every combination gets its own. Without one, pair 0
  // must serve: it is told to be 7 on 0, and black on black takes that
  // combination's place.
  t.pair_offset = COLOR_PAIRS > combinations ? 1 : 0;
  if (t.pair_offset == 0) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  t.colour = true;
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < foregrounds; ++foreground) {
      const int index = foreground + foregrounds * background;
      const int pair = t.pair_offset == 1 ? index + 1 : index == 7 ? 0 : index == 0 ? 7 : index;
      if (pair == 0) continue;
      const short terminal_foreground =
          static_cast<short>(kTerminalColor[foreground & 7] + (foreground & 8));
      init_pair(static_cast<short>(pair), terminal_foreground, kTerminalColor[background]);
    }
  }
}

struct CellLook {
  attr_t attributes;
  short pair;
};

// An attribute byte (foreground + 16 x background, bit 7 blink) as the
// terminal can show it.
CellLook LookOf(std::uint8_t attribute) {
  const Terminal& t = terminal;
  int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  attr_t attributes = (attribute & 0x80) != 0 ? A_BLINK : A_NORMAL;
  if (!t.sixteen && foreground >= 8) {
    attributes |= A_BOLD;
    foreground -= 8;
  }
  if (!t.colour) {
    // Black and blue are the viewer's dark grounds; the others stand out.
    if (background >= 2) attributes |= A_REVERSE;
    return {attributes, 0};
  }
  const int foregrounds = t.sixteen ? 16 : 8;
  const int index = foreground + foregrounds * background;
  const int pair = t.pair_offset == 1 ? index + 1 : index == 7 ? 0 : index == 0 ? 7 : index;
  return {attributes, static_cast<short>(pair)};
}

chtype LinePieceOf(LinePiece piece) {
  switch (piece) {
    case LinePiece::kNone:
      break;
    case LinePiece::kHorizontal:
      return ACS_HLINE;
    case LinePiece::kVertical:
      return ACS_VLINE;
    case LinePiece::kTopLeft:
      return ACS_ULCORNER;
    case LinePiece::kTopRight:
      return ACS_URCORNER;
    case LinePiece::kBottomLeft:
      return ACS_LLCORNER;
    case LinePiece::kBottomRight:
      return ACS_LRCORNER;
    case LinePiece::kTeeRight:
      return ACS_LTEE;
    case LinePiece::kTeeLeft:
      return ACS_RTEE;
    case LinePiece::kTeeUp:
      return ACS_BTEE;
    case LinePiece::kTeeDown:
      return ACS_TTEE;
    case LinePiece::kCross:
      return ACS_PLUS;
    case LinePiece::kShade:
      return ACS_CKBOARD;
    case LinePiece::kBlock:
      return ACS_BLOCK;
    case LinePiece::kArrowLeft:
      return ACS_LARROW;
    case LinePiece::kArrowRight:
      return ACS_RARROW;
    case LinePiece::kArrowUp:
      return ACS_UARROW;
    case LinePiece::kArrowDown:
      return ACS_DARROW;
    case LinePiece::kDiamond:
      return ACS_DIAMOND;
    case LinePiece::kBullet:
      return ACS_BULLET;
    case LinePiece::kDegree:
      return ACS_DEGREE;
    case LinePiece::kPlusMinus:
      return ACS_PLMINUS;
    case LinePiece::kLessEqual:
      return ACS_LEQUAL;
    case LinePiece::kGreaterEqual:
      return ACS_GEQUAL;
    case LinePiece::kPi:
      return ACS_PI;
    case LinePiece::kSterling:
      return ACS_STERLING;
  }
  return 0;
}

// The attribute bytes of one row's cells as they are to be shown. A blank
// shows no foreground, so it takes that of the cell before it when
// both share a background: a cleared stretch after text in another
// foreground then costs no colour change. The pointer's cell keeps its own,
// as inverting it shows the foreground.
void ShownAttributes(const std::uint8_t* cells, int pointer_column,
                     std::uint8_t (&attributes)[kColumns]) {
  constexpr std::uint8_t kBackgroundBits = 0x70, kForegroundBits = 0x0f;
  for (int column = 0; column < kColumns; ++column) {
    std::uint8_t attribute = cells[column * 2 + 1];
    const std::uint8_t previous = column > 0 ? attributes[column - 1] : attribute;
    if (cells[column * 2] == ' ' && column != pointer_column &&
        (previous & kBackgroundBits) == (attribute & kBackgroundBits)) {
      attribute =
          static_cast<std::uint8_t>((attribute & ~kForegroundBits) | (previous & kForegroundBits));
    }
    attributes[column] = attribute;
  }
}

// Row `row` (0-based) of the page, with the pointer's cell inverted.
void DrawRow(int row) {
  const model::Model& m = model::Get();
  const std::uint8_t* cells = m.page.data() + row * kRowBytes;
  const int pointer_column =
      m.pointer_shown && m.pointer_row == row + 1 ? m.pointer_column - 1 : -1;
  std::uint8_t attributes[kColumns];
  ShownAttributes(cells, pointer_column, attributes);
  if (terminal.utf8) {
    cchar_t line[kColumns];
    for (int column = 0; column < kColumns; ++column) {
      CellLook look = LookOf(attributes[column]);
      if (column == pointer_column) look.attributes ^= A_REVERSE;
      const wchar_t glyph[2] = {static_cast<wchar_t>(GlyphFor(cells[column * 2])), L'\0'};
      setcchar(&line[column], glyph, look.attributes, look.pair, nullptr);
    }
    // The n-forms neither wrap nor scroll, not even in the last cell.
    mvadd_wchnstr(row, 0, line, kColumns);
    return;
  }
  chtype line[kColumns];
  for (int column = 0; column < kColumns; ++column) {
    CellLook look = LookOf(attributes[column]);
    if (column == pointer_column) look.attributes ^= A_REVERSE;
    const FallbackGlyph fallback = FallbackFor(cells[column * 2]);
    const chtype glyph = fallback.piece != LinePiece::kNone
                             ? LinePieceOf(fallback.piece)
                             : static_cast<chtype>(static_cast<unsigned char>(fallback.ascii));
    line[column] = glyph | look.attributes | static_cast<chtype>(COLOR_PAIR(look.pair));
  }
  mvaddchnstr(row, 0, line, kColumns);
}

// --- sending ---

// A control string ncurses has no call for (mouse modes, cursor shape).
// putp goes through stdio, not through ncurses' own buffer: flushing at
// once keeps it in its place before the next doupdate.
void SendControl(const char* control) {
  putp(control);
  std::fflush(stdout);
}

bool Fits() { return LINES >= kRows && COLS >= kColumns; }

int CursorVisible() {
  const model::Model& m = model::Get();
  return m.cursor_visible && m.cursor_start <= m.cursor_stop ? 1 : 0;
}

// The shape to send, or -1 when the terminal cannot change it (or need not:
// a hidden cursor has none).
int CursorShape() {
  if (terminal.shape_string == nullptr || CursorVisible() == 0) return -1;
  return model::Get().cursor_start >= kUnderlineStart ? kUnderlineShape : kBlockShape;
}

bool SendNeeded() {
  const Terminal& t = terminal;
  const model::Model& m = model::Get();
  if (!t.started) return false;
  if (std::any_of(m.row_changed.begin(), m.row_changed.end(),
                  [](bool changed) { return changed; })) {
    return true;
  }
  const int shape = CursorShape();
  const int visible = CursorVisible();
  return visible != t.sent_visible ||
         (visible == 1 && (m.row != t.sent_row || m.column != t.sent_column)) ||
         (shape >= 0 && shape != t.sent_shape);
}

void SendCursor() {
  Terminal& t = terminal;
  const model::Model& m = model::Get();
  const int visible = CursorVisible();
  const int shape = CursorShape();
  if (shape >= 0 && shape != t.sent_shape) {
    SendControl(tiparm(t.shape_string, shape));
    t.sent_shape = shape;
  }
  if (visible != t.sent_visible) {
    curs_set(visible);
    t.sent_visible = visible;
  }
  // A hidden cursor stays where the last write left it: moving it would
  // cost bytes in every frame and show nothing.
  leaveok(stdscr, visible == 0 ? TRUE : FALSE);
  if (visible == 0) {
    t.sent_row = t.sent_column = -1;
    return;
  }
  move(m.row - 1, m.column - 1);
  t.sent_row = m.row;
  t.sent_column = m.column;
}

void Send() {
  Terminal& t = terminal;
  model::Model& m = model::Get();
  t.unsent = false;
  if (!Fits()) {
    if (!t.too_small) {
      t.too_small = true;
      erase();
      mvaddnstr(0, 0, kTooSmallText, COLS);
      wnoutrefresh(stdscr);
      doupdate();
    }
    return;
  }
  if (t.too_small) {
    t.too_small = false;
    erase();
    m.row_changed.fill(true);
  }
  for (int row = 0; row < kRows; ++row) {
    if (!m.row_changed[static_cast<std::size_t>(row)]) continue;
    DrawRow(row);
    m.row_changed[static_cast<std::size_t>(row)] = false;
  }
  SendCursor();
  wnoutrefresh(stdscr);
  doupdate();
}

void SendIfNeeded() {
  if (SendNeeded()) Send();
}

// --- input ---

void QueueEvents(const InputEvent* events, int count) {
  for (int i = 0; i < count; ++i) model::Queue(events[i]);
}

void HandleResize() {
  char drain[16];
  while (read(terminal.wake[0], drain, sizeof drain) > 0) {
  }
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  // The terminal may have reflowed what it showed: paint all of it anew.
  clearok(curscr, TRUE);
  terminal.too_small = false;
  model::Get().row_changed.fill(true);
  erase();
}

void ReadBytes() {
  Terminal& t = terminal;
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
  for (ssize_t i = 0; i < n; ++i) QueueEvents(events, t.decoder.Feed(bytes[i], events));
  t.last_byte_ms = NowMs();
}

// Waits up to `timeout_ms` (-1: as long as it takes) for input or a
// resize, then takes in what came. A pending ESC shortens the wait to its
// own timeout, and is decided when that runs out.
void ReadTerminal(int timeout_ms) {
  Terminal& t = terminal;
  if (t.decoder.Pending()) {
    const long left = kEscapeTimeoutMs - (NowMs() - t.last_byte_ms);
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

// Raw input, except that the interrupt character still raises SIGINT,
// which the guard turns into an exit with the terminal restored: users
// expect Ctrl-C to leave a full-screen program. Quit and suspend stay off,
// so that Ctrl-\ neither dumps core nor Ctrl-Z stops a program whose
// screen its user could then not get back.
bool LetInterruptThrough() {
  termios modes{};
  if (tcgetattr(STDOUT_FILENO, &modes) != 0) return false;
  modes.c_lflag |= ISIG;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
  modes.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  if (tcsetattr(STDOUT_FILENO, TCSANOW, &modes) != 0) return false;
  // ncurses puts its own copy of the modes back after a suspend or resize.
  return def_prog_mode() != ERR;
}

}  // namespace

namespace model {

void PageChanged() {
  Terminal& t = terminal;
  if (!t.started) return;
  if (!t.unsent) {
    t.unsent = true;
    t.oldest_change_ms = NowMs();
    return;
  }
  FlushIfDue();
}

// A poll is no wait: what was drawn goes out when the viewer waits, so that
// one pass of the main loop costs one frame.
void PumpInput() {
  if (terminal.started) ReadTerminal(0);
}

}  // namespace model

Error Start() {
  Terminal& t = terminal;
  if (t.started) return Error::kOk;
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) return Error::kNotATerminal;
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0' || std::strcmp(type, "dumb") == 0) {
    return Error::kNoTerminalType;
  }
  // Asked before newterm, which would already write its start-up string.
  char* area = nullptr;
  if (tgetent(nullptr, type) != 1 || tgetstr("cm", &area) == nullptr) return Error::kNoTerminalType;
  if (tcgetattr(STDOUT_FILENO, &guard.saved) != 0) return Error::kNotATerminal;

  std::setlocale(LC_CTYPE, "");
  t.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (newterm(type, stdout, stdin) == nullptr) return Error::kNoTerminalType;
  t.mouse = Usable(tigetstr("kmous")) || std::strstr(type, "xterm") != nullptr;
  const char* shape = tigetstr("Ss");
  t.shape_string = Usable(shape) ? shape : nullptr;
  BuildRestoreString();
  InstallGuard();
  // ncurses flushes after every cursor move until its screen has once
  // been suspended and resumed (and meanwhile sends putp strings through
  // stdio); going through that once now, before anything is drawn, makes
  // every later doupdate a single write.
  endwin();
  doupdate();

  if (raw() == ERR || !LetInterruptThrough() || pipe2(t.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    RestoreTerminal();
    return Error::kTerminalSetup;
  }
  noecho();
  nonl();
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  // Let ncurses move rows with the terminal's own scrolling where it can.
  idlok(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  // A frame goes out whole: no breaking off when a key is typed meanwhile.
  typeahead(-1);
  SetUpColours();
  if (t.mouse) SendControl(kMouseOn);
  SetHandler(SIGWINCH, OnResize, SA_RESTART);

  model::Reset();
  t.started = true;
  t.hangup = false;
  t.sent_row = t.sent_column = t.sent_visible = t.sent_shape = -1;
  return Error::kOk;
}

void Stop() {
  Terminal& t = terminal;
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

bool MouseAvailable() { return terminal.mouse; }

Error WaitInput() {
  Terminal& t = terminal;
  for (;;) {
    // Take in what has come first: a resize changes what is to be sent.
    if (t.started) {
      ReadTerminal(0);
      SendIfNeeded();
    }
    if (model::InputWaiting()) return Error::kOk;
    if (!t.started || t.hangup) return Error::kHangup;
    ReadTerminal(-1);
  }
}

void FlushIfDue() {
  const Terminal& t = terminal;
  if (t.started && t.unsent && NowMs() - t.oldest_change_ms >= kFlushIntervalMs) Send();
}

// The terminal bell has neither pitch nor length.
void Beep(int, float) {
  if (terminal.started) beep();
}

void Pause(int milliseconds) {
  if (terminal.started) SendIfNeeded();
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace console
