// The lexer of the source language: how the text of a line turns into the
// bytes of a help document. In text lines [ ] { } * ~ stand for the
// document's link, underscore-link, highlight and rule codes; \ escapes
// them and writes raw bytes (\xHH); other characters are UTF-8, each
// becoming its code-page-437 byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/diagnostics.h"

namespace tools {

// How the characters of a piece of source turn into bytes: in text lines
// the markup characters [ ] { } * ~ stand for the document's codes; in the
// title, names and @bytes every character is itself.
enum class LexMode { kText, kPlain };

// The characters of UTF-8 `text`: a source's columns count them.
std::size_t CountCharacters(std::string_view text);

// The bytes of `content` in `mode`, as the compiler takes them; errors are
// placed at `line`, with `column` the column of the content's first
// character. `columns`, when given, receives each byte's column. Returns
// whether a code 13 or 17 was written, which only \xHH can write.
bool LexContent(std::string_view content, LexMode mode, std::size_t line, std::size_t column,
                std::string& bytes, Diagnostics* diagnostics, std::vector<std::size_t>* columns);

}  // namespace tools
