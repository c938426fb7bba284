// The checks, one concern per function: the title, the headings and names,
// each topic's text, the search's first matches, and what no link reaches.
#include "tools/check/document_checker.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "format/document_format.h"
#include "format/fnv_hash.h"
#include "format/look.h"
#include "tools/document/lookup_model.h"
#include "tools/source/source_lexer.h"

namespace tools {
namespace {

// The status row's room for the title before the help hint, and in all.
constexpr auto kTitleBeforeHint = static_cast<std::size_t>(format::kStatusTitleWidth);
constexpr auto kTitleMost = static_cast<std::size_t>(format::kScreenColumns);
// The text area, from screen column kTextAreaLeft through kTextAreaRight.
constexpr auto kTextColumns = static_cast<std::size_t>(format::kTextWidth);
constexpr auto kTextAreaLeft = static_cast<std::size_t>(format::kTextLeft);
constexpr std::size_t kTextAreaRight = kTextAreaLeft + kTextColumns - 1;
constexpr auto kTopicLines = static_cast<std::size_t>(format::kMaxTopicLines);
constexpr auto kTopicLinks = static_cast<std::size_t>(format::kMaxTopicLinks);

// `name` without spaces at its ends.
std::string_view Trimmed(std::string_view name) {
  const std::size_t begin = name.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return name.substr(begin, name.find_last_not_of(' ') - begin + 1);
}

// `name` into `folded` as "did you mean" compares it: upper case, without
// spaces at the ends.
void Fold(std::string_view name, std::string& folded) {
  folded.assign(Trimmed(name));
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

std::string Folded(std::string_view name) {
  std::string folded;
  Fold(name, folded);
  return folded;
}

// The first topic of each name (or of each name folded). The checker
// looks up every link's name, and every name that could follow each code
// 16, so the table is one flat array, not a node per name. A slot is the
// topic's number and 32 bits of its name's hash, 8 bytes: the names stay
// in the layout, read only when a hash matches, so that a document of
// hundreds of thousands of topics keeps a table of a few megabytes.
class NameTable {
 public:
  // The names are those of `names`' topics, which must outlive the table.
  NameTable(const DocumentLayout& names, bool folded) : names_(names), folded_(folded) {
    std::size_t size = 16;
    while (size < 2 * names.topics.size()) size *= 2;  // at most half full: probes stay short
    slots_.resize(size);
  }

  // Enters topic `topic` under `name` (its name, or its name folded)
  // unless a topic has that name already; the topic the table holds for it.
  std::size_t Add(std::string_view name, std::size_t topic) {
    const std::uint64_t hash = format::Fnv(name);
    Slot& slot = slots_[Probe(hash, name)];
    if (slot.topic != kEmpty) return slot.topic;
    slot.tag = Tag(hash);
    slot.topic = static_cast<std::uint32_t>(topic);
    return topic;
  }

  // The topic of name `name`, whose hash is `hash`; -1 when there is none.
  long Find(std::uint64_t hash, std::string_view name) const {
    const Slot& slot = slots_[Probe(hash, name)];
    return slot.topic == kEmpty ? -1 : static_cast<long>(slot.topic);
  }
  long Find(std::string_view name) const { return Find(format::Fnv(name), name); }

  // Starts fetching the slot that an Add or a Find of `name` begins at:
  // a few of them fetched ahead make their cache misses overlap instead
  // of coming one after another.
  void Prefetch(std::string_view name) const {
    // Through a volatile copy of the address: a loop of prefetches alone
    // is one the compiler may drop as doing nothing.
    const Slot* const volatile slot = &slots_[Home(format::Fnv(name))];
    __builtin_prefetch(slot);
  }

 private:
  // Topic numbers fit 32 bits: a topic takes at least five bytes, and a
  // document of 4 billion of them is past what any reader could load.
  static constexpr std::uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    std::uint32_t tag = 0;  // the hash's high half; its low bits place the slot
    std::uint32_t topic = kEmpty;
  };

  static std::uint32_t Tag(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
  // Where the probe for a name of hash `hash` begins.
  std::size_t Home(std::uint64_t hash) const { return (hash ^ (hash >> 29)) & (slots_.size() - 1); }

  bool Holds(const Slot& slot, std::uint64_t hash, std::string_view name) const {
    if (slot.tag != Tag(hash)) return false;
    const std::string_view held = names_.topics[slot.topic].name;
    if (!folded_) return held == name;
    std::string folded;
    Fold(held, folded);
    return folded == name;
  }

  // The slot that holds `name`, or the empty one where it would go.
  std::size_t Probe(std::uint64_t hash, std::string_view name) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t index = Home(hash);; index = (index + 1) & mask) {
      const Slot& slot = slots_[index];
      if (slot.topic == kEmpty || Holds(slot, hash, name)) return index;
    }
  }

