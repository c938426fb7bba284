// The code-page-437 table, both ways.
#include "tools/document/code_page.h"

#include <array>

#include "format/code_page_437.h"
#include "format/document_format.h"

namespace tools {

char32_t GlyphOf(std::uint8_t byte) { return format::kCodePage437[byte]; }

constexpr std::array<Utf8Glyph, 256> kUtf8Glyphs = [] {
  std::array<Utf8Glyph, 256> glyphs{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const char32_t glyph = byte == 0 ? U' ' : format::kCodePage437[byte];
    char bytes[4] = {};
    glyphs[byte].size = static_cast<std::uint8_t>(format::EncodeUtf8(glyph, bytes));
    for (std::size_t at = 0; at < glyphs[byte].bytes.size(); ++at)
      glyphs[byte].bytes[at] = bytes[at];
  }
  return glyphs;
}();

// Filled from byte 1 on, so code point 0 keeps its -1. As the table is a constant expression, a
// glyph above kLastGlyph would stop the build instead of writing past the end.
constexpr std::array<std::int16_t, kLastGlyph + 1> kBytesByCodePoint = [] {
  std::array<std::int16_t, kLastGlyph + 1> bytes{};
  bytes.fill(-1);
  for (int byte = 1; byte < 256; ++byte) {
    bytes[format::kCodePage437[static_cast<std::size_t>(byte)]] = static_cast<std::int16_t>(byte);
  }
  return bytes;
}();

namespace {

// Characters code page 437 lacks, and what stands for each: the letter
// under an accent, the ASCII a typewriter would use.
constexpr std::string_view kLatin1Letters =  // U+00C0 to U+00FF
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
constexpr std::string_view kLatinExtendedLetters =  // U+0100 to U+017F
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSs"
    "SsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
// NearestOf indexes these by the offset from U+00C0 and U+0100 with no bounds check, and one
// letter lost or added would shift every later one.
static_assert(kLatin1Letters.size() == 64 && kLatinExtendedLetters.size() == 128);

struct Substitute {
  char32_t code_point;
  std::string_view text;
};
// Searched before the page itself, so an entry wins even over a character that has a byte: '~'
// comes out as ≈.
constexpr Substitute kSubstitutes[] = {
    {0x00A9, "(c)"}, {0x00AE, "(R)"}, {0x2122, "TM"}, {0x2018, "'"},  {0x2019, "'"},
    {0x201A, "'"},   {0x201B, "'"},   {0x2032, "'"},  {0x00B4, "'"},  {0x201C, "\""},
    {0x201D, "\""},  {0x201E, "\""},  {0x201F, "\""}, {0x2033, "\""}, {0x2010, "-"},
    {0x2011, "-"},   {0x2012, "-"},   {0x2013, "-"},  {0x2014, "--"}, {0x2015, "--"},
    {0x2212, "-"},   {0x2026, "..."}, {0x2023, ">"},  {0x25BA, ">"},  {0x25C4, "<"},
    {0x2195, "|"},   {0x203C, "!!"},  {0x00B6, "P"},  {0x266A, "?"},  {0x21D2, "=>"},
    {0x21D0, "<="},  {0x21D4, "<=>"}, {0x2260, "!="}, {0x2713, "√"},  {0x2714, "√"},
    {0x2717, "x"},   {0x2718, "x"},   {0x00D7, "x"},  {0x2192, "->"}, {0x2190, "<-"},
    {0x2002, " "},   {0x2003, " "},   {0x2009, " "},  {0x202F, " "},  {0x200B, ""},
    {0x200C, ""},    {0x200D, ""},    {0x2060, ""},   {0xFEFF, ""},   {0x00AD, ""},
    {0xFE0F, ""},    {'~', "≈"},      {'\t', " "},
};

}  // namespace

// The result views either a constant from the table, with `scratch` untouched, or `scratch`
// itself, and then lasts only until `scratch` changes.
std::string_view NearestOf(char32_t code_point, std::string& scratch) {
  for (const Substitute& substitute : kSubstitutes) {
    if (substitute.code_point == code_point) return substitute.text;
  }
  const int byte = ByteOf(code_point);
  // The bytes the document uses as codes, and the controls, which a
  // source cannot hold, are taken by the table above or by "?".
  const bool reserved = byte == format::kLineFeed || byte == format::kLineEnd ||
                        (byte >= format::kHeadingMarker && byte <= format::kLinkMarker) ||
                        byte == format::kRuleMarker;
  const bool shown = byte >= 0 && code_point >= 0x20 && code_point != 0x7F && !reserved;
  scratch.clear();
  if (shown) {
    AppendUtf8(code_point, scratch);
  } else if (code_point >= 0xC0 && code_point <= 0xFF) {
    // U+00E3 (ã), which the page lacks, gives index 0x23 = 35, an 'a'.
    scratch.assign(1, kLatin1Letters[code_point - 0xC0]);
  } else if (code_point >= 0x100 && code_point <= 0x17F) {
    scratch.assign(1, kLatinExtendedLetters[code_point - 0x100]);
  } else {
    scratch.assign(1, '?');
  }
  return scratch;
}

}  // namespace tools
