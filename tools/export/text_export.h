// `zedhelp export --text`: a document as plain UTF-8 text, for grep, diff
// and mail. The title comes first, then each topic under its name,
// underlined, with its lines as the viewer shows them but uncut, links as
// the text between their markers.
#pragma once

#include <string>
#include <string_view>

#include "tools/document/document_layout.h"

namespace tools {

// The text of `document`, laid out as `layout` (which must have no fault).
std::string ExportText(std::string_view document, const DocumentLayout& layout);

}  // namespace tools
