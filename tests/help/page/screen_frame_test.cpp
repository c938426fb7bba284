// The screen frame on the in-memory console: every cell of the backdrop and
// the status row, and what the frame leaves behind.
#include "help/page/screen_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/memory_console.h"
#include "help/state/texts.h"
#include "mouse/memory_mouse.h"
#include "mouse/mouse.h"

namespace {

namespace screen = console::memory;

constexpr std::uint8_t kBackdropAttribute = 0x08;  // 8 on 0
constexpr std::uint8_t kStatusAttribute = 0x30;    // 0 on 3

std::string Blanks(std::size_t count) { return std::string(count, ' '); }

class ScreenFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { ScribbleEverywhere(); }
  // Leaves something in every cell for the frame to cover.
  void ScribbleEverywhere() {
    screen::Reset();
    mouse::memory::Reset();
    console::SetColor(14, 5);
    for (int row = 1; row <= 24; ++row) console::PrintLine(std::string(80, 'x'));
    console::PrintText(std::string(80, 'y'));
    console::Locate(12, 40);
  }
  // The view state is far too big for the stack.
  std::unique_ptr<help::ViewState> state_ = std::make_unique<help::ViewState>();
};

TEST_F(ScreenFrameTest, FillsEveryCellOfTheBackdropAndTheStatusRow) {
  const std::string title_61(61, 'T');
  const std::string title_62(62, 'U');
  const std::string title_90 = std::string(80, 'V') + std::string(10, 'W');
  const struct {
    std::string status_line;
    std::string row_25;
  } cases[] = {
      {title_61 + std::string(help::kStatusHint), title_61 + std::string(help::kStatusHint) + " "},
      {title_62, title_62 + Blanks(18)},
      {Blanks(61) + std::string(help::kStatusHint),
       Blanks(61) + std::string(help::kStatusHint) + " "},
      {"", Blanks(80)},
      // Too long for the row: what fits is shown and the page stays put.
      {title_90, std::string(80, 'V')},
  };
  for (const auto& c : cases) {
    ScribbleEverywhere();
    state_->StatusLine.Assign(c.status_line);
    help::DrawFrame(*state_);
    for (int row = 1; row <= 24; ++row) {
      EXPECT_EQ(screen::ScreenRow(row), std::string(80, '\xB1')) << "row " << row;
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(screen::Attribute(row, column), kBackdropAttribute)
            << "row " << row << " column " << column;
      }
    }
    EXPECT_EQ(screen::ScreenRow(25), c.row_25) << c.status_line;
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(screen::Attribute(25, column), kStatusAttribute) << "column " << column;
    }
  }
}

TEST_F(ScreenFrameTest, LeavesStatusColoursTheCursorHomeAndTheMouseHidden) {
  mouse::ShowMouse();
  state_->StatusLine.Assign("Title");
  help::DrawFrame(*state_);
  EXPECT_EQ(screen::Foreground(), 0);
  EXPECT_EQ(screen::Background(), 3);
  EXPECT_EQ(screen::Cursor().row, 1);
  EXPECT_EQ(screen::Cursor().column, 1);
  EXPECT_FALSE(mouse::memory::CursorVisible());
  EXPECT_EQ(mouse::memory::Requests().back(), 2);  // no show after the hide
}

}  // namespace
