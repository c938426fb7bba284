// Message windows on the in-memory console: frame, shadow and title
// geometry, centring, and the coded-text parser.
#include "help/windows/message_windows.h"

#include <gtest/gtest.h>

#include <string>

#include "console/memory_console.h"
#include "help/state/screen_layout.h"
#include "help/state/texts.h"
#include "mouse/memory_mouse.h"
#include "tests/help/fixture_screen.h"

namespace {

using console::memory::Attribute;
using console::memory::ScreenText;

// Draws windows and prints coded text on the in-memory console, then reads back characters,
// attributes, cursor and state. DrawWindow stores the window's edges, colour and line counter in
// state_, and WindowPrintCentered and WindowPrint place their text from those, so a window must be
// drawn first. Table tests that draw or print reset the console before a case, so that cells left
// by the case before cannot satisfy it. An attribute is one byte, background times 16 plus
// foreground, with 128 added for blinking.
std::string Repeated(char glyph, int count) {
  return std::string(static_cast<std::size_t>(count), glyph);
}

// " text ", built by appending: GCC 12 sees a false overlap in " " + s + " ".
std::string Padded(std::string_view text) {
  std::string padded(" ");
  padded.append(text);
  return padded.append(" ");
}

// Screen cells hold single code-page-437 bytes, not UTF-8, so the frame and shadow glyphs are
// written as byte values.
constexpr char kHorizontal = '\xC4', kVertical = '\xB3', kShadow = '\xB0';
constexpr std::uint8_t kSearchAttribute = 0x3F;  // 15 on 3
constexpr std::uint8_t kShadowAttribute = 0x08;  // 8 on 0

class MessageWindowsTest : public help::fixture::ScreenTest {
 protected:
  // Both ends are included. EXPECT rather than ASSERT lets one run name every wrong cell of the
  // row.
  void ExpectAttributes(int row, int first, int last, std::uint8_t attribute) {
    for (int column = first; column <= last; ++column) {
      EXPECT_EQ(Attribute(row, column), attribute) << "row " << row << " column " << column;
    }
  }
};

TEST_F(MessageWindowsTest, SearchWindowFrameAndShadow) {
  // Columns 20 to 60 are 41 cells: a blank, a corner, 37 line glyphs, a corner and a blank. Colour
  // 63 is 3 * 16 + 15, white on 3.
  help::DrawWindow(*state_, 20, 12, 60, 14, 63, {});

  EXPECT_EQ(ScreenText(12, 20, 41), " \xDA" + Repeated(kHorizontal, 37) + "\xBF ");
  ExpectAttributes(12, 20, 60, kSearchAttribute);
  EXPECT_EQ(ScreenText(12, 61, 2), "  ");  // the top row has no shadow
  // The 43 cells are the window's 41 and the two shadow columns, 61 and 62, to its right.
  EXPECT_EQ(ScreenText(13, 20, 43),
            std::string(" ") + kVertical + Repeated(' ', 37) + kVertical + " " + kShadow + kShadow);
  ExpectAttributes(13, 20, 60, kSearchAttribute);
  ExpectAttributes(13, 61, 62, kShadowAttribute);
  EXPECT_EQ(ScreenText(14, 20, 43),
            " \xC0" + Repeated(kHorizontal, 37) + "\xD9 " + kShadow + kShadow);
  ExpectAttributes(14, 61, 62, kShadowAttribute);
  // The shadow below is as wide as the window but moved two columns right: columns 20 and 21 stay
  // blank, 22 to 62 are shaded, and 63 is blank again.
  EXPECT_EQ(ScreenText(15, 20, 44), "  " + Repeated(kShadow, 41) + " ");
  ExpectAttributes(15, 22, 62, kShadowAttribute);

  // Drawing leaves the window's own colour behind: the console ends at 0 on 7 with the cursor home
  // and the mouse cursor showing.
  EXPECT_EQ(console::memory::Foreground(), 0);
  EXPECT_EQ(console::memory::Background(), 7);
  EXPECT_EQ(console::memory::Cursor().row, 1);
  EXPECT_EQ(console::memory::Cursor().column, 1);
  EXPECT_TRUE(mouse::memory::CursorVisible());
  EXPECT_EQ(state_->WindowLeft, 20);
  EXPECT_EQ(state_->WindowTop, 12);
  EXPECT_EQ(state_->WindowRight, 60);
  EXPECT_EQ(state_->WindowColor, 63);
  // A print lands on row WindowTop + 1 + WindowLine, so 0 means the first row inside the frame.
  EXPECT_EQ(state_->WindowLine, 0);
}

TEST_F(MessageWindowsTest, TopicWindowBodyAndShadow) {
  help::DrawWindow(*state_, 2, 2, 77, 23, 23, {});
  for (int row = 3; row <= 22; ++row) {
    EXPECT_EQ(ScreenText(row, 2, 78), std::string(" ") + kVertical + Repeated(' ', 72) + kVertical +
                                          " " + kShadow + kShadow)
        << row;
  }
  EXPECT_EQ(ScreenText(23, 78, 2), Repeated(kShadow, 2));
  // Shading of 76 cells from column 4 ends at 79, so the widest shadow still leaves column 80
  // free.
  EXPECT_EQ(ScreenText(24, 1, 80), Repeated(' ', 3) + Repeated(kShadow, 76) + " ");
  ExpectAttributes(24, 4, 79, kShadowAttribute);
  ExpectAttributes(10, 2, 77, 0x17);
}

TEST_F(MessageWindowsTest, TitleIsCentredWithNearestTiesToEven) {
  // The blank before the title goes to the middle of the window less half the title's length. For
  // columns 2 to 77 the middle is 39.5: HELP gives 37.5, which goes up to 38, and ABCDEF gives
  // 36.5, which goes down to 36. Odd lengths give whole columns.
  const struct {
    std::string_view title;
    int blank_column;
  } cases[] = {{"HELP", 38}, {"ABCDEF", 36}, {"ABCDE", 37}, {"A", 39}};
  for (const auto& c : cases) {
    console::memory::Reset();
    help::DrawWindow(*state_, 2, 2, 77, 23, 23, c.title);
    const int length = static_cast<int>(c.title.size());
    EXPECT_EQ(ScreenText(2, c.blank_column, length + 2), Padded(c.title)) << c.title;
    ExpectAttributes(2, c.blank_column, c.blank_column + length + 1, 0x70);  // 0 on 7
    // The title takes its length plus two cells; the frame must go on directly at both sides, in
    // the window's colour.
    EXPECT_EQ(ScreenText(2, c.blank_column - 1, 1), std::string(1, kHorizontal)) << c.title;
    EXPECT_EQ(ScreenText(2, c.blank_column + length + 2, 1), std::string(1, kHorizontal))
        << c.title;
    EXPECT_EQ(Attribute(2, c.blank_column - 1), 0x17) << c.title;
  }
}

TEST_F(MessageWindowsTest, OverWideTitleStartsAtTheLeftColumnAndIsCut) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const struct {
    std::size_t length;
    std::string expected;  // columns 20-60
  } cases[] = {
      // Computed column 20.5 rounds to 20: blank, 39 characters, blank fill 20-60.
      {39, Padded(alphabet.substr(0, 39))},
      // From column 20 on, cut at 60, so the trailing blank is lost.
      {40, std::string(" ").append(alphabet, 0, 40)},
      // The computed column 15 lies left of the window.
      {50, std::string(" ").append(alphabet, 0, 40)},
  };
  for (const auto& c : cases) {
    console::memory::Reset();
    help::DrawWindow(*state_, 20, 12, 60, 14, 63, alphabet.substr(0, c.length));
    EXPECT_EQ(ScreenText(12, 20, 41), c.expected) << c.length;
    // Cells just outside the window must stay as the reset left them, so a title that is too long
    // may not spill to either side.
    EXPECT_EQ(ScreenText(12, 19, 1), " ") << c.length;
    EXPECT_EQ(ScreenText(12, 61, 1), " ") << c.length;
    EXPECT_EQ(Attribute(12, 61), 0x07) << c.length;
  }
}

