// The start-up where its files are not what they should be: a FIFO by the
// name the viewer probes in the current folder, and a program file the
// user may run but not read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "e2e/fault_checks.h"
#include "e2e/pty_screen.h"
#include "e2e/test_program.h"
#include "help/state/texts.h"
#include "tests/sanitized.h"
#include "tests/scratch_folder.h"

namespace {

using e2e::PtyScreen;

// Nothing ever opens the FIFO's other end: a probe that waited for it
// would leave a blank screen that ALT-X cannot end.
TEST(FaultStartupTest, AFifoByTheProbedNameDoesNotHoldUpTheStartUp) {
  const e2e::TestProgram program("Title\r\n" + e2e::TopicBytes("START", "The first topic."));
  const tests::ScratchFolder folder("zediru_e2e_startup");
  ASSERT_EQ(::mkfifo(folder.Path(help::kProgramFileName).c_str(), 0600), 0);
  PtyScreen screen;
  ASSERT_TRUE(screen.Start({program.Path()}, {}, folder.Path()));
  ASSERT_TRUE(screen.WaitForText("The first topic.")) << screen.Dump();
  e2e::fault::ExpectAltXEnds(screen);
}

// Run by a user who may execute the program file but not read it, the
// viewer cannot reach its document: it says that nothing was found, ends
// with status 1 after a key, and then, on the terminal it gave back, says
// why in one line of standard error.
TEST(FaultStartupTest, AnUnreadableProgramFileSaysWhyAfterTheTerminalIsBack) {
  constexpr const char* kSetpriv = "/usr/bin/setpriv";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the viewer as user nobody";
  if (::access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "needs " << kSetpriv;
  // A sanitizer build's viewer loads its code from the build tree.
  if (tests::kSanitized && !tests::PassableBy(ZEDIRU_BINARY_DIR "/x", 65534, 65534)) {
    GTEST_SKIP() << "user nobody cannot reach the build tree " ZEDIRU_BINARY_DIR;
  }
  const tests::ScratchFolder folder("zediru_e2e_startup");
  const std::string program = folder.Path("ZEDIRU.exe");
  {
    std::ifstream built(ZEDIRU_PROGRAM, std::ios::binary);
    std::ofstream copy(program, std::ios::binary);
    copy << built.rdbuf();
    ASSERT_TRUE(built && copy) << "cannot copy " << ZEDIRU_PROGRAM;
  }
  ASSERT_EQ(::chmod(program.c_str(), 0711), 0);
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0711), 0);

  PtyScreen screen;
  ASSERT_TRUE(
      screen.Start({kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", program}));
  ASSERT_TRUE(screen.WaitForText(help::kNotFoundText)) << screen.Dump();
  screen.Send("q");
  int status = 0;
  ASSERT_TRUE(screen.WaitExit(status)) << screen.Dump();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  e2e::fault::ExpectTerminalRestored(screen);
  // Written on the alternate screen, the line would have gone with it.
  const std::string line =
      std::string("zediru: ") + help::kUnreadableProgramFile + ": Permission denied";
  ASSERT_TRUE(screen.WaitForText(line)) << screen.Dump();
  int lines = 0;
  for (int row = 1; row <= 25; ++row) lines += screen.Row(row).find("zediru:") != std::string::npos;
  EXPECT_EQ(lines, 1) << screen.Dump();
}

}  // namespace