  const DocumentLayout& names_;
  bool folded_;
  std::vector<Slot> slots_;
};

// Whether a link's name reads as text in brackets rather than a topic's
// name, as in a command's synopsis (tar -c [-f ARCHIVE] [FILE...],
// ls [OPTIONS], --color[=WHEN], chown [:GROUP]): it holds small letters,
// an ellipsis or a bar, begins with a sign, or is a word a synopsis puts
// in brackets.
bool LooksLikeText(std::string_view name) {
  static constexpr std::string_view kSynopsisWords[] = {
      "OPTION", "OPTIONS", "ARG", "ARGS", "ARGUMENT", "ARGUMENTS", "FILE", "FILES", "COMMAND"};
  const auto sign = [](char c) {
    return c != ' ' && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') &&
           static_cast<unsigned char>(c) < 0x80;
  };
  return name.find("...") != std::string_view::npos || name.find('|') != std::string_view::npos ||
         (!name.empty() && sign(name[0])) ||
         std::find(std::begin(kSynopsisWords), std::end(kSynopsisWords), name) !=
             std::end(kSynopsisWords) ||
         std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Which byte of a run of `run` bytes, counted after `before` others, is
// byte number `limit`; `run` when the run does not reach it.
std::size_t CrossingOf(std::size_t before, std::size_t run, std::size_t limit) {
  return before < limit && before + run >= limit ? limit - before - 1 : run;
}

}  // namespace

class DocumentChecker::Checker {
 public:
  Checker(const DocumentLayout& names, const Locator& locator, Diagnostics& diagnostics)
      : names_(names), locator_(locator), diagnostics_(diagnostics) {}

  void Start();
  void Take(std::string_view piece, std::size_t base, const DocumentLayout& written);
  void Finish(const DocumentLayout& layout);

 private:
  void CheckTitle();
  void CheckHeadings();
  void CheckText(std::size_t topic);
  // The links of a topic look their names up in a table larger than the
  // caches, at random: the entries are fetched before the reading needs
  // them.
  void PrefetchLinkNames(const TopicLayout& topic);
  // The highlight markers of a line, paired as an author pairs stars: one
  // followed by a blank cannot open, one after a blank cannot close.
  struct HighlightPairs {
    std::size_t count = 0;
    std::size_t open = 0;               // markers opened and not yet closed
    std::size_t first_open = 0;         // the earliest of them
    std::size_t first_lone = SIZE_MAX;  // the first that neither opens nor closes
  };
  void PairHighlight(HighlightPairs& pairs, std::size_t position) const;
  void CheckHighlights(const HighlightPairs& pairs);
  void CheckLink(const TopicReader& reader, std::size_t topic, std::size_t highlights);
  void CheckUnderscoreLink(const TopicReader& reader, std::size_t open, std::size_t length);
  void FindFirstMatches(std::string_view piece, std::size_t base);
  void CheckSearch();
  void CheckReach();
  // The document's byte at `position`, which the piece held must hold.
  std::uint8_t ByteAt(std::size_t position) const {
    return static_cast<std::uint8_t>(piece_[position - base_]);
  }
  // "did you mean 'NAME'?" for a link to no topic, or nothing.
  std::string Suggestion(std::string_view name);

