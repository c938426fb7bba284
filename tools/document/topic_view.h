// A topic as the viewer shows it, for the exports: its lines as cells of
// the text area, each with the glyph byte and the colour the viewer draws
// it in, and its links as the viewer records them.
//
// The cells follow the viewer's drawing of a whole topic in one pass from
// its first line: a highlight marker flips the line's switch (which starts
// off on every line) and sets the colour, which carries into the next
// lines; a rule draws to the text area's right edge; then each link's
// entry name is drawn over the line at its column, so an underscore link
// shows its run of underscores over the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/document/document_layout.h"

namespace tools {

struct ViewCell {
  std::uint8_t byte = ' ';  // the byte whose glyph is shown
  bool highlight = false;   // in the highlight colour
  int link = -1;            // index into TopicView::links; -1 for none
};

struct ViewLink {
  std::string name;          // the entry's name, as the viewer searches for it
  std::string text;          // its stored bytes: for an underscore link, its word
  std::size_t position = 0;  // document position of its opening marker
  std::size_t line = 0;      // 0-based line number
  std::size_t column = 0;    // 1-based, in stored bytes, as the viewer keeps it
};

// The lines' cells end to end, trailing blanks left out. One view is
// filled topic after topic, so its arrays stop growing after the first few.
struct TopicView {
  std::vector<ViewCell> cells;
  std::vector<std::size_t> line_starts;  // into cells, one a line
  std::vector<ViewLink> links;

  std::size_t LineCount() const { return line_starts.size(); }
  std::span<const ViewCell> Line(std::size_t line) const {
    const std::size_t end = line + 1 < line_starts.size() ? line_starts[line + 1] : cells.size();
    return std::span(cells).subspan(line_starts[line], end - line_starts[line]);
  }
};

// How a topic is laid out in cells.
struct ViewOptions {
  // Cells a line may fill; 0 keeps every cell (the rule still ends at the
  // text area's width).
  std::size_t width = 0;
  // Whether link names are drawn over the text, as on the viewer's screen,
  // or the text between the markers is kept (its cells name the link).
  bool draw_links = true;
};

// Fills `view` with topic `topic` of `document`, read as the viewer's
// loader reads it: at most 500 lines and 50 links, as the viewer keeps.
void ViewTopic(std::string_view document, const TopicLayout& topic, ViewOptions options,
               TopicView& view);

}  // namespace tools
