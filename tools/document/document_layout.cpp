// The layout reader and the loader's reading of a topic.
#include "tools/document/document_layout.h"

#include <array>
#include <cstring>

#include "tools/document/byte_runs.h"

namespace tools {
namespace {

using format::kHeadingMarker;
using format::kLineEnd;

std::uint8_t At(std::string_view document, std::size_t position) {
  return static_cast<std::uint8_t>(document[position]);
}

// The bytes a run of NextRun() may hold: stored as they are, and no
// highlight or rule marker.
constexpr RunBytes kRunBytes{[] {
  ByteSet run{};
  for (int byte = 0; byte < 256; ++byte) {
    const auto code = static_cast<std::uint8_t>(byte);
    run[code] = !format::IsScannerCode(code) && code != format::kHighlightMarker &&
                code != format::kRuleMarker;
  }
  return run;
}()};

std::size_t Find(std::string_view document, std::uint8_t byte, std::size_t from) {
  const std::size_t found = document.find(static_cast<char>(byte), from);
  return found == std::string_view::npos ? document.size() : found;
}

// Reads the heading at `topic.heading` and its text; false with `fault` set
// when the document ends inside the heading line.
bool ReadTopic(std::string_view document, TopicLayout& topic, std::string& fault) {
  const std::size_t first_13 = Find(document, kLineEnd, topic.heading + 1);
  if (first_13 + 1 >= document.size()) {
    fault = "the document ends inside a heading line";
    return false;
  }
  // The viewer's rule for where the name ends: the reader takes the name's
  // bytes as one run, then the first 13 and the byte after it.
  format::HeadingLineReader line;
  if (first_13 > topic.heading + 1) {
    line.TakeRun(static_cast<std::int64_t>(first_13 - topic.heading - 1),
                 At(document, first_13 - 1));
  }
  line.Next(kLineEnd);
  if (line.Next(At(document, first_13 + 1)) == format::HeadingLineReader::State::kBroken) {
    fault = "heading line without a name or a count byte";
    return false;
  }
  const std::size_t name_end = topic.heading + 1 + static_cast<std::size_t>(line.NameLength());
  topic.line_end = name_end + 1;
  if (topic.line_end + 1 >= document.size()) {
    fault = "the document ends inside a heading line";
    return false;
  }
  topic.name = document.substr(topic.heading + 1, name_end - topic.heading - 1);
  topic.count = line.Count();
  topic.text_begin = topic.line_end + 2;

  TopicReader reader(document, topic.text_begin);
  while (reader.NextRun()) {
  }
  topic.line_count = reader.LineNumber();
  if (reader.Ended()) {
    topic.end = TopicEnd::kClosed;
    topic.text_end = reader.Position() - 1;
    topic.gap_begin = reader.Position() + 1;
  } else if (reader.MarkerAtFileEnd()) {
    topic.end = TopicEnd::kMarkerAtFileEnd;
    topic.text_end = document.size() - 1;
    topic.gap_begin = document.size();
  } else {
    topic.end = TopicEnd::kMissing;
    topic.text_end = document.size();
    topic.gap_begin = document.size();
  }
  topic.gap_end = Find(document, kHeadingMarker, topic.gap_begin);
  return true;
}

}  // namespace

DocumentLayout ReadLayout(std::string_view document) { return ReadLayout(document, {}); }

DocumentLayout ReadLayout(std::string_view document,
                          const std::function<void(TopicLayout&)>& each_topic) {
  DocumentLayout layout;
  // The title's first byte is title text whatever it is.
  layout.title_end = Find(document, kLineEnd, 1);
  if (layout.title_end + 1 >= document.size()) {
    layout.fault = document.empty() ? "the document is empty" : "the title line has no line end";
    layout.fault_position = layout.title_end;
    layout.title_end = document.size();
    layout.gap_begin = layout.gap_end = document.size();
    return layout;
  }
  layout.gap_begin = layout.title_end + 2;
  layout.gap_end = Find(document, kHeadingMarker, layout.gap_begin);
  std::size_t heading = layout.gap_end;
  while (heading < document.size()) {
    TopicLayout topic;
    topic.heading = heading;
    if (!ReadTopic(document, topic, layout.fault)) {
      layout.fault_position = heading;
      return layout;
    }
    heading = topic.gap_end;
    if (each_topic) each_topic(topic);
    layout.topics.push_back(topic);
  }
  return layout;
}

std::string_view NameCopies::Keep(std::string_view name) {
  if (name.empty()) return {};
  char* copy = nullptr;
  if (name.size() > kBlock / 4) {
    // A long name takes a block of its own, and the room left in the
    // last one stays for the names after it.
    copy = blocks_
               .insert(blocks_.end() - (blocks_.empty() ? 0 : 1),
                       std::make_unique_for_overwrite<char[]>(name.size()))
               ->get();
  } else {
    if (room_ < name.size()) {
      free_ = blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(kBlock)).get();
      room_ = kBlock;
    }
    copy = free_;
    free_ += name.size();
    room_ -= name.size();
  }
  std::memcpy(copy, name.data(), name.size());
  return {copy, name.size()};
}