  // The topic the search finds for `name` when all goes well: the first
  // heading of that name; -1 when there is none.
  long FindName(std::string_view name) const { return first_of_name_.Find(name); }
  // FindName of the name of the layout's topic `index`, the headings taken
  // in order, `next_earlier` kept between the calls from 0.
  long FirstOfName(std::size_t index, std::size_t& next_earlier) const;
  // `other`, when given, is the position that kOtherPlace in `message` names.
  void Error(std::size_t position, std::string message, std::string hint = {},
             std::size_t other = SIZE_MAX) {
    Report(*out_, locator_, Severity::kError, position, std::move(message), std::move(hint), other);
  }
  void Warning(std::size_t position, std::string message, std::string hint = {},
               std::size_t other = SIZE_MAX) {
    Report(*out_, locator_, Severity::kWarning, position, std::move(message), std::move(hint),
           other);
  }

  std::string_view piece_;  // the part of the document taken last
  std::size_t base_ = 0;    // its first byte's position
  std::size_t next_topic_ = 0;
  std::size_t taken_ = 0;                   // the document's bytes taken so far
  const DocumentLayout& names_;             // the names, known from the start
  const DocumentLayout* layout_ = nullptr;  // the rest, known as the pieces come
  const Locator& locator_;
  Diagnostics& diagnostics_;
  // The texts' findings come as the pieces do, those of the title and the
  // headings at the end; they are kept aside to go after those.
  Diagnostics texts_;
  Diagnostics* out_ = &texts_;
  NameTable first_of_name_{names_, false};
  // Each topic of `names_` whose name an earlier one has, with that one.
  // Topics are numbered in 32 bits here, as in NameTable: these grow with
  // the document's topics and links.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> earlier_of_name_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> links_;  // topic to topic
  std::vector<std::string_view> link_names_;                    // the topic's, as guessed
  // Each underscore-link length's first text and where it stood, and the
  // texts already reported as sharing their topic with it.
  std::vector<std::pair<std::string, std::size_t>> underscore_texts_;  // by length
  std::unordered_set<std::string> shared_reported_;
  // Names folded for "did you mean", made on the first link to no topic.
  std::unique_ptr<NameTable> folded_names_;
  std::size_t misspelling_searches_ = 0;
  std::unique_ptr<LookupModel> search_;
  // The search's first match of each name, (topic, position): where it is
  // not the topic's heading, which may come in a later piece, reported
  // at the end.
  std::vector<std::pair<std::size_t, std::size_t>> first_matches_;
};

void DocumentChecker::Checker::Start() {
  const std::vector<TopicLayout>& topics = names_.topics;
  constexpr std::size_t kAhead = 16;  // names whose slots are being fetched
  for (std::size_t index = 0; index < topics.size(); ++index) {
    if (index + kAhead < topics.size()) first_of_name_.Prefetch(topics[index + kAhead].name);
    const std::size_t first = first_of_name_.Add(topics[index].name, index);
    if (first != index) {
      earlier_of_name_.emplace_back(static_cast<std::uint32_t>(index),
                                    static_cast<std::uint32_t>(first));
    }
  }
  std::vector<std::string_view> names;
  names.reserve(names_.topics.size());
  for (const TopicLayout& topic : names_.topics) names.push_back(topic.name);
  search_ = std::make_unique<LookupModel>(names);
}

void DocumentChecker::Checker::Take(std::string_view piece, std::size_t base,
                                    const DocumentLayout& written) {
  piece_ = piece;
  base_ = base;
  taken_ = base + piece.size();
  layout_ = &written;
  // A topic is checked in the piece that holds its heading, which holds
  // its text too.
  const std::size_t topics = std::min(written.topics.size(), names_.topics.size());
  while (next_topic_ < topics && written.topics[next_topic_].heading < taken_) {
    CheckText(next_topic_++);
  }
  FindFirstMatches(piece, base);
}

void DocumentChecker::Checker::Finish(const DocumentLayout& layout) {
  layout_ = &layout;
  out_ = &diagnostics_;
  if (!layout.fault.empty()) Error(layout.fault_position, layout.fault);
  CheckTitle();
  CheckHeadings();
  diagnostics_.Append(std::move(texts_));
  CheckSearch();
  CheckReach();
}

void DocumentChecker::Checker::CheckTitle() {
  const std::size_t length = layout_->title_end;
  if (length > kTitleMost) {
    Error(0, "the title is " + std::to_string(length) + " characters: the status row holds " +
                 std::to_string(kTitleMost));
  } else if (length > kTitleBeforeHint) {
    Warning(0, "the title is " + std::to_string(length) + " characters: past " +
                   std::to_string(kTitleBeforeHint) + " the status row loses the help hint");
  }
  if (layout_->topics.empty()) {
    if (layout_->fault.empty()) Error(0, "the document has no topics");
    return;
  }
  if (layout_->gap_end > layout_->gap_begin) {
    Error(layout_->gap_begin,
          "the first heading must follow the title line directly: the start-up takes the "
          "byte here for its heading marker");
  }
}

long DocumentChecker::Checker::FirstOfName(std::size_t index, std::size_t& next_earlier) const {
  const std::string_view name = layout_->topics[index].name;
  if (index >= names_.topics.size() || names_.topics[index].name != name) return FindName(name);
  // The name the table was made with: Start found which earlier topic
  // has it, without a lookup at random for every heading.
  while (next_earlier < earlier_of_name_.size() && earlier_of_name_[next_earlier].first < index) {
    ++next_earlier;
  }
  if (next_earlier < earlier_of_name_.size() && earlier_of_name_[next_earlier].first == index) {
    return static_cast<long>(earlier_of_name_[next_earlier].second);
  }
  return static_cast<long>(index);
}

void DocumentChecker::Checker::CheckHeadings() {
  std::size_t next_earlier = 0;
  for (std::size_t index = 0; index < layout_->topics.size(); ++index) {
    const TopicLayout& topic = layout_->topics[index];
    const long earlier = FirstOfName(index, next_earlier);
    if (earlier >= 0 && static_cast<std::size_t>(earlier) != index) {
      Error(topic.heading,
            "topic " + Quote(topic.name) + " is already defined at " + std::string(kOtherPlace) +
                ", which the search always finds",
            {}, layout_->topics[static_cast<std::size_t>(earlier)].heading);
    }
    if (topic.name.size() > static_cast<std::size_t>(format::kMaxSearchName)) {
      Error(topic.heading, "the name is " + std::to_string(topic.name.size()) +
                               " bytes: the search is sure to find names of up to 100");
    }
    const bool first = index == 0;
    if (topic.count == 0) {
      Error(topic.line_end - 1, "count byte 0: the loader's progress bar divides by it");
    } else if (first && topic.count == format::kLineEnd) {
      Error(topic.line_end - 1,
            "the first heading's count byte is 13: the start-up ends the topic's name there");
    } else if (topic.count != format::CountByteFor(topic.line_count, first)) {
      Warning(topic.line_end - 1, "count byte " + std::to_string(topic.count) +
                                      ", but the topic has " + std::to_string(topic.line_count) +
                                      " lines: its progress bar will be off");
    }
    if (topic.end == TopicEnd::kMissing) {
      Error(topic.heading, "topic " + Quote(topic.name) +
                               " has no end marker: the loader reads on past the document's end");
    }
  }
  if (!layout_->topics.empty() && FindName(format::kHelpTopic) < 0) {
    Error(0, "the document has no HELP topic, which the help key shows",
          Suggestion(format::kHelpTopic));
  }
}

void DocumentChecker::Checker::PrefetchLinkNames(const TopicLayout& topic) {
  // The names between pairs of link markers: mostly what the reading will
  // take for the links' names, and a wrong guess costs only a fetch.
  const std::size_t end = std::min(topic.text_end, taken_);
  if (topic.text_begin >= end) return;
  const std::string_view text = piece_.substr(topic.text_begin - base_, end - topic.text_begin);
  link_names_.clear();
  constexpr char kMarker = static_cast<char>(format::kLinkMarker);
  for (std::size_t open = text.find(kMarker); open != std::string_view::npos;) {
    const std::size_t close = text.find(kMarker, open + 1);
    if (close == std::string_view::npos) break;
    link_names_.push_back(text.substr(open + 1, close - open - 1));
    open = text.find(kMarker, close + 1);
  }
  for (const std::string_view name : link_names_) first_of_name_.Prefetch(name);
}

void DocumentChecker::Checker::CheckText(std::size_t topic) {
  PrefetchLinkNames(layout_->topics[topic]);
  TopicReader reader(piece_, layout_->topics[topic].text_begin, base_);
  std::size_t width = 0;      // screen cells of the line so far
  HighlightPairs highlights;  // the line's so far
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
    if (byte != format::kEndMarker) pending_end_marker = false;
    switch (reader.Step()) {
      case format::TopicStep::kStore: {
        // A run holds no highlight or rule marker. Its findings stand at the
        // byte that crosses a limit, and come in the order of their bytes,
        // as a reading byte by byte meets them.
        const std::size_t run = reader.RunLength();
        const std::size_t too_long =
            CrossingOf(reader.LineLength() - run, run, format::kMaxLineLength + 1);
        std::size_t unseen = run;  // the byte a finding about what is shown stands at
        enum class Finding { kNone, kAfterRule, kTooWide } finding = Finding::kNone;
        if (byte == format::kHighlightMarker) {
          PairHighlight(highlights, position);
        } else if (byte == format::kRuleMarker) {
          ruled = true;
        } else if (ruled) {
          unseen = 0;
          finding = Finding::kAfterRule;
        } else {
          unseen = CrossingOf(width, run, kTextColumns + 1);
          width += run;
          finding = Finding::kTooWide;
        }
        if (line_reported || unseen == run) finding = Finding::kNone;
        // Nearly every run is shorter than a line may be: the test for it
        // stays here, the report out of the way.
        const auto report_too_long = [&] {
          Error(position + too_long,
                "a line holds at most " + Thousands(format::kMaxLineLength) + " bytes");
        };
        if (too_long < run && (finding == Finding::kNone || too_long <= unseen)) report_too_long();
        if (finding != Finding::kNone) {
          if (finding == Finding::kAfterRule) {
            // Most often a tilde meant as one, as in ~/.config.
            Warning(position, "text after a rule is not shown: the rule fills the line",
                    "a tilde is the rule marker and cannot be shown: " +
                        TildeHint(static_cast<char>(ByteAt(position))));
          } else {
            Warning(position + unseen, "the line is wider than the " +
                                           std::to_string(kTextColumns) +
                                           " columns of the text area");
          }
          line_reported = true;
          if (too_long < run && too_long > unseen) report_too_long();
        }
        break;
      }
      case format::TopicStep::kDrop:
        if (byte == format::kEndMarker) {
          if (pending_end_marker) Warning(end_marker, "two codes 17 in a row vanish from the text");
          pending_end_marker = !pending_end_marker;
          end_marker = position;
        } else if (reader.PendingLinkStart() != 0) {
          highlights_at_open = highlights.count;
        }
        break;
      case format::TopicStep::kNewLine:
        if (position + 1 < taken_ && ByteAt(position + 1) != format::kLineFeed) {
          Warning(position + 1, "this line end is followed by byte " +
                                    std::to_string(ByteAt(position + 1)) +
                                    ", not 10: the loader skips it unread");
        }
        if (reader.PendingLinkStart() != 0 &&
            spanning_reported != reader.PendingLinkPosition() + 1) {
          Error(reader.PendingLinkPosition(),
                "the link pair spans lines: each pair stays on one line");
          spanning_reported = reader.PendingLinkPosition() + 1;
        }
        CheckHighlights(highlights);
        highlights = {};
        width = 0;
        ruled = line_reported = false;
        break;
      case format::TopicStep::kLinkClosed:
        ++link_count;
        CheckLink(reader, topic, highlights_at_open);
        break;
      case format::TopicStep::kDone:
        break;
    }
  }
  CheckHighlights(highlights);
  if (reader.PendingLinkStart() != 0) {
    Error(reader.PendingLinkPosition(), "the link is never closed");
  }
  // At the heading, which names the topic: the place where the limit is
  // passed says less than which topic to split.
  const std::size_t heading = layout_->topics[topic].heading;
  const std::string_view name = names_.topics[topic].name;
  const auto lines = static_cast<std::size_t>(reader.LineNumber());
  if (lines > kTopicLines) {
    Error(heading,
          "topic " + Quote(name) + " has " + std::to_string(lines) + " lines, past the " +
              std::to_string(kTopicLines) + " a topic can hold",
          "split it into topics of their own");
  }
  if (link_count > kTopicLinks) {
    Error(heading,
          "topic " + Quote(name) + " has " + std::to_string(link_count) + " links, past the " +
              std::to_string(kTopicLinks) + " a topic can hold",
          "split it into topics of their own");
  }
}

