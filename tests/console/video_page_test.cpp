// The page model both consoles share: text placement, wrapping without
// scrolling, attributes, and the input queues and what a key read means.
#include <gtest/gtest.h>

#include <string_view>

#include "console/console.h"
#include "console/memory_console.h"

namespace {

using console::memory::Attribute;
using console::memory::ScreenRow;

// The page, cursor, colours and input queues belong to the console namespaces, not to this
// fixture, so they outlive a test.
class VideoPageTest : public ::testing::Test {
 protected:
  // Without this reset a test would start with the cursor, colours and unread input the one before
  // it left.
  void SetUp() override { console::memory::Reset(); }
};

TEST_F(VideoPageTest, PrintTextWrapsAtColumn80AndNeverScrolls) {
  console::Locate(1, 1);
  console::PrintText("top");
  console::Locate(24, 1);
  // Eighty characters from column 1 fill row 24 exactly, and the cursor moves on to row 25, column
  // 1, as soon as the last one is written.
  console::PrintText(std::string(80, 'x'));
  EXPECT_EQ(ScreenRow(24), std::string(80, 'x'));
  EXPECT_EQ(console::CursorRow(), 25);
  EXPECT_EQ(console::CursorColumn(), 1);
  // A scroll would have carried "top" off row 1 and the x's up into row 23, so the rows around row
  // 24 are checked too.
  EXPECT_EQ(ScreenRow(1).substr(0, 3), "top");
  EXPECT_EQ(ScreenRow(25), std::string(80, ' '));
  for (int row = 2; row <= 23; ++row) EXPECT_EQ(ScreenRow(row), std::string(80, ' '));
}

TEST_F(VideoPageTest, TextPastTheLastCellIsDropped) {
  // Only columns 79 and 80 are left here: "a" and "b" land in them, "c" and "d" are lost and do
  // not wrap round to row 1.
  console::Locate(25, 79);
  console::PrintText("abcd");
  EXPECT_EQ(ScreenRow(25).substr(78), "ab");
  EXPECT_EQ(ScreenRow(1), std::string(80, ' '));
  EXPECT_EQ(console::CursorRow(), 25);
  // The row is kept, so this also shows that the cursor is still usable on row 25 after the
  // overflow.
  console::Locate(console::kKeep, 1);
  console::PrintText("z");
  EXPECT_EQ(ScreenRow(25)[0], 'z');
}

// The foreground's low four bits fill bits 0 to 3, the background bits 4 to 6, and a foreground of
// 16 or more sets bit 7. For 31 on 3: 31 is 16 + 15, giving 0x80 + 0x30 + 0x0F = 0xBF.
TEST_F(VideoPageTest, ColoursMakeTheAttributeAndBlinkIsBit7) {
  const struct {
    int foreground, background;
    std::uint8_t attribute;
  } cases[] = {{7, 0, 0x07}, {15, 1, 0x1F}, {31, 3, 0xBF}, {0, 3, 0x30}, {14, 5, 0x5E}};
  for (const auto& c : cases) {
    console::Locate(1, 1);
    console::SetColor(c.foreground, c.background);
    console::PrintText("a");
    EXPECT_EQ(Attribute(1, 1), c.attribute) << c.foreground << " on " << c.background;
  }
  // The foreground kept is the 14 of the last case above, so reordering the cases changes the
  // value expected next.
  console::SetColor(console::kKeep, 2);
  EXPECT_EQ(console::memory::Foreground(), 14);
  EXPECT_EQ(console::memory::Background(), 2);
}

TEST_F(VideoPageTest, VideoPokeOnAnAttributeChangesColoursNotTheCharacter) {
  console::Locate(3, 5);
  console::PrintText("Q");
  // Each cell is a character byte followed by its attribute byte. Row 3 has two rows before it and
  // column 5 has four cells, and the final 1 selects the attribute.
  const int attribute_offset = 2 * console::kRowBytes + 4 * 2 + 1;
  console::VideoPoke(attribute_offset, 0x4E);
  EXPECT_EQ(console::memory::Character(3, 5), 'Q');
  EXPECT_EQ(Attribute(3, 5), 0x4E);
  EXPECT_EQ(console::VideoPeek(attribute_offset), 0x4E);
  // Valid offsets run from 0 to kVideoPageBytes - 1; a peek just outside either end gives 0.
  EXPECT_EQ(console::VideoPeek(-1), 0);
  EXPECT_EQ(console::VideoPeek(console::kVideoPageBytes), 0);
}

TEST_F(VideoPageTest, LocateKeepsOmittedArguments) {
  console::Locate(5, 6, 1, 7, 8);
  // The row is kept by kKeep, the visibility and the start and stop lines by being left out.
  console::Locate(console::kKeep, 9);
  const auto cursor = console::memory::Cursor();
  EXPECT_EQ(cursor.row, 5);
  EXPECT_EQ(cursor.column, 9);
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.start, 7);
  EXPECT_EQ(cursor.stop, 8);
}

