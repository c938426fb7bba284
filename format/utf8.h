// UTF-8: the form in which the viewer sends its glyphs to a terminal and
// the tools write text. One encoder for both.
#pragma once

#include <cstddef>

namespace format {

// Writes `code_point` as UTF-8 to `out`, which has room for four bytes,
// and returns how many it wrote.
[[gnu::always_inline]] constexpr std::size_t EncodeUtf8(char32_t code_point, char* out) {
  if (code_point < 0x80) {
    out[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code_point >> 6));
    out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point >= 0x10000) {
    out[0] = static_cast<char>(0xF0 | (code_point >> 18));
    out[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 4;
  }
  out[0] = static_cast<char>(0xE0 | (code_point >> 12));
  out[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
  return 3;
}

// `code_point` as UTF-8, appended to the string `out`.
template <typename Text>
void AppendUtf8(char32_t code_point, Text& out) {
  char bytes[4] = {};
  out.append(bytes, EncodeUtf8(code_point, bytes));
}

}  // namespace format
