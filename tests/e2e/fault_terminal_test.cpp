// The viewer where it cannot use the terminal: standard input or output
// not a terminal, TERM unset or "dumb". It says so in one line on standard
// error and exits with status 2, drawing nothing and leaving the terminal
// alone. "/?" prints its usage text wherever its output goes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/pty_screen.h"

namespace {

using e2e::PtyScreen;

// A file that does not exist or cannot be opened reads as an empty string, so a check against ""
// also passes where the case never created the file.
std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class FaultTerminalTest : public ::testing::Test {
 protected:
  // Removing a file that is not there merely fails, and the result is ignored, so this can also be
  // called between cases.
  void TearDown() override {
    std::remove(errors_.c_str());
    std::remove(output_.c_str());
  }

  // Runs the viewer in `screen` with `arguments` through sh, its
  // redirections `redirect` naming the output files as "$1" (errors) and
  // "$2" (output), and waits for its exit status.
  int Run(PtyScreen& screen, const std::string& redirect, const std::vector<std::string>& env,
          const std::vector<std::string>& arguments = {}) {
    // "$0" is the viewer's path, the first operand after the script. With exec the viewer takes
    // over the shell's process, so the status waited for is the viewer's own.
    std::string script = "exec \"$0\"";
    // The single quotes keep sh from expanding "/?" as a file name pattern. An argument must not
    // hold a single quote itself.
    for (const std::string& argument : arguments) script += " '" + argument + "'";
    script += " " + redirect;
    EXPECT_TRUE(screen.Start({"/bin/sh", "-c", script, ZEDIRU_PROGRAM, errors_, output_}, env));
    int status = -1;
    EXPECT_TRUE(screen.WaitExit(status)) << screen.Dump();
    return status;
  }

  // Each row must equal exactly 80 blanks, so a single character drawn anywhere on the 25 rows
  // fails the check.
  static bool Blank(const PtyScreen& screen) {
    for (int row = 1; row <= 25; ++row) {
      if (screen.Row(row) != std::string(80, ' ')) return false;
    }
    return true;
  }

  // The process id keeps tests running side by side out of each other's files. output_ is built
  // from errors_, so it must be declared after it.
  const std::string errors_ =
                        ::testing::TempDir() + "zediru_e2e_errors_" + std::to_string(::getpid()),
                    output_ = errors_ + ".out";
};

TEST_F(FaultTerminalTest, NoUsableTerminalIsOneLineOnStandardErrorAndStatus2) {
  const struct {
    const char* what;
    const char* redirect;
    // A bare "TERM" is the unset case, "TERM=" the one set but empty.
    std::vector<std::string> env;
  } cases[] = {
      {"standard input not a terminal", "</dev/null 2>\"$1\"", {}},
      {"standard output not a terminal", ">\"$2\" 2>\"$1\"", {}},
      {"TERM unset", "2>\"$1\"", {"TERM"}},
      {"TERM dumb", "2>\"$1\"", {"TERM=dumb"}},
      {"TERM empty", "2>\"$1\"", {"TERM="}},
      {"TERM unknown", "2>\"$1\"", {"TERM=no-such-terminal"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the case before left: only one case redirects to "$2", and its file would
    // otherwise be read again by those after it.
    TearDown();
    PtyScreen screen;
    const int status = Run(screen, c.redirect, c.env);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    const std::string errors = Contents(errors_);
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(errors.rfind("zediru: ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(errors.back(), '\n') << errors;
    EXPECT_EQ(Contents(output_), "");
    EXPECT_TRUE(Blank(screen)) << screen.Dump();
    EXPECT_FALSE(screen.AltScreen());
    termios now{};
    ASSERT_TRUE(screen.ModesNow(now));
    EXPECT_TRUE(e2e::SameModes(screen.ModesBefore(), now));
  }
}

TEST_F(FaultTerminalTest, UsageTextAndVersionGoWhereverTheOutputGoes) {
  const struct {
    const char* argument;
    const char* output;
  } cases[] = {
      {"/?", "ZEDiru V1.0 - Based on Pelmo V3.0\n\nZEDIRU [topic name]\n"},
      {"--version", "ZEDiru V1.0 - Based on Pelmo V3.0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    PtyScreen screen;
    // All the obstacles at once: no terminal on input, output or errors, and no TERM. Both
    // redirections truncate their files, so the second case does not see the first one's text.
    const int status = Run(screen, "</dev/null >\"$2\" 2>\"$1\"", {"TERM"}, {c.argument});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Contents(output_), c.output);
    EXPECT_EQ(Contents(errors_), "");
    EXPECT_TRUE(Blank(screen)) << screen.Dump();
  }
}

TEST_F(FaultTerminalTest, UsageTextThatCannotBeWrittenIsAFailure) {
  for (const char* argument : {"/?", "--version"}) {
    SCOPED_TRACE(argument);
    PtyScreen screen;
    // /dev/full accepts the open but fails each write with ENOSPC, whose system message ends the
    // expected line.
    const int status = Run(screen, ">/dev/full 2>\"$1\"", {}, {argument});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(Contents(errors_), "zediru: cannot write standard output: No space left on device\n");
    EXPECT_TRUE(Blank(screen)) << screen.Dump();
  }
}

}  // namespace
