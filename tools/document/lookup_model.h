// The viewer's topic lookup (help/page/topic_lookup.h) modelled for many
// names at once: where the viewer's search for each name lands.
//
// The viewer looks for a name by reading the document in windows of
// 16,000 bytes that start 15,900 bytes apart, from document position 1 on,
// and takes the first byte 16 in the first window that holds it followed
// by the whole name. So a name finds the first code 16 it follows, and a
// longer name (past the windows' overlap) may miss one that straddles two
// windows.
//
// Every name is looked for in one pass over the document. Scanning each
// code 16 against every name that could follow it would cost the longest
// name at every code 16, which a long name beside a line of arrows makes
// quadratic. Names that hold no code 16 (nearly all) cannot run past the
// next one, so each code 16 is looked up once, with the bytes up to the
// next, in the names sorted: a binary search finds the greatest name not
// past them, and the names that begin it (a chain kept with each name)
// are those found there. That costs a few dozen bytes a name, where a
// trie costs some 28 bytes for every byte of every name: hundreds of
// megabytes for a document of 200,000 topics. Names that hold a code 16,
// or that begin one another too deeply for the chains to stay short, are
// looked for with an Aho-Corasick automaton of the patterns "16 NAME",
// whose pass costs the document's length plus the bytes matched after
// each code 16, however alike the names look. The checker and the HTML
// export both ask here, so they cannot disagree about a link.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/document_format.h"

namespace tools {

class LookupModel {
 public:
  // Looks for `names[i]` as name number i; of equal names, the first
  // one's number is the one found. The names' bytes must outlive the model.
  explicit LookupModel(std::span<const std::string_view> names);

  // Calls `found(number, position)` once for each name, with the position
  // of the code 16 the viewer's search takes for it; never for a name the
  // search does not find. The document comes in pieces, `piece` starting
  // at position `base`, in order: a name may stand across two of them.
  template <typename Found>
  void Scan(std::string_view piece, std::size_t base, Found found) {
    if (sorted_) {
      ScanSorted(piece, base);
      for (const auto& [number, start] : matches_) found(static_cast<std::size_t>(number), start);
      matches_.clear();
      return;
    }
    std::size_t at = base == 0 ? 1 : 0;
    while (at < piece.size() && unfound_ > 0) {
      if (state_ == 0) {
        // Every pattern begins with the code 16: nothing else leaves the root.
        at = piece.find(static_cast<char>(format::kHeadingMarker), at);
        if (at == std::string_view::npos) return;
      }
      Step(static_cast<std::uint8_t>(piece[at]));
      for (std::uint32_t node = Unfound(state_); node != 0; node = NextUnfound(node)) {
        const std::size_t start = base + at + 1 - nodes_[node].depth;
        // A shorter name ending here may still lie whole in a window.
        if (!InSearchWindow(start, nodes_[node].depth)) continue;
        nodes_[node].found = true;
        --unfound_;
        found(static_cast<std::size_t>(nodes_[node].name), start);
      }
      ++at;
    }
  }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // The sorted names, when no name holds a code 16.
  struct Entry {
    std::uint64_t key = 0;  // the first 8 bytes, big-endian, zeros past the end
    const char* bytes = nullptr;
    std::uint32_t length = 0;
    std::uint32_t number = 0;
  };
  static std::uint64_t KeyOf(std::string_view text);
  // Chains deeper than this (names beginning names beginning names...)
  // could be walked at every code 16: the automaton takes such names.
  static constexpr std::size_t kDeepestChain = 64;
  // The sorted names and their chains, or false when the automaton must
  // take `names`.
  bool Sort(std::span<const std::string_view> names);
  void ScanSorted(std::string_view piece, std::size_t base);
  // Finds the names that `text`, the bytes after the code 16 at `start`,
  // begins with, into matches_, shortest first.
  void Match(std::string_view text, std::size_t start);
  // `entry`, or the nearest name that begins it, not found yet; kNone for none.
  std::uint32_t UnfoundEntry(std::uint32_t entry);