void DocumentChecker::Checker::PairHighlight(HighlightPairs& pairs, std::size_t position) const {
  const auto blank = [this](std::size_t at) {
    if (at < base_ || at >= taken_) return true;
    const std::uint8_t byte = ByteAt(at);
    return byte == ' ' || byte == format::kLineEnd || byte == format::kLineFeed;
  };
  ++pairs.count;
  if (!blank(position - 1) && pairs.open > 0) {
    --pairs.open;
  } else if (!blank(position + 1)) {
    if (pairs.open++ == 0) pairs.first_open = position;
  } else if (pairs.first_lone == SIZE_MAX) {
    pairs.first_lone = position;
  }
}

void DocumentChecker::Checker::CheckHighlights(const HighlightPairs& pairs) {
  // The viewer switches the colour at each marker and carries it into the
  // lines drawn after, so an odd marker, most often a star meant as one,
  // brightens more than its own line. The finding stands at the star the
  // author left unpaired, not at the last of the line.
  if (pairs.count % 2 == 0) return;
  const std::size_t lone =
      pairs.open > 0 ? std::min(pairs.first_open, pairs.first_lone) : pairs.first_lone;
  Warning(lone,
          "this highlight marker has no partner on its line: the viewer draws the rest of "
          "the line bright, and the lines below it up to the next pair of markers",
          "write \\* for a star");
}