TEST_F(MessageWindowsTest, CentredTextPositions) {
  // Text starts at column 22 plus 19 less half the visible length, rounded down: 12 characters
  // give 22 + 13 = 35, 24 give 22 + 7 = 29.
  const struct {
    int color;
    std::string_view text;
    int first_column;  // of the visible text
    int length;
    std::uint8_t attribute;
  } cases[] = {
      {63, help::kSearchingText, 35, 12, 0xBF},  // 31 (white blinking) on 3
      {42, help::kNotFoundText, 29, 24, 0x20},   // 0 on 2
      {42, "ABCDEFGHIJKLM", 34, 13, 0x20},       // 19 - 6.5 rounded down is 12
  };
  for (const auto& c : cases) {
    console::memory::Reset();
    help::DrawWindow(*state_, 20, 12, 60, 14, static_cast<float>(c.color), {});
    help::WindowPrintCentered(*state_, c.text);
    // Taking the last bytes drops a colour code in front, which is in the text but not on the
    // screen.
    const std::string visible(c.text.substr(c.text.size() - static_cast<std::size_t>(c.length)));
    EXPECT_EQ(ScreenText(13, c.first_column, c.length), visible) << c.text;
    ExpectAttributes(13, c.first_column, c.first_column + c.length - 1, c.attribute);
    EXPECT_EQ(ScreenText(13, 22, c.first_column - 22), Repeated(' ', c.first_column - 22))
        << c.text;
    // The indent is printed with foreground 0 on the window's background: 63 / 16 * 16 is 48, or
    // 0x30.
    ExpectAttributes(13, 22, c.first_column - 1,
                     static_cast<std::uint8_t>(c.color / 16 * 16));  // foreground 0
    EXPECT_EQ(console::memory::Cursor().row, 13);
    EXPECT_EQ(console::memory::Cursor().column, c.first_column + c.length);
    EXPECT_FALSE(mouse::memory::CursorVisible());
  }
  EXPECT_EQ(state_->LastError, 0);
}

