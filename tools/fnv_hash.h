// The 64-bit FNV-1a hash, for the tool's tables and its record of the
// files it wrote: quick on short keys and stable from run to run.
#pragma once

#include <cstdint>
#include <string_view>

namespace tools {

inline constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
inline constexpr std::uint64_t kFnvPrime = 1099511628211ull;

inline std::uint64_t Fnv(std::string_view bytes) {
  std::uint64_t hash = kFnvOffset;
  for (const char c : bytes) hash = (hash ^ static_cast<std::uint8_t>(c)) * kFnvPrime;
  return hash;
}

}  // namespace tools
