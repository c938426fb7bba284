// The terminal changes size under the viewer: a storm of SIGWINCH, some of
// them smaller than 80x23, while it shows a topic and while it scrolls; and
// sizes just short of 80x23 and back. Afterwards the screen is whole again,
// exactly as it was, and the viewer goes on.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "e2e/fault_checks.h"
#include "e2e/pty_screen.h"
#include "e2e/terminal_type.h"
#include "e2e/test_program.h"

namespace {

using e2e::PtyScreen;

constexpr char kTooSmall[] = "at least 80x23";

std::string Document() {
  std::string text = "Resizing: line 1";
  for (int line = 2; line <= 60; ++line) text += "\r\nline " + std::to_string(line);
  return "Resizing\r\n" + e2e::TopicBytes("START", text);
}

class FaultResizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screen_.Start({program_.Path()}));
    ASSERT_TRUE(screen_.WaitFor([](const PtyScreen& s) {
      return s.Contains("Resizing: line 1") &&
             s.Row(25).find("Press ? for Help") != std::string::npos;
    })) << screen_.Dump();
    whole_ = screen_.Dump();
  }

  // Back at 80x25, the screen comes back as it was.
  void ExpectWholeAgain() {
    screen_.Resize(25, 80);
    EXPECT_TRUE(screen_.WaitFor([&](const PtyScreen& s) { return s.Dump() == whole_; }))
        << "now:" << screen_.Dump() << "was:" << whole_;
  }

  e2e::TestProgram program_{Document()};
  PtyScreen screen_;
  std::string whole_;
};

TEST_F(FaultResizeTest, AStormOfResizesLeavesTheScreenWhole) {
  // Without an alternate screen libvterm reflows its main screen at each
  // resize; in a storm one cell of the border now and then reads U+FFFD
  // afterwards, as if a UTF-8 character in flight had been cut. Open.
  if (!e2e::TerminalHas("smcup")) GTEST_SKIP() << e2e::TerminalType() << " reflows on resize";
  std::mt19937 random(20240607);
  std::uniform_int_distribution<int> rows(1, 60), columns(1, 200);
  for (int resize = 0; resize < 500; ++resize) {
    screen_.Resize(rows(random), columns(random));
    // Keys meanwhile: down and back up again, so the page ends where it was.
    if (resize % 50 == 0) screen_.Send(resize % 100 == 0 ? e2e::fault::kDown : e2e::fault::kUp);
  }
  ExpectWholeAgain();
  e2e::fault::ExpectAltXEnds(screen_);
}

TEST_F(FaultResizeTest, TooSmallAsksFor80x23AndComesBackWhole) {
  const struct { int rows, columns; } sizes[] = {{22, 80}, {25, 79}, {10, 30}, {1, 1}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.rows << "x" << size.columns);
    screen_.Resize(size.rows, size.columns);
    if (size.columns >= 40) {
      EXPECT_TRUE(screen_.WaitForText(kTooSmall)) << screen_.Dump();
    }
    ExpectWholeAgain();
  }
  screen_.Resize(40, 120);  // larger: the screen stays at the top left
  EXPECT_TRUE(screen_.WaitFor([](const PtyScreen& s) { return s.Contains("Resizing: line 1"); }));
  ExpectWholeAgain();
  e2e::fault::ExpectAltXEnds(screen_);
}

}  // namespace
