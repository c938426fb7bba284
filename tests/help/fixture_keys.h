// Test fixture: named keys and key scripts for the in-memory console,
// built from pieces.
//
// Header-only, so any unit test can use it without a build change.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace help::fixture {

// The keys the tests name.
inline constexpr console::Key kEnter = console::CharacterKey(console::kEnter);
inline constexpr console::Key kEscape = console::CharacterKey(console::kEscape);
inline constexpr console::Key kBack = console::CharacterKey(console::kBackspace);
inline constexpr console::Key kTab = console::CharacterKey(console::kTab);
inline constexpr console::Key kShiftTab = console::ExtendedKey(console::kScanShiftTab);
inline constexpr console::Key kDown = console::ExtendedKey(console::kScanDown);
inline constexpr console::Key kUp = console::ExtendedKey(console::kScanUp);
inline constexpr console::Key kPageDown = console::ExtendedKey(console::kScanPageDown);
inline constexpr console::Key kPageUp = console::ExtendedKey(console::kScanPageUp);
inline constexpr console::Key kAltG = console::ExtendedKey(console::kScanAltG);
inline constexpr console::Key kAltX = console::ExtendedKey(console::kScanAltX);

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
