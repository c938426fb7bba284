// Finding the end of a run of bytes of one kind, fast: the lexer copies
// plain source text and the topic reader takes stored document text in
// such runs, and on large files those scans are most of the work.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tools {

// A set of bytes: member[byte] is true for each member.
using ByteSet = std::array<bool, 256>;

// The position of the first byte at or after `at` in `text` that is not in
// `run`; text.size() when there is none.
inline std::size_t EndOfRun(std::string_view text, std::size_t at, const ByteSet& run) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // Eight lookups and one branch a step: the branch, not the lookup, is
  // what a byte-at-a-time loop pays for.
  constexpr std::size_t kStep = 8;
  while (at + kStep <= text.size()) {
    const unsigned char* step = bytes + at;
    if (!(run[step[0]] & run[step[1]] & run[step[2]] & run[step[3]] & run[step[4]] & run[step[5]] &
          run[step[6]] & run[step[7]])) {
      break;
    }
    at += kStep;
  }
  while (at < text.size() && run[bytes[at]]) ++at;
  return at;
}

}  // namespace tools
