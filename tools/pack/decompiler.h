// The decompiler: a binary document back to source. Compiling the source
// it writes gives the document's bytes again, whatever they are, as long
// as the layout reader found every part whole.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "tools/document/document_layout.h"

namespace tools {

// The source of `document`, laid out as `layout` (which must have no
// fault). What the compiler would compute is left out; whatever differs
// from it is stated with options and escapes.
std::string DecompileDocument(std::string_view document, const DocumentLayout& layout);

// The same source a piece at a time: the title, then each topic, each
// handed to `write` with the document position its bytes were read to, so
// that a large document is never held whole, nor its source.
void DecompileDocument(
    std::string_view document, const DocumentLayout& layout,
    const std::function<void(std::string_view source, std::size_t read_to)>& write);

}  // namespace tools