TEST_F(VideoPageTest, ClearScreenUsesTheCurrentColours) {
  console::SetColor(15, 0);
  console::Locate(9, 9);
  console::ClearScreen();
  // The last cell is checked because it shows that the fill reached the end of the page.
  EXPECT_EQ(Attribute(25, 80), 0x0F);
  EXPECT_EQ(console::CursorRow(), 1);
  EXPECT_EQ(console::CursorColumn(), 1);
}

TEST_F(VideoPageTest, KeysAndReportsComeOutInOrder) {
  console::memory::PushKey(console::CharacterKey('a'));
  console::memory::PushMouse({3, 4, 1});
  console::memory::PushMouse({3, 4, 0});
  console::memory::PushKey(console::ExtendedKey(console::kScanAltX));
  // Keys and mouse reports are pushed interleaved but read separately: ReadKey passes over the two
  // reports, and comes back empty while they still wait.
  EXPECT_TRUE(console::ReadKey().IsCharacter('a'));
  EXPECT_TRUE(console::ReadKey().IsExtended(console::kScanAltX));
  EXPECT_TRUE(console::ReadKey().Empty());
  console::MouseReport report;
  ASSERT_TRUE(console::TakeMouseReport(report));
  EXPECT_EQ(report.buttons, 1);
  ASSERT_TRUE(console::TakeMouseReport(report));
  EXPECT_EQ(report.buttons, 0);
  EXPECT_FALSE(console::TakeMouseReport(report));
}

// A letter with the 8th bit set, as a terminal or a multiplexer sends ALT,
// is the ALT key where no line is edited; in a line it is text unless the
// terminal has said it sends ALT so. Which applies is decided when the key
// is read, so keys typed ahead of a window mean what they mean in it.
TEST_F(VideoPageTest, AnEightBitLetterIsAnAltKeyWhereNoLineIsEdited) {
  const auto alt = console::ExtendedKey;
  const auto character = console::CharacterKey;
  // Clearing the 8th bit names the key: 0xE6 becomes 0x66, "f", hence ALT-F. The same letter read
  // as text is 0x91 in code page 437.
  const struct {
    const char* name;
    std::string_view bytes;
    bool editing;
    console::Key key;
  } cases[] = {
      {"ALT-F as UTF-8 at the page", "\xc3\xa6", false, alt(console::kScanAltF)},
      {"ALT-F as UTF-8 in a line: the letter", "\xc3\xa6", true, character(0x91)},
      {"ALT-G as UTF-8 at the page", "\xc3\xa7", false, alt(console::kScanAltG)},
      {"ALT-G as UTF-8 in a line: the letter", "\xc3\xa7", true, character(0x87)},
      {"ALT-N as UTF-8 at the page", "\xc3\xae", false, alt(console::kScanAltN)},
      {"ALT-R as UTF-8 at the page", "\xc3\xb2", false, alt(console::kScanAltR)},
      {"ALT-Shift-L as UTF-8 at the page", "\xc3\x8c", false, alt(console::kScanAltL)},
      {"ALT-L as UTF-8 in a line: the letter", "\xc3\xac", true, character(0x8D)},
      {"in a line once the terminal said it sends ALT so", "\x1b[?1036;2$y\xc3\xa6", true,
       alt(console::kScanAltF)},
      {"a raw 8-bit letter in a line", "\xe6", true, alt(console::kScanAltF)},
      {"a letter code page 437 lacks, in a line", "\xc3\xb8", true, alt(console::kScanAltX)},
      {"an 8-bit digit's character at the page", "\xc2\xb1", false, character(0xF1)},
      {"a plain letter at the page", "f", false, character('f')},
  };
  for (const auto& c : cases) {
    // A fresh start for each case, so that what one case's bytes told about the terminal does not
    // decide the next.
    console::memory::Reset();
    console::memory::PushTerminalBytes(c.bytes);
    // Set after the bytes are pushed, so a case passes only if the choice is made at the read.
    console::SetLineEditing(c.editing);
    const console::Key key = console::ReadKey();
    EXPECT_EQ(key.length, c.key.length) << c.name;
    EXPECT_EQ(key.code[0], c.key.code[0]) << c.name;
    // Only a key of length 2 has a second code to compare.
    if (key.length == 2) {
      EXPECT_EQ(key.code[1], c.key.code[1]) << c.name;
    }
  }
}

TEST_F(VideoPageTest, MotionMergesButPressAndReleaseStay) {
  // None of these 200 reports has a button down, so each replaces the one before and only column
  // 199 is left.
  for (int column = 0; column < 200; ++column) {
    console::memory::PushMouse({static_cast<std::int16_t>(column), 0, 0});
  }
  console::memory::PushMouse({10, 2, 1});
  console::memory::PushMouse({10, 2, 0});
  // One merged motion, the press and the release. The release has no button down either, but it
  // follows a press and so must stay separate.
  EXPECT_EQ(console::memory::PendingInput(), 3u);
  console::MouseReport report;
  ASSERT_TRUE(console::TakeMouseReport(report));
  EXPECT_EQ(report.column, 199);
  ASSERT_TRUE(console::TakeMouseReport(report));
  EXPECT_EQ(report.buttons, 1);
  ASSERT_TRUE(console::TakeMouseReport(report));
  EXPECT_EQ(report.buttons, 0);
}

}  // namespace
