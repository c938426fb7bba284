// The terminal console's output: any video page, cursor and pointer, sent
// through the console's screen writer to a pseudo-terminal that is the process's own standard
// input and output (xterm-256color, UTF-8), and read back through a real
// terminal emulator (libvterm).
//
// Whatever bytes the cells hold, the emulator's screen shows each cell's
// glyph in its place, and the text between the writer's sequences holds no
// DEL and no C1 control: no cell's character ever reaches the terminal as
// a control or the start of an escape sequence.
//
// The console starts once, as in the viewer, so each input is sent as a
// change to the screen the inputs before it left.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "console/console.h"
#include "console/glyphs.h"

namespace {

// Written after each send: an operating-system command no terminal acts
// on, which no cell can produce.
constexpr std::string_view kSentMark = "\x1b]7770;zediru-fuzz-sent\x07";
constexpr auto kOutputDeadline = std::chrono::seconds(5);

// The terminal's side of the pseudo-terminal, read all the time on a
// thread of its own so that the console never blocks on a full buffer.
struct Wire {
  int master = -1;
  std::mutex lock;
  std::condition_variable arrived;
  std::string received;
  VTerm* emulator = nullptr;
  VTermScreen* screen = nullptr;
};

// Never destroyed: the reader thread runs until the process ends, and a
// wire torn down by the static destructors would be written after its end.
Wire& TheWire() {
  static Wire& wire = *new Wire;
  return wire;
}

void Check(bool invariant) {
  if (!invariant) std::abort();
}

void ReadForever() {
  Wire& wire = TheWire();
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(wire.master, buffer, sizeof buffer);
    if (n <= 0) return;
    const std::lock_guard<std::mutex> hold(wire.lock);
    wire.received.append(buffer, static_cast<std::size_t>(n));
    wire.arrived.notify_one();
  }
}

// What the console sent up to the mark, the mark taken off.
std::string TakeSent() {
  Wire& wire = TheWire();
  Check(::write(STDOUT_FILENO, kSentMark.data(), kSentMark.size()) ==
        static_cast<ssize_t>(kSentMark.size()));
  std::unique_lock<std::mutex> hold(wire.lock);
  const bool marked = wire.arrived.wait_for(
      hold, kOutputDeadline, [&] { return std::string_view(wire.received).ends_with(kSentMark); });
  Check(marked);
  std::string sent = wire.received.substr(0, wire.received.size() - kSentMark.size());
  wire.received.clear();
  return sent;
}

// The text between escape sequences as UTF-8: no DEL, no U+0080-U+009F.
void CheckNoStrayControls(std::string_view sent) {
  for (std::size_t at = 0; at < sent.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(sent[at]);
    Check(byte != 0x7F);
    // C1 controls in UTF-8 are C2 80 to C2 9F.
    if (byte == 0xC2 && at + 1 < sent.size()) {
      const auto next = static_cast<std::uint8_t>(sent[at + 1]);
      Check(next < 0x80 || next > 0x9F);
    }
  }
}

void CheckScreenShows(const std::uint8_t* page) {
  const Wire& wire = TheWire();
  for (int row = 0; row < console::kRows; ++row) {
    for (int column = 0; column < console::kColumns; ++column) {
      VTermScreenCell cell{};
      Check(vterm_screen_get_cell(wire.screen, VTermPos{row, column}, &cell) == 1);
      const std::uint8_t byte = page[row * console::kRowBytes + column * 2];
      const char32_t shown = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
      Check(shown == console::GlyphFor(byte) && cell.chars[1] == 0 && cell.width == 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Wire& wire = TheWire();
  ::setenv("TERM", "xterm-256color", 1);
  ::setenv("LANG", "C.UTF-8", 1);
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_CTYPE");
  winsize size{};
  size.ws_row = console::kRows;
  size.ws_col = console::kColumns;
  int slave = -1;
  Check(::openpty(&wire.master, &slave, nullptr, nullptr, &size) == 0);
  Check(::dup2(slave, STDIN_FILENO) >= 0 && ::dup2(slave, STDOUT_FILENO) >= 0);
  ::close(slave);
  std::thread(ReadForever).detach();

  wire.emulator = vterm_new(console::kRows, console::kColumns);
  vterm_set_utf8(wire.emulator, 1);
  wire.screen = vterm_obtain_screen(wire.emulator);
  vterm_screen_enable_altscreen(wire.screen, 1);
  vterm_screen_reset(wire.screen, 1);

  // The console guards the terminal with handlers for the fatal signals,
  // and libFuzzer keeps a handler it finds in place: put back the ones
  // from before, so that a crash is reported and its input kept.
  struct sigaction before[NSIG];
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    ::sigaction(signal_number, nullptr, &before[signal_number]);
  }
  Check(console::Start() == console::Error::kOk);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    ::sigaction(signal_number, &before[signal_number], nullptr);
  }
  const std::string started = TakeSent();
  vterm_input_write(wire.emulator, started.data(), started.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The input, repeated to fill the page: runs of equal cells and cells of
  // every kind alike.
  std::uint8_t page[console::kVideoPageBytes];
  for (int offset = 0; offset < console::kVideoPageBytes; ++offset) {
    page[offset] = data[static_cast<std::size_t>(offset) % size];
    console::VideoPoke(offset, page[offset]);
  }
  const std::uint8_t last = data[size - 1];
  console::Locate(1 + data[0] % console::kRows, 1 + last % console::kColumns, last & 1);
  if ((last & 2) != 0) {
    console::ShowPointer(1 + last % console::kRows, 1 + data[0] % console::kColumns);
  } else {
    console::HidePointer();
  }
  console::Pause(0);  // sends the screen

  const std::string sent = TakeSent();
  CheckNoStrayControls(sent);
  Wire& wire = TheWire();
  vterm_input_write(wire.emulator, sent.data(), sent.size());
  CheckScreenShows(page);
  return 0;
}
