// The 64-bit FNV-1a hash: quick on short keys and stable from run to run.
// The tool hashes its tables' names and the files it wrote with it, the
// screen writer its rows; here, on the ground floor, because both use it.
#pragma once

#include <cstdint>
#include <string_view>

namespace format {

inline constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
inline constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// The hash so far with one more value folded in.
constexpr std::uint64_t FnvStep(std::uint64_t hash, std::uint64_t value) {
  return (hash ^ value) * kFnvPrime;
}

inline std::uint64_t Fnv(std::string_view bytes) {
  std::uint64_t hash = kFnvOffset;
  for (const char c : bytes) hash = FnvStep(hash, static_cast<std::uint8_t>(c));
  return hash;
}

}  // namespace format
