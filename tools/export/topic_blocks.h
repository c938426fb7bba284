// How the site reads a topic's lines as documentation: the structure the
// lines already carry, which the viewer shows as they stand.
//
//   a blank line                     ends the block before it
//   lines of text                    a paragraph; the site reflows them
//   "- ", "* ", "+ ", "• ", "► ",    begins a list item (at most three blanks
//   "1. ", "1) "                     in); the lines after it, up to a blank
//                                    or the next item, go on with it; a
//                                    blank between items keeps the list
//   an indented line, a line with    preformatted, as the viewer shows it;
//   box drawing, or with a gap of    a run of them is one block
//   three blanks inside it
//   a short line standing apart,     a heading (at most 60 columns); the
//   with a rule under it or under    rule goes with it, and so does one
//   the blank after it, and not      right above it
//   ending in . : , or ; or a line
//   all highlighted alone between
//   blanks, or a topic's first
//   line alone that does not end
//   so (a rule: ~, or a line of
//   ─, ═ or =)
//   a rule alone                     a thematic break
//   an example's lines               code
//   the navigation lines             left out: each page has its own links
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "tools/document/line_marks.h"
#include "tools/document/topic_view.h"

namespace tools {

// Cells [begin, end) of line `line` of a view.
struct LinePiece {
  std::size_t line = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
};

struct TopicBlock {
  enum class Kind { kParagraph, kHeading, kList, kOrderedList, kPreformatted, kExample, kRule };
  Kind kind = Kind::kParagraph;
  // A list's items; one for the other kinds. Prose joins its pieces with a
  // blank, a preformatted block or an example with a line end.
  std::vector<std::vector<LinePiece>> items;
};

// The blocks of the topic in `view`, whose marks (those of its topic, in
// order) are `marks`.
std::vector<TopicBlock> TopicBlocks(const TopicView& view, std::span<const LineMark> marks);

}  // namespace tools