  bool sorted_ = false;
  std::vector<Entry> entries_;
  // By entry: the longest name that begins it, or, once it is found, one
  // nearer the chain's end that is not.
  std::vector<std::uint32_t> up_;
  std::vector<bool> found_;
  std::size_t longest_ = 0;
  // The bytes after a code 16 near the last piece's end, and its position:
  // a name may go on into the next piece.
  std::string carried_;
  bool carrying_ = false;
  std::size_t carried_start_ = 0;
  std::vector<std::pair<std::uint32_t, std::size_t>> matches_;  // a piece's, in order
  std::vector<std::uint32_t> chain_;
  struct Node {
    std::uint32_t fail = 0;
    std::uint32_t output = 0;  // the nearest node down the failure links that ends a name
    std::uint32_t name = kNone;
    std::uint32_t parent = 0;
    std::uint32_t depth = 0;  // the length of its pattern
    // The first child made sits in the node: the nodes of a name are made
    // one after another, so a walk along a heading's name reads them in
    // order instead of probing the edges at random.
    std::uint32_t first_child = kNone;
    std::uint8_t first_byte = 0;
    std::uint8_t byte = 0;
    bool found = false;
  };
  struct Edge {
    std::uint64_t key = UINT64_MAX;
    std::uint32_t child = kNone;
  };

  // Whether the search sees `length` bytes at `position` whole in a window:
  // the last window to start at or before it must hold their end. Of two
  // matches that end at one place, the later-starting one is thus seen
  // whenever the other is.
  static bool InSearchWindow(std::size_t position, std::size_t length) {
    constexpr auto kStep = static_cast<std::size_t>(format::kSearchWindowStep);
    const std::size_t window = (position - 1) / kStep;
    return position + length <= window * kStep + format::kSearchWindowBytes + 1;
  }

  void Step(std::uint8_t byte) {
    std::uint32_t next = Child(state_, byte);
    while (next == kNone && state_ != 0) {
      state_ = nodes_[state_].fail;
      next = Child(state_, byte);
    }
    state_ = next == kNone ? 0 : next;
  }

  static std::uint64_t Key(std::uint32_t node, std::uint8_t byte) {
    return (static_cast<std::uint64_t>(node) << 8) | byte;
  }
  std::size_t Slot(std::uint64_t key) const;
  std::uint32_t Child(std::uint32_t node, std::uint8_t byte) const {
    if (node == 0) return byte == format::kHeadingMarker ? kMarker : kNone;
    if (node == kMarker) return after_marker_[byte];
    const Node& entry = nodes_[node];
    if (entry.first_child == kNone) return kNone;
    if (entry.first_byte == byte) return entry.first_child;
    return edges_[Slot(Key(node, byte))].child;
  }
  std::uint32_t Grow(std::uint32_t node, std::uint8_t byte);
  void Rehash(std::size_t size);  // `size` a power of two
  void Link();

  // `node` when it ends a name not found yet, else NextUnfound(node).
  std::uint32_t Unfound(std::uint32_t node) {
    if (node != 0 && nodes_[node].name != kNone && !nodes_[node].found) return node;
    return NextUnfound(node);
  }
  // The first node past `node` down the output links whose name is not
  // found yet, 0 when there is none. Found names are cut out of the
  // chains on the way, so each is passed over only a few times.
  std::uint32_t NextUnfound(std::uint32_t node) {
    std::uint32_t next = nodes_[node].output;
    while (next != 0 && nodes_[next].found) {
      const std::uint32_t after = nodes_[next].output;
      nodes_[node].output = after;
      next = after;
    }
    return next;
  }

  // The node after a code 16 is where most of the scan stands: every arrow
  // in text leads there, and mostly no further. Its children have a table
  // of their own, in cache, rather than a probe into the edges.
  static constexpr std::uint32_t kMarker = 1;
  std::uint32_t state_ = 0;  // where the scan stands after the pieces so far
  std::size_t unfound_ = 0;  // names the scan has yet to find
  std::vector<Node> nodes_;
  std::vector<Edge> edges_;  // at most half full
  std::size_t edge_count_ = 0;
  std::array<std::uint32_t, 256> after_marker_ = [] {
    std::array<std::uint32_t, 256> none{};
    none.fill(kNone);
    return none;
  }();
};

}  // namespace tools
