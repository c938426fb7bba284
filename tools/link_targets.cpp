// The link search's automaton: a trie of the patterns "16 NAME" with
// failure links (the longest proper suffix of a node's text that is also
// a node) and dictionary links (the nearest node on the failure chain that
// ends a pattern).
#include "tools/link_targets.h"

#include <algorithm>
#include <cstring>

#include "help/document_format.h"

namespace tools {
namespace {

constexpr std::size_t kSearchWindowBytes = 16000;
constexpr std::size_t kSearchWindowStep = 15900;

// Whether the search sees `length` bytes at `position` whole in a window:
// the last window to start at or before it must hold their end. Of two
// matches that end at one place, the later-starting one is thus seen
// whenever the other is.
bool InSearchWindow(std::size_t position, std::size_t length) {
  const std::size_t window = (position - 1) / kSearchWindowStep;
  return position + length <= window * kSearchWindowStep + kSearchWindowBytes + 1;
}

constexpr std::uint32_t kNone = UINT32_MAX;

class Automaton {
 public:
  Automaton() : nodes_(1) {}

  void Insert(std::string_view pattern, std::size_t number) {
    std::uint32_t node = 0;
    for (const char c : pattern) {
      const auto [child, made] = children_.try_emplace(Key(node, c), 0);
      if (made) {
        child->second = static_cast<std::uint32_t>(nodes_.size());
        nodes_.push_back({node, static_cast<std::uint8_t>(c), nodes_[node].depth + 1});
      }
      node = child->second;
    }
    nodes_[node].pattern = number;
  }

  // Sets the failure and dictionary links, parents before children.
  void Link() {
    std::vector<std::uint32_t> order(nodes_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
      return nodes_[a].depth < nodes_[b].depth;
    });
    for (const std::uint32_t index : order) {
      Node& node = nodes_[index];
      if (node.depth <= 1) continue;  // the root and its children fail to the root
      std::uint32_t fall = nodes_[node.parent].fail;
      while (fall != 0 && Child(fall, node.byte) == kNone) fall = nodes_[fall].fail;
      const std::uint32_t next = Child(fall, node.byte);
      node.fail = next == kNone ? 0 : next;
      const Node& failed = nodes_[node.fail];
      node.dictionary = failed.pattern != SIZE_MAX ? node.fail : failed.dictionary;
    }
  }

  // Calls found(pattern, start) for the first occurrence of each pattern
  // that lies whole in a search window, scanning from position 1.
  template <typename Found>
  void Scan(std::string_view text, std::size_t pattern_count, Found found) {
    std::vector<bool> reported(nodes_.size(), false);
    std::size_t left = pattern_count;
    std::uint32_t state = 0;
    for (std::size_t at = 1; at < text.size() && left > 0; ++at) {
      if (state == 0) {
        // Every pattern starts with code 16: skip to the next one.
        const void* marker = std::memchr(text.data() + at, help::kHeadingMarker, text.size() - at);
        if (marker == nullptr) return;
        at = static_cast<std::size_t>(static_cast<const char*>(marker) - text.data());
      }
      const char c = text[at];
      while (state != 0 && Child(state, c) == kNone) state = nodes_[state].fail;
      const std::uint32_t next = Child(state, c);
      state = next == kNone ? 0 : next;
      std::uint32_t node = nodes_[state].pattern != SIZE_MAX ? state : nodes_[state].dictionary;
      // A node reported once has its whole dictionary chain reported too.
      while (node != kNone && !reported[node]) {
        const Node& match = nodes_[node];
        const std::size_t start = at + 1 - match.depth;
        if (InSearchWindow(start, match.depth)) {
          reported[node] = true;
          --left;
          found(match.pattern, start);
        }
        node = match.dictionary;
      }
    }
  }

 private:
  struct Node {
    std::uint32_t parent = 0;
    std::uint8_t byte = 0;
    std::uint32_t depth = 0;  // the length of its text
    std::uint32_t fail = 0;
    std::uint32_t dictionary = kNone;
    std::size_t pattern = SIZE_MAX;  // the pattern it ends
  };

  static std::uint64_t Key(std::uint32_t node, char c) {
    return static_cast<std::uint64_t>(node) << 8 | static_cast<std::uint8_t>(c);
  }
  std::uint32_t Child(std::uint32_t node, char c) const {
    const auto child = children_.find(Key(node, c));
    return child == children_.end() ? kNone : child->second;
  }

  std::vector<Node> nodes_;
  std::unordered_map<std::uint64_t, std::uint32_t> children_;
};

}  // namespace

void LinkTargets::Add(std::string_view name) {
  // The size before insertion becomes the number, so numbers run from 0 without gaps and can index
  // `names` and `topics_`.
  if (patterns_.find(name) == patterns_.end()) patterns_.emplace(name, patterns_.size());
}

void LinkTargets::Resolve(std::string_view document, const DocumentLayout& layout) {
  Automaton automaton;
  std::string pattern;
  for (const auto& [name, number] : patterns_) {
    pattern.assign(1, static_cast<char>(help::kHeadingMarker)).append(name);
    automaton.Insert(pattern, number);
  }
  automaton.Link();
  topics_.assign(patterns_.size(), -1);
  const auto& topics = layout.topics;
  automaton.Scan(document, patterns_.size(), [&](std::size_t number, std::size_t marker) {
    const auto topic = std::lower_bound(
        topics.begin(), topics.end(), marker,
        [](const TopicLayout& t, std::size_t position) { return t.heading < position; });
    if (topic != topics.end() && topic->heading == marker) {
      topics_[number] = static_cast<int>(topic - topics.begin());
    }
  });
}

int LinkTargets::TopicOf(std::string_view name) const {
  const auto pattern = patterns_.find(name);
  // A name added since the last Resolve has a number past the end of `topics_`.
  if (pattern == patterns_.end() || pattern->second >= topics_.size()) return -1;
  return topics_[pattern->second];
}

}  // namespace tools
