// What a file given to the tool holds, told from its first bytes: a
// source, a compiled document or a packed program.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// An ELF file's first bytes.
inline constexpr std::string_view kElfMagic =
    "\x7F"
    "ELF";

// What a file given to the tool holds, told from its bytes: a packed
// program starts with the ELF magic; a document holds code 16, which a
// source cannot (control characters are errors there); anything else is a
// source.
enum class InputKind { kSource, kDocument, kProgram };
InputKind KindOf(std::string_view bytes);

// What the file at `path` holds, as KindOf tells it from its bytes, read
// only as far as that takes (a source's or a document's first lines).
// False with `error` set when it cannot be read.
bool KindOfFile(const std::string& path, InputKind& kind, std::string& error);

}  // namespace tools