bool TopicReader::NextRun() {
  if (ended_ || next_ >= document_.size() || scanner_.EndMarkerPending()) return Next();
  const std::uint8_t first = At(document_, next_);
  if (format::IsScannerCode(first)) return Next();
  // Most of a topic is plain text: find the run's end with a table, not the
  // scanner. A highlight or rule marker, which the scanner stores as any
  // byte, is a run of its own.
  const std::size_t end = kRunBytes[first] ? kRunBytes.EndOfRun(document_, next_ + 1) : next_ + 1;
  position_ = next_;
  run_length_ = end - next_;
  byte_ = At(document_, end - 1);
  step_ = format::TopicStep::kStore;
  Store(next_, run_length_);
  next_ = end;
  return true;
}

void TopicReader::Store(std::size_t from, std::size_t length) {
  if (recording_ && line_length_ + length > record_from_) {
    const std::size_t skip = record_from_ > line_length_ ? record_from_ - line_length_ : 0;
    link_text_.append(document_, from + skip, length - skip);
  }
  line_length_ += length;
}

bool TopicReader::Next() {
  if (ended_ || next_ >= document_.size()) return false;
  run_length_ = 1;
  position_ = next_++;
  byte_ = At(document_, position_);
  step_ = scanner_.Next(byte_, line_length_);
  switch (step_) {
    case format::TopicStep::kStore:
      Store(position_, 1);
      break;
    case format::TopicStep::kDrop:
      if (scanner_.PendingLinkStart() != 0 &&
          (byte_ == format::kLinkMarker || byte_ == format::kUnderscoreLinkMarker)) {
        pending_link_position_ = position_;
        recording_ = true;
        record_from_ = scanner_.PendingLinkStart() - 1;
        link_text_.clear();
      }
      break;
    case format::TopicStep::kNewLine:
      ++line_number_;
      line_length_ = 0;
      link_text_.clear();  // a pair across lines takes the new line's bytes from its column
      ++next_;             // the line feed, skipped unread
      break;
    case format::TopicStep::kLinkClosed:
      link_open_position_ = pending_link_position_;
      recording_ = false;
      break;
    case format::TopicStep::kDone:
      ended_ = true;
      break;
  }
  return true;
}

bool TopicReader::MarkerAtFileEnd() const {
  if (ended_) return false;
  format::TopicScanner probe = scanner_;
  return probe.Next(0, line_length_) == format::TopicStep::kDone;
}

bool TopicReader::LinkName(std::string_view& name) const {
  if (!LinkIsUnderscore()) {
    name = link_text_;
    return true;
  }
  // One fewer than the characters between the markers.
  const std::size_t column = LinkColumn();
  if (line_length_ < column) return false;
  const std::size_t count = line_length_ - column;
  if (underscores_.size() < count) underscores_.assign(count, '_');
  name = std::string_view(underscores_).substr(0, count);
  return true;
}

}  // namespace tools
