// The code-page-437 table, both ways.
#include "tools/code_page.h"

#include <array>

#include "console/code_page_437.h"

namespace tools {

char32_t GlyphOf(std::uint8_t byte) { return console::kCodePage437[byte]; }

std::string DecodeText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    // Byte 0's code point is 0, which would put a NUL in the text, so it becomes a blank.
    AppendUtf8(byte == 0 ? U' ' : GlyphOf(byte), text);
  }
  return text;
}

// Indexed by code point; 16 bits hold both -1, for no byte, and 255.
constexpr std::array<std::int16_t, kLastGlyph + 1> kBytesByCodePoint = [] {
  std::array<std::int16_t, kLastGlyph + 1> bytes{};
  bytes.fill(-1);
  // From 1, so code point 0 keeps -1; byte 0x80 (Ç) sets entry 0xC7 to 128.
  for (int byte = 1; byte < 256; ++byte) {
    bytes[console::kCodePage437[static_cast<std::size_t>(byte)]] = static_cast<std::int16_t>(byte);
  }
  return bytes;
}();

}  // namespace tools
