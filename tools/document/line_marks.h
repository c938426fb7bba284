// The lines of a topic that the site shows otherwise than its text: an
// example's lines, which it shows as code, and the navigation lines the
// compiler makes, which its pages' own links stand for.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

// A marked line: the topic's number and the line's, from 0, as the loader
// counts them.
struct LineMark {
  enum class Kind : std::uint8_t {
    kExampleBegins,  // the first line of an example
    kExample,        // a later one
    kNavigation,     // the first navigation line; the rest of the topic is too
  };
  std::uint32_t topic = 0;
  std::uint32_t line = 0;
  Kind kind = Kind::kExample;
  bool operator==(const LineMark&) const = default;
};

// Marks in document order.
using LineMarks = std::vector<LineMark>;

}  // namespace tools