void DocumentChecker::Checker::CheckLink(const TopicReader& reader, std::size_t topic,
                                         std::size_t highlights) {
  const std::size_t open = reader.LinkOpenPosition();
  const bool opened_as_link = ByteAt(open) == format::kLinkMarker;
  if (opened_as_link == reader.LinkIsUnderscore()) {
    // The closing marker decides the kind: [HELP} is an underscore link.
    Error(open,
          opened_as_link ? "the link opened with [ here is closed with }, which makes it an "
                           "underscore link"
                         : "the underscore link opened with { here is closed with ], which "
                           "makes it a link",
          "close [ with ] and { with }");
    return;
  }
  std::string_view name;
  if (!reader.LinkName(name)) {
    Error(open, "an underscore link needs at least one character between its markers");
    return;
  }
  if (reader.LinkIsUnderscore()) CheckUnderscoreLink(reader, open, name.size());
  const long target = FindName(name);
  if (target < 0) {
    if (reader.LinkIsUnderscore()) {
      // Most often braces meant as themselves, as in a synopsis's {a|b|c}.
      Error(open,
            "the underscore link leads to " + std::to_string(name.size()) +
                " underscores: no topic has that name",
            "write \\{ for a literal brace");
    } else {
      std::string hint = Suggestion(name);
      if (hint.empty() && LooksLikeText(name)) hint = "write \\[ for a literal bracket";
      Error(open, "link to " + Quote(name) + ": no topic has that name", std::move(hint));
    }
  } else {
    links_.emplace_back(static_cast<std::uint32_t>(topic), static_cast<std::uint32_t>(target));
  }
  // The link is drawn over its own text: the highlight markers before it
  // and in its name take no cell.
  const auto markers = static_cast<std::size_t>(
      std::count(name.begin(), name.end(), static_cast<char>(format::kHighlightMarker)));
  const std::size_t last_column =
      kTextAreaLeft - 1 + reader.LinkColumn() - highlights + name.size() - markers - 1;
  if (!name.empty() && last_column > kTextAreaRight) {
    Warning(open, "the link is drawn through column " + std::to_string(last_column) +
                      ", past the text area's column " + std::to_string(kTextAreaRight));
  }
}

