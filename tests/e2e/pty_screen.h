// The end-to-end harness: runs a program in a pseudo-terminal (80x25 unless
// asked otherwise), feeds what it writes into a real terminal emulator
// (libvterm, an xterm), and lets a test type at it, read its
// screen cell by cell and wait, with a deadline, for the screen to show
// something or for the program to end.
//
// Rows and columns count from 1, as on the viewer's screen.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/scratch_folder.h"

struct VTerm;
struct VTermScreen;

namespace e2e {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kDeadline = 10s;

struct Colour {
  enum class Kind { kDefault, kIndexed, kRgb } kind = Kind::kDefault;
  int index = -1;  // kIndexed: 0-255; the 16 ANSI colours come so
  int red = 0, green = 0, blue = 0;
};

struct Cell {
  char32_t character = U' ';
  Colour foreground, background;
  bool bold = false, blink = false, reverse = false;
};

class PtyScreen {
 public:
  explicit PtyScreen(int rows = 25, int columns = 80);
  ~PtyScreen();
  PtyScreen(const PtyScreen&) = delete;
  PtyScreen& operator=(const PtyScreen&) = delete;

  // Starts argv[0] (a path) in the terminal, in `cwd` when given, with
  // the test's environment plus TERM (TerminalType()) and LANG=C.UTF-8, then
  // `env`: "NAME=value" sets, a bare "NAME" removes. False when it could
  // not be started. In a sanitizer build the program's reports go to a
  // file, and one found when the screen goes away fails the test.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
             const std::string& cwd = {});

  // Types bytes at the program; false when it took none of them for the
  // length of a deadline (it has stopped reading its input).
  bool Send(std::string_view bytes, std::chrono::milliseconds deadline = kDeadline);
  // An xterm SGR mouse report for a 1-based cell: button 0 left, 1
  // middle, 2 right, 64/65 the wheel.
  static std::string SgrMouse(int button, int row, int column, bool press);

  // Reads the program's output until `ready` holds or the deadline
  // passes; false then.
  bool WaitFor(const std::function<bool(const PtyScreen&)>& ready,
               std::chrono::milliseconds deadline = kDeadline);
  // WaitFor some row to contain `text` (UTF-8).
  bool WaitForText(std::string_view text, std::chrono::milliseconds deadline = kDeadline);

  // Waits for the program to end and gives its waitpid status; false when
  // it is still running at the deadline.
  bool WaitExit(int& status, std::chrono::milliseconds deadline = kDeadline);

  // The screen as the terminal shows it.
  std::string Row(int row) const;  // UTF-8, blanks for empty cells
  bool Contains(std::string_view text) const;
  Cell CellAt(int row, int column) const;
  std::string Dump() const;  // every row, for failure messages
  bool AltScreen() const { return alt_screen_; }
  bool CursorVisible() const { return cursor_visible_; }
  bool MouseTracking() const { return mouse_tracking_; }
  int Bells() const { return bells_; }

  // The terminal changes size, as when its window is resized.
  void Resize(int rows, int columns);
  // The terminal goes away (its master side is closed).
  void Hangup();

  // Before Start: the emulator's answers to the program's queries are
  // dropped, so that a test can send its own, as a slow link delivers them.
  void HoldAnswers() { hold_answers_ = true; }

  // Before Start: the program finds its terminal non-blocking, as some
  // parent programs leave it. Whether it is so now, once it has started.
  void LeaveNonBlocking() { non_blocking_ = true; }
  bool NonBlockingNow() const;

  // The terminal's modes before the program started, and now.
  const termios& ModesBefore() const { return modes_before_; }
  bool ModesNow(termios& modes) const;

  pid_t Pid() const { return pid_; }

 private:
  // Feeds output that arrives within `timeout_ms` to the emulator.
  void Pump(int timeout_ms);
  friend struct EmulatorCallbacks;

  int rows_, columns_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  int slave_ = -1;  // kept open so the modes can be read after the end
  int pid_fd_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  termios modes_before_{};
  bool alt_screen_ = false;
  bool cursor_visible_ = true;
  bool mouse_tracking_ = false;
  bool non_blocking_ = false;
  bool hold_answers_ = false;
  int bells_ = 0;
  // A folder of the screen's own for the sanitizer's report, so that no
  // report left by another run, under a pid used again, is taken for one.
  tests::ScratchFolder sanitizer_folder_{"zediru_e2e_sanitizer"};
  std::string sanitizer_log_ = sanitizer_folder_.Path("report");  // the runtime adds ".<pid>"
};

// Whether two sets of terminal modes are the same in every flag and
// control character.
bool SameModes(const termios& a, const termios& b);

// Text as UTF-8.
std::string Utf8(std::u32string_view text);

}  // namespace e2e
