// Topic search: headings found across the search windows' boundaries, the
// count byte, exact comparison, and the two message windows.
#include "help/page/topic_lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "console/memory_console.h"
#include "help/state/texts.h"
#include "mouse/memory_mouse.h"
#include "tests/help/fixture_document.h"

namespace {

using help::fixture::FixtureDocument;

// Planted in both result fields before a search. No hit can produce it, since an offset is at
// least 4 and a count byte lies between 0 and 255, so finding it afterwards proves the field was
// not written.
constexpr std::int64_t kUnset = -7;

// A document of `size` bytes of filler with a heading (marker, name, count
// byte) at document position `marker`.
std::string DocumentWithHeading(std::size_t size, std::size_t marker, std::string_view name,
                                std::uint8_t count, char filler = 'x') {
  // Overwrites in place, so the size stays as asked. The caller must keep marker + 1 + name.size()
  // below size, or the count byte is written past the end.
  std::string document(size, filler);
  document[marker] = static_cast<char>(format::kHeadingMarker);
  document.replace(marker + 1, name.size(), name);
  document[marker + 1 + name.size()] = static_cast<char>(count);
  return document;
}

// A failed search compares equal only if both numbers still hold kUnset, so comparing two outcomes
// also checks that a miss writes nothing.
struct Outcome {
  bool found;
  std::int64_t topic_offset;
  std::int64_t expected_lines;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "{found " << o.found << ", offset " << o.topic_offset << ", lines "
             << o.expected_lines << "}";
}

// The same search over the document in one piece, from position 1.
Outcome SearchInOnePiece(std::string_view document, std::string_view name) {
  // The marker is part of the pattern, so the name inside ordinary text is no hit. Nothing checks
  // where the heading's name ends, so a longer name that starts with the wanted one matches too.
  std::string pattern(1, static_cast<char>(format::kHeadingMarker));
  pattern.append(name);
  const std::size_t marker = document.find(pattern, 1);
  if (marker == std::string_view::npos) return {false, kUnset, kUnset};
  // The offset is two past the count byte: marker 3 and a three-letter name give the count byte at
  // 7 and the offset 9. The cast keeps counts above 127 from turning negative where char is
  // signed; a count byte past the end reads as 0.
  const std::size_t count = marker + name.size() + 1;
  return {true, static_cast<std::int64_t>(marker + name.size() + 3),
          count < document.size() ? static_cast<std::uint8_t>(document[count]) : 0};
}

class TopicSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console::memory::Reset();
    mouse::memory::Reset();
  }

  Outcome Find(std::string_view name) {
    state_->TopicOffset = kUnset;
    state_->ExpectedLines = static_cast<int>(kUnset);
    // Has to start at 0, because a successful search leaves the flag alone and only a miss sets it
    // to 1.
    int not_found = 0;
    help::FindTopic(*state_, name, not_found);
    EXPECT_TRUE(not_found == 0 || not_found == 1);
    return {not_found == 0, state_->TopicOffset, state_->ExpectedLines};
  }

  std::unique_ptr<help::ViewState> state_ = help::fixture::NewViewState();
};

// Marker 15980 with 20 letters ends the name at 16000, window 0's last byte, so its count byte at
// 16001 lies outside the window that matched. Marker 15951 with 100 letters would end at 16051,
// too far for window 0.
TEST_F(TopicSearchTest, HeadingsAtTheSearchWindowBoundaries) {
  const std::string name100(100, 'N');
  const struct {
    const char* what;
    std::size_t marker;
    std::size_t name_length;
    std::int64_t topic_offset;
  } cases[] = {
      {"whole in the overlap of windows 0 and 1", 15905, 50, 15958},
      {"too late for window 0, found in window 1", 15951, 100, 16054},
      {"name ending on window 0's last byte", 15980, 20, 16003},
      {"at the first byte of window 0", 1, 100, 104},
      {"in window 2 only", 31890, 100, 31993},
  };
  for (const auto& c : cases) {
    const std::string name = name100.substr(0, c.name_length);
    const std::string document = DocumentWithHeading(40000, c.marker, name, 77);
    FixtureDocument file(*state_, document);
    EXPECT_EQ(Find(name), (Outcome{true, c.topic_offset, 77})) << c.what;
    // Checks the one-piece search against the offsets worked out by hand, since the randomised
    // test below relies on it alone.
    EXPECT_EQ(Find(name), SearchInOnePiece(document, name)) << c.what;
  }
}

// Whatever byte follows the name is taken as the count: the carriage return gives 13, and HELP
// found inside HELPER gives 'E', 69. The first literals are split after \x10 because A, B and C
// would otherwise be read as further hex digits.
TEST_F(TopicSearchTest, ExpectedLinesComesFromTheByteAfterTheName) {
  const struct {
    const char* what;
    std::string document;
    std::string_view name;
    Outcome outcome;
  } cases[] = {
      {"a heading line without a count byte",
       "T\r\n\x10"
       "ABC\r\ntext",
       "ABC",
       {true, 9, 13}},
      {"the count byte past the file's end",
       "T\r\n\x10"
       "ABC",
       "ABC",
       {true, 9, 0}},
      {"a longer name beginning with the wanted one",
       "T\r\n\x10HELPER\x05\r\n\x10HELP\x03\r\n",
       "HELP",
       {true, 10, 'E'}},
      {"the same heading twice", "T\r\n\x10X\x02\r\n\x10X\x09\r\n", "X", {true, 7, 2}},
  };
  for (const auto& c : cases) {
    FixtureDocument file(*state_, c.document);
    EXPECT_EQ(Find(c.name), c.outcome) << c.what;
  }
}

