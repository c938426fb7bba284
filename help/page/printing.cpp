// Printing: the topic's stored lines as a printer byte stream, sent to the
// system's print spooler, which stands for the printer device.
//
// The spooler ("lp" on PATH) is started without a shell, in a process
// group of its own, with the stream on its standard input through a pipe
// and its output and errors sent to /dev/null, so that nothing it says
// reaches the screen. Every way the spooler can fail is a device error for
// the trap, and none may stop the viewer: the pipe's end is non-blocking
// and every wait on the spooler has a deadline, after which it is killed
// and reaped. SIGPIPE is ignored only while the stream is written, so a
// spooler that quits early is a failed write, not the end of the viewer.
//
// A signal that ends the viewer (SIGTERM, SIGHUP, SIGINT, SIGQUIT) would
// leave the spooler running on its own, so they are held while it runs:
// one that comes gives the spooler up at once, and ends the viewer as soon
// as the spooler is reaped.
#include "help/page/printing.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "help/state/texts.h"
#include "mouse/mouse.h"

namespace help {
namespace {

// Printer columns 1-75 take text; a rule runs up to the last of them.
constexpr int kPrinterEnd = 76;
constexpr char kRuleDash = '-';
constexpr char kEscape = 27;
constexpr char kEmphasisOn = 'E', kEmphasisOff = 'F';
constexpr char kLineEndBytes[] = {'\r', '\n'};

// How long the spooler may leave its input unread, or keep running once
// its input is closed, before it is given up on.
constexpr int kSpoolerPatienceMs = 3000;
constexpr int kPollStepMs = 10;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kEndingSignals) sigaddset(&set, signal_number);
  return set;
}

// Whether a signal that ends the viewer is held, waiting for the print.
bool EndRequested() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (const int signal_number : kEndingSignals) {
    if (sigismember(&pending, signal_number) == 1) return true;
  }
  return false;
}

