// The viewer's look of a topic, cell by cell.
#include "tools/document/topic_view.h"

#include "format/look.h"

namespace tools {
namespace {

constexpr auto kTextWidth = static_cast<std::size_t>(format::kTextWidth);

// Draws the stored bytes of one line at the end of `cells`; `highlight`
// is the colour in force, which the line's markers change for the lines
// after it.
void DrawLine(std::string_view line, std::size_t width, bool& highlight,
              std::vector<ViewCell>& cells) {
  bool switch_on = false;
  bool ruled = false;      // a rule fills the line: nothing after it shows
  std::size_t column = 0;  // 0-based, also past `width`
  for (const char c : line) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == format::kHighlightMarker) {
      switch_on = !switch_on;
      highlight = switch_on;
      continue;
    }
    if (byte == format::kRuleMarker) {
      for (; column < kTextWidth; ++column) cells.push_back({format::kRuleGlyph, highlight, -1});
      ruled = true;
      continue;
    }
    if (!ruled && (width == 0 || column < width)) cells.push_back({byte, highlight, -1});
    ++column;
  }
}

// Draws link `index`'s name over the line that starts at cells[start], as
// the viewer does once the page is drawn.
void DrawLink(const ViewLink& link, int index, std::size_t width, std::size_t start,
              std::vector<ViewCell>& cells) {
  std::size_t at = link.column - 1;
  for (const char c : link.name) {
    if (width != 0 && at >= width) break;
    if (start + at >= cells.size()) cells.resize(start + at + 1);
    cells[start + at++] = {static_cast<std::uint8_t>(c), false, index};
  }
}

// Marks the cells of link `index`'s own text, in the line whose stored
// bytes are `line` and whose cells start at cells[start]: a page that
// keeps the text shows the link there.
void MarkLink(std::string_view line, const ViewLink& link, int index, std::size_t start,
              std::vector<ViewCell>& cells) {
  const std::size_t first = link.column - 1;
  const std::size_t last = first + link.text.size();
  std::size_t cell = start;
  for (std::size_t at = 0; at < line.size() && at < last && cell < cells.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(line[at]);
    if (byte == format::kHighlightMarker) continue;
    if (byte == format::kRuleMarker) break;
    if (at >= first) cells[cell].link = index;
    ++cell;
  }
}

void TrimBlanks(std::size_t start, std::vector<ViewCell>& cells) {
  while (cells.size() > start && cells.back().link < 0 &&
         (cells.back().byte == ' ' || cells.back().byte == 0)) {
    cells.pop_back();
  }
}

}  // namespace

void ViewTopic(std::string_view document, const TopicLayout& topic, ViewOptions options,
               TopicView& view) {
  view.cells.clear();
  view.line_starts.clear();
  view.links.clear();
  bool highlight = false;
  std::size_t first_link = 0;  // of the current line
  const auto finish_line = [&](std::string_view line) {
    const std::size_t start = view.cells.size();
    view.line_starts.push_back(start);
    DrawLine(line, options.width, highlight, view.cells);
    for (std::size_t i = first_link; i < view.links.size(); ++i) {
      if (options.draw_links) {
        DrawLink(view.links[i], static_cast<int>(i), options.width, start, view.cells);
      } else {
        MarkLink(line, view.links[i], static_cast<int>(i), start, view.cells);
      }
    }
    first_link = view.links.size();
    TrimBlanks(start, view.cells);
  };

  TopicReader reader(document, topic.text_begin);
  std::string line;  // the current line's stored bytes
  while (reader.NextRun()) {
    const bool stored = view.LineCount() < static_cast<std::size_t>(format::kMaxTopicLines);
    switch (reader.Step()) {
      case format::TopicStep::kStore:
        line.append(document, reader.Position(), reader.RunLength());
        break;
      case format::TopicStep::kNewLine:
        if (stored) finish_line(line);
        line.clear();
        break;
      case format::TopicStep::kLinkClosed: {
        if (!stored || view.links.size() >= static_cast<std::size_t>(format::kMaxTopicLinks)) break;
        ViewLink link;
        // An underscore link with no text asks for an empty run.
        if (std::string_view name; reader.LinkName(name)) link.name = name;
        link.text = reader.LinkText();
        link.position = reader.LinkOpenPosition();
        link.line = view.LineCount();
        link.column = reader.LinkColumn();
        view.links.push_back(std::move(link));
        break;
      }
      case format::TopicStep::kDrop:
      case format::TopicStep::kDone:
        break;
    }
  }
  if (view.LineCount() < static_cast<std::size_t>(format::kMaxTopicLines)) finish_line(line);
}

}  // namespace tools
