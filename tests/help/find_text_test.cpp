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

// Runs the find commands against the in-memory console and reads the outcome from its cells, the
// returned FindResult and the FindState. A test either fills the state by hand or opens a fixture
// document, queues the whole key script, and then calls the command, which takes its keys from
// that queue. Each test gets a new ViewState and FindState, while the console is shared and so is
// reset in SetUp and again between the cases of several tables. StepMatchTest adds a completed
// search of a larger document and compares each step with a position worked out by arithmetic.
constexpr std::uint8_t kMarkAttribute = help::kMatchForeground + 16 * help::kMatchBackground;

class FindTextUnitTest : public ::testing::Test {
 protected:
  void SetUp() override { console::memory::Reset(); }

  // The 1-based columns of row `row` drawn in the marks' colours.
  static std::string MarkedColumns(int row) {
    // The whole attribute byte is compared, so a cell with only one of the two mark colours does
    // not count. Marks on columns 4 and 5 give "4 5 ", and a row without marks gives an empty
    // string.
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
  // Text starts in screen column 4, so the filler takes columns 4 to 73 and "ab" lands on 74 and
  // 75, just inside the text area.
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
  // Two matches on each of the first two lines and one on the third. The one behind the rule is
  // counted here, and only the drawing leaves it out.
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
  // Four topics of at least 10 MiB each keep the search busy long enough for the queued ESC to be
  // noticed before the document ends.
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
  // Shows that ESC took effect partway through the document, not after a search that had already
  // finished.
  EXPECT_LT(find_->scan.Scanned(), find_->scan.DocumentLength());
}

// The screen's rows as one text, for finding a title or a note on it.
std::string Screen() {
  std::string screen;
  // The line end after each row keeps a search of this text from matching words that run from one
  // row into the next.
  for (int row = 1; row <= console::kRows; ++row) screen += console::memory::ScreenRow(row) + "\n";
  return screen;
}

TEST_F(FindTextUnitTest, TheListSaysHowManyAndWhenNotAllAreKept) {
  const struct {
    std::int64_t matches, topics;
    int kept;
    bool stopped;
    const char* title;
    const char* note;
  } cases[] = {
      {1, 1, 1, false, "1 match in 1 topic", ""},
      {4, 1, 4, false, "4 matches in 1 topic", ""},
      {37, 12, 37, false, "37 matches in 12 topics", ""},
      {5321, 80, help::kKeptMatches, false, "5321 matches in 80 topics",
       "the first 1000 are listed"},
      {20, 3, 20, true, "20 matches in 3 topics", "stopped: the matches so far"},
  };
  state_->LineCount = 1;
  for (const auto& c : cases) {
    console::memory::Reset();
    find_->searched = true;
    find_->results.match_count = c.matches;
    find_->results.topic_count = c.topics;
    find_->results.kept_count = c.kept;
    find_->results.stopped = c.stopped;
    // ALT-X leaves the list on the screen, as the viewer would end there.
    console::memory::PushKey(console::ExtendedKey(console::kScanAltX));
    EXPECT_EQ(help::ShowMatchList(*state_, *find_), help::FindResult::kExit);
    const std::string screen = Screen();
    EXPECT_NE(screen.find(c.title), std::string::npos) << c.title << "\n" << screen;
    EXPECT_NE(screen.find(c.note), std::string::npos) << c.note << "\n" << screen;
  }
}

// The counter on the border says where a step went round: past the end
// of every match, or only past the end of those the list could keep.
TEST_F(FindTextUnitTest, TheCounterSaysWhetherAStepWentRoundEveryMatch) {
  const struct {
    std::int64_t matches;
    int kept;
    bool stopped;
    help::FindNotice notice;
    const char* counter;
  } cases[] = {
      {37, 37, false, help::FindNotice::kWrappedToStart, "match 1 of 37, continued from the start"},
      {37, 37, false, help::FindNotice::kWrappedToEnd, "match 1 of 37, continued from the end"},
      {5321, help::kKeptMatches, false, help::FindNotice::kWrappedToStart,
       "match 1 of 5321, continued from the first listed"},
      {5321, help::kKeptMatches, false, help::FindNotice::kWrappedToEnd,
       "match 1 of 5321, continued from the last listed"},
      {20, 20, true, help::FindNotice::kWrappedToStart,
       "match 1 of 20, continued from the first listed"},
  };
  help::fixture::SetTopicLines(*state_, {"ab"});
  state_->TopLine = 1;
  help::SearchPhrase phrase;
  phrase.Set("ab");
  for (const auto& c : cases) {
    console::memory::Reset();
    find_->mark_count = help::FindInTopic(*state_, phrase, find_->marks);
    find_->marks_on = true;
    find_->opened = true;
    find_->current = 0;
    find_->notice = c.notice;
    find_->results.match_count = c.matches;
    find_->results.kept_count = c.kept;
    find_->results.stopped = c.stopped;
    help::DrawMatchMarks(*state_, *find_);
    const std::string screen = Screen();
    EXPECT_NE(screen.find(std::string(c.counter) + " "), std::string::npos) << c.counter << "\n"
                                                                            << screen;
  }
}

}  // namespace
