// The end of a run, found 16 bytes at a time or from the table, for sets of
// every shape the wide scan takes or leaves to the table, with the run's
// end at every place in and around a block.
#include "tools/document/byte_runs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

tools::ByteSet Range(int low, int high, std::string_view left_out = {}) {
  tools::ByteSet members{};
  for (int byte = low; byte <= high; ++byte) members[static_cast<std::size_t>(byte)] = true;
  for (const char c : left_out) members[static_cast<unsigned char>(c)] = false;
  return members;
}

// Byte by byte, as the scans must find it.
std::size_t EndByByte(const tools::ByteSet& members, std::string_view text, std::size_t at) {
  while (at < text.size() && members[static_cast<unsigned char>(text[at])]) ++at;
  return at;
}

TEST(RunBytes, EveryScanFindsTheRunsEnd) {
  const struct {
    const char* what;
    tools::ByteSet members;
  } sets[] = {
      {"printable ASCII less the markup", Range(0x20, 0x7E, "\\@[]{}*~")},
      {"printable ASCII less two", Range(0x20, 0x7E, "\\@")},
      {"every byte less the document's codes", Range(0, 255, "\r\x11\x12\x13\x14~")},
      {"every byte", Range(0, 255)},
      {"no byte", Range(1, 0)},
      {"one byte", Range('x', 'x')},
      {"a range reaching byte 255", Range(0x80, 0xFF)},
      {"a range from byte 0", Range(0, 0x40)},
      {"more left out than the wide scan takes", Range(0x20, 0x7E, "abcdefghi")},
      {"eight left out", Range(0x20, 0x7E, "abcdefgh")},
  };
  std::mt19937 random(19);
  std::uniform_int_distribution<int> any_byte(0, 255);
  for (const auto& set : sets) {
    const tools::RunBytes run(set.members);
    // A member to fill with: the run goes on over it.
    int filler = 0;
    while (filler < 255 && !set.members[static_cast<std::size_t>(filler)]) ++filler;
    for (std::size_t length = 0; length < 70; ++length) {
      for (int trial = 0; trial < 20; ++trial) {
        std::string text(length, static_cast<char>(filler));
        // Mostly members, with a random byte at a random place.
        if (length > 0 && trial > 0) {
          text[std::uniform_int_distribution<std::size_t>(0, length - 1)(random)] =
              static_cast<char>(any_byte(random));
        }
        for (const std::size_t at : {std::size_t{0}, std::size_t{1}, length / 2}) {
          if (at > length) continue;
          ASSERT_EQ(run.EndOfRun(text, at), EndByByte(set.members, text, at))
              << set.what << ", length " << length << ", from " << at;
        }
      }
    }
    // Every byte value at every place of two blocks.
    for (int byte = 0; byte < 256; ++byte) {
      for (std::size_t place = 0; place < 40; ++place) {
        std::string text(40, static_cast<char>(filler));
        text[place] = static_cast<char>(byte);
        ASSERT_EQ(run.EndOfRun(text, 0), EndByByte(set.members, text, 0))
            << set.what << ", byte " << byte << " at " << place;
      }
    }
  }
}

}  // namespace
