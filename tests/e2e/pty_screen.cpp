// The pseudo-terminal harness: openpty and a forked child on its slave
// side; the parent reads the master side into libvterm. Every wait is a
// poll() on the master (and on a pidfd for the child's end) bounded by the
// caller's deadline, so a test never sleeps for a fixed time.
#include "e2e/pty_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "e2e/terminal_type.h"
#include "format/utf8.h"

// Runs a program on a pseudo-terminal and keeps what it draws as a grid of cells that tests can
// query. Start() forks the child. From then on Pump() is the one place where its output is read
// and fed to the emulator, so the screen moves on only while a caller is in Send(), WaitFor() or
// WaitExit(). The emulator calls back into the same object during that feeding, to record terminal
// state and to answer queries. The parent keeps the slave side open too, which lets the terminal
// modes be read after the child has ended. Rows and columns are counted from 1 here and from 0 in
// libvterm.
extern char** environ;

namespace e2e {

struct EmulatorCallbacks {
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* screen = static_cast<PtyScreen*>(user);
    if (prop == VTERM_PROP_ALTSCREEN) screen->alt_screen_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORVISIBLE) screen->cursor_visible_ = value->boolean != 0;
    if (prop == VTERM_PROP_MOUSE) screen->mouse_tracking_ = value->number != VTERM_PROP_MOUSE_NONE;
    return 1;
  }
  static int OnBell(void* user) {
    ++static_cast<PtyScreen*>(user)->bells_;
    return 1;
  }
  // Answers to the program's queries go back to it.
  static void OnOutput(const char* bytes, std::size_t length, void* user) {
    const auto* screen = static_cast<PtyScreen*>(user);
    if (screen->hold_answers_) return;
    const int master = screen->master_;
    if (master >= 0 && write(master, bytes, length) < 0) {
      // The program has gone; nobody is left to answer.
    }
  }
};

namespace {

// The entries are positional: the fourth is the property change and the fifth the bell. Damage,
// cursor moves and scrollback need no callback, because cells are read from the screen on demand.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, EmulatorCallbacks::OnTermProp, EmulatorCallbacks::OnBell,
    nullptr, nullptr, nullptr};

// Copies the runner's environment without the terminal settings, adds its own, then applies the
// changes in order. "PATH=/x" replaces an inherited PATH, while a bare "PATH" only removes it. As
// the changes come last, they can replace TERM and LANG as well.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  const auto named = [](const std::string& entry, std::string_view name) {
    // The '=' must follow the name at once, so "TERM" does not match "TERMINFO=...".
    return entry.compare(0, name.size(), name) == 0 && entry.size() > name.size() &&
           entry[name.size()] == '=';
  };
  for (char** p = environ; *p != nullptr; ++p) {
    const std::string entry = *p;
    // The terminal is ours: nothing may say it is another size or kind.
    if (named(entry, "TERM") || named(entry, "LANG") || named(entry, "COLUMNS") ||
        named(entry, "LINES") || entry.compare(0, 3, "LC_") == 0) {
      continue;
    }
    env.push_back(entry);
  }
  env.push_back("TERM=" + TerminalType());
  env.push_back("LANG=C.UTF-8");
  for (const std::string& change : extra) {
    const std::string name = change.substr(0, change.find('='));
    env.erase(std::remove_if(env.begin(), env.end(),
                             [&](const std::string& entry) { return named(entry, name); }),
              env.end());
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

// The sanitizers' options as the test has them, with their reports sent
// to `log` instead of the terminal, where nobody would read them.
std::vector<std::string> SanitizerLogOptions(const std::string& log) {
  std::vector<std::string> options;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* given = std::getenv(name);
    std::string value = given != nullptr && *given != '\0' ? std::string(given) + ":" : "";
    // log_path goes after the options already given, because the sanitizers let a later setting
    // override an earlier one.
    options.push_back(std::string(name) + "=" + value + "log_path=" + log);
  }
  return options;
}

// Never negative, since poll() would take a negative timeout as waiting without end. Less than a
// whole millisecond counts as 0, which callers treat as the deadline reached.
long MsLeft(std::chrono::steady_clock::time_point end) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  return std::max<long>(0, static_cast<long>(left.count()));
}

