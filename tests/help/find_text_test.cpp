// Finding text on the in-memory console: where the marks land on the page
// (highlight markers take no cell, nothing shows after a rule or past the
// text area), the counter on the bottom border, and a search of the
// document that ESC stops.
#include "help/find_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/memory_console.h"
#include "help/screen_layout.h"
#include "tests/help/fixture_document.h"

namespace {

constexpr std::uint8_t kMarkAttribute = help::kMatchForeground + 16 * help::kMatchBackground;

class FindTextUnitTest : public ::testing::Test {
 protected:
  void SetUp() override { console::memory::Reset(); }

  // The 1-based columns of row `row` drawn in the marks' colours.
  static std::string MarkedColumns(int row) {
    std::string columns;
    for (int column = 1; column <= console::kColumns; ++column) {
      if (console::memory::Attribute(row, column) == kMarkAttribute) {
        columns += std::to_string(column) + " ";
      }
    }
    return columns;
  }

  std::unique_ptr<help::ViewState> state_ = help::fixture::NewViewState();
  std::unique_ptr<help::FindState> find_ = std::make_unique<help::FindState>();
};

TEST_F(FindTextUnitTest, MarksLandOnTheCellsTheTextShowsIn) {
  const std::string far_out(70, 'x');
  help::fixture::SetTopicLines(*state_, {
                                            "\x13"
                                            "ab\x13 ab",     // highlight markers take no cell
                                            "ab ~ ab",       // nothing shows after a rule
                                            far_out + "ab",  // column 75 is the last shown
                                        });
  state_->TopLine = 1;
  help::SearchPhrase phrase;
  phrase.Set("ab");
  find_->mark_count = help::FindInTopic(*state_, phrase, find_->marks);
  ASSERT_EQ(find_->mark_count, 5);
  help::DrawMatchMarks(*state_, *find_);
  EXPECT_EQ(MarkedColumns(3), "4 5 7 8 ");
  EXPECT_EQ(MarkedColumns(4), "4 5 ");
  EXPECT_EQ(MarkedColumns(5), "74 75 ");
}

TEST_F(FindTextUnitTest, MarksOfLinesScrolledAwayAreNotDrawn) {
  std::vector<std::string> lines(30, "plain");
  lines[0] = "ab";
  lines[25] = "ab";
  help::fixture::SetTopicLines(*state_, lines);
  state_->TopLine = 10;
  help::SearchPhrase phrase;
  phrase.Set("ab");
  find_->mark_count = help::FindInTopic(*state_, phrase, find_->marks);
  help::DrawMatchMarks(*state_, *find_);
  for (int row = help::kTextTop; row <= help::kTextBottom; ++row) {
    EXPECT_EQ(MarkedColumns(row), row == 26 + help::kTextTop - 10 ? "4 5 " : "") << row;
  }
}

TEST_F(FindTextUnitTest, EscapeStopsALongSearchKeepingWhatItFound) {
  std::string text;
  while (text.size() < (10u << 20)) text += "a word on a line of a long topic\r\n";
  std::string document = "Title\r\n";
  for (int topic = 0; topic < 4; ++topic) {
    document += help::fixture::TopicBytes("T", 255, text);
  }
  help::fixture::FixtureDocument file(*state_, document);
  console::memory::PushKey(console::ExtendedKey(console::kScanAltF));
  for (const char c : std::string_view("word")) console::memory::PushKey(console::CharacterKey(c));
  console::memory::PushKey(console::CharacterKey(console::kEnter));
  console::memory::PushKey(console::CharacterKey(console::kEscape));  // stops the search
  console::memory::PushKey(console::CharacterKey(console::kEscape));  // closes the list
  state_->LineCount = 1;
  state_->TopLine = 1;
  help::LineEditor line(help::kFindLineWidth);
  EXPECT_EQ(help::FindText(*state_, *find_, line), help::FindResult::kStay);
  EXPECT_TRUE(find_->results.stopped);
  EXPECT_GT(find_->results.match_count, 0);
  EXPECT_LT(find_->scan.Scanned(), find_->scan.DocumentLength());
}

}  // namespace
