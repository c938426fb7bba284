// Code page 437 and Unicode: the glyph of every document byte, and the
// byte of every character a source may write.
//
// Bytes 1-31 and 127 have glyphs of their own (☺ ► ◄ ⌂ ...), as the
// viewer's screen shows them; byte 0 has none.
#pragma once

#include <cstdint>
#include <string_view>

namespace tools {

// The code point that byte `byte` shows; 0 for byte 0.
char32_t GlyphOf(std::uint8_t byte);

// The byte that shows `code_point`, or -1 when code page 437 has none.
int ByteOf(char32_t code_point);

// `code_point` as UTF-8, appended to `out`.
template <typename Text>
void AppendUtf8(char32_t code_point, Text& out) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// Decodes one UTF-8 character from the front of `text` into `code_point`
// and returns its length in bytes; 0 when the bytes are not well-formed
// UTF-8 (then `code_point` is untouched).
std::size_t DecodeUtf8(std::string_view text, char32_t& code_point);

}  // namespace tools
