// What the fault tests check after the viewer has been hurt: the terminal
// as it was before, and no process left behind (no zombie among the
// viewer's children while it runs, no spooler still running once it has
// ended). Also a program file grown by a hole, for documents of gigabytes
// that cost no disk.
//
// Header-only, for the end-to-end tests.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pty_screen.h"

namespace e2e::fault {

constexpr char kAltX[] = "\x1bx", kAltP[] = "\x1bp", kDown[] = "\x1b[B", kUp[] = "\x1b[A";

// The terminal's modes are those from before the program, the alternate
// screen is left, the cursor shown and mouse tracking off.
inline void ExpectTerminalRestored(PtyScreen& screen) {
  termios now{};
  ASSERT_TRUE(screen.ModesNow(now));
  EXPECT_TRUE(SameModes(screen.ModesBefore(), now)) << "terminal modes changed";
  EXPECT_TRUE(screen.WaitFor([](const PtyScreen& s) {
    return !s.AltScreen() && s.CursorVisible() && !s.MouseTracking();
  })) << "alternate screen "
      << screen.AltScreen() << ", cursor " << screen.CursorVisible() << ", mouse tracking "
      << screen.MouseTracking();
}

// Waits for the program to end by `signal_number`, then checks the terminal.
inline void ExpectEndedBy(PtyScreen& screen, int signal_number) {
  int status = 0;
  ASSERT_TRUE(screen.WaitExit(status)) << "still running" << screen.Dump();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << "status " << status;
  ExpectTerminalRestored(screen);
}

// Sends ALT-X and waits for a clean exit, then checks the terminal.
inline void ExpectAltXEnds(PtyScreen& screen) {
  screen.Send(kAltX);
  int status = 0;
  ASSERT_TRUE(screen.WaitExit(status)) << "still running" << screen.Dump();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  ExpectTerminalRestored(screen);
}

// Polls `ready` until it holds or the deadline passes; for what the
// screen does not show (files, processes).
template <typename Ready>
bool WaitUntil(Ready ready, std::chrono::milliseconds deadline = kDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The children of a running process, zombies included.
inline std::vector<pid_t> ChildrenOf(pid_t pid) {
  const std::string tid = std::to_string(pid);
  std::ifstream list("/proc/" + tid + "/task/" + tid + "/children");
  std::vector<pid_t> children;
  for (pid_t child = 0; list >> child;) children.push_back(child);
  return children;
}

// Makes the test process the subreaper of everything it starts, so that a
// process the viewer leaves behind when it dies comes to the test, which
// sees whether it still runs.
class ProcessWatch {
 public:
  ProcessWatch() { EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }

  // Once the viewer has been reaped: waits for whatever it left to end,
  // reaping it, and returns how many were still running at the deadline
  // (those are killed).
  int Strays(std::chrono::milliseconds deadline = kDeadline) const {
    const bool none_left = WaitUntil(
        [] {
          pid_t pid = 0;
          while ((pid = ::waitpid(-1, nullptr, WNOHANG)) > 0) {
          }
          return pid < 0 && errno == ECHILD;
        },
        deadline);
    if (none_left) return 0;
    const std::vector<pid_t> strays = ChildrenOf(::getpid());
    for (const pid_t stray : strays) {
      ::kill(stray, SIGKILL);
      ::waitpid(stray, nullptr, 0);
    }
    return static_cast<int>(strays.size());
  }
};

// Appends a hole of `hole` bytes and then `bytes` to the file at `path`.
inline void GrowWithHole(const std::string& path, std::int64_t hole, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  const off_t end = fd >= 0 ? ::lseek(fd, 0, SEEK_END) : -1;
  const bool grown = end >= 0 && ::pwrite(fd, bytes.data(), bytes.size(), end + hole) ==
                                     static_cast<ssize_t>(bytes.size());
  if (fd < 0 || ::close(fd) != 0 || !grown) ADD_FAILURE() << "cannot grow " << path;
}

}  // namespace e2e::fault
