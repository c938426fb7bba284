// The mouse services on the in-memory machine: the driver test, the
// conversion of driver positions by screen mode, the button words, and the
// requests each service issues.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mouse/memory_mouse.h"
#include "mouse/mouse.h"

namespace {

namespace memory = mouse::memory;

struct Poll {
  std::int16_t row = 0, column = 0, left = 0, right = 0;
};

// Takes the starting values as a parameter because PollMouse works on its arguments in place:
// without a driver, what they held before the call decides the row and column that come back.
Poll PollOnce(Poll poll = {}) {
  mouse::PollMouse(poll.row, poll.column, poll.left, poll.right);
  return poll;
}

class MouseServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { memory::Reset(); }
};

TEST_F(MouseServicesTest, ConvertsDriverPositionsByScreenMode) {
  // Text mode computes units / 8 + 1, so cx 632 is column 80 and dx 192 is row 25. A cx of 7 gives
  // 1.875 and a dx of 9 gives 2.125, and both round to 2. The graphics modes add no 1, which is
  // why row and column 0 occur there.
  const struct {
    std::uint8_t bios_mode;
    std::uint16_t cx, dx;
    std::int16_t row, column;
  } cases[] = {
      // Text mode: 8 units a cell from 0, halves rounded to even.
      {0x03, 0, 0, 1, 1},
      {0x03, 632, 192, 25, 80},
      {0x03, 0, 4, 2, 1},   // 1.5
      {0x03, 0, 12, 2, 1},  // 2.5
      {0x03, 0, 20, 4, 1},  // 3.5
      {0x03, 7, 9, 2, 2},
      // 320-pixel modes halve the column alone.
      {0x13, 5, 77, 77, 2},        // 2.5
      {0x13, 639, 199, 199, 320},  // 319.5
      {0x04, 3, 10, 10, 2},        // 1.5
      {0x0D, 1, 0, 0, 0},          // 0.5
      // Other modes, monochrome text among them, pass the driver's values.
      {0x07, 633, 190, 190, 633},
      {0x12, 639, 479, 479, 639},
  };
  for (const auto& c : cases) {
    memory::Reset();
    // The column count stays at 80 even for the 320-pixel modes, so the differing results here
    // come from the mode number alone.
    memory::SetVideoMode(c.bios_mode, 80);
    memory::PushState({c.cx, c.dx, 0});
    const Poll poll = PollOnce();
    EXPECT_EQ(poll.row, c.row) << "mode " << int{c.bios_mode} << " dx " << c.dx;
    EXPECT_EQ(poll.column, c.column) << "mode " << int{c.bios_mode} << " cx " << c.cx;
  }
}

TEST_F(MouseServicesTest, ReadsTheScreenModeNumberAndColumns) {
  // Mode 3 is the answer for the BIOS modes here without a number of their own, 0xFF included,
  // while 80-column colour text, 0x03, is 0. Note that 0x0F and 0x10 map to 10 and 9, not in
  // rising order. The column count is passed through as it is, even 132.
  const struct {
    std::uint8_t bios_mode, columns;
    std::int16_t mode;
  } cases[] = {
      {0x03, 80, 0},  {0x04, 40, 1}, {0x06, 80, 2},  {0x0D, 40, 7},  {0x0E, 80, 8},
      {0x0F, 80, 10}, {0x10, 80, 9}, {0x11, 80, 11}, {0x12, 80, 12}, {0x13, 40, 13},
      {0x00, 40, 3},  {0x01, 40, 3}, {0x02, 80, 3},  {0x07, 80, 3},  {0xFF, 132, 3},
  };
  for (const auto& c : cases) {
    memory::SetVideoMode(c.bios_mode, c.columns);
    // No case expects -1, so an output that is not written fails the check.
    std::int16_t mode = -1, columns = -1;
    mouse::GetScreenMode(mode, columns);
    // The braces turn the uint8_t into an int; streamed directly it would print as a character.
    EXPECT_EQ(mode, c.mode) << "BIOS mode " << int{c.bios_mode};
    EXPECT_EQ(columns, c.columns) << "BIOS mode " << int{c.bios_mode};
  }
}

TEST_F(MouseServicesTest, ButtonWordGivesLeftAndRight) {
  // Bit 0 is the left button and bit 1 the right; a pressed button reads -1, not 1. Higher bits
  // are ignored: 4 gives neither button and 7 gives both.
  const struct {
    std::uint16_t buttons;
    std::int16_t left, right;
  } cases[] = {{0, 0, 0}, {1, -1, 0}, {2, 0, -1}, {3, -1, -1}, {4, 0, 0}, {7, -1, -1}};
  for (const auto& c : cases) {
    memory::Reset();
    memory::PushState({0, 0, c.buttons});
    // Starts both buttons at 5 to show that a released button is actively written as 0.
    const Poll poll = PollOnce({0, 0, 5, 5});
    EXPECT_EQ(poll.left, c.left) << "buttons " << c.buttons;
    EXPECT_EQ(poll.right, c.right) << "buttons " << c.buttons;
  }
}

