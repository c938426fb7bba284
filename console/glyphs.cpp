// The code-page-437 glyph tables: the Unicode glyph of every byte, and the
// fallback for terminals without UTF-8.
#include "console/glyphs.h"

#include <array>

namespace console {
namespace {

// Code page 437 as the PC's character generator draws it. 0 shows as a
// blank; 32-126 are ASCII. Eight bytes a line.
// clang-format off
constexpr std::array<char16_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

// ASCII stand-ins for the pictures of 0-31 and for 128-255: the letter
// without its accent, the nearest sign, "+" for every box corner.
constexpr char kLowAscii[] = " oo****.#o#*****><|!PS_|^v><L-^v";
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
  std::array<FallbackGlyph, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    char ascii = static_cast<char>(byte);
    if (byte < 32) ascii = kLowAscii[byte];
    if (byte == 127) ascii = kDeleteAscii;
    if (byte >= 128) ascii = kHighAscii[byte - 128];
    table[static_cast<std::size_t>(byte)] = {ascii, P::kNone};
  }
  for (const PieceEntry& entry : kPieceList) table[entry.byte].piece = entry.piece;
  return table;
}();

}  // namespace

char32_t GlyphFor(std::uint8_t byte) { return kGlyphs[byte]; }

int UpperByteForGlyph(char32_t code_point) {
  for (int byte = 128; byte < 256; ++byte) {
    if (kGlyphs[static_cast<std::size_t>(byte)] == code_point) return byte;
  }
  return -1;
}

FallbackGlyph FallbackFor(std::uint8_t byte) { return kFallbacks[byte]; }

}  // namespace console
