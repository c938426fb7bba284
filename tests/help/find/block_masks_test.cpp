// Block masks: the AVX2, SSE2 and plain twins agree bit for bit on the
// same blocks, so the path a processor picks never changes what is found.
// The scan runs only the first its processor has; this runs them all.
#include "help/find/block_masks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using help::scan::BlockMasks;
using help::scan::KeyBytes;

// A block and the two bytes after it.
using Block = std::array<std::uint8_t, 66>;

using MasksFunction = BlockMasks (*)(const std::uint8_t*, const KeyBytes&);

struct Twin {
  const char* name;
  MasksFunction masks;
  bool runs;  // the processor has what it needs
};

std::vector<Twin> Twins() {
  std::vector<Twin> twins{{"scalar", help::scan::MasksScalar, true}};
#if defined(__x86_64__)
  twins.push_back({"sse2", help::scan::MasksSse2, true});
  twins.push_back({"avx2", help::scan::MasksAvx2, __builtin_cpu_supports("avx2") != 0});
#endif
  return twins;
}

std::string Describe(const Block& block, const KeyBytes& keys) {
  std::ostringstream text;
  text << "keys " << int{keys.key} << "/" << int{keys.other} << " next " << int{keys.next} << "/"
       << int{keys.next_other} << " third " << int{keys.third} << "/" << int{keys.third_other}
       << " width " << keys.width << (keys.common ? " common" : "") << ", block";
  for (const std::uint8_t byte : block) text << " " << int{byte};
  return text.str();
}

// Every twin that runs here gives the masks the plain one gives.
void ExpectTwinsAgree(const Block& block, const KeyBytes& keys) {
  const BlockMasks want = help::scan::MasksScalar(block.data(), keys);
  for (const Twin& twin : Twins()) {
    if (!twin.runs) continue;
    const BlockMasks got = twin.masks(block.data(), keys);
    EXPECT_EQ(got.line_ends, want.line_ends) << twin.name << ": " << Describe(block, keys);
    EXPECT_EQ(got.end_markers, want.end_markers) << twin.name << ": " << Describe(block, keys);
    EXPECT_EQ(got.keys, want.keys) << twin.name << ": " << Describe(block, keys);
  }
}

TEST(BlockMasksTest, AvxTwinRunsHereOrIsSaidToBeLeftOut) {
  for (const Twin& twin : Twins()) {
    if (!twin.runs) GTEST_SKIP() << twin.name << " is not in this processor";
  }
}

// Blocks of the bytes that matter, in both cases, beside any byte at all.
TEST(BlockMasksTest, TwinsAgreeOnRandomBlocks) {
  std::mt19937 random(2027);
  const std::uint8_t common[] = {format::kLineEnd,
                                 10,
                                 format::kEndMarker,
                                 format::kUnderscoreLinkMarker,
                                 format::kHighlightMarker,
                                 format::kLinkMarker,
                                 format::kHeadingMarker,
                                 ' ',
                                 9,
                                 'e',
                                 'E',
                                 't',
                                 'h',
                                 'H',
                                 0x82,
                                 0x90,
                                 0,
                                 255};
  for (int round = 0; round < 20000; ++round) {
    KeyBytes keys;
    keys.width = 1 + round % 3;
    keys.common = (round / 3) % 2 != 0;
    const auto pick = [&] {
      return (random() & 3) == 0 ? static_cast<std::uint8_t>(random())
                                 : common[random() % std::size(common)];
    };
    keys.key = pick();
    keys.other = (random() & 1) != 0 ? keys.key : pick();
    keys.next = pick();
    keys.next_other = (random() & 1) != 0 ? keys.next : pick();
    keys.third = pick();
    keys.third_other = (random() & 1) != 0 ? keys.third : pick();
    Block block{};
    for (std::uint8_t& byte : block) byte = pick();
    ExpectTwinsAgree(block, keys);
    if (HasFailure()) return;  // one block in the log is enough to see it
  }
}

