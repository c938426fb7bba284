// Where the viewer's search lands for each link name of a document.
//
// The viewer looks for a name by reading the document in windows of
// 16,000 bytes that start 15,900 bytes apart, from document position 1 on,
// and takes the first byte 16 in the first window that holds it followed
// by the whole name. So a name finds the first heading that begins with
// it, and a longer name (past the windows' overlap) may miss a heading that
// straddles two windows.
//
// Every name is looked for in one pass over the document, with an
// Aho-Corasick automaton of the patterns "16 NAME": the pass costs the
// document's length plus the bytes matched after each code 16, however
// many names there are and however alike they look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/document_layout.h"

namespace tools {

class LinkTargets {
 public:
  // Adds `name` to those to look for (once, however often it is added).
  void Add(std::string_view name);

  // Looks for every name added in `document`, laid out as `layout`.
  void Resolve(std::string_view document, const DocumentLayout& layout);

  // After Resolve: the index into the layout's topics of the topic whose
  // heading the viewer finds for `name`; -1 when it finds none, or finds a
  // byte 16 that begins no topic, or `name` was never added.
  int TopicOf(std::string_view name) const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  // Each name with its pattern's number.
  std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> patterns_;
  std::vector<int> topics_;  // by pattern number
};

}  // namespace tools
