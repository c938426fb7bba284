// The checks, one concern per function: the title, the headings and names,
// each topic's text, the search's first matches, and what no link reaches.
#include "tools/document_checker.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "help/document_format.h"

namespace tools {
namespace {

// The status row's room for the title before the help hint, and in all.
constexpr std::size_t kTitleBeforeHint = 61;
constexpr std::size_t kTitleMost = 80;
// The text area: 72 columns, from screen column 4 through column 75.
constexpr std::size_t kTextColumns = 72;
constexpr std::size_t kTextAreaLeft = 4;
constexpr std::size_t kTextAreaRight = 75;

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint64_t FnvStep(std::uint64_t hash, std::uint8_t byte) { return (hash ^ byte) * kFnvPrime; }

std::uint64_t Fnv(std::string_view bytes) {
  std::uint64_t hash = kFnvOffset;
  for (const char c : bytes) hash = FnvStep(hash, static_cast<std::uint8_t>(c));
  return hash;
}

// The first topic of each name. The checker looks up every link's name,
// and every name that could follow each code 16, so the table is one flat
// array of hashes with the names packed beside it, not a node per name.
class NameTable {
 public:
  explicit NameTable(std::size_t names) {
    std::size_t size = 16;
    while (size < 2 * names) size *= 2;  // at most half full: probes stay short
    slots_.resize(size);
  }

  // Enters topic `topic` under `name` unless a topic has that name
  // already; the topic the table holds for it.
  std::size_t Add(std::string_view name, std::size_t topic) {
    const std::uint64_t hash = Fnv(name);
    Slot& slot = slots_[Probe(hash, name)];
    if (slot.topic != kEmpty) return slot.topic;
    slot = {hash, topic, names_.size(), name.size()};
    names_.append(name);
    return topic;
  }

  // The topic of name `name`, whose hash is `hash`; -1 when there is none.
  long Find(std::uint64_t hash, std::string_view name) const {
    const Slot& slot = slots_[Probe(hash, name)];
    return slot.topic == kEmpty ? -1 : static_cast<long>(slot.topic);
  }
  long Find(std::string_view name) const { return Find(Fnv(name), name); }

 private:
  static constexpr std::size_t kEmpty = SIZE_MAX;
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t topic = kEmpty;
    std::size_t name_offset = 0;  // into names_
    std::size_t name_size = 0;
  };

  // The slot that holds `name`, or the empty one where it would go.
  std::size_t Probe(std::uint64_t hash, std::string_view name) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t index = (hash ^ (hash >> 29)) & mask;; index = (index + 1) & mask) {
      const Slot& slot = slots_[index];
      if (slot.topic == kEmpty ||
          (slot.hash == hash &&
           std::string_view(names_).substr(slot.name_offset, slot.name_size) == name)) {
        return index;
      }
    }
  }

  std::vector<Slot> slots_;
  std::string names_;
};

// Which byte of a run of `run` bytes, counted after `before` others, is
// byte number `limit`; `run` when the run does not reach it.
std::size_t CrossingOf(std::size_t before, std::size_t run, std::size_t limit) {
  return before < limit && before + run >= limit ? limit - before - 1 : run;
}

class Checker {
 public:
  Checker(std::string_view document, const DocumentLayout& layout, const Locator& locator,
          Diagnostics& diagnostics)
      : document_(document), layout_(layout), locator_(locator), diagnostics_(diagnostics) {}

  void Run();

 private:
  void CheckTitle();
  void CheckHeadings();
  void CheckText(std::size_t topic);
  void CheckLink(const TopicReader& reader, std::size_t topic, std::size_t highlights);
  void CheckSearch();
  void CheckReach();

  // The topic the search finds for `name` when all goes well: the first
  // heading of that name; -1 when there is none.
  long FindName(std::string_view name) const { return first_of_name_.Find(name); }
  std::size_t LineOf(std::size_t position) const { return locator_.Locate(position).line; }
  void Error(std::size_t position, std::string message) {
    Report(diagnostics_, locator_, Severity::kError, position, std::move(message));
  }
  void Warning(std::size_t position, std::string message) {
    Report(diagnostics_, locator_, Severity::kWarning, position, std::move(message));
  }

