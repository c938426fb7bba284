// The code-page-437 glyph table and its fallback for terminals without
// UTF-8.
#include "console/glyphs.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using console::FallbackFor;
using console::GlyphFor;
using console::LinePiece;

// True for the C0 range, DEL and the C1 range. The upper end is 9Fh, so the no-break space U+00A0
// that stands for byte 255 does not count as a control.
bool IsControl(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

TEST(GlyphsTest, NamedGlyphs) {
  const struct {
    std::uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0, U' '},   {1, U'☺'},   {16, U'►'},       {17, U'◄'},  {24, U'↑'},  {25, U'↓'},
      {27, U'←'},  {31, U'▼'},  {'A', U'A'},      {'~', U'~'}, {127, U'⌂'}, {129, U'ü'},
      {176, U'░'}, {177, U'▒'}, {178, U'▓'},      {179, U'│'}, {186, U'║'}, {191, U'┐'},
      {196, U'─'}, {201, U'╔'}, {217, U'┘'},      {218, U'┌'}, {219, U'█'}, {223, U'▀'},
      {224, U'α'}, {254, U'■'}, {255, U'\u00A0'},
  };
  // The byte is widened to int for the failure message, since a std::uint8_t would be streamed as
  // a character.
  for (const auto& c : cases) EXPECT_EQ(GlyphFor(c.byte), c.glyph) << int{c.byte};
}

TEST(GlyphsTest, NoByteShowsAsAControlAndAllAreDistinct) {
  std::set<char32_t> seen;
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = GlyphFor(static_cast<std::uint8_t>(byte));
    EXPECT_FALSE(IsControl(glyph)) << byte;
    seen.insert(glyph);
    const char ascii = FallbackFor(static_cast<std::uint8_t>(byte)).ascii;
    EXPECT_TRUE(ascii >= 0x20 && ascii <= 0x7E) << byte;
  }
  // 256 bytes less the one shared blank leave 255 glyphs; a second pair of bytes with one glyph
  // would bring the set to 254.
  EXPECT_EQ(seen.size(), 255u);  // 0 and 32 are both a blank
}

TEST(GlyphsTest, FallbackDrawsBoxesWithLinePieces) {
  // Single and double lines share a piece and differ only in ASCII: 196 and 205 are both
  // kHorizontal, but fall back to '-' and '='.
  const struct {
    std::uint8_t byte;
    char ascii;
    LinePiece piece;
  } cases[] = {
      {'A', 'A', LinePiece::kNone},        {130, 'e', LinePiece::kNone},
      {177, '#', LinePiece::kShade},       {179, '|', LinePiece::kVertical},
      {196, '-', LinePiece::kHorizontal},  {205, '=', LinePiece::kHorizontal},
      {218, '+', LinePiece::kTopLeft},     {191, '+', LinePiece::kTopRight},
      {192, '+', LinePiece::kBottomLeft},  {217, '+', LinePiece::kBottomRight},
      {188, '+', LinePiece::kBottomRight}, {195, '+', LinePiece::kTeeRight},
      {180, '+', LinePiece::kTeeLeft},     {197, '+', LinePiece::kCross},
      {219, '#', LinePiece::kBlock},       {16, '>', LinePiece::kArrowRight},
      {17, '<', LinePiece::kArrowLeft},    {24, '^', LinePiece::kArrowUp},
      {25, 'v', LinePiece::kArrowDown},    {0, ' ', LinePiece::kNone},
  };
  for (const auto& c : cases) {
    const console::FallbackGlyph fallback = FallbackFor(c.byte);
    EXPECT_EQ(fallback.ascii, c.ascii) << int{c.byte};
    EXPECT_EQ(fallback.piece, c.piece) << int{c.byte};
  }
  // Every box piece of 179-218 draws as a line piece.
  for (int byte = 179; byte <= 218; ++byte) {
    EXPECT_NE(FallbackFor(static_cast<std::uint8_t>(byte)).piece, LinePiece::kNone) << byte;
  }
}

TEST(GlyphsTest, UpperBytesAreFoundByTheirGlyph) {
  // The way back from glyph to byte is unambiguous only because no two upper bytes share a glyph,
  // which the distinctness test checks.
  for (int byte = 128; byte < 256; ++byte) {
    EXPECT_EQ(console::UpperByteForGlyph(GlyphFor(static_cast<std::uint8_t>(byte))), byte);
  }
  EXPECT_EQ(console::UpperByteForGlyph(U'☺'), -1);  // a control byte's picture
  EXPECT_EQ(console::UpperByteForGlyph(U'A'), -1);
  EXPECT_EQ(console::UpperByteForGlyph(U'€'), -1);
}

}  // namespace
