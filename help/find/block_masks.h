// Block masks: what the text scan's fast mode finds in one 64-byte block,
// in three twins that must agree bit for bit: AVX2, SSE2 and plain C++.
// The scan picks one by the processor; the unit tests run all three on the
// same blocks, which is why they live here and not inside the scan.
//
// Each reads 66 bytes: the block and the two bytes after it.
#pragma once

#include <cstdint>

#include "format/document_format.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace help::scan {

// The bytes the fast mode looks for: the key byte in both cases and, for a
// key of two or three bytes, the one or two after it in both cases.
struct KeyBytes {
  std::uint8_t key = 0, other = 0;
  std::uint8_t next = 0, next_other = 0;
  std::uint8_t third = 0, third_other = 0;
  int width = 1;
  bool common = false;  // the key byte stands in most blocks: test it with the next
};

// What one 64-byte block holds: line ends, end markers, and candidates:
// key bytes, each followed by the key's next bytes or by a marker (a link,
// highlight or end-marker pair may stand between).
struct BlockMasks {
  std::uint64_t line_ends = 0, end_markers = 0, keys = 0;
};

#if defined(__x86_64__)
inline __attribute__((target("avx2"))) std::uint64_t Bits(__m256i equal, unsigned shift) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(equal)))
         << shift;
}

// The bytes that are markers: end, underscore-link, highlight or link.
inline __attribute__((target("avx2"))) __m256i MarkersAvx2(__m256i bytes) {
  const __m256i from_marker =
      _mm256_sub_epi8(bytes, _mm256_set1_epi8(static_cast<char>(format::kEndMarker)));
  const __m256i span = _mm256_set1_epi8(format::kLinkMarker - format::kEndMarker);
  return _mm256_cmpeq_epi8(_mm256_min_epu8(from_marker, span), from_marker);
}

inline __attribute__((target("avx2"))) __m256i EitherAvx2(__m256i bytes, __m256i one, __m256i two) {
  return _mm256_or_si256(_mm256_cmpeq_epi8(bytes, one), _mm256_cmpeq_epi8(bytes, two));
}

// Which of the 32 bytes at `at` the key's next byte follows, or a marker.
inline __attribute__((target("avx2"), always_inline)) __m256i NextAvx2(const std::uint8_t* at,
                                                                       const KeyBytes& keys) {
  const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
  return _mm256_or_si256(EitherAvx2(after, _mm256_set1_epi8(static_cast<char>(keys.next)),
                                    _mm256_set1_epi8(static_cast<char>(keys.next_other))),
                         MarkersAvx2(after));
}

// The candidates among the 32 bytes at `at`, given `found`, those of them
// that are the key byte in either case.
inline __attribute__((target("avx2"), always_inline)) __m256i CandidatesAvx2(__m256i found,
                                                                             const std::uint8_t* at,
                                                                             const KeyBytes& keys) {
  if (keys.width < 2) return found;
  found = _mm256_and_si256(found, NextAvx2(at, keys));
  if (keys.width < 3) return found;
  const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
  const __m256i later = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
  const __m256i third = EitherAvx2(later, _mm256_set1_epi8(static_cast<char>(keys.third)),
                                   _mm256_set1_epi8(static_cast<char>(keys.third_other)));
  return _mm256_and_si256(
      found, _mm256_or_si256(_mm256_or_si256(third, MarkersAvx2(after)), MarkersAvx2(later)));
}

// Most blocks hold no key byte (or, for a common key byte, not it and the
// next) and no end marker: those masks are left at nought after one test
// each.
inline __attribute__((target("avx2"))) BlockMasks MasksAvx2(const std::uint8_t* block,
                                                            const KeyBytes& keys) {
  const __m256i line_end = _mm256_set1_epi8(static_cast<char>(format::kLineEnd));
  const __m256i end_marker = _mm256_set1_epi8(static_cast<char>(format::kEndMarker));
  const __m256i key = _mm256_set1_epi8(static_cast<char>(keys.key));
  const __m256i other = _mm256_set1_epi8(static_cast<char>(keys.other));
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
  BlockMasks masks;
  masks.line_ends =
      Bits(_mm256_cmpeq_epi8(low, line_end), 0) | Bits(_mm256_cmpeq_epi8(high, line_end), 32);
  const __m256i low_ends = _mm256_cmpeq_epi8(low, end_marker);
  const __m256i high_ends = _mm256_cmpeq_epi8(high, end_marker);
  const __m256i ends = _mm256_or_si256(low_ends, high_ends);
  if (_mm256_testz_si256(ends, ends) == 0)
    masks.end_markers = Bits(low_ends, 0) | Bits(high_ends, 32);
  __m256i low_keys = EitherAvx2(low, key, other);
  __m256i high_keys = EitherAvx2(high, key, other);
  if (keys.common && keys.width > 1) {
    low_keys = _mm256_and_si256(low_keys, NextAvx2(block, keys));
    high_keys = _mm256_and_si256(high_keys, NextAvx2(block + 32, keys));
  }
  const __m256i found = _mm256_or_si256(low_keys, high_keys);
  if (_mm256_testz_si256(found, found) != 0) return masks;
  masks.keys = Bits(CandidatesAvx2(low_keys, block, keys), 0) |
               Bits(CandidatesAvx2(high_keys, block + 32, keys), 32);
  return masks;
}