void DocumentChecker::Checker::CheckUnderscoreLink(const TopicReader& reader, std::size_t open,
                                                   std::size_t length) {
  const std::string_view text = reader.LinkText();
  if (underscore_texts_.size() <= length) underscore_texts_.resize(length + 1);
  auto& [first_text, first_open] = underscore_texts_[length];
  if (first_text.empty()) {  // no text is empty: it holds the underscores and one more
    first_text = text;
    first_open = open;
    return;
  }
  if (first_text == text || !shared_reported_.emplace(text).second) return;
  Warning(open,
          "the underscore link " + Quote(text) + " leads to the topic of " +
              std::to_string(length) + " underscores, as " + Quote(first_text) + " at " +
              std::string(kOtherPlace) + " does: underscore links of one length share one topic",
          {}, first_open);
}

// The topic whose name "did you mean" offers for `folded` (a name as
// Folded gives it): `exact`, the topic whose folded name it is, when there
// is one, else with `misspelling` the one closest to it by a few edits;
// -1 for none.
long ClosestName(const DocumentLayout& names, const std::string& folded, long exact,
                 bool misspelling) {
  if (exact >= 0 || !misspelling || folded.size() > kComparedLength) return exact;
  const std::size_t most = folded.size() < 4 ? 0 : folded.size() < 8 ? 1 : 2;
  std::size_t closest = most + 1;
  long found = -1;
  std::string candidate;
  for (std::size_t index = 0; index < names.topics.size() && most > 0; ++index) {
    // EditDistance gives up at once on lengths further apart than it
    // looks, which most names are: they are passed over before folding.
    const std::size_t length = Trimmed(names.topics[index].name).size();
    if (length > kComparedLength || length + closest <= folded.size() ||
        folded.size() + closest <= length) {
      continue;
    }
    Fold(names.topics[index].name, candidate);
    const std::size_t distance = EditDistance(folded, candidate, closest - 1);
    if (distance < closest) {
      closest = distance;
      found = static_cast<long>(index);
    }
    if (closest == 1) break;
  }
  return found;
}

