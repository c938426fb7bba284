// Page renderer: lines with highlights, rules and clipping in the text
// area, the look of a link, and rows moved inside the video page.
#include "help/page/page_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "mouse/memory_mouse.h"
#include "tests/help/fixture_document.h"

namespace {

using console::memory::Attribute;
using console::memory::ScreenText;

// The character a "~" in a stored line is drawn as, repeated from its own column up to column 75.
constexpr char kRule = '\xC4';
constexpr std::uint8_t kText = 0x17, kHighlight = 0x1F;  // 7 and 15 on 1

class PageRendererTest : public ::testing::Test {
 protected:
  // Tests also call this by hand between cases, so it has to restore the whole screen, the mouse
  // and the colour. It leaves state_ alone.
  void SetUp() override {
    console::memory::Reset();
    mouse::memory::Reset();
    // Every row full of dots, and the blue the main loop sets before drawing.
    for (int row = 1; row <= console::kRows; ++row) {
      console::Locate(row, 1);
      console::PrintText(std::string(console::kColumns, '.'));
    }
    console::SetColor(7, 1);
  }

  // Made once for each test, so values such as TopLine outlast a repeated SetUp().
  std::unique_ptr<help::ViewState> state_ = help::fixture::NewViewState();
};

TEST_F(PageRendererTest, DrawsOnlyTheLinesThereAre) {
  help::fixture::SetTopicLines(*state_, {"one", "two", "three", "four", "five", "six", "seven"});
  help::DrawPage(*state_, 1, 19, 1);
  EXPECT_EQ(ScreenText(3, 1, 9), "...one...");
  EXPECT_EQ(ScreenText(9, 4, 6), "seven.");
  EXPECT_EQ(Attribute(9, 4), kText);
  // DrawPage doesn't blank the rows below the last line: whatever stood there stays, here the
  // dots.
  for (int row = 10; row <= 22; ++row) EXPECT_EQ(ScreenText(row, 1, 80), std::string(80, '.'));
  EXPECT_TRUE(mouse::memory::CursorVisible());

  help::DrawPage(*state_, 7, 0, 20);  // the new bottom line after a scroll
  EXPECT_EQ(ScreenText(22, 4, 5), "seven");
  help::DrawPage(*state_, 8, 0, 1);  // past LineCount: nothing
  EXPECT_EQ(ScreenText(3, 4, 3), "one");
}

TEST_F(PageRendererTest, HighlightSwitchResetsPerLineWhileTheColourCarriesOn) {
  // The literals are split because a hex escape takes every hex digit after it: B, D and E would
  // otherwise join the \x13.
  help::fixture::SetTopicLines(*state_, {"A\x13"
                                         "B",
                                         "C\x13"
                                         "D\x13"
                                         "E",
                                         "F"});
  help::DrawPage(*state_, 1, 1, 1);
  const struct {
    int row, column;
    char character;
    std::uint8_t attribute;
  } cells[] = {{3, 4, 'A', kText},
               {3, 5, 'B', kHighlight},
               {4, 4, 'C', kHighlight},
               {4, 5, 'D', kHighlight},
               {4, 6, 'E', kText}};
  for (const auto& c : cells) {
    EXPECT_EQ(ScreenText(c.row, c.column, 1), std::string(1, c.character));
    EXPECT_EQ(Attribute(c.row, c.column), c.attribute) << c.character;
  }
  EXPECT_EQ(console::memory::Background(), 1);

  help::DrawPage(*state_, 1, 0, 1);   // leaves 15 in force
  help::DrawPage(*state_, 3, 0, 10);  // every call starts in 7
  EXPECT_EQ(Attribute(12, 4), kText);
}

TEST_F(PageRendererTest, RulesAndClippingAtColumn76) {
  const std::string eighty = std::string(40, 'a') + std::string(40, 'b');
  const struct {
    const char* what;
    std::string line;
    std::string columns_4_to_76;
  } cases[] = {
      {"a rule first", "~", std::string(72, kRule) + "."},
      {"a rule after 10 characters", "abcdefghij~", "abcdefghij" + std::string(62, kRule) + "."},
      {"a second rule draws nothing", "~~", std::string(72, kRule) + "."},
      {"text after a rule is not drawn", "~abc", std::string(72, kRule) + "."},
      {"80 characters", eighty, eighty.substr(0, 72) + "."},
      {"a rule at the edge draws nothing", eighty + "~", eighty.substr(0, 72) + "."},
  };
  for (const auto& c : cases) {
    help::fixture::SetTopicLines(*state_, {c.line});
    help::DrawPage(*state_, 1, 0, 1);
    // Reads 73 cells: the 72 of the text area, and column 76, whose dot must survive. After 10
    // characters a rule has 72 - 10 = 62 cells left to fill.
    EXPECT_EQ(ScreenText(3, 4, 73), c.columns_4_to_76) << c.what;
    // The cursor ends at the start of the next row, even when the line was clipped.
    EXPECT_EQ(console::memory::Cursor().row, 4) << c.what;
    EXPECT_EQ(console::memory::Cursor().column, 1) << c.what;
  }

  help::fixture::SetTopicLines(*state_, {"~\x13", "x"});
  help::DrawPage(*state_, 1, 1, 1);
  EXPECT_EQ(Attribute(3, 75), kText);
  EXPECT_EQ(Attribute(4, 4), kHighlight);  // the code after the rule still switched
}

// A link is drawn on its row from its column, cut at the text area's edge
// as its line is; nothing else on the screen changes.
TEST_F(PageRendererTest, HighlightLinkRowsColumnsAndLooks) {
  state_->TopLine = 5;
  const std::string long_name(20, 'n');
  constexpr help::LinkLook kPlain = help::LinkLook::kPlain, kSelected = help::LinkLook::kSelected;
  const struct {
    const char* what;
    int line, column;
    help::LinkLook look;
    std::string name;
    int row, screen_column;  // row 0: nothing drawn
    std::uint8_t attribute;
    std::size_t shown;  // cells of the name drawn
  } cases[] = {
      {"the text area's last line", 24, 10, kSelected, "last", 22, 13, 0x5E, 4},  // 14 on 5
      {"the first line, column 1", 5, 1, kPlain, "first", 3, 4, 0x1E, 5},         // 14 on 1
      {"one line below the area", 25, 10, kSelected, "below", 0, 0, 0, 0},
      {"one line above the area", 4, 10, kSelected, "above", 0, 0, 0, 0},
      {"selected, past the area's edge", 5, 70, kSelected, long_name, 3, 73, 0x5E, 3},
      {"plain, past the area's edge", 6, 70, kPlain, long_name, 4, 73, 0x1E, 3},
      {"from the area's last column", 5, 72, kSelected, long_name, 3, 75, 0x5E, 1},
      {"from the scroll bar's column", 5, 73, kSelected, long_name, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    // Link 2 is the selected one in every case, yet the plain cases expect 0x1E: the look comes
    // from the argument, not from SelectedLink.
    state_->SelectedLink = 2;
    help::LinkEntry& link = state_->LinkTable[2];
    link.line = c.line;
    link.column = c.column;
    link.name.Assign(c.name);
    help::HighlightLink(*state_, 2, c.look);
    // Unlike DrawPage, HighlightLink returns with the mouse cursor hidden.
    EXPECT_FALSE(mouse::memory::CursorVisible()) << c.what;
    for (int row = 1; row <= console::kRows; ++row) {
      std::string expected(80, '.');
      if (row == c.row) {
        expected.replace(static_cast<std::size_t>(c.screen_column - 1), c.shown, c.name, 0,
                         c.shown);
      }
      EXPECT_EQ(ScreenText(row, 1, 80), expected) << c.what << ", row " << row;
    }
    if (c.row != 0) {
      EXPECT_EQ(Attribute(c.row, c.screen_column), c.attribute) << c.what;
    }
  }

  SetUp();
  // Index 0 means no link, as when a topic has none, and draws nothing.
  help::HighlightLink(*state_, 0, help::LinkLook::kSelected);
  EXPECT_EQ(ScreenText(3, 1, 80), std::string(80, '.'));
}

class ScrollWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console::memory::Reset();
    for (int offset = 0; offset < console::kVideoPageBytes; ++offset) {
      // A cell's bytes differ from those one row below by 160 * 7 + 1, which is 97 modulo 256, so
      // a row left unmoved can't pass for a moved one.
      console::VideoPoke(offset, static_cast<std::uint8_t>(offset * 7 + offset / 160));
    }
    for (int offset = 0; offset < console::kVideoPageBytes; ++offset) {
      before_[static_cast<std::size_t>(offset)] = console::VideoPeek(offset);
    }
  }
  // Both bytes of the cell at row, column as it was before the move.
  std::uint16_t Before(int row, int column) const {
    // A row takes 160 bytes, two to a cell, the character before the attribute. Row 4, column 4
    // starts at 3 * 160 + 6 = 486.
    const auto offset = static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2);
    return static_cast<std::uint16_t>(before_[offset] << 8 | before_[offset + 1]);
  }
  static std::uint16_t Now(int row, int column) {
    return static_cast<std::uint16_t>(console::memory::Character(row, column) << 8 |
                                      Attribute(row, column));
  }
  std::array<std::uint8_t, console::kVideoPageBytes> before_{};
};

TEST_F(ScrollWindowTest, MovesTextAreaCellsInBothDirections) {
  // The rows name the source, and a shift of -1 moves them up: 4 to 22 land on 3 to 21.
  const struct { int first_row, last_row, shift; } cases[] = {{4, 22, -1}, {3, 21, +1}};
  for (const auto& c : cases) {
    SetUp();
    help::ScrollWindow(c.first_row, c.last_row, c.shift);
    for (int row = 1; row <= console::kRows; ++row) {
      const int source = row - c.shift;
      // The row left behind isn't cleared. With shift -1, row 22 would draw on row 23, outside the
      // range, so it keeps its old cells until DrawPage fills it.
      const bool target = source >= c.first_row && source <= c.last_row;
      for (int column = 1; column <= console::kColumns; ++column) {
        const bool text_area = column >= 4 && column <= 75;
        // Source and target rows overlap, so comparing with the saved page also shows a row
        // overwritten before it was copied.
        const std::uint16_t expected =
            target && text_area ? Before(source, column) : Before(row, column);
        // Stops at the first wrong cell instead of reporting each one.
        ASSERT_EQ(Now(row, column), expected)
            << "shift " << c.shift << ", row " << row << ", column " << column;
      }
    }
  }
}

}  // namespace
