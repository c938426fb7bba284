// The viewer started by its command's name, `zediru`, a relative link to
// the program file as the package installs it: it reads the document of
// the file the link leads to, on the first topic or the one it is given.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "e2e/pty_screen.h"
#include "e2e/test_program.h"
#include "tests/scratch_folder.h"

namespace {

using e2e::PtyScreen;

TEST(CommandName, TheLinkRunsTheViewerOnItsProgramFilesDocument) {
  const e2e::TestProgram program("Reached through a link\r\n" +
                                 e2e::TopicBytes("FIRST", "the first topic") +
                                 e2e::TopicBytes("SECOND", "the second topic"));
  const tests::ScratchFolder bin("zediru_bin");
  // bin/zediru -> ZEDIRU.exe -> the program file.
  ASSERT_EQ(::symlink(program.Path().c_str(), bin.Path("ZEDIRU.exe").c_str()), 0);
  ASSERT_EQ(::symlink("ZEDIRU.exe", bin.Path("zediru").c_str()), 0);
  const struct {
    std::vector<std::string> arguments;
    const char* shown;
  } cases[] = {{{}, "the first topic"}, {{"second"}, "the second topic"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    std::vector<std::string> argv = {bin.Path("zediru")};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    PtyScreen screen;
    ASSERT_TRUE(screen.Start(argv));
    EXPECT_TRUE(screen.WaitFor([&](const PtyScreen& s) {
      return s.Contains(c.shown) && s.Row(25).find("Reached through a link") != std::string::npos;
    })) << screen.Dump();
    screen.Send("\x1bx");
    int status = 0;
    ASSERT_TRUE(screen.WaitExit(status)) << screen.Dump();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

}  // namespace
