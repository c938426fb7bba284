// Test fixture: key scripts for the in-memory console, built from pieces.
//
// Header-only, so any unit test can use it without a build change.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace help::fixture {

// The pieces one after another.
inline std::vector<console::Key> Join(std::initializer_list<std::vector<console::Key>> parts) {
  std::vector<console::Key> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// `text` typed, a character key for each byte.
inline std::vector<console::Key> Typed(std::string_view text) {
  std::vector<console::Key> keys;
  for (const char c : text) keys.push_back(console::CharacterKey(static_cast<std::uint8_t>(c)));
  return keys;
}

}  // namespace help::fixture
