// ALT-G on a real terminal: the window over the page, filtering as the
// reader types and going, BACKSPACE back, a name the name search misses,
// a click on a row and outside, ESC and ALT-X from the window, typed
// UTF-8, and a resize while it is open. Keys and mouse reports are the
// bytes an xterm sends.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "e2e/fault_checks.h"
#include "e2e/pty_screen.h"
#include "e2e/terminal_type.h"
#include "e2e/test_program.h"

namespace {

using e2e::PtyScreen;
using e2e::TopicBytes;

constexpr char kAltG[] = "\x1bg", kEnter[] = "\r", kBackspace[] = "\x7f", kDown[] = "\x1b[B";
constexpr char kEscape[] = "\x1b";

// "A" is begun by the earlier "AB" and given twice.
std::string Document() {
  return "Going\r\n" + TopicBytes("START", "Start here.\r\nline 2") +
         TopicBytes("Printing a topic", "How to print.") + TopicBytes("Keys", "The keys.") +
         TopicBytes("AB", "This is AB.") + TopicBytes("A", "The first A.") +
         TopicBytes("A", "The second A.");
}

class GotoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screen_.Start({program_.Path()}));
    ASSERT_TRUE(screen_.WaitFor([](const PtyScreen& s) {
      return s.Contains("Start here.") && s.Row(25).find("Press ? for Help") != std::string::npos;
    })) << screen_.Dump();
    page_ = screen_.Dump();
  }

  void Open() {
    screen_.Send(kAltG);
    ASSERT_TRUE(screen_.WaitForText("Go to a topic: 6 of 6")) << screen_.Dump();
  }
  void SendAndWait(std::string_view input, std::string_view text) {
    screen_.Send(input);
    EXPECT_TRUE(screen_.WaitForText(text)) << "never showed \"" << text << "\"\n" << screen_.Dump();
  }
  void ExpectPageAsItWas() {
    EXPECT_TRUE(screen_.WaitFor([&](const PtyScreen& s) { return s.Dump() == page_; }))
        << "now:" << screen_.Dump() << "was:" << page_;
  }

  e2e::TestProgram program_{Document()};
  PtyScreen screen_;
  std::string page_;
};

TEST_F(GotoTest, FilterGoAndComeBack) {
  Open();
  EXPECT_TRUE(screen_.Contains("Printing a topic"));
  SendAndWait("pri", "Go to a topic: 1 of 6");
  EXPECT_FALSE(screen_.Contains("Keys"));
  SendAndWait(kEnter, "How to print.");
  EXPECT_FALSE(screen_.Contains("Go to a topic"));
  SendAndWait(kBackspace, "Start here.");
  ExpectPageAsItWas();
  e2e::fault::ExpectAltXEnds(screen_);
}

TEST_F(GotoTest, ANameTheNameSearchMissesShowsItsOwnTopic) {
  Open();
  SendAndWait("a", "Go to a topic: 5 of 6");  // A, A, AB, "Printing a topic", START
  screen_.Send(kDown);
  SendAndWait(kEnter, "The second A.");
}

TEST_F(GotoTest, AClickOnARowGoesAndOneOutsideCloses) {
  if (!e2e::TerminalHasMouse()) GTEST_SKIP() << e2e::TerminalType() << " has no mouse";
  Open();
  SendAndWait("k", "Go to a topic: 1 of 6");
  // The first row of the list is on row 5.
  SendAndWait(PtyScreen::SgrMouse(0, 5, 20, true) + PtyScreen::SgrMouse(0, 5, 20, false),
              "The keys.");
  screen_.Send(kBackspace);
  ASSERT_TRUE(screen_.WaitForText("Start here.")) << screen_.Dump();
  Open();
  screen_.Send(PtyScreen::SgrMouse(0, 24, 2, true) + PtyScreen::SgrMouse(0, 24, 2, false));
  ExpectPageAsItWas();
}

TEST_F(GotoTest, EscapeLeavesThePageAsItWas) {
  Open();
  SendAndWait("zz", "Go to a topic: 0 of 6");
  screen_.Send(kEscape);
  ExpectPageAsItWas();
  // The viewer goes on as before.
  SendAndWait(kAltG, "Go to a topic: 6 of 6");
}

TEST_F(GotoTest, AltXLeavesFromTheWindow) {
  Open();
  e2e::fault::ExpectAltXEnds(screen_);
}

TEST_F(GotoTest, TypedCharactersCodePage437LacksAreRefused) {
  Open();
  const int bells = screen_.Bells();
  SendAndWait("\xe2\x82\xac", "Go to a topic: 6 of 6");  // the euro sign: refused, a beep
  EXPECT_TRUE(screen_.WaitFor([&](const PtyScreen& s) { return s.Bells() > bells; }));
  SendAndWait("\xc3\xa9", "Go to a topic: 0 of 6");  // é is code page 437's 130
  EXPECT_EQ(screen_.CellAt(3, 8).character, U'\u00e9');
}

TEST_F(GotoTest, AResizeWithTheWindowOpenRedrawsIt) {
  // As the resize storm (fault_resize_test.cpp): libvterm's main screen.
  if (!e2e::TerminalHas("smcup")) GTEST_SKIP() << e2e::TerminalType() << " reflows on resize";
  Open();
  SendAndWait("ke", "Go to a topic: 1 of 6");
  const std::string window = screen_.Dump();
  screen_.Resize(20, 60);
  EXPECT_TRUE(screen_.WaitForText("80x23")) << screen_.Dump();
  screen_.Resize(25, 80);
  EXPECT_TRUE(screen_.WaitFor([&](const PtyScreen& s) { return s.Dump() == window; }))
      << "now:" << screen_.Dump() << "was:" << window;
  SendAndWait(kEnter, "The keys.");
}

// The built-in manual, as a new reader would try it: ALT-G, a part of a
// name, ENTER, and back.
TEST(GotoManualTest, TheBuiltInManualGoesToItsKeys) {
  PtyScreen screen;
  ASSERT_TRUE(screen.Start({ZEDIRU_PROGRAM}));
  ASSERT_TRUE(screen.WaitForText("Press ? for Help")) << screen.Dump();
  screen.Send(kAltG);
  ASSERT_TRUE(screen.WaitForText("Go to a topic:")) << screen.Dump();
  screen.Send("keys");
  ASSERT_TRUE(screen.WaitForText("KEYS")) << screen.Dump();
  screen.Send(kEnter);
  EXPECT_TRUE(screen.WaitForText("ALT-G         go to a topic")) << screen.Dump();
  screen.Send(kBackspace);
  EXPECT_TRUE(screen.WaitFor([](const PtyScreen& s) { return !s.Contains("ALT-G  "); }))
      << screen.Dump();
  e2e::fault::ExpectAltXEnds(screen);
}

}  // namespace
