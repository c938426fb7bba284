// The viewer on a terminal its parent left in an odd state, and under job
// control: a terminal left non-blocking that is slow to read, and a
// suspend and resume from the shell. Each time the terminal comes back as
// it was, and the viewer's screen comes back whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/fault_checks.h"
#include "e2e/pty_screen.h"
#include "e2e/terminal_type.h"
#include "e2e/test_program.h"

namespace {

using e2e::PtyScreen;

std::string LongTopicDocument() {
  std::string text = "Terminal state: line 1";
  for (int line = 2; line <= 60; ++line) text += "\r\nline " + std::to_string(line);
  return "State\r\n" + e2e::TopicBytes("START", text);
}

bool ShowsTheTopic(const PtyScreen& s) {
  return s.Contains("Terminal state: line 1") &&
         s.Row(25).find("Press ? for Help") != std::string::npos;
}

// The process's CPU time so far, in clock ticks, or -1. Its state letter
// goes to `state`.
long CpuTicks(pid_t pid, char* state = nullptr) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return -1;
  // The name may hold blanks; the fields after it do not.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long user = 0, system = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 3 && state != nullptr) *state = field[0];
    if (index == 14) user = std::stol(field);
    if (index == 15) system = std::stol(field);
  }
  return user + system;
}

TEST(FaultTerminalStateTest, ANonBlockingTerminalThatIsNotReadCostsNoCpu) {
  const e2e::TestProgram program(LongTopicDocument());
  PtyScreen screen;
  screen.LeaveNonBlocking();
  ASSERT_TRUE(screen.Start({program.Path()}));
  ASSERT_TRUE(screen.WaitFor(ShowsTheTopic)) << screen.Dump();
  // Each resize back to 80x25 repaints the screen whole, far more than the
  // terminal holds while nobody reads it.
  for (int resize = 0; resize < 200; ++resize) {
    screen.Resize(resize % 2 == 0 ? 24 : 25, 80);
  }
  const long before = CpuTicks(screen.Pid());
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const long after = CpuTicks(screen.Pid());
  ASSERT_GE(before, 0);
  EXPECT_LT(after - before, sysconf(_SC_CLK_TCK) / 5) << "CPU time while the terminal was full";
  ::kill(screen.Pid(), SIGTERM);
  e2e::fault::ExpectEndedBy(screen, SIGTERM);
  EXPECT_TRUE(screen.NonBlockingNow()) << "the terminal's own flag was not put back";
}

// A shell with job control runs the viewer, says when it has stopped, and
// resumes it at a line typed by the test.
constexpr char kJobShell[] = "set -m; \"$0\"; echo; echo suspended; read line; fg";

TEST(FaultTerminalStateTest, SuspendRestoresTheTerminalAndResumeRepaints) {
  const e2e::TestProgram program(LongTopicDocument());
  const struct {
    const char* name;
    const char* keys;  // or SIGTSTP to the viewer
  } cases[] = {
      {"Ctrl-Z", "\x1a"},
      {"SIGTSTP", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyScreen screen;
    ASSERT_TRUE(screen.Start({"/bin/bash", "--norc", "-c", kJobShell, program.Path()}));
    ASSERT_TRUE(screen.WaitFor(ShowsTheTopic)) << screen.Dump();
    const bool alternate = e2e::TerminalHas("smcup"), mouse = e2e::TerminalHasMouse();
    ASSERT_EQ(screen.MouseTracking(), mouse);
    const std::vector<pid_t> viewer = e2e::fault::ChildrenOf(screen.Pid());
    ASSERT_EQ(viewer.size(), 1u);
    if (c.keys != nullptr) {
      screen.Send(c.keys);
    } else {
      ::kill(viewer[0], SIGTSTP);
    }
    ASSERT_TRUE(screen.WaitForText("suspended")) << screen.Dump();
    char state = '?';
    CpuTicks(viewer[0], &state);
    EXPECT_EQ(state, 'T') << "the viewer is not stopped";
    e2e::fault::ExpectTerminalRestored(screen);

    screen.Send("\n");
    ASSERT_TRUE(screen.WaitFor([&](const PtyScreen& s) {
      return s.AltScreen() == alternate && s.MouseTracking() == mouse && ShowsTheTopic(s) &&
             !s.Contains("suspended");
    })) << screen.Dump();
    e2e::fault::ExpectAltXEnds(screen);
  }
}

}  // namespace
