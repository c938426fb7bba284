// Finding the end of a run of bytes of one kind, fast: the lexer copies
// plain source text and the topic reader takes stored document text in
// such runs, and on large files those scans are most of the work.
//
// A set of run bytes is a table, and where it is a range of bytes less a
// few (printable ASCII less the markup characters, every byte less the
// document's codes) it is also scanned 16 bytes at a time with SSE2. The
// table finishes what the wide scan leaves: the last few bytes, and any
// set it cannot describe.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tools {

// A set of bytes: member[byte] is true for each member.
using ByteSet = std::array<bool, 256>;

class RunBytes {
 public:
  constexpr explicit RunBytes(const ByteSet& members) : members_(members) {
    int low = 0;
    while (low < 256 && !members[static_cast<std::size_t>(low)]) ++low;
    int high = 255;
    while (high >= low && !members[static_cast<std::size_t>(high)]) --high;
    if (low > high) return;
    std::array<int, kMostLeftOut> left_out{};
    std::size_t count = 0;
    for (int byte = low; byte <= high; ++byte) {
      if (members[static_cast<std::size_t>(byte)]) continue;
      if (count == kMostLeftOut) return;
      left_out[count++] = byte;
    }
    if (count == 0 && low == 0 && high == 255) return;  // every byte: nothing to look for
    // The unused places repeat a byte that is no member, so comparing
    // with them never stops a run early.
    const int filler = count > 0 ? left_out[0] : low > 0 ? low - 1 : high + 1;
    for (std::size_t place = count; place < kMostLeftOut; ++place) left_out[place] = filler;
    for (std::size_t place = 0; place < kMostLeftOut; ++place) {
      patterns_[place].fill(static_cast<std::uint8_t>(left_out[place]));
    }
    patterns_[kLow].fill(static_cast<std::uint8_t>(low));
    patterns_[kSpan].fill(static_cast<std::uint8_t>(high - low));
    wide_ = true;
  }

  constexpr bool operator[](std::size_t byte) const { return members_[byte]; }

  // The position of the first byte at or after `at` in `text` that is not
  // a member; text.size() when there is none.
  std::size_t EndOfRun(std::string_view text, std::size_t at) const {
    // Most runs of a source are short: a table step first, and the wide
    // scan only for a run that goes on past it.
    if (at + kStep > text.size() || !Step(text, at)) return EndByByte(text, at);
    at += kStep;
#if defined(__SSE2__)
    if (wide_) at = WideEndOfRun(text, at);
#endif
    return NarrowEndOfRun(text, at);
  }

 private:
  static constexpr std::size_t kMostLeftOut = 8;
  static constexpr std::size_t kStep = 8;

  // EndOfRun from the table alone.
  std::size_t NarrowEndOfRun(std::string_view text, std::size_t at) const {
    while (at + kStep <= text.size() && Step(text, at)) at += kStep;
    return EndByByte(text, at);
  }

  std::size_t EndByByte(std::string_view text, std::size_t at) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    while (at < text.size() && members_[bytes[at]]) ++at;
    return at;
  }

  // Whether the kStep bytes at `at` are all members. Eight lookups and one
  // branch: the branch, not the lookup, is what a byte-at-a-time loop
  // pays for.
  bool Step(std::string_view text, std::size_t at) const {
    const auto* step = reinterpret_cast<const unsigned char*>(text.data()) + at;
    const ByteSet& run = members_;
    return run[step[0]] & run[step[1]] & run[step[2]] & run[step[3]] & run[step[4]] & run[step[5]] &
           run[step[6]] & run[step[7]];
  }

#if defined(__SSE2__)
  // Past every whole 16 bytes of members from `at`: the first byte that is
  // none, or where fewer than 16 bytes are left.
  std::size_t WideEndOfRun(std::string_view text, std::size_t at) const {
    const auto pattern = [this](std::size_t index) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(patterns_[index].data()));
    };
    const __m128i low = pattern(kLow), span = pattern(kSpan);
    const __m128i zero = _mm_setzero_si128();
    for (; at + 16 <= text.size(); at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      // In the range when byte - low, unsigned, is at most its span.
      const __m128i in_range = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(bytes, low), span), zero);
      __m128i left = zero;
      for (std::size_t place = 0; place < kMostLeftOut; ++place) {
        left = _mm_or_si128(left, _mm_cmpeq_epi8(bytes, pattern(place)));
      }
      const auto members =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(left, in_range)));
      if (members != 0xFFFF) return at + static_cast<std::size_t>(std::countr_one(members));
    }
    return at;
  }
#endif

  ByteSet members_;
  bool wide_ = false;  // whether patterns_ describe the set
  // The wide scan's operands, each byte 16 times: the bytes left out, then
  // the range's first byte and its span.
  static constexpr std::size_t kLow = kMostLeftOut, kSpan = kMostLeftOut + 1;
  alignas(16) std::array<std::array<std::uint8_t, 16>, kMostLeftOut + 2> patterns_{};
};

}  // namespace tools
