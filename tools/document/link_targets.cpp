// The link names, numbered as added, searched for in one pass.
#include "tools/document/link_targets.h"

#include <algorithm>

#include "tools/document/lookup_model.h"

namespace tools {

// Finds the topic each link name leads to. Add gives every distinct name the next number; the
// first ResolvePiece builds the search from those names, and the marker position of each hit is
// matched to a topic heading. TopicOf then reads the answer by number.
void LinkTargets::Add(std::string_view name) {
  if (patterns_.find(name) == patterns_.end()) {
    patterns_.emplace(names_.Keep(name), patterns_.size());
  }
}

// Defined here, where LookupModel is a complete type, as unique_ptr needs to destroy it.
LinkTargets::LinkTargets() = default;
LinkTargets::~LinkTargets() = default;
LinkTargets::LinkTargets(LinkTargets&&) noexcept = default;
LinkTargets& LinkTargets::operator=(LinkTargets&&) noexcept = default;

void LinkTargets::Resolve(std::string_view document, const DocumentLayout& layout) {
  search_.reset();
  ResolvePiece(document, 0, layout);
  search_.reset();
}

void LinkTargets::ResolvePiece(std::string_view piece, std::size_t base,
                               const DocumentLayout& written) {
  if (!search_) {
    std::vector<std::string_view> names(patterns_.size());
    // Numbers run from 0 without gaps, so every slot is filled.
    for (const auto& [name, number] : patterns_) names[number] = name;
    search_ = std::make_unique<LookupModel>(names);
    topics_.assign(patterns_.size(), -1);
  }
  const auto& topics = written.topics;
  search_->Scan(piece, base, [&](std::size_t number, std::size_t marker) {
    // Headings ascend, so the first one not before the marker is the only candidate.
    const auto topic = std::lower_bound(
        topics.begin(), topics.end(), marker,
        [](const TopicLayout& t, std::size_t position) { return t.heading < position; });
    if (topic != topics.end() && topic->heading == marker) {
      topics_[number] = static_cast<int>(topic - topics.begin());
    }
  });
}

void LinkTargets::EndPieces() { search_.reset(); }

int LinkTargets::TopicOf(std::string_view name) const {
  const auto pattern = patterns_.find(name);
  // A name added since the search was built has a number past the end of topics_.
  if (pattern == patterns_.end() || pattern->second >= topics_.size()) return -1;
  return topics_[pattern->second];
}

}  // namespace tools
