// The code-page-437 glyph tables: the Unicode glyph of every byte, and the
// fallback for terminals without UTF-8.
#include "console/glyphs.h"

#include <array>

#include "format/code_page_437.h"

namespace console {
namespace {

// ASCII stand-ins for the pictures of 0-31 and for 128-255: the letter
// without its accent, the nearest sign, "+" for every box corner.
constexpr char kLowAscii[] = " oo****.#o#*****><|!PS_|^v><L-^v";
// Eight rows of 16, indexed by byte - 128, so row n starts at byte 128 + 16n. Byte 156 is index
// 28, the 13th character of the second row: L. A character added or dropped shifts all that follow
// it.
constexpr char kHighAscii[] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";
constexpr char kDeleteAscii = '^';

// Names the line piece for one byte. Single and double lines share pieces: 179 and 186 are both
// kVertical.
struct PieceEntry {
  std::uint8_t byte;
  LinePiece piece;
};

using P = LinePiece;
// clang-format off
constexpr PieceEntry kPieceList[] = {
    {4, P::kDiamond}, {7, P::kBullet},
    {16, P::kArrowRight}, {17, P::kArrowLeft}, {24, P::kArrowUp}, {25, P::kArrowDown},
    {26, P::kArrowRight}, {27, P::kArrowLeft}, {30, P::kArrowUp}, {31, P::kArrowDown},
    {156, P::kSterling},
    {176, P::kShade}, {177, P::kShade}, {178, P::kShade},
    {179, P::kVertical}, {180, P::kTeeLeft}, {181, P::kTeeLeft}, {182, P::kTeeLeft},
    {183, P::kTopRight}, {184, P::kTopRight}, {185, P::kTeeLeft}, {186, P::kVertical},
    {187, P::kTopRight}, {188, P::kBottomRight}, {189, P::kBottomRight},
    {190, P::kBottomRight}, {191, P::kTopRight},
    {192, P::kBottomLeft}, {193, P::kTeeUp}, {194, P::kTeeDown}, {195, P::kTeeRight},
    {196, P::kHorizontal}, {197, P::kCross}, {198, P::kTeeRight}, {199, P::kTeeRight},
    {200, P::kBottomLeft}, {201, P::kTopLeft}, {202, P::kTeeUp}, {203, P::kTeeDown},
    {204, P::kTeeRight}, {205, P::kHorizontal}, {206, P::kCross}, {207, P::kTeeUp},
    {208, P::kTeeUp}, {209, P::kTeeDown}, {210, P::kTeeDown}, {211, P::kBottomLeft},
    {212, P::kBottomLeft}, {213, P::kTopLeft}, {214, P::kTopLeft}, {215, P::kCross},
    {216, P::kCross}, {217, P::kBottomRight}, {218, P::kTopLeft},
    {219, P::kBlock}, {220, P::kBlock}, {221, P::kBlock}, {222, P::kBlock}, {223, P::kBlock},
    {227, P::kPi}, {241, P::kPlusMinus}, {242, P::kGreaterEqual}, {243, P::kLessEqual},
    {248, P::kDegree}, {249, P::kBullet}, {250, P::kBullet}, {254, P::kBlock},
};
// clang-format on

constexpr std::array<FallbackGlyph, 256> kFallbacks = [] {
  // Built at compile time, in two passes: first a character for every byte, then the pieces for
  // the listed ones.
  std::array<FallbackGlyph, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    // Bytes 32 to 126 keep this value, being ASCII already; the others are replaced below.
    char ascii = static_cast<char>(byte);
    if (byte < 32) ascii = kLowAscii[byte];
    if (byte == 127) ascii = kDeleteAscii;
    if (byte >= 128) ascii = kHighAscii[byte - 128];
    table[static_cast<std::size_t>(byte)] = {ascii, P::kNone};
  }
  // Must follow the loop above, which sets every piece to kNone and would wipe these out. Byte 156
  // ends as L with kSterling.
  for (const PieceEntry& entry : kPieceList) table[entry.byte].piece = entry.piece;
  return table;
}();

}  // namespace

// Byte 0 shows as a blank, as on the PC.
char32_t GlyphFor(std::uint8_t byte) { return byte == 0 ? U' ' : format::kCodePage437[byte]; }

// Searches only bytes 128 to 255 and gives -1 for anything else. ASCII letters and the pictures of
// 0 to 31 are therefore not found: the arrow of byte 16 gives -1, so a caller must handle those
// itself.
int UpperByteForGlyph(char32_t code_point) {
  for (int byte = 128; byte < 256; ++byte) {
    if (format::kCodePage437[static_cast<std::size_t>(byte)] == code_point) return byte;
  }
  return -1;
}

// The table has 256 entries, so no byte can index past its end.
FallbackGlyph FallbackFor(std::uint8_t byte) { return kFallbacks[byte]; }

}  // namespace console
