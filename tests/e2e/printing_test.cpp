// Printing on a real terminal: ALT-P sends the topic on show to the print
// spooler, a stand-in "lp" alone on PATH, and the screen stays as it was;
// a failing spooler leaves the viewer running.
#include <gtest/gtest.h>

#include <string>

#include "e2e/fault_checks.h"
#include "e2e/pty_screen.h"
#include "e2e/test_program.h"
#include "tests/help/stand_in_spooler.h"

namespace {

using e2e::PtyScreen;

using e2e::fault::kAltP;
using e2e::fault::kDown;
using e2e::fault::kUp;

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
  // Starts the viewer with only the stand-in's directory on PATH.
  void Start() {
    ASSERT_TRUE(screen_.Start({program_.Path()}, {"PATH=" + spooler_.Directory()}));
    // The whole first screen: the status row is its last row.
    ASSERT_TRUE(screen_.WaitFor([](const PtyScreen& s) {
      return s.Contains("See OTHER") && s.Row(25).find("Press ? for Help") != std::string::npos;
    })) << screen_.Dump();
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

  help::fixture::StandInSpooler spooler_;
  e2e::TestProgram program_{Document()};
  PtyScreen screen_;
};

TEST_F(PrintingTest, AltPSendsTheTopicToTheSpooler) {
  spooler_.WriteCapturing();
  Start();
  const std::string before = screen_.Dump();
  screen_.Send(kAltP);
  ScrollDownAndBack();
  EXPECT_EQ(spooler_.Printed(), StartPrintout());
  EXPECT_TRUE(screen_.WaitFor([&](const PtyScreen& s) { return s.Dump() == before; }))
      << screen_.Dump() << "was" << before;
  e2e::fault::ExpectAltXEnds(screen_);
}

TEST_F(PrintingTest, AFailingSpoolerLeavesTheViewerRunning) {
  spooler_.Write("echo 'lp: no printer' >&2; exit 1");
  Start();
  const std::string before = screen_.Dump();
  screen_.Send(kAltP);
  ScrollDownAndBack();
  EXPECT_TRUE(screen_.WaitFor([&](const PtyScreen& s) { return s.Dump() == before; }))
      << screen_.Dump() << "was" << before;
  e2e::fault::ExpectAltXEnds(screen_);
}

}  // namespace