Colour ColourOf(const VTermColor& colour, bool foreground) {
  Colour result;
  // Tested before the kind of colour, because libvterm flags a default colour in addition to
  // marking it indexed or RGB. Such a cell yields a Colour as constructed.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return result;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    result.kind = Colour::Kind::kIndexed;
    result.index = colour.indexed.idx;
    return result;
  }
  result.kind = Colour::Kind::kRgb;
  result.red = colour.rgb.red;
  result.green = colour.rgb.green;
  result.blue = colour.rgb.blue;
  return result;
}

}  // namespace

std::string Utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) format::AppendUtf8(c, out);
  return out;
}

// Compares the four flag words and the control characters. Line speeds and the line discipline are
// left out.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

PtyScreen::PtyScreen(int rows, int columns) : rows_(rows), columns_(columns) {
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  // libvterm keeps the raw pointer to this object, so the object must stay at the same address as
  // long as vterm_ lives.
  vterm_output_set_callback(vterm_, EmulatorCallbacks::OnOutput, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

PtyScreen::~PtyScreen() {
  if (pid_ > 0 && !exited_) {
    // The child is killed and reaped before its report is looked for, so nothing is still being
    // written to it.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (const int fd : {master_, slave_, pid_fd_}) {
    if (fd >= 0) close(fd);
  }
  vterm_free(vterm_);
  if (pid_ <= 0) return;
  // The sanitizers add "." and the process id to log_path, so the name can be worked out only once
  // a child has been started.
  const std::string report_path = sanitizer_log_ + "." + std::to_string(pid_);
  std::ifstream report(report_path);
  if (!report) return;
  ADD_FAILURE() << "the program's sanitizer report:\n"
                << std::string(std::istreambuf_iterator<char>(report), {});
  std::remove(report_path.c_str());
}

bool PtyScreen::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& cwd) {
  // One object runs one program: a second Start() after a successful fork is refused.
  if (argv.empty() || pid_ > 0) return false;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return false;
  // Read before the fork, so these are the modes the program finds, for comparison with ModesNow()
  // later.
  if (tcgetattr(slave_, &modes_before_) != 0) return false;
  // The child's standard streams share this open file, and so its flags.
  if (non_blocking_ && fcntl(slave_, F_SETFL, fcntl(slave_, F_GETFL) | O_NONBLOCK) != 0) {
    return false;
  }

  // Everything the child needs is built before the fork.
  std::vector<std::string> changes = SanitizerLogOptions(sanitizer_log_);
  // The caller's entries follow the sanitizer options, so a caller that passes ASAN_OPTIONS itself
  // replaces the one with the log path.
  changes.insert(changes.end(), env.begin(), env.end());
  const std::vector<std::string> environment = ChildEnvironment(changes);
  // These arrays only point into argv and environment, which must stay unchanged until the exec.
  // Building them after the fork would mean allocating memory in the child, where another thread's
  // lock may be held for good.
  std::vector<char*> child_argv;
  for (const std::string& arg : argv) child_argv.push_back(const_cast<char*>(arg.c_str()));
  child_argv.push_back(nullptr);
  std::vector<char*> child_env;
  for (const std::string& entry : environment)
    child_env.push_back(const_cast<char*>(entry.c_str()));
  child_env.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    close(master_);
    // Makes the child a session leader with the slave as its controlling terminal and standard
    // streams. Hangup and resize signals reach it through that.
    if (login_tty(slave_) != 0) _exit(126);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    // The test runner may ignore or block signals; the program must not
    // inherit that.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // An exec resets caught signals but keeps ignored ones ignored, hence the loop. The calls for
    // SIGKILL and SIGSTOP simply fail.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
      signal(signal_number, SIG_DFL);
    // No PATH search takes place, so argv[0] must be a path. A failed exec does not make Start()
    // fail; it shows up as exit status 127 in WaitExit().
    execve(child_argv[0], child_argv.data(), child_env.data());
    _exit(127);
  }
  // Pump() reads until nothing is left and Send() relies on EAGAIN; with a blocking master both
  // could hang.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  pid_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  return pid_fd_ >= 0;
}

bool PtyScreen::Send(std::string_view bytes, std::chrono::milliseconds deadline) {
  auto end = std::chrono::steady_clock::now() + deadline;
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EAGAIN) {
      if (MsLeft(end) == 0) return false;
      Pump(10);  // the program is not reading yet: take its output meanwhile
      continue;
    }
    if (n <= 0) return true;  // the terminal has gone: nothing more to type
    bytes.remove_prefix(static_cast<std::size_t>(n));
    // Each accepted piece renews the deadline, so it limits a stall and not the whole transfer.
    end = std::chrono::steady_clock::now() + deadline;
  }
  return true;
}

