// The viewer's look of a topic, cell by cell, and its link search.
#include "tools/topic_view.h"

#include <algorithm>
#include <cstring>

#include "help/screen_layout.h"

namespace tools {
namespace {

constexpr auto kTextWidth = static_cast<std::size_t>(help::kTextWidth);

// The viewer's search reads windows of this many bytes, this far apart,
// from document position 1 on.
constexpr std::size_t kSearchWindowBytes = 16000;
constexpr std::size_t kSearchWindowStep = 15900;

// Whether the search sees a pattern of `length` bytes at `position` whole
// in a window: the last window to start at or before it must hold its end.
bool InSearchWindow(std::size_t position, std::size_t length) {
  const std::size_t window = (position - 1) / kSearchWindowStep;
  return position + length <= window * kSearchWindowStep + kSearchWindowBytes + 1;
}

// Draws the stored bytes of one line; `highlight` is the colour in force,
// which the line's markers change for the lines after it.
void DrawLine(std::string_view line, std::size_t width, bool& highlight,
              std::vector<ViewCell>& cells) {
  bool switch_on = false;
  std::size_t column = 0;  // 0-based, also past `width`
  for (const char c : line) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == help::kHighlightMarker) {
      switch_on = !switch_on;
      highlight = switch_on;
      continue;
    }
    if (byte == help::kRuleMarker) {
      for (; column < kTextWidth; ++column) cells.push_back({help::kRuleGlyph, highlight, -1});
      continue;
    }
    if (width == 0 || column < width) cells.push_back({byte, highlight, -1});
    ++column;
  }
}

// Draws link `index`'s name over the line at its column, as the viewer
// does once the page is drawn.
void DrawLink(const ViewLink& link, std::size_t column, int index, std::size_t width,
              std::vector<ViewCell>& cells) {
  std::size_t at = column - 1;
  for (const char c : link.name) {
    if (width != 0 && at >= width) break;
    if (at >= cells.size()) cells.resize(at + 1);
    cells[at++] = {static_cast<std::uint8_t>(c), false, index};
  }
}

void TrimBlanks(std::vector<ViewCell>& cells) {
  while (!cells.empty() && cells.back().link < 0 &&
         (cells.back().byte == ' ' || cells.back().byte == 0)) {
    cells.pop_back();
  }
}

}  // namespace

TopicView ViewTopic(std::string_view document, const TopicLayout& topic, ViewOptions options) {
  TopicView view;
  std::vector<std::size_t> columns;  // of each link, 1-based, beside view.links
  bool highlight = false;
  const auto finish_line = [&](const std::string& line) {
    std::vector<ViewCell> cells;
    DrawLine(line, options.width, highlight, cells);
    if (options.draw_links) {
      for (std::size_t i = 0; i < view.links.size(); ++i) {
        if (view.links[i].line != view.lines.size()) continue;
        DrawLink(view.links[i], columns[i], static_cast<int>(i), options.width, cells);
      }
    }
    TrimBlanks(cells);
    view.lines.push_back(std::move(cells));
  };

  TopicReader reader(document, topic.text_begin);
  std::string line;  // the current line's stored bytes
  while (reader.NextRun()) {
    const bool stored = view.lines.size() < static_cast<std::size_t>(help::kMaxTopicLines);
    switch (reader.Step()) {
      case help::TopicStep::kStore:
        line.append(document, reader.Position(), reader.RunLength());
        break;
      case help::TopicStep::kNewLine:
        if (stored) finish_line(line);
        line.clear();
        break;
      case help::TopicStep::kLinkClosed: {
        if (!stored || view.links.size() >= static_cast<std::size_t>(help::kMaxTopicLinks)) break;
        ViewLink link;
        // An underscore link with no text asks for an empty run.
        if (!reader.LinkName(link.name)) link.name.clear();
        link.underscore = reader.LinkIsUnderscore();
        link.position = reader.LinkOpenPosition();
        link.line = view.lines.size();
        view.links.push_back(std::move(link));
        columns.push_back(reader.LinkColumn());
        break;
      }
      case help::TopicStep::kDrop:
      case help::TopicStep::kDone:
        break;
    }
  }
  if (view.lines.size() < static_cast<std::size_t>(help::kMaxTopicLines)) finish_line(line);
  return view;
}

TopicResolver::TopicResolver(std::string_view document, const DocumentLayout& layout)
    : document_(document), layout_(layout) {
  for (std::size_t at = 1; at < document.size(); ++at) {
    const void* found =
        std::memchr(document.data() + at, help::kHeadingMarker, document.size() - at);
    if (found == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const char*>(found) - document.data());
    markers_.push_back(at);
  }
}

const TopicResolver::Matches& TopicResolver::MatchesOfLength(std::size_t length) {
  const auto [entry, made] = by_length_.try_emplace(length);
  if (!made) return entry->second;
  for (const std::size_t marker : markers_) {
    if (marker + 1 + length > document_.size() || !InSearchWindow(marker, length + 1)) continue;
    entry->second.try_emplace(document_.substr(marker + 1, length), marker);
  }
  return entry->second;
}

int TopicResolver::Resolve(std::string_view name) {
  const Matches& matches = MatchesOfLength(name.size());
  const auto match = matches.find(name);
  if (match == matches.end()) return -1;
  const auto& topics = layout_.topics;
  const auto topic = std::lower_bound(
      topics.begin(), topics.end(), match->second,
      [](const TopicLayout& t, std::size_t position) { return t.heading < position; });
  if (topic == topics.end() || topic->heading != match->second) return -1;
  return static_cast<int>(topic - topics.begin());
}

}  // namespace tools