std::string DidYouMean(const DocumentLayout& names, long topic) {
  if (topic < 0) return {};
  return "did you mean " + Quote(names.topics[static_cast<std::size_t>(topic)].name) + "?";
}

std::string DocumentChecker::Checker::Suggestion(std::string_view name) {
  if (!folded_names_) {
    folded_names_ = std::make_unique<NameTable>(names_, true);
    for (std::size_t index = 0; index < names_.topics.size(); ++index) {
      folded_names_->Add(Folded(names_.topics[index].name), index);
    }
  }
  const std::string folded = Folded(name);
  // A misspelling is looked for among every name: for the first few names
  // only, so that a document of many broken links stays linear.
  constexpr std::size_t kMisspellingSearches = 64;
  const long exact = folded_names_->Find(folded);
  const bool misspelling = exact < 0 && misspelling_searches_ < kMisspellingSearches;
  if (misspelling) ++misspelling_searches_;
  return DidYouMean(names_, ClosestName(names_, folded, exact, misspelling));
}

// The search takes the first code 16 followed by the wanted name, from
// document position 1 on. Where that is not the name's own heading, the
// search for it stops early: at a code 16 in text, or at the heading of an
// earlier topic whose name begins with it.
void DocumentChecker::Checker::FindFirstMatches(std::string_view piece, std::size_t base) {
  search_->Scan(piece, base, [this](std::size_t target, std::size_t at) {
    first_matches_.emplace_back(target, at);
  });
}

void DocumentChecker::Checker::CheckSearch() {
  for (const auto& [target, at] : first_matches_) {
    const TopicLayout& wanted = layout_->topics[target];
    if (wanted.heading <= at) continue;
    const auto heading = std::lower_bound(
        layout_->topics.begin(), layout_->topics.end(), at,
        [](const TopicLayout& topic, std::size_t position) { return topic.heading < position; });
    if (heading != layout_->topics.end() && heading->heading == at) {
      Error(wanted.heading,
            "the search for topic " + Quote(wanted.name) + " stops at the heading of topic " +
                Quote(heading->name) + " (at " + std::string(kOtherPlace) +
                "), which comes earlier and begins with that name",
            {}, at);
    } else {
      Error(at,
            "code 16 followed by " + Quote(wanted.name) +
                " stands here, before that topic's heading (at " + std::string(kOtherPlace) +
                "): the search for it stops here",
            {}, wanted.heading);
    }
  }
}