  std::string_view document_;
  const DocumentLayout& layout_;
  const Locator& locator_;
  Diagnostics& diagnostics_;
  NameTable first_of_name_{layout_.topics.size()};
  std::size_t longest_name_ = 0;
  std::vector<std::pair<std::size_t, std::size_t>> links_;  // topic to topic
};

void Checker::Run() {
  if (!layout_.fault.empty()) Error(layout_.fault_position, layout_.fault);
  CheckTitle();
  CheckHeadings();
  for (std::size_t topic = 0; topic < layout_.topics.size(); ++topic) CheckText(topic);
  CheckSearch();
  CheckReach();
}

void Checker::CheckTitle() {
  const std::size_t length = layout_.title_end;
  if (length > kTitleMost) {
    Error(0, "the title is " + std::to_string(length) + " characters: the status row holds 80");
  } else if (length > kTitleBeforeHint) {
    Warning(0, "the title is " + std::to_string(length) +
                   " characters: past 61 the status row loses the help hint");
  }
  if (layout_.topics.empty()) {
    if (layout_.fault.empty()) Error(0, "the document has no topics");
    return;
  }
  if (layout_.gap_end > layout_.gap_begin) {
    Error(layout_.gap_begin,
          "the first heading must follow the title line directly: the start-up takes the "
          "byte here for its heading marker");
  }
}

void Checker::CheckHeadings() {
  for (std::size_t index = 0; index < layout_.topics.size(); ++index) {
    const TopicLayout& topic = layout_.topics[index];
    longest_name_ = std::max(longest_name_, topic.name.size());
    const std::size_t earlier = first_of_name_.Add(topic.name, index);
    if (earlier != index) {
      Error(topic.heading, "topic " + Quote(topic.name) + " is already defined at line " +
                               std::to_string(LineOf(layout_.topics[earlier].heading)) +
                               ": the search always finds that one");
    }
    if (topic.name.size() > static_cast<std::size_t>(help::kMaxSearchName)) {
      Error(topic.heading, "the name is " + std::to_string(topic.name.size()) +
                               " bytes: the search is sure to find names of up to 100");
    }
    const bool first = index == 0;
    if (topic.count == 0) {
      Error(topic.line_end - 1, "count byte 0: the loader's progress bar divides by it");
    } else if (first && topic.count == help::kLineEnd) {
      Error(topic.line_end - 1,
            "the first heading's count byte is 13: the start-up ends the topic's name there");
    } else if (topic.count != help::CountByteFor(topic.line_count, first)) {
      Warning(topic.line_end - 1, "count byte " + std::to_string(topic.count) +
                                      ", but the topic has " + std::to_string(topic.line_count) +
                                      " lines: its progress bar will be off");
    }
    if (topic.end == TopicEnd::kMissing) {
      Error(topic.heading, "topic " + Quote(topic.name) +
                               " has no end marker: the loader reads on past the document's end");
    }
  }
  if (!layout_.topics.empty() && FindName(help::kHelpTopic) < 0) {
    Error(0, "the document has no HELP topic, which the help key shows");
  }
}

