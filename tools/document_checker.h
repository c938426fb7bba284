// The checker: what would go wrong for a reader of a document, found from
// its bytes as the viewer reads them. It serves sources and binary
// documents alike: a source is checked as the document it compiles to,
// with its findings placed back on the source's lines.
//
// One pass over each topic's text through the loader's reading, one pass
// over the document's codes 16 for the search, a flat hash table for
// names: the cost stays linear in the document's size.
#pragma once

#include <string_view>

#include "tools/diagnostics.h"
#include "tools/document_layout.h"

namespace tools {

// Checks `document`, laid out as `layout`, placing findings with `locator`.
void CheckDocument(std::string_view document, const DocumentLayout& layout, const Locator& locator,
                   Diagnostics& diagnostics);

}  // namespace tools