void DocumentChecker::Checker::CheckReach() {
  const std::size_t count = layout_->topics.size();
  if (count == 0) return;
  // The links as lists per topic, counted first so that they fit one array.
  std::vector<std::size_t> first_link(count + 1, 0);
  for (const auto& link : links_) ++first_link[link.first + 1];
  for (std::size_t topic = 0; topic < count; ++topic) first_link[topic + 1] += first_link[topic];
  std::vector<std::uint32_t> targets(links_.size());
  std::vector<std::size_t> filled(first_link.begin(), first_link.end() - 1);
  for (const auto& link : links_) targets[filled[link.first]++] = link.second;

  std::vector<bool> reached(count, false);
  std::vector<std::uint32_t> to_visit = {0};
  if (const long help_topic = FindName(format::kHelpTopic); help_topic >= 0) {
    to_visit.push_back(static_cast<std::uint32_t>(help_topic));
  }
  while (!to_visit.empty()) {
    const std::uint32_t topic = to_visit.back();
    to_visit.pop_back();
    if (reached[topic]) continue;
    reached[topic] = true;
    for (std::size_t link = first_link[topic]; link < first_link[topic + 1]; ++link) {
      if (!reached[targets[link]]) to_visit.push_back(targets[link]);
    }
  }
  // A topic that only unreached topics link to is part of an island: name
  // one of them, since "no link leads to it" would be untrue.
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<std::uint32_t> linked_from(count, kNone);
  for (const auto& [from, to] : links_) {
    if (from != to && linked_from[to] == kNone) linked_from[to] = from;
  }
  for (std::size_t topic = 0; topic < count; ++topic) {
    const TopicLayout& layout = layout_->topics[topic];
    if (reached[topic] || FindName(layout.name) != static_cast<long>(topic)) continue;
    if (linked_from[topic] == kNone) {
      Warning(layout.heading, "no link leads to topic " + Quote(layout.name) +
                                  ", and it is neither the first topic nor HELP");
      continue;
    }
    Warning(layout.heading,
            "topic " + Quote(layout.name) +
                " cannot be reached from the first topic or HELP: the links to it stand in "
                "topics that cannot be reached either, such as " +
                Quote(layout_->topics[linked_from[topic]].name));
  }
}

DocumentChecker::DocumentChecker(const DocumentLayout& names, const Locator& locator,
                                 Diagnostics& diagnostics)
    : checker_(std::make_unique<Checker>(names, locator, diagnostics)) {
  checker_->Start();
}

DocumentChecker::~DocumentChecker() = default;

void DocumentChecker::Take(std::string_view piece, std::size_t base,
                           const DocumentLayout& written) {
  checker_->Take(piece, base, written);
}

void DocumentChecker::Finish(const DocumentLayout& layout) { checker_->Finish(layout); }

std::string SuggestName(const DocumentLayout& layout, std::string_view name) {
  const std::string folded = Folded(name);
  long exact = -1;
  for (std::size_t index = 0; index < layout.topics.size() && exact < 0; ++index) {
    if (Folded(layout.topics[index].name) == folded) exact = static_cast<long>(index);
  }
  return DidYouMean(layout, ClosestName(layout, folded, exact, true));
}

bool SearchFinds(std::string_view document, std::string_view name) {
  const std::string_view names[] = {name};
  LookupModel search(names);
  bool found = false;
  search.Scan(document, 0, [&found](std::size_t, std::size_t) { found = true; });
  return found;
}

void CheckDocument(std::string_view document, const DocumentLayout& layout, const Locator& locator,
                   Diagnostics& diagnostics) {
  DocumentChecker checker(layout, locator, diagnostics);
  checker.Take(document, 0, layout);
  checker.Finish(layout);
}

}  // namespace tools
