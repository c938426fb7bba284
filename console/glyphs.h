// How each code-page-437 byte looks on a terminal: its Unicode glyph, and a
// fallback for terminals without UTF-8 (a line-drawing piece where one fits,
// else a plain ASCII stand-in). Pure data: no terminal code, so the tools
// may show documents the same way.
//
// Every byte has a printable glyph, controls included (0 is a blank, 1-31
// and 127 the pictures the PC shows for them): no byte of a document ever
// reaches a terminal as a control character.
#pragma once

#include <cstdint>

namespace console {

// The Unicode code point shown for `byte`; never a C0 or C1 control or DEL.
char32_t GlyphFor(std::uint8_t byte);

// The byte of the upper half (128-255) whose glyph is `code_point`, or -1
// when none is. The lower half is left out on purpose: a typed picture
// such as U+25D8 must not turn into the control key it stands for.
int UpperByteForGlyph(char32_t code_point);

// The line-drawing pieces a terminal without UTF-8 usually still has.
// Double lines fold into single ones, shades into one checker board.
enum class LinePiece : std::uint8_t {
  kNone,
  kHorizontal,
  kVertical,
  kTopLeft,
  kTopRight,
  kBottomLeft,
  kBottomRight,
  kTeeRight,  // ├, a vertical line with a stroke to the right
  kTeeLeft,   // ┤
  kTeeUp,     // ┴
  kTeeDown,   // ┬
  kCross,
  kShade,
  kBlock,
  kArrowLeft,
  kArrowRight,
  kArrowUp,
  kArrowDown,
  kDiamond,
  kBullet,
  kDegree,
  kPlusMinus,
  kLessEqual,
  kGreaterEqual,
  kPi,
  kSterling,
};

struct FallbackGlyph {
  char ascii;       // always printable ASCII (32-126)
  LinePiece piece;  // kNone when `ascii` is the whole answer
};

FallbackGlyph FallbackFor(std::uint8_t byte);

}  // namespace console
