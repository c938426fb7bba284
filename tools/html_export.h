// `zedhelp export --html`: a document as a static site, one page per topic,
// an index page listing every topic alphabetically under the document's
// title, and one stylesheet in the viewer's colours. A topic's text stands
// in one monospaced block that looks like the viewer's text area; its
// links are real links to the pages of the topics the viewer would open.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/diagnostics.h"
#include "tools/document_layout.h"

namespace tools {

inline constexpr std::string_view kIndexPage = "index.html";
inline constexpr std::string_view kStylesheet = "style.css";

// The page file of every topic of `layout`, in its order: the name in
// lower-case letters and digits, any other byte as "_" and two hex digits,
// so that it is safe in a URL and on any file system; cut when long, and
// numbered ("-2") where that would repeat a file, so that each is unique
// even where case does not count. None is the index page, the stylesheet
// or a name some systems reserve.
std::vector<std::string> PageFileNames(const DocumentLayout& layout);

// Receives each file of the site: its name in the site's folder and its
// bytes. False when it could not be written; the export stops there.
using SiteWriter = std::function<bool(const std::string& file, std::string_view bytes)>;

// Builds the site of `document` (laid out as `layout`, which must have no
// fault) and hands each file to `write`. A link to no topic is left plain
// text, with a warning placed by `locator`. False when `write` failed.
bool ExportHtml(std::string_view document, const DocumentLayout& layout, const Locator& locator,
                Diagnostics& diagnostics, const SiteWriter& write);

}  // namespace tools