void Checker::CheckText(std::size_t topic) {
  TopicReader reader(document_, layout_.topics[topic].text_begin);
  std::size_t width = 0;       // screen cells of the line so far
  std::size_t highlights = 0;  // highlight markers on the line so far
  std::size_t highlights_at_open = 0;
  bool ruled = false;               // a rule fills the rest of the line
  bool line_reported = false;       // one width finding a line is enough
  bool pending_end_marker = false;  // a 17 was read; a second one vanishes with it
  std::size_t end_marker = 0;
  std::size_t link_count = 0;
  std::size_t spanning_reported = 0;  // opening marker already reported, plus one
  while (reader.NextRun()) {
    const std::uint8_t byte = reader.Byte();
    const std::size_t position = reader.Position();
    if (byte != help::kEndMarker) pending_end_marker = false;
    switch (reader.Step()) {
      case help::TopicStep::kStore: {
        // A run holds no highlight or rule marker. Its findings stand at the
        // byte that crosses a limit, and come in the order of their bytes,
        // as a reading byte by byte meets them.
        const std::size_t run = reader.RunLength();
        const std::size_t too_long =
            CrossingOf(reader.Line().size() - run, run, help::kMaxLineLength + 1);
        std::size_t unseen = run;  // the byte a finding about what is shown stands at
        const char* finding = nullptr;
        if (byte == help::kHighlightMarker) {
          ++highlights;
        } else if (byte == help::kRuleMarker) {
          ruled = true;
        } else if (ruled) {
          unseen = 0;
          finding = "text after a rule is not shown: the rule fills the line";
        } else {
          unseen = CrossingOf(width, run, kTextColumns + 1);
          width += run;
          finding = "the line is wider than the 72 columns of the text area";
        }
        if (line_reported || unseen == run) finding = nullptr;
        const auto report_too_long = [&] {
          if (too_long < run) Error(position + too_long, "a line holds at most 32,767 bytes");
        };
        if (finding == nullptr || too_long <= unseen) report_too_long();
        if (finding != nullptr) {
          Warning(position + unseen, finding);
          line_reported = true;
          if (too_long > unseen) report_too_long();
        }
        break;
      }
      case help::TopicStep::kDrop:
        if (byte == help::kEndMarker) {
          if (pending_end_marker) Warning(end_marker, "two codes 17 in a row vanish from the text");
          pending_end_marker = !pending_end_marker;
          end_marker = position;
        } else if (reader.PendingLinkStart() != 0) {
          highlights_at_open = highlights;
        }
        break;
      case help::TopicStep::kNewLine:
        if (position + 1 < document_.size() &&
            static_cast<std::uint8_t>(document_[position + 1]) != help::kLineFeed) {
          Warning(position + 1,
                  "this line end is followed by byte " +
                      std::to_string(static_cast<std::uint8_t>(document_[position + 1])) +
                      ", not 10: the loader skips it unread");
        }
        if (reader.PendingLinkStart() != 0 &&
            spanning_reported != reader.PendingLinkPosition() + 1) {
          Error(reader.PendingLinkPosition(),
                "the link pair spans lines: each pair stays on one line");
          spanning_reported = reader.PendingLinkPosition() + 1;
        }
        if (reader.LineNumber() == help::kMaxTopicLines + 1) {
          Error(position, "the topic passes 500 lines, all a topic can hold");
        }
        width = highlights = 0;
        ruled = line_reported = false;
        break;
      case help::TopicStep::kLinkClosed:
        if (++link_count == static_cast<std::size_t>(help::kMaxTopicLinks) + 1) {
          Error(reader.LinkOpenPosition(), "the topic passes 50 links, all a topic can hold");
        }
        CheckLink(reader, topic, highlights_at_open);
        break;
      case help::TopicStep::kDone:
        break;
    }
  }
  if (reader.PendingLinkStart() != 0) {
    Error(reader.PendingLinkPosition(), "the link is never closed");
  }
}

void Checker::CheckLink(const TopicReader& reader, std::size_t topic, std::size_t highlights) {
  const std::size_t open = reader.LinkOpenPosition();
  std::string name;
  if (!reader.LinkName(name)) {
    Error(open, "an underscore link needs at least one character between its markers");
    return;
  }
  const long target = FindName(name);
  if (target < 0) {
    Error(open, reader.LinkIsUnderscore()
                    ? "the underscore link leads to " + std::to_string(name.size()) +
                          " underscores: no topic has that name"
                    : "link to " + Quote(name) + ": no topic has that name");
  } else {
    links_.emplace_back(topic, static_cast<std::size_t>(target));
  }
  const std::size_t last_column = kTextAreaLeft - 1 + reader.LinkColumn() + name.size() - 1;
  if (!name.empty() && last_column > kTextAreaRight) {
    Warning(open, "the link is drawn through column " + std::to_string(last_column) +
                      ", past the text area's column 75");
  }
  if (highlights > 0) {
    Warning(open, std::to_string(highlights) +
                      " highlight markers stand before this link on its line: it is drawn that "
                      "many columns right of its text");
  }
}