// Each byte value as the key, alone and with one or two bytes after it,
// in blocks of consecutive values that together hold every value.
TEST(BlockMasksTest, TwinsAgreeForEveryByteValue) {
  Block block{};
  for (int value = 0; value < 256; ++value) {
    for (int start = 0; start < 256; start += 64) {
      for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<std::uint8_t>(start + static_cast<int>(i));
      }
      const auto byte = static_cast<std::uint8_t>(value);
      const auto plus = [&](int step) { return static_cast<std::uint8_t>(byte + step); };
      ExpectTwinsAgree(block, {byte, byte, 0, 0, 0, 0, 1});
      ExpectTwinsAgree(block, {byte, plus(32), plus(1), plus(33), 0, 0, 2});
      ExpectTwinsAgree(block, {byte, plus(32), plus(1), plus(33), plus(2), plus(34), 3});
    }
  }
}

struct EdgeCase {
  const char* what;
  std::vector<std::pair<int, std::uint8_t>> bytes;  // at, byte; the rest 'x'
  KeyBytes keys;
  BlockMasks want;
};

// Where the halves and quarters of a block meet, and the byte after it.
TEST(BlockMasksTest, FindsCandidatesAtTheEdgesOfTheBlockAndItsParts) {
  const KeyBytes single{'a', 'A', 0, 0, 0, 0, 1};
  const KeyBytes pair{'a', 'A', 'b', 'B', 0, 0, 2};
  const KeyBytes triple{'a', 'A', 'b', 'B', 'c', 'C', 3};
  const std::uint64_t top = std::uint64_t{1} << 63;
  const EdgeCase cases[] = {
      {"key first", {{0, 'a'}}, single, {0, 0, 1}},
      {"key last", {{63, 'A'}}, single, {0, 0, top}},
      {"key in the byte after: not this block's", {{64, 'a'}}, single, {}},
      {"pair across the block's end", {{63, 'a'}, {64, 'B'}}, pair, {0, 0, top}},
      {"pair whose next byte is absent", {{63, 'a'}}, pair, {}},
      {"pair across the halves", {{31, 'a'}, {32, 'b'}}, pair, {0, 0, std::uint64_t{1} << 31}},
      {"pair across the quarters",
       {{15, 'A'}, {16, 'b'}, {47, 'a'}, {48, 'B'}},
       pair,
       {0, 0, (std::uint64_t{1} << 15) | (std::uint64_t{1} << 47)}},
      {"a marker stands between the pair",
       {{10, 'a'},
        {11, format::kLinkMarker},
        {20, 'a'},
        {21, format::kEndMarker},
        {30, 'a'},
        {31, format::kHighlightMarker},
        {40, 'a'},
        {41, format::kUnderscoreLinkMarker},
        {50, 'a'},
        {51, format::kHeadingMarker}},
       pair,
       {0, std::uint64_t{1} << 21,
        (std::uint64_t{1} << 10) | (std::uint64_t{1} << 20) | (std::uint64_t{1} << 30) |
            (std::uint64_t{1} << 40)}},
      {"triple across the block's end", {{63, 'a'}, {64, 'b'}, {65, 'C'}}, triple, {0, 0, top}},
      {"triple whose third byte differs", {{10, 'a'}, {11, 'b'}, {12, 'x'}}, triple, {}},
      {"a marker stands in the triple",
       {{10, 'a'},
        {11, format::kHighlightMarker},
        {20, 'a'},
        {21, 'B'},
        {22, format::kLinkMarker},
        {30, 'A'},
        {31, 'b'},
        {32, 'c'}},
       triple,
       {0, 0, (std::uint64_t{1} << 10) | (std::uint64_t{1} << 20) | (std::uint64_t{1} << 30)}},
      {"line ends and end markers at the edges",
       {{0, format::kLineEnd}, {63, format::kEndMarker}, {64, format::kLineEnd}},
       single,
       {1, top, 0}},
  };
  for (const EdgeCase& edge : cases) {
    SCOPED_TRACE(edge.what);
    Block block;
    block.fill('x');
    for (const auto& [at, byte] : edge.bytes) block[static_cast<std::size_t>(at)] = byte;
    const BlockMasks got = help::scan::MasksScalar(block.data(), edge.keys);
    EXPECT_EQ(got.line_ends, edge.want.line_ends);
    EXPECT_EQ(got.end_markers, edge.want.end_markers);
    EXPECT_EQ(got.keys, edge.want.keys);
    ExpectTwinsAgree(block, edge.keys);
  }
}

}  // namespace