TEST_F(TopicSearchTest, MissingTopicShowsTheMessageAndKeepsTheOldPlace) {
  const std::string help_topic = help::fixture::TopicBytes("HELP", 3, "text");
  const struct {
    const char* what;
    std::string document;
    std::string_view name;
  } cases[] = {
      {"capitals do not match small letters", "T\r\n" + help_topic, "help"},
      {"a name the document lacks", "T\r\n" + help_topic, "NOWHERE"},
      {"position 0 lies in no search window", help_topic, "HELP"},
  };
  for (const auto& c : cases) {
    // Clears the message of the case before, which would otherwise satisfy the screen checks.
    console::memory::Reset();
    FixtureDocument file(*state_, c.document);
    state_->TopicOffset = 1234;
    state_->ExpectedLines = 56;
    int not_found = 0;
    help::FindTopic(*state_, c.name, not_found);
    EXPECT_EQ(not_found, 1) << c.what;
    EXPECT_EQ(state_->TopicOffset, 1234) << c.what;
    EXPECT_EQ(state_->ExpectedLines, 56) << c.what;
    EXPECT_EQ(console::memory::ScreenText(13, 29, 24), help::kNotFoundText) << c.what;
    EXPECT_EQ(console::memory::Attribute(13, 29), 0x20) << c.what;
    EXPECT_EQ(console::memory::Attribute(12, 20), 0x2A) << c.what;  // 10 on 2
    EXPECT_EQ(console::memory::Cursor().row, 13) << c.what;
  }
}

TEST_F(TopicSearchTest, FoundTopicLeavesTheSearchingMessageAndTheFlag) {
  FixtureDocument file(*state_, "T\r\n" + help::fixture::TopicBytes("HELP", 3, "text"));
  // Neither 0 nor 1, so any write to the flag on success would show.
  int not_found = 5;
  help::FindTopic(*state_, "HELP", not_found);
  EXPECT_EQ(not_found, 5);
  EXPECT_EQ(console::memory::ScreenText(13, 35, 12), "Searching...");
  EXPECT_EQ(console::memory::Cursor().row, 13);
  EXPECT_EQ(console::memory::Cursor().column, 47);
  EXPECT_EQ(console::memory::Background(), 3);
  EXPECT_EQ(console::memory::Foreground(), 31);
}

TEST_F(TopicSearchTest, NoDocumentIsNotFound) {
  EXPECT_FALSE(Find("HELP").found);  // nothing open
  FixtureDocument file(*state_, "");
  EXPECT_FALSE(Find("HELP").found);
  EXPECT_EQ(state_->LastError, 0);
}

// Around the ends of windows 0 and 1, a heading at every position, with
// decoys (markers followed by shorter runs of the name's letter) all about:
// the result must be that of searching the document in one piece.
TEST_F(TopicSearchTest, EqualsTheOnePieceSearchAtEveryPositionNearTheBoundaries) {
  std::mt19937 random(20240611);
  constexpr char kFiller[] = {'x', 'x', 'x', 'x', 'x', 'x', 'A', 'A', 'A', '\x10'};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kFiller - 1);
  const std::size_t ranges[][2] = {{15790, 16002}, {31690, 31902}};
  for (const auto& range : ranges) {
    for (std::size_t marker = range[0]; marker <= range[1]; ++marker) {
      // The second length runs from 1 to 100 and, as 37 and 100 share no factor, takes each value
      // once in any hundred successive markers. Marker 15790 gives 584230 % 100 + 1 = 31.
      const std::size_t lengths[] = {100, 1 + marker * 37 % 100};
      for (const std::size_t length : lengths) {
        std::string document(34000, 'x');
        for (char& byte : document) byte = kFiller[pick(random)];
        const std::string name(length, 'A');
        document[marker] = static_cast<char>(format::kHeadingMarker);
        document.replace(marker + 1, length, name);
        // Stays within 1 to 250, so it can't be confused with the 0 read past the end.
        document[marker + 1 + length] = static_cast<char>(1 + marker % 250);
        FixtureDocument file(*state_, document);
        // The longer name usually misses the planted heading, but matches it when the count byte
        // is itself 'A', 65, as at marker 15814. Decoys may also match earlier, so the expected
        // result is computed, not written down.
        for (const std::string& wanted : {name, name + "A"}) {
          if (wanted.size() > format::kMaxSearchName) continue;
          ASSERT_EQ(Find(wanted), SearchInOnePiece(document, wanted))
              << "marker " << marker << ", name length " << wanted.size();
        }
      }
    }
  }
}

}  // namespace
