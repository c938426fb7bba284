// Code page 437 and Unicode: the glyph of every document byte, and the
// byte of every character a source may write.
//
// Bytes 1-31 and 127 have glyphs of their own (☺ ► ◄ ⌂ ...), as the
// viewer's screen shows them; byte 0 has none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/utf8.h"

namespace tools {

// The code point that byte `byte` shows; 0 for byte 0.
char32_t GlyphOf(std::uint8_t byte);

// The highest code point in the table is ♫ (U+266B).
inline constexpr char32_t kLastGlyph = 0x266B;

// The byte of every code point up to kLastGlyph, -1 where there is none.
// Inline lookups keep the lexer's cost per character small.
extern const std::array<std::int16_t, kLastGlyph + 1> kBytesByCodePoint;

// The byte that shows `code_point`, or -1 when code page 437 has none.
inline int ByteOf(char32_t code_point) {
  if (code_point == 0 || code_point > kLastGlyph) return -1;
  return kBytesByCodePoint[code_point];
}

// What a text written for code page 437 puts for `code_point`: itself
// where the page shows it and a source may hold it, else the nearest: the
// letter under an accent, the ASCII a typewriter would use (' for ’, --
// for —, " for “ and ”), nothing for a character of no width, or "?".
// `scratch` may hold what is given.
std::string_view NearestOf(char32_t code_point, std::string& scratch);

using format::AppendUtf8;

// The UTF-8 form of the character each byte shows (byte 0, which has
// none, as the blank the viewer shows for it): a table, since the exports
// spell every byte of a document this way.
struct Utf8Glyph {
  std::array<char, 3> bytes;  // every glyph lies below U+10000
  std::uint8_t size;
};
extern const std::array<Utf8Glyph, 256> kUtf8Glyphs;

inline void AppendGlyph(std::uint8_t byte, std::string& out) {
  const Utf8Glyph& glyph = kUtf8Glyphs[byte];
  out.append(glyph.bytes.data(), glyph.size);
}

// Decodes one UTF-8 character from the front of `text` into `code_point`
// and returns its length in bytes; 0 when the bytes are not well-formed
// UTF-8 (then `code_point` is untouched).
inline std::size_t DecodeUtf8(std::string_view text, char32_t& code_point) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto continues = [&](std::size_t at) {
    return at < text.size() && (bytes[at] & 0xC0) == 0x80;
  };
  if (text.empty()) return 0;
  const char32_t lead = bytes[0];
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  // C0 and C1 could only begin an overlong form of ASCII.
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) {
    if (!continues(1)) return 0;
    code_point = (lead & 0x1Fu) << 6 | (bytes[1] & 0x3Fu);
    return 2;
  }
  if (lead < 0xF0) {
    if (!continues(1) || !continues(2)) return 0;
    const char32_t value = (lead & 0x0Fu) << 12 | (bytes[1] & 0x3Fu) << 6 | (bytes[2] & 0x3Fu);
    if (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    code_point = value;
    return 3;
  }
  if (lead < 0xF8) {
    if (!continues(1) || !continues(2) || !continues(3)) return 0;
    const char32_t value = (lead & 0x07u) << 18 | (bytes[1] & 0x3Fu) << 12 |
                           (bytes[2] & 0x3Fu) << 6 | (bytes[3] & 0x3Fu);
    if (value < 0x10000 || value > 0x10FFFF) return 0;
    code_point = value;
    return 4;
  }
  return 0;
}

}  // namespace tools