TEST_F(MessageWindowsTest, NegativeIndentIsErrorFiveAndLeavesTheRowBlank) {
  help::DrawWindow(*state_, 20, 12, 60, 14, 42, {});
  // Forty characters make the indent 19 - 20 = -1. The line counter still moves on, although
  // nothing of the text is drawn.
  help::WindowPrintCentered(*state_, Repeated('x', 40));
  EXPECT_EQ(state_->LastError, help::kIllegalFunctionCall);
  EXPECT_EQ(state_->WindowLine, 1);
  EXPECT_EQ(ScreenText(13, 21, 39), kVertical + Repeated(' ', 37) + kVertical);
  EXPECT_EQ(console::memory::Cursor().row, 13);
  EXPECT_EQ(console::memory::Cursor().column, 22);

  // The next print goes one row further down, onto the bottom border.
  help::WindowPrint(*state_, "next");
  EXPECT_EQ(ScreenText(14, 22, 4), "next");
  EXPECT_EQ(Attribute(14, 22), 0x20);
}

TEST_F(MessageWindowsTest, CodedTextParser) {
  const struct {
    std::string_view text;
    std::string written;  // from row 5, column 5
    int foreground;       // afterwards; the start is 7
    int row, column;      // the cursor afterwards
  } cases[] = {
      {"a~c05b", "ab", 5, 5, 7},
      {"~R..x", "", 7, 6, 2},  // x lands at column 1 of row 6
      {"~L\xC4.", Repeated(kHorizontal, 72), 7, 5, 77},
      {"~l=", Repeated('=', 72), 7, 5, 77},
      {"~L", "", 7, 5, 5},      // no character to repeat
      {"ab~C", "ab", 0, 5, 7},  // the missing number reads as 0
      {"~C3", "", 3, 5, 5},
      {"~C3x", "", 3, 5, 5},  // as far as the pair forms a number
      {"~Cx3", "", 0, 5, 5},
      {"~C40z", "z", 7, 5, 6},  // above 31: the foreground stays
      {"~C31", "", 31, 5, 5},
      {"~Q12ab", "ab", 7, 5, 7},  // an unknown letter does nothing
      {"~C~5x", "x", 0, 5, 6},    // a "~" inside a code is part of it
  };
  for (const auto& c : cases) {
    console::memory::Reset();
    console::Locate(5, 5);
    console::SetColor(7, 1);
    help::PrintCoded(c.text);
    // Where nothing is written on row 5 this compares two empty strings, so the colour and cursor
    // checks carry those cases.
    EXPECT_EQ(ScreenText(5, 5, static_cast<int>(c.written.size())), c.written) << c.text;
    EXPECT_EQ(console::memory::Foreground(), c.foreground) << c.text;
    EXPECT_EQ(console::memory::Background(), 1) << c.text;
    EXPECT_EQ(console::memory::Cursor().row, c.row) << c.text;
    EXPECT_EQ(console::memory::Cursor().column, c.column) << c.text;
  }
}

TEST_F(MessageWindowsTest, CodedTextChangesColourMidText) {
  // A colour set by a code outlasts the move to the next row, so x is still 5 on 1.
  console::Locate(5, 10);
  console::SetColor(7, 1);
  help::PrintCoded("a~c05b~R..x");
  EXPECT_EQ(Attribute(5, 10), 0x17);
  EXPECT_EQ(Attribute(5, 11), 0x15);
  EXPECT_EQ(ScreenText(6, 1, 1), "x");
  EXPECT_EQ(Attribute(6, 1), 0x15);
}

TEST(VisibleLength, DiscountsFourForEachCode) {
  const struct {
    std::string_view text;
    float expected;
  } cases[] = {
      {"~C31Searching...", 12},
      {"Search string not found.", 24},
      {"", 0},
      {"~C01~C02ab", 2},
      {"~C~5x", 1},
      {"ab~C", 2},  // a code cut off at the end takes only what it has
      {"~", 0},
  };
  // The count must agree with PrintCoded, or centring goes wrong: "~C~5x" is 5 characters less 4,
  // since the second tilde belongs to the code.
  for (const auto& c : cases) EXPECT_EQ(help::VisibleLength(c.text), c.expected) << c.text;
}

TEST_F(MessageWindowsTest, RunIsCutAtTheScreensEnd) {
  console::Locate(25, 79);
  // Two cells remain from column 79 of the last row; the other 4,998 characters are dropped.
  help::PrintRun('#', 5000);
  EXPECT_EQ(ScreenText(25, 78, 3), " ##");
  EXPECT_EQ(ScreenText(1, 1, 2), "  ");  // no wrap back to the top
}

}  // namespace
