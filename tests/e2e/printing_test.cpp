// Printing on a real terminal: ALT-P sends the topic on show to the print
// spooler, a stand-in "lp" first on PATH, and the screen stays as it was;
// a failing spooler leaves the viewer running.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "e2e/pty_screen.h"
#include "e2e/test_program.h"

namespace {

using e2e::PtyScreen;

constexpr char kAltP[] = "\x1bp", kAltX[] = "\x1bx", kDown[] = "\x1b[B", kUp[] = "\x1b[A";

// Lines 3 to 30 of START: a line too long for the paper (as much of it
// as is kept), then enough lines to scroll.
std::string Rest(std::size_t long_line) {
  std::string text(long_line, 'x');
  for (int line = 4; line <= 30; ++line) text.append("\r\nline ").append(std::to_string(line));
  return text;
}

// START as stored: a link, a highlight, a rule, and the rest.
std::string StartTopic() { return "See \x14OTHER\x14 and \x13this\x13.\r\nab~cd\r\n" + Rest(80); }

// What the printer gets for it, every line ended.
std::string StartPrintout() {
  return "See OTHER and \x1b"
         "Ethis\x1b"
         "F.\r\nab" +
         std::string(73, '-') + "\r\n" + Rest(75) + "\r\n";
}

std::string Document() {
  return "Printing\r\n" + e2e::TopicBytes("START", StartTopic()) +
         e2e::TopicBytes("OTHER", "other");
}

class PrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "zediru_e2e_print_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_EQ(::mkdir(dir_.c_str(), 0700), 0) << dir_;
  }
  void TearDown() override {
    std::remove(printed_.c_str());
    std::remove((dir_ + "/lp").c_str());
    ::rmdir(dir_.c_str());
  }

  void WriteSpooler(const std::string& body) {
    const std::string script = dir_ + "/lp";
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    ASSERT_EQ(::chmod(script.c_str(), 0700), 0);
  }

  // Starts the viewer with only the stand-in's directory on PATH.
  void Start() {
    ASSERT_TRUE(screen_.Start({program_.Path()}, {"PATH=" + dir_}));
    ASSERT_TRUE(screen_.WaitForText("See OTHER")) << screen_.Dump();
  }

  // One line down and back up. The viewer takes no key while it prints, so
  // once row 3 has moved the print is over.
  void ScrollDownAndBack() {
    screen_.Send(kDown);
    ASSERT_TRUE(screen_.WaitFor([](const PtyScreen& s) {
      return s.Row(3).find("ab─") != std::string::npos;
    })) << screen_.Dump();
    screen_.Send(kUp);
    ASSERT_TRUE(screen_.WaitForText("See OTHER")) << screen_.Dump();
  }

  std::string Printed() const {
    std::ifstream file(printed_, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  void ExpectExit() {
    screen_.Send(kAltX);
    int status = 0;
    ASSERT_TRUE(screen_.WaitExit(status)) << screen_.Dump();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }

  std::string dir_,
      printed_ = ::testing::TempDir() + "zediru_e2e_printed_" + std::to_string(::getpid());
  e2e::TestProgram program_{Document()};
  PtyScreen screen_;
};

TEST_F(PrintingTest, AltPSendsTheTopicToTheSpooler) {
  WriteSpooler("exec /bin/cat > '" + printed_ + "'");
  Start();
  const std::string before = screen_.Dump();
  screen_.Send(kAltP);
  ScrollDownAndBack();
  EXPECT_EQ(Printed(), StartPrintout());
  EXPECT_EQ(screen_.Dump(), before);
  ExpectExit();
}

TEST_F(PrintingTest, AFailingSpoolerLeavesTheViewerRunning) {
  WriteSpooler("echo 'lp: no printer' >&2; exit 1");
  Start();
  const std::string before = screen_.Dump();
  screen_.Send(kAltP);
  ScrollDownAndBack();
  EXPECT_EQ(screen_.Dump(), before);
  ExpectExit();
}

}  // namespace
