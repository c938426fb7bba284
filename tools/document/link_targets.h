// Where the viewer's search lands for each link name of a document: the
// topic whose heading is the code 16 that LookupModel finds for the name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/document/document_layout.h"

namespace tools {

class LookupModel;

class LinkTargets {
 public:
  // Adds `name` to those to look for (once, however often it is added).
  void Add(std::string_view name);

  LinkTargets();
  ~LinkTargets();
  LinkTargets(LinkTargets&&) noexcept;
  LinkTargets& operator=(LinkTargets&&) noexcept;

  // Looks for every name added in `document`, laid out as `layout`.
  void Resolve(std::string_view document, const DocumentLayout& layout);
  // The same for a document that comes a piece at a time, in order: the
  // piece starts at position `base`, and `written` holds at least the
  // topics that begin before its end. No name may be added after the
  // first piece.
  void ResolvePiece(std::string_view piece, std::size_t base, const DocumentLayout& written);
  // After the last piece: the search's tables go, TopicOf needing none.
  void EndPieces();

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
  // Each name with its pattern's number, the names kept one after another:
  // a string of its own for each cost some 80 bytes more a name.
  std::unordered_map<std::string_view, std::size_t, Hash> patterns_;
  NameCopies names_;
  std::vector<int> topics_;              // by pattern number
  std::unique_ptr<LookupModel> search_;  // while pieces come
};

}  // namespace tools