inline BlockMasks MasksSse2(const std::uint8_t* block, const KeyBytes& keys) {
  const __m128i line_end = _mm_set1_epi8(static_cast<char>(format::kLineEnd));
  const __m128i end_marker = _mm_set1_epi8(static_cast<char>(format::kEndMarker));
  const __m128i key = _mm_set1_epi8(static_cast<char>(keys.key));
  const __m128i other = _mm_set1_epi8(static_cast<char>(keys.other));
  const __m128i next = _mm_set1_epi8(static_cast<char>(keys.next));
  const __m128i next_other = _mm_set1_epi8(static_cast<char>(keys.next_other));
  const __m128i third = _mm_set1_epi8(static_cast<char>(keys.third));
  const __m128i third_other = _mm_set1_epi8(static_cast<char>(keys.third_other));
  const __m128i first_marker = _mm_set1_epi8(static_cast<char>(format::kEndMarker));
  const __m128i marker_span = _mm_set1_epi8(format::kLinkMarker - format::kEndMarker);
  const auto marker = [&](__m128i bytes) {
    const __m128i from_marker = _mm_sub_epi8(bytes, first_marker);
    return _mm_cmpeq_epi8(_mm_min_epu8(from_marker, marker_span), from_marker);
  };
  const auto either = [](__m128i bytes, __m128i one, __m128i two) {
    return _mm_or_si128(_mm_cmpeq_epi8(bytes, one), _mm_cmpeq_epi8(bytes, two));
  };
  BlockMasks masks;
  for (int quarter = 0; quarter < 4; ++quarter) {
    const std::uint8_t* at = block + 16 * quarter;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto shift = static_cast<unsigned>(16 * quarter);
    const auto bits = [&](__m128i equal) {
      return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(equal)))
             << shift;
    };
    masks.line_ends |= bits(_mm_cmpeq_epi8(bytes, line_end));
    masks.end_markers |= bits(_mm_cmpeq_epi8(bytes, end_marker));
    __m128i found = either(bytes, key, other);
    if (keys.width > 1) {
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
      const __m128i marked = marker(after);
      found = _mm_and_si128(found, _mm_or_si128(either(after, next, next_other), marked));
      if (keys.width > 2) {
        const __m128i later = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2));
        found = _mm_and_si128(
            found,
            _mm_or_si128(_mm_or_si128(either(later, third, third_other), marked), marker(later)));
      }
    }
    masks.keys |= bits(found);
  }
  return masks;
}

#endif

// The same without SIMD: the scan of processors with no SSE2, and the
// reference its twins are tested against.
inline BlockMasks MasksScalar(const std::uint8_t* block, const KeyBytes& keys) {
  BlockMasks masks;
  const auto marker = [](std::uint8_t byte) {
    return byte >= format::kEndMarker && byte <= format::kLinkMarker;
  };
  for (unsigned i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    const std::uint8_t after = block[i + 1], later = block[i + 2];
    const bool next = after == keys.next || after == keys.next_other || marker(after);
    const bool third =
        later == keys.third || later == keys.third_other || marker(later) || marker(after);
    if (block[i] == format::kLineEnd) masks.line_ends |= bit;
    if (block[i] == format::kEndMarker) masks.end_markers |= bit;
    if ((block[i] == keys.key || block[i] == keys.other) && (keys.width < 2 || next) &&
        (keys.width < 3 || third)) {
      masks.keys |= bit;
    }
  }
  return masks;
}

}  // namespace help::scan
