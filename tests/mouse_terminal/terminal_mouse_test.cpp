// The terminal's mouse driver, fed by the in-memory console's reports: cells
// become driver units, a quick click still reaches two polls, the driver's
// cursor follows motion, and show requests never pile up.
#include <gtest/gtest.h>

#include <cstdint>

#include "console/memory_console.h"
#include "mouse/mouse.h"

namespace {

namespace screen = console::memory;

struct Poll {
  std::int16_t row = 0, column = 0, left = 0, right = 0;
};

Poll PollOnce() {
  Poll poll;
  mouse::PollMouse(poll.row, poll.column, poll.left, poll.right);
  return poll;
}

struct Driver {
  std::int16_t buttons = 0, cx = 0, dx = 0;
};

Driver ReadDriver() {
  Driver driver;
  std::int16_t function = 3;
  mouse::CallMouseDriver(function, driver.buttons, driver.cx, driver.dx);
  return driver;
}

console::MouseReport At(int column, int row, int buttons = 0) {
  return {static_cast<std::int16_t>(column), static_cast<std::int16_t>(row),
          static_cast<std::uint8_t>(buttons)};
}

// A left click on the cell at row 6, column 11, press and release together.
void PushClickAsReports() {
  screen::PushMouse(At(10, 5, 1));
  screen::PushMouse(At(10, 5, 0));
}
void PushClickAsBytes() { screen::PushTerminalBytes("\x1b[<0;11;6M\x1b[<0;11;6m"); }

class TerminalMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen::Reset();
    mouse::ResetMouse();
  }
};

TEST_F(TerminalMouseTest, CellsBecomeDriverUnitsWithinTheScreen) {
  const struct {
    int column, row;
    std::int16_t cx, dx;
  } cases[] = {
      {0, 0, 0, 0},    {79, 24, 632, 192},
      {10, 5, 80, 40}, {120, 40, 632, 192},  // a terminal larger than the screen
      {-3, -1, 0, 0},
  };
  for (const auto& c : cases) {
    screen::PushMouse(At(c.column, c.row));
    const Driver driver = ReadDriver();
    EXPECT_EQ(driver.cx, c.cx) << c.column << "," << c.row;
    EXPECT_EQ(driver.dx, c.dx) << c.column << "," << c.row;
  }
}

// A terminal of 24 or 23 rows shows the page from its second row: its
// rows are taken a row lower on the page.
TEST_F(TerminalMouseTest, OnFewerRowsAReportIsTakenARowLower) {
  const struct {
    int lines, row;
    std::int16_t dx;
  } cases[] = {
      {25, 0, 0}, {25, 5, 40}, {24, 0, 8}, {24, 5, 48}, {24, 23, 192}, {23, 0, 8}, {23, 22, 184},
  };
  for (const auto& c : cases) {
    SetUp();
    screen::SetLines(c.lines);
    screen::PushMouse(At(10, c.row));
    EXPECT_EQ(ReadDriver().dx, c.dx) << c.lines << " rows, row " << c.row;
  }
}

TEST_F(TerminalMouseTest, AClickInOneReadReachesTwoPolls) {
  // As decoded reports, and as the bytes a terminal sends in one burst.
  void (*const feeds[])() = {PushClickAsReports, PushClickAsBytes};
  for (const auto feed : feeds) {
    SetUp();
    feed();
    const Poll pressed = PollOnce();
    EXPECT_EQ(pressed.left, -1);
    EXPECT_EQ(pressed.row, 6);
    EXPECT_EQ(pressed.column, 11);
    const Poll released = PollOnce();
    EXPECT_EQ(released.left, 0);
    EXPECT_EQ(released.row, 6);
    EXPECT_EQ(released.column, 11);
    // With nothing new the driver keeps its last state.
    const Poll later = PollOnce();
    EXPECT_EQ(later.left, 0);
    EXPECT_EQ(later.column, 11);
  }
}

TEST_F(TerminalMouseTest, RightAndMiddleButtons) {
  screen::PushMouse(At(0, 0, 2));
  EXPECT_EQ(PollOnce().right, -1);
  screen::PushMouse(At(0, 0, 4));
  const Poll middle = PollOnce();
  EXPECT_EQ(middle.left, 0);
  EXPECT_EQ(middle.right, 0);
}

TEST_F(TerminalMouseTest, NoMouseMeansNoDriver) {
  screen::SetMouseAvailable(false);
  screen::PushMouse(At(10, 5, 1));
  for (int i = 0; i < 3; ++i) {
    const Poll poll = PollOnce();
    EXPECT_EQ(poll.row, 1);
    EXPECT_EQ(poll.column, 1);
    EXPECT_EQ(poll.left, 0);
  }
  EXPECT_EQ(screen::PendingInput(), 1u);  // nobody took the report
  EXPECT_FALSE(screen::PointerState().shown);
}

TEST_F(TerminalMouseTest, TheScreenIsTheViewersTextMode) {
  std::int16_t mode = -1, columns = -1;
  mouse::GetScreenMode(mode, columns);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(columns, 80);
}

TEST_F(TerminalMouseTest, CursorFollowsMotionWhileVisibleAndShowsDoNotPileUp) {
  screen::PushMouse(At(4, 2));  // motion with no button, as from the start
  PollOnce();
  EXPECT_TRUE(screen::PointerState().shown);
  EXPECT_EQ(screen::PointerState().row, 3);
  EXPECT_EQ(screen::PointerState().column, 5);

  screen::PushMouse(At(30, 7));
  PollOnce();
  EXPECT_EQ(screen::PointerState().row, 8);
  EXPECT_EQ(screen::PointerState().column, 31);

  // Many polls, each a show request, then one hide: hidden.
  PollOnce();
  PollOnce();
  mouse::HideMouse();
  EXPECT_FALSE(screen::PointerState().shown);
  // Motion while hidden moves the cursor without showing it.
  screen::PushMouse(At(1, 1));
  ReadDriver();
  EXPECT_FALSE(screen::PointerState().shown);
  mouse::ShowMouse();
  EXPECT_TRUE(screen::PointerState().shown);
  EXPECT_EQ(screen::PointerState().row, 2);
  EXPECT_EQ(screen::PointerState().column, 2);
}

TEST_F(TerminalMouseTest, ATerminalThatReportsOnlyClicksKeepsItsOwnPointer) {
  for (int i = 0; i < 3; ++i) {
    screen::PushMouse(At(10 + i, 5, 1));
    screen::PushMouse(At(10 + i, 5, 0));
    PollOnce();
    PollOnce();
  }
  EXPECT_FALSE(screen::PointerState().shown);
}

TEST_F(TerminalMouseTest, RangeKeepsTheCursorIn) {
  // Text mode takes 8 from each limit: columns 1-41, rows 1-11.
  std::int16_t top = 8, left = 8, bottom = 88, right = 328;
  mouse::SetMouseRange(top, left, bottom, right);
  screen::PushMouse(At(79, 24));
  const Poll poll = PollOnce();
  EXPECT_EQ(poll.row, 11);
  EXPECT_EQ(poll.column, 41);

  // Limits in the wrong order are taken the right way round.
  std::int16_t function = 7, bx = 0, cx = 80, dx = 16;
  mouse::CallMouseDriver(function, bx, cx, dx);
  screen::PushMouse(At(0, 0));
  EXPECT_EQ(ReadDriver().cx, 16);
}

}  // namespace
