// The lookup model's two forms: the names sorted, with for each the
// longest name that begins it; and the automaton, a trie of the patterns
// "16 NAME" with failure links (the longest proper suffix of a node's
// pattern that is also a node) and output links (the nearest node on the
// failure chain that ends a name).
#include "tools/document/lookup_model.h"

#include <algorithm>

namespace tools {

LookupModel::LookupModel(std::span<const std::string_view> names) {
  if (Sort(names)) return;
  // The edges grow as names branch off: many names share their nodes (a
  // document of repeated names), and a table sized for every name would
  // be mostly empty.
  edges_.resize(16);
  std::size_t bytes = 2;
  for (const std::string_view name : names) bytes += name.size();
  nodes_.reserve(bytes);
  nodes_.push_back({});  // the root
  nodes_.push_back({});  // kMarker, the code 16 every name follows
  nodes_[kMarker].depth = 1;
  for (std::size_t number = 0; number < names.size(); ++number) {
    std::uint32_t node = kMarker;
    for (const char c : names[number]) node = Grow(node, static_cast<std::uint8_t>(c));
    if (nodes_[node].name != kNone) continue;
    nodes_[node].name = static_cast<std::uint32_t>(number);
    ++unfound_;
  }
  Link();
}

std::size_t LookupModel::Slot(std::uint64_t key) const {
  const std::size_t mask = edges_.size() - 1;
  std::size_t index = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
  while (edges_[index].key != key && edges_[index].key != UINT64_MAX) index = (index + 1) & mask;
  return index;
}

void LookupModel::Rehash(std::size_t size) {
  std::vector<Edge> edges(size);
  edges.swap(edges_);
  for (const Edge& edge : edges) {
    if (edge.key != UINT64_MAX) edges_[Slot(edge.key)] = edge;
  }
}

std::uint32_t LookupModel::Grow(std::uint32_t node, std::uint8_t byte) {
  const std::uint32_t existing = Child(node, byte);
  if (existing != kNone) return existing;
  const auto child = static_cast<std::uint32_t>(nodes_.size());
  if (node == kMarker) {
    after_marker_[byte] = child;
  } else if (nodes_[node].first_child == kNone) {
    nodes_[node].first_child = child;
    nodes_[node].first_byte = byte;
  } else {
    if (2 * (edge_count_ + 1) > edges_.size()) Rehash(2 * edges_.size());
    edges_[Slot(Key(node, byte))] = {Key(node, byte), child};
    ++edge_count_;
  }
  Node grown;
  grown.parent = node;
  grown.depth = nodes_[node].depth + 1;
  grown.byte = byte;
  nodes_.push_back(grown);
  return child;
}

// The failure and output links, breadth first: by depth, so that every
// node's parent and shorter suffixes are linked before it.
void LookupModel::Link() {
  // A counting sort by depth.
  std::vector<std::uint32_t> first_of_depth;
  for (std::uint32_t node = 1; node < nodes_.size(); ++node) {
    const std::size_t depth = nodes_[node].depth;
    if (first_of_depth.size() < depth + 2) first_of_depth.resize(depth + 2, 0);
    ++first_of_depth[depth + 1];
  }
  for (std::size_t depth = 1; depth < first_of_depth.size(); ++depth) {
    first_of_depth[depth] += first_of_depth[depth - 1];
  }
  std::vector<std::uint32_t> order(nodes_.size() - 1);
  for (std::uint32_t node = 1; node < nodes_.size(); ++node) {
    order[first_of_depth[nodes_[node].depth]++] = node;
  }
  for (const std::uint32_t node : order) {
    Node& entry = nodes_[node];
    if (entry.parent != 0) {
      std::uint32_t fail = nodes_[entry.parent].fail;
      std::uint32_t next = Child(fail, entry.byte);
      while (next == kNone && fail != 0) {
        fail = nodes_[fail].fail;
        next = Child(fail, entry.byte);
      }
      entry.fail = next == kNone ? 0 : next;
    }
    const Node& fail = nodes_[entry.fail];
    entry.output = fail.name != kNone ? entry.fail : fail.output;
  }
}

std::uint64_t LookupModel::KeyOf(std::string_view text) {
  // Keys that differ order their names as the names do: a name that ends
  // sooner has zeros where the other has bytes, and is a prefix of it.
  std::uint64_t key = 0;
  const std::size_t bytes = std::min<std::size_t>(text.size(), 8);
  for (std::size_t at = 0; at < bytes; ++at) {
    key |= std::uint64_t{static_cast<std::uint8_t>(text[at])} << (56 - 8 * at);
  }
  return key;
}

bool LookupModel::Sort(std::span<const std::string_view> names) {
  for (const std::string_view name : names) {
    if (name.size() >= UINT32_MAX ||
        name.find(static_cast<char>(format::kHeadingMarker)) != std::string_view::npos) {
      return false;
    }
  }
  entries_.reserve(names.size());
  for (std::size_t number = 0; number < names.size(); ++number) {
    const std::string_view name = names[number];
    entries_.push_back({KeyOf(name), name.data(), static_cast<std::uint32_t>(name.size()),
                        static_cast<std::uint32_t>(number)});
  }
  const auto view = [](const Entry& entry) { return std::string_view(entry.bytes, entry.length); };
  std::sort(entries_.begin(), entries_.end(), [&view](const Entry& a, const Entry& b) {
    if (a.key != b.key) return a.key < b.key;
    const int order = view(a).compare(view(b));
    return order != 0 ? order < 0 : a.number < b.number;
  });
  // Of equal names the first number stays.
  entries_.erase(std::unique(entries_.begin(), entries_.end(),
                             [&view](const Entry& a, const Entry& b) {
                               return a.key == b.key && view(a) == view(b);
                             }),
                 entries_.end());
  entries_.shrink_to_fit();  // repeated names leave most of it empty
  // In sorted order the names that begin a name come before it, each
  // begun by the one before it: a stack holds the chain of the name last
  // seen.
  up_.assign(entries_.size(), kNone);
  std::vector<std::uint32_t> chain;
  for (std::uint32_t index = 0; index < entries_.size(); ++index) {
    const std::string_view name = view(entries_[index]);
    while (!chain.empty() && !name.starts_with(view(entries_[chain.back()]))) chain.pop_back();
    if (!chain.empty()) up_[index] = chain.back();
    chain.push_back(index);
    if (chain.size() > kDeepestChain) {
      entries_ = {};
      up_ = {};
      return false;
    }
    longest_ = std::max<std::size_t>(longest_, name.size());
  }
  found_.assign(entries_.size(), false);
  unfound_ = entries_.size();
  sorted_ = true;
  return true;
}

void LookupModel::ScanSorted(std::string_view piece, std::size_t base) {
  constexpr auto kHeading = static_cast<char>(format::kHeadingMarker);
  std::size_t at = base == 0 ? 1 : 0;
  if (carrying_) {
    const std::size_t stop = std::min(piece.find(kHeading, at), piece.size());
    carried_.append(piece.substr(at, std::min(stop - at, longest_ - carried_.size())));
    Match(carried_, carried_start_);
    if (stop == piece.size() && carried_.size() < longest_) return;
    carrying_ = false;
    carried_.clear();
    at = stop;
  }
  while (unfound_ > 0) {
    at = piece.find(kHeading, at);
    if (at == std::string_view::npos) return;
    const std::size_t next = std::min(piece.find(kHeading, at + 1), piece.size());
    const std::string_view text = piece.substr(at + 1, std::min(next - at - 1, longest_));
    Match(text, base + at);
    if (next == piece.size() && text.size() < longest_) {
      carrying_ = true;
      carried_.assign(text);
      carried_start_ = base + at;
      return;
    }
    at = next;
  }
}

std::uint32_t LookupModel::UnfoundEntry(std::uint32_t entry) {
  std::uint32_t unfound = entry;
  while (unfound != kNone && found_[unfound]) unfound = up_[unfound];
  // The found ones on the way are passed over from now on.
  while (entry != unfound) {
    const std::uint32_t next = up_[entry];
    up_[entry] = unfound;
    entry = next;
  }
  return unfound;
}

void LookupModel::Match(std::string_view text, std::size_t start) {
  const std::uint64_t key = KeyOf(text);
  const auto greater = std::upper_bound(
      entries_.begin(), entries_.end(), text, [key](std::string_view wanted, const Entry& entry) {
        if (key != entry.key) return key < entry.key;
        return wanted < std::string_view(entry.bytes, entry.length);
      });
  if (greater == entries_.begin()) return;
  // The greatest name not past `text`: every name that `text` begins with
  // begins it too, no longer than the bytes the two share.
  const auto greatest = static_cast<std::uint32_t>(greater - entries_.begin() - 1);
  const Entry& entry = entries_[greatest];
  const std::size_t most = std::min<std::size_t>(entry.length, text.size());
  const std::size_t shared = static_cast<std::size_t>(
      std::mismatch(entry.bytes, entry.bytes + most, text.begin()).first - entry.bytes);
  chain_.clear();
  for (std::uint32_t at = UnfoundEntry(greatest); at != kNone; at = UnfoundEntry(up_[at])) {
    if (entries_[at].length <= shared) chain_.push_back(at);
  }
  for (auto at = chain_.rbegin(); at != chain_.rend(); ++at) {
    // A shorter name may still lie whole in a window.
    if (!InSearchWindow(start, entries_[*at].length + std::size_t{1})) continue;
    found_[*at] = true;
    --unfound_;
    matches_.emplace_back(entries_[*at].number, start);
  }
}

}  // namespace tools
