// The 64-bit FNV-1a hash, for lookups that want a quick hash of a run of
// values: the checker's table of topic names and the screen writer's
// comparison of rows. Here, on the ground floor, because both use it.
#pragma once

#include <cstdint>

namespace format {

inline constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
inline constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// The hash so far with one more value folded in.
constexpr std::uint64_t FnvStep(std::uint64_t hash, std::uint64_t value) {
  return (hash ^ value) * kFnvPrime;
}

}  // namespace format