// The search takes the first code 16 followed by the wanted name, from
// document position 1 on. For every code 16, each name that follows it
// is looked up by its running hash; a match before that name's own heading
// is where the search for it stops. Most codes 16 in text are arrows
// before a blank, which begins no name: one lookup in a byte set ends them.
void Checker::CheckSearch() {
  if (layout_.topics.empty()) return;
  std::array<bool, 256> first_bytes{};
  for (const TopicLayout& topic : layout_.topics) {
    if (!topic.name.empty()) first_bytes[static_cast<std::uint8_t>(topic.name[0])] = true;
  }
  std::vector<bool> reported(layout_.topics.size(), false);
  std::size_t next_heading = 0;  // index of the first heading at or after the code 16
  for (std::size_t at = document_.find(static_cast<char>(help::kHeadingMarker), 1);
       at != std::string_view::npos;
       at = document_.find(static_cast<char>(help::kHeadingMarker), at + 1)) {
    while (next_heading < layout_.topics.size() && layout_.topics[next_heading].heading < at) {
      ++next_heading;
    }
    const bool at_heading =
        next_heading < layout_.topics.size() && layout_.topics[next_heading].heading == at;
    std::uint64_t hash = kFnvOffset;
    for (std::size_t length = 0; length <= longest_name_ && at + 1 + length <= document_.size();
         ++length) {
      if (length > 0) {
        const auto byte = static_cast<std::uint8_t>(document_[at + length]);
        if (byte == help::kLineEnd) break;  // no name holds a 13
        if (length == 1 && !first_bytes[byte]) break;
        hash = FnvStep(hash, byte);
      }
      const long found = first_of_name_.Find(hash, document_.substr(at + 1, length));
      if (found < 0) continue;
      const auto target = static_cast<std::size_t>(found);
      const TopicLayout& wanted = layout_.topics[target];
      if (wanted.heading <= at || reported[target]) continue;
      reported[target] = true;
      const std::string heading_line = std::to_string(LineOf(wanted.heading));
      if (at_heading) {
        Error(wanted.heading,
              "the search for topic " + Quote(wanted.name) + " stops at the heading of topic " +
                  Quote(layout_.topics[next_heading].name) + " (line " +
                  std::to_string(LineOf(at)) + "), which comes earlier and begins with that name");
      } else {
        Error(at, "code 16 followed by " + Quote(wanted.name) +
                      " stands here, before that topic's heading (line " + heading_line +
                      "): the search for it stops here");
      }
    }
  }
}

void Checker::CheckReach() {
  const std::size_t count = layout_.topics.size();
  if (count == 0) return;
  // The links as lists per topic, counted first so that they fit one array.
  std::vector<std::size_t> first_link(count + 1, 0);
  for (const auto& link : links_) ++first_link[link.first + 1];
  for (std::size_t topic = 0; topic < count; ++topic) first_link[topic + 1] += first_link[topic];
  std::vector<std::size_t> targets(links_.size());
  std::vector<std::size_t> filled(first_link.begin(), first_link.end() - 1);
  for (const auto& link : links_) targets[filled[link.first]++] = link.second;

  std::vector<bool> reached(count, false);
  std::vector<std::size_t> to_visit = {0};
  if (const long help_topic = FindName(help::kHelpTopic); help_topic >= 0) {
    to_visit.push_back(static_cast<std::size_t>(help_topic));
  }
  while (!to_visit.empty()) {
    const std::size_t topic = to_visit.back();
    to_visit.pop_back();
    if (reached[topic]) continue;
    reached[topic] = true;
    for (std::size_t link = first_link[topic]; link < first_link[topic + 1]; ++link) {
      if (!reached[targets[link]]) to_visit.push_back(targets[link]);
    }
  }
  for (std::size_t topic = 0; topic < count; ++topic) {
    const TopicLayout& layout = layout_.topics[topic];
    if (reached[topic] || FindName(layout.name) != static_cast<long>(topic)) continue;
    Warning(layout.heading, "no link leads to topic " + Quote(layout.name) +
                                ", and it is neither the first topic nor HELP");
  }
}

}  // namespace

void CheckDocument(std::string_view document, const DocumentLayout& layout, const Locator& locator,
                   Diagnostics& diagnostics) {
  Checker(document, layout, locator, diagnostics).Run();
}

}  // namespace tools