// The printer device for one print: the spooler's process and the write
// end of its input, with the stream gathered in a fixed buffer. The
// ending signals are held from its making to its end.
class Printer {
 public:
  explicit Printer(ViewState& state) : state_(state) {
    const sigset_t ending = EndingSignals();
    sigprocmask(SIG_BLOCK, &ending, &saved_mask_);
  }
  // Takes a signal that came meanwhile, now that the spooler is gone.
  ~Printer() { sigprocmask(SIG_SETMASK, &saved_mask_, nullptr); }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Starts the spooler; a failure is kDeviceUnavailable, and every later
  // Send is then dropped.
  void Open() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      RecordError(state_, kDeviceUnavailable);
      return;
    }
    if (!Spawn(ends[0])) {
      RecordError(state_, kDeviceUnavailable);
      close(ends[0]);
      close(ends[1]);
      return;
    }
    close(ends[0]);
    fd_ = ends[1];
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved_sigpipe_);
  }

  void Send(char byte) {
    if (used_ == buffer_.size()) Flush();
    buffer_[used_++] = byte;
  }

  // Sends what is buffered, closes the spooler's input and waits for it
  // to end. A failed write, a spooler that does not end in time, or one
  // that ends with a nonzero status is kDeviceIoError.
  void Close() {
    if (pid_ < 0) return;
    Flush();
    if (fd_ >= 0) {
      close(fd_);
      fd_ = -1;
    }
    sigaction(SIGPIPE, &saved_sigpipe_, nullptr);
    if (!Reap() && !failed_) RecordError(state_, kDeviceIoError);
    pid_ = -1;
  }

 private:
  // vfork, not posix_spawn: the child only rearranges its descriptors and
  // mask and execs, so it may run on the viewer's memory (the viewer has
  // one thread, and every ending signal is held), and a failed exec is
  // told back through that memory. Descriptors are moved with close and
  // fcntl, which the viewer imports already, in place of dup2.
  bool Spawn(int read_end) {
    volatile bool exec_failed = false;
    const pid_t pid = vfork();
    if (pid == 0) {
      // Its own group, so that a spooler given up on goes with its
      // children; the signals the print holds are not held for it.
      setpgid(0, 0);
      // F_DUPFD takes the lowest free number: 0 once it is closed.
      bool ready = false;
      if (read_end == STDIN_FILENO) {
        ready = fcntl(read_end, F_SETFD, 0) == 0;
      } else {
        close(STDIN_FILENO);
        ready = fcntl(read_end, F_DUPFD, STDIN_FILENO) == STDIN_FILENO;
      }
      close(STDOUT_FILENO);
      close(STDERR_FILENO);
      ready = ready && open("/dev/null", O_WRONLY) == STDOUT_FILENO &&
              fcntl(STDOUT_FILENO, F_DUPFD, STDERR_FILENO) == STDERR_FILENO;
      if (ready) {
        sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
        // execvp does not write to its arguments; it takes them unconst
        // only for the sake of old callers.
        char* argv[] = {const_cast<char*>(kPrinterCommand), nullptr};
        execvp(kPrinterCommand, argv);
      }
      exec_failed = true;
      _exit(127);
    }
    if (pid < 0) return false;
    if (exec_failed) {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return false;
    }
    pid_ = pid;
    return true;
  }

  // Writes the buffer out, waiting for room at most kSpoolerPatienceMs at
  // a time. After a failure the stream is dropped.
  void Flush() {
    std::size_t sent = 0;
    while (!failed_ && fd_ >= 0 && sent < used_) {
      const ssize_t n = write(fd_, buffer_.data() + sent, used_ - sent);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN && WaitForRoom()) continue;
      Fail();
    }
    used_ = 0;
  }

  // Waits for room in the spooler's input, in steps, so that an ending
  // signal is seen; false when none came in time, or the viewer must end.
  bool WaitForRoom() const {
    const long deadline = NowMs() + kSpoolerPatienceMs;
    pollfd room{fd_, POLLOUT, 0};
    while (!EndRequested() && NowMs() < deadline) {
      if (poll(&room, 1, kPollStepMs) > 0) return true;
    }
    return false;
  }

  void Fail() {
    failed_ = true;
    RecordError(state_, kDeviceIoError);
  }

  // Waits for the spooler to end, killing it once it has had its time or
  // the viewer must end; true when it ended by itself with status 0. It is
  // always reaped.
  bool Reap() {
    const long deadline = NowMs() + (failed_ ? 0 : kSpoolerPatienceMs);
    int status = 0;
    for (;;) {
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !failed_;
      if (done < 0 && errno != EINTR) return false;
      if (NowMs() >= deadline || EndRequested()) break;
      timespec step{0, kPollStepMs * 1'000'000L};
      nanosleep(&step, nullptr);
    }
    kill(-pid_, SIGKILL);
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
  }

  ViewState& state_;
  sigset_t saved_mask_;
  pid_t pid_ = -1;
  int fd_ = -1;
  bool failed_ = false;
  struct sigaction saved_sigpipe_ {};
  std::array<char, 4096> buffer_;
  std::size_t used_ = 0;
};

// One stored line as the printer takes it: at most 75 characters, the
// highlight marker as emphasis on and off (the flag starts off on every
// line, whatever the printer was left in), a rule as dashes to column 75.
void SendLine(Printer& printer, std::string_view line) {
  bool bold = false;
  int column = 1;
  for (const char byte : line) {
    if (static_cast<std::uint8_t>(byte) == format::kHighlightMarker) {
      bold = !bold;
      printer.Send(kEscape);
      printer.Send(bold ? kEmphasisOn : kEmphasisOff);
    } else if (static_cast<std::uint8_t>(byte) == format::kRuleMarker) {
      for (; column < kPrinterEnd; ++column) printer.Send(kRuleDash);
    } else if (column < kPrinterEnd) {
      printer.Send(byte);
      ++column;
    }
  }
  for (const char byte : kLineEndBytes) printer.Send(byte);
}

}  // namespace

void PrintTopic(ViewState& state) {
  Printer printer(state);
  printer.Open();
  const int line_count = state.LineCount;
  for (int line = 1; line <= line_count; ++line) {
    mouse::HideMouse();
    SendLine(printer, state.TopicLines.Line(line));
  }
  printer.Close();
}

}  // namespace help
