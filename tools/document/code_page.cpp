// The code-page-437 table, both ways.
#include "tools/document/code_page.h"

#include <array>

#include "format/code_page_437.h"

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

constexpr std::array<std::int16_t, kLastGlyph + 1> kBytesByCodePoint = [] {
  std::array<std::int16_t, kLastGlyph + 1> bytes{};
  bytes.fill(-1);
  for (int byte = 1; byte < 256; ++byte) {
    bytes[format::kCodePage437[static_cast<std::size_t>(byte)]] = static_cast<std::int16_t>(byte);
  }
  return bytes;
}();

}  // namespace tools