TEST_F(MouseServicesTest, PollShowsTheCursorThenReadsIt) {
  memory::PushState({8, 16, 1});
  const Poll poll = PollOnce();
  // Function 1 shows the cursor and 3 reads position and buttons, so a poll has the side effect of
  // leaving the cursor visible.
  EXPECT_EQ(memory::Requests(), (std::vector<std::uint16_t>{1, 3}));
  EXPECT_TRUE(memory::CursorVisible());
  EXPECT_EQ(poll.row, 3);
  EXPECT_EQ(poll.column, 2);
  EXPECT_EQ(poll.left, -1);
}

TEST_F(MouseServicesTest, WithoutADriverNothingIsIssuedAndNothingChanges) {
  for (const memory::Vector vector : {memory::Vector::kNull, memory::Vector::kIret}) {
    memory::Reset();
    memory::SetVector(vector);
    // With a driver this state would give row and column 80 / 8 + 1 = 11 and both buttons pressed,
    // so any use of it would show in the polls below.
    memory::PushState({80, 80, 3});

    std::int16_t function = 3, bx = 11, cx = 22, dx = 33;
    mouse::CallMouseDriver(function, bx, cx, dx);
    EXPECT_EQ(function, 3);
    EXPECT_EQ(bx, 11);
    EXPECT_EQ(cx, 22);
    EXPECT_EQ(dx, 33);

    // The text-mode conversion still runs on what row and column held.
    Poll poll;
    for (int i = 0; i < 3; ++i) {
      // Feeds each result into the next poll. 0 becomes 0 / 8 + 1 = 1, and 1 becomes 1.125,
      // rounded to 1, so the values settle instead of creeping upwards.
      poll = PollOnce(poll);
      EXPECT_EQ(poll.row, 1) << "poll " << i;
      EXPECT_EQ(poll.column, 1) << "poll " << i;
      EXPECT_EQ(poll.left, 0) << "poll " << i;
      EXPECT_EQ(poll.right, 0) << "poll " << i;
    }
    mouse::ShowMouse();
    mouse::HideMouse();
    mouse::ResetMouse();
    EXPECT_TRUE(memory::Requests().empty());
    EXPECT_FALSE(memory::CursorVisible());
  }
}

TEST_F(MouseServicesTest, ShowHideAndResetIssueTheirFunctions) {
  mouse::ShowMouse();
  mouse::ShowMouse();
  // One hide is enough after two shows: shows do not add up, though each call is still issued to
  // the driver.
  mouse::HideMouse();
  EXPECT_FALSE(memory::CursorVisible());
  mouse::ShowMouse();
  mouse::ResetMouse();
  EXPECT_EQ(memory::Requests(), (std::vector<std::uint16_t>{1, 1, 2, 1, 0}));
  EXPECT_FALSE(memory::CursorVisible());
}

TEST_F(MouseServicesTest, RangeIsConvertedForTheScreenMode) {
  const struct {
    std::uint8_t bios_mode;
    std::int16_t top, left, bottom, right;  // after the conversion
  } cases[] = {
      {0x03, 0, 0, 192, 632},    // every value less 8
      {0x13, 8, 16, 200, 1280},  // left and right doubled
      {0x07, 8, 8, 200, 640},    // unchanged
  };
  for (const auto& c : cases) {
    memory::Reset();
    memory::SetVideoMode(c.bios_mode, 80);
    // Declared anew for each case because SetMouseRange overwrites its arguments; reusing them
    // would convert twice. In text mode 640 becomes 632, the driver position that polling reads as
    // column 80.
    std::int16_t top = 8, left = 8, bottom = 200, right = 640;
    mouse::SetMouseRange(top, left, bottom, right);
    EXPECT_EQ(top, c.top) << "mode " << int{c.bios_mode};
    EXPECT_EQ(left, c.left) << "mode " << int{c.bios_mode};
    EXPECT_EQ(bottom, c.bottom) << "mode " << int{c.bios_mode};
    EXPECT_EQ(right, c.right) << "mode " << int{c.bios_mode};
    // Function 7 sets the horizontal range and 8 the vertical one, so left and right go out before
    // top and bottom.
    EXPECT_EQ(memory::Requests(), (std::vector<std::uint16_t>{7, 8}));
  }
}

}  // namespace