std::string PtyScreen::SgrMouse(int button, int row, int column, bool press) {
  char report[32];
  // The report puts the column before the row, the reverse of the parameters: a press of button 0
  // at row 3, column 13 is ESC "[<0;13;3M", and its release ends in "m".
  std::snprintf(report, sizeof report, "\x1b[<%d;%d;%d%c", button, column, row, press ? 'M' : 'm');
  return report;
}

// Waits up to timeout_ms for the first output, then takes all that is there without waiting again.
void PtyScreen::Pump(int timeout_ms) {
  if (master_ < 0) return;
  pollfd fd = {master_, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return;
  char bytes[4096];
  for (;;) {
    const ssize_t n = read(master_, bytes, sizeof bytes);
    if (n <= 0) return;
    vterm_input_write(vterm_, bytes, static_cast<std::size_t>(n));
  }
}

bool PtyScreen::WaitFor(const std::function<bool(const PtyScreen&)>& ready,
                        std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // Takes in output that has already arrived before the test, so the condition is checked on a
    // current screen, and at least once even with a deadline of 0.
    Pump(0);
    if (ready(*this)) return true;
    const long left = MsLeft(end);
    if (left == 0) return false;
    Pump(static_cast<int>(left));
  }
}

bool PtyScreen::WaitForText(std::string_view text, std::chrono::milliseconds deadline) {
  return WaitFor([text](const PtyScreen& screen) { return screen.Contains(text); }, deadline);
}

bool PtyScreen::WaitExit(int& status, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!exited_) {
    // A child can be reaped only once, so its status is kept in status_ and later calls return the
    // same value.
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      exited_ = true;
      break;
    }
    const long left = MsLeft(end);
    if (left == 0) return false;
    // Keep reading: a program blocked on a full terminal never ends.
    pollfd fds[2] = {{master_, POLLIN, 0}, {pid_fd_, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left)) > 0 && (fds[0].revents & POLLIN) != 0) Pump(0);
  }
  // Output written just before the end may still be in the terminal, so it is drawn before the
  // caller looks at the screen.
  Pump(0);
  status = status_;
  return true;
}

std::string PtyScreen::Row(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column)
    format::AppendUtf8(CellAt(row, column).character, text);
  return text;
}

// Each row is searched by itself: text that wraps onto the next row is not found.
bool PtyScreen::Contains(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    if (Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

Cell PtyScreen::CellAt(int row, int column) const {
  VTermScreenCell cell{};
  Cell result;
  // A position off the screen gives a Cell as constructed.
  if (vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell) == 0) return result;
  // A cell never written holds 0 and reads as a space, like one blanked with a space. Only the
  // first code point is kept, without combining marks.
  result.character = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  result.foreground = ColourOf(cell.fg, true);
  result.background = ColourOf(cell.bg, false);
  result.bold = cell.attrs.bold != 0;
  result.blink = cell.attrs.blink != 0;
  result.reverse = cell.attrs.reverse != 0;
  return result;
}

std::string PtyScreen::Dump() const {
  std::string text = "\n";
  for (int row = 1; row <= rows_; ++row) {
    text.append(Row(row));
    text.append("|\n");
  }
  return text;
}

void PtyScreen::Resize(int rows, int columns) {
  // The kernel tells the program nothing of a resize to the same size, so
  // it sends no repaint; and libvterm, resizing its main screen, may drop
  // half a UTF-8 character still on its way.
  if (rows == rows_ && columns == columns_) return;
  rows_ = rows;
  columns_ = columns;
  // The emulator changes size before the program hears of it, so the repaint lands on a grid of
  // the new size.
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

void PtyScreen::Hangup() {
  close(master_);
  // With -1, Pump() and OnOutput() do nothing and the destructor does not close the descriptor
  // twice.
  master_ = -1;
}

bool PtyScreen::ModesNow(termios& modes) const { return tcgetattr(slave_, &modes) == 0; }

// The flag belongs to the open file shared with the child's standard streams, so a change made by
// the program is visible here.
bool PtyScreen::NonBlockingNow() const { return (fcntl(slave_, F_GETFL) & O_NONBLOCK) != 0; }

}  // namespace e2e
