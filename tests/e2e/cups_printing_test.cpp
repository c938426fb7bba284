// Printing through a real print spooler: the packed viewer, with the
// system's lp talking to a cupsd of the test's own, prints the topic on
// show with ALT-P, and the queue's device file receives exactly the
// printer's byte stream, once. A queue that refuses the job and a spooler
// slow to take it leave the viewer running as a failing or slow printer
// must. Skipped where cupsd cannot start, except in CI.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "e2e/cups_spooler.h"
#include "e2e/fault_checks.h"
#include "e2e/pty_screen.h"
#include "e2e/test_program.h"

namespace {

using e2e::PtyScreen;

using e2e::fault::kAltP;
using e2e::fault::kDown;
using e2e::fault::kUp;

// START as stored: a link, a highlight, box-drawing bytes of code page
// 437 (179, 196), a rule, a highlight left open, a line too long for the
// paper, and enough lines to scroll.
std::string StartTopic() {
  std::string text = "See \x14OTHER\x14 and \x13this\x13 \xb3\xc4\xc4.\r\nab~cd\r\n\x13open\r\n";
  text += std::string(80, 'x');
  for (int line = 5; line <= 30; ++line) text.append("\r\nline ").append(std::to_string(line));
  return text;
}

// What the printer must get for it: the link's text, ESC E and ESC F for
// the highlights, the bytes as stored, dashes up to column 75, the long
// line cut at 75 characters, every line ended with CR LF.
std::string StartPrintout() {
  std::string printout =
      "See OTHER and \x1b"
      "Ethis\x1b"
      "F \xb3\xc4\xc4.\r\nab" +
      std::string(73, '-') + "\r\n\x1b" + "Eopen\r\n" + std::string(75, 'x');
  for (int line = 5; line <= 30; ++line) printout.append("\r\nline ").append(std::to_string(line));
  return printout + "\r\n";
}

class CupsPrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (spooler_.Start(why)) return;
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") FAIL() << "cupsd must run in CI: " << why;
    GTEST_SKIP() << "no print spooler of the test's own: " << why;
  }

  void Start() {
    ASSERT_TRUE(screen_.Start({program_.Path()}, spooler_.Environment()));
    ASSERT_TRUE(screen_.WaitFor([](const PtyScreen& s) {
      return s.Contains("See OTHER") && s.Row(25).find("Press ? for Help") != std::string::npos;
    })) << screen_.Dump();
  }

  // ALT-P, then one line down and back up: the viewer takes no key while
  // it prints, so once row 3 has moved the print is over. The screen is
  // then as it was.
  void PrintAndGoOn() {
    const std::string before = screen_.Dump();
    screen_.Send(kAltP);
    screen_.Send(kDown);
    ASSERT_TRUE(screen_.WaitFor([](const PtyScreen& s) {
      return s.Row(3).find("ab─") != std::string::npos;
    })) << screen_.Dump();
    screen_.Send(kUp);
    EXPECT_TRUE(screen_.WaitFor([&](const PtyScreen& s) { return s.Dump() == before; }))
        << screen_.Dump() << "was" << before;
  }

  e2e::CupsSpooler spooler_;
  e2e::TestProgram program_{"Printing\r\n" + e2e::TopicBytes("START", StartTopic()) +
                            e2e::TopicBytes("OTHER", "other")};
  PtyScreen screen_;
};

TEST_F(CupsPrintingTest, AltPPrintsTheTopicOnTheQueue) {
  Start();
  PrintAndGoOn();
  ASSERT_TRUE(spooler_.WaitForCompletedJobs(1)) << spooler_.Jobs() << spooler_.Log();
  EXPECT_EQ(spooler_.Printed(), StartPrintout());
  e2e::fault::ExpectAltXEnds(screen_);
}

// lp fails at once: nothing is printed, nothing shows, the viewer goes on
// and prints again once the queue takes jobs.
TEST_F(CupsPrintingTest, AQueueThatRejectsTheJobLeavesTheViewerRunning) {
  ASSERT_TRUE(spooler_.Reject());
  Start();
  PrintAndGoOn();
  EXPECT_EQ(spooler_.Jobs(), "");
  EXPECT_EQ(spooler_.Printed(), "");
  e2e::fault::ExpectAltXEnds(screen_);
}

// The spooler takes the job only after about a second, well inside the
// time the viewer gives it: the whole job arrives, once.
TEST_F(CupsPrintingTest, ASlowSpoolerGetsTheWholeJobOnce) {
  Start();
  spooler_.Pause();
  // The delay is the fault itself: the spooler answers again after it.
  std::thread resume([this] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    spooler_.Resume();
  });
  PrintAndGoOn();
  resume.join();
  ASSERT_TRUE(spooler_.WaitForCompletedJobs(1)) << spooler_.Jobs() << spooler_.Log();
  EXPECT_EQ(spooler_.Printed(), StartPrintout());
  e2e::fault::ExpectAltXEnds(screen_);
}

}  // namespace
