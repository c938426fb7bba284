// The checker: what would go wrong for a reader of a document, found from
// its bytes as the viewer reads them. It serves sources and binary
// documents alike: a source is checked as the document it compiles to,
// with its findings placed back on the source's lines.
//
// One pass over each topic's text through the loader's reading, one pass
// over the document's codes 16 for the search, a flat hash table for
// names: the cost stays linear in the document's size.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "tools/document/document_layout.h"
#include "tools/source/diagnostics.h"

namespace tools {

// The checks of a document that comes a piece at a time, so that it need
// never be held whole: the topics' names first, then its bytes in order,
// each piece holding whole topics, from one heading up to the next, with
// the layout so far, and at the end the whole layout. The findings come in
// the order a check of the whole document gives them.
class DocumentChecker {
 public:
  // `names` (a layout whose topics' names are the document's, in order),
  // `locator` and `diagnostics` must outlive the checker.
  DocumentChecker(const DocumentLayout& names, const Locator& locator, Diagnostics& diagnostics);
  ~DocumentChecker();
  DocumentChecker(const DocumentChecker&) = delete;
  DocumentChecker& operator=(const DocumentChecker&) = delete;

  // The document's bytes from position `base` on, right after the piece
  // before; `written` holds at least the topics that begin in it.
  void Take(std::string_view piece, std::size_t base, const DocumentLayout& written);
  // `layout` is the whole document's, its names those given first.
  void Finish(const DocumentLayout& layout);

 private:
  class Checker;
  std::unique_ptr<Checker> checker_;
};

// "did you mean 'NAME'?" for `name`, which no topic of `layout` has, as
// the checker says it of a link: a name equal but for case and blanks at
// its ends, or a small misspelling; empty when there is none.
std::string SuggestName(const DocumentLayout& layout, std::string_view name);

// Whether the viewer's search for topic `name` finds a heading in
// `document`, the search a link or a topic on the command line starts.
bool SearchFinds(std::string_view document, std::string_view name);

// Checks `document`, laid out as `layout`, placing findings with `locator`.
void CheckDocument(std::string_view document, const DocumentLayout& layout, const Locator& locator,
                   Diagnostics& diagnostics);

}  // namespace tools
