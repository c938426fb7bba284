// The lookup model's automaton: a trie of the patterns "16 NAME" with
// failure links (the longest proper suffix of a node's pattern that is also
// a node) and output links (the nearest node on the failure chain that
// ends a name).
#include "tools/document/lookup_model.h"

namespace tools {

LookupModel::LookupModel(std::span<const std::string_view> names) {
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

}  // namespace tools
