// Finding text on the in-memory console: where the marks land on the page
// (highlight markers take no cell, nothing shows after a rule or past the
// text area), the counter on the bottom border, and a search of the
// document that ESC stops.
#include "help/find/find_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/memory_console.h"
#include "help/page/topic_loader.h"
#include "help/state/screen_layout.h"
#include "tests/help/fixture_document.h"
#include "tests/help/fixture_keys.h"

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

// The screen's rows as one text, for finding a title or a note on it.
std::string Screen() {
  std::string screen;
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
      {5321, 80, help::kKeptMatches, false, "5,321 matches in 80 topics",
       "the first 1,000 are listed"},
      {7774775, 1234, help::kKeptMatches, false, "7,774,775 matches in 1,234 topics", ""},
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

// "/", ALT-F and ALT-G in the list close it and start their command.
TEST_F(FindTextUnitTest, FindAndGoToWorkFromTheList) {
  const struct {
    console::Key key;
    help::FindResult result;
  } cases[] = {
      {console::CharacterKey('/'), help::FindResult::kFind},
      {console::ExtendedKey(console::kScanAltF), help::FindResult::kFind},
      {help::fixture::kAltG, help::FindResult::kGoTo},
  };
  state_->LineCount = 1;
  find_->searched = true;
  find_->results.match_count = 1;
  find_->results.topic_count = 1;
  find_->results.kept_count = 1;
  for (const auto& c : cases) {
    console::memory::Reset();
    console::memory::PushKey(c.key);
    EXPECT_EQ(help::ShowMatchList(*state_, *find_), c.result);
    EXPECT_EQ(Screen().find("1 match in 1 topic"), std::string::npos) << Screen();
  }
}

// A list row gives the topic's name as wide as the names kept need: names
// that differ late look different, a name too long keeps its end.
TEST_F(FindTextUnitTest, ListRowsShowNamesThatDifferLate) {
  const char* names[] = {"configuration-option-one", "configuration-option-two",
                         "a-topic-name-far-longer-than-its-column-one",
                         "a-topic-name-far-longer-than-its-column-two"};
  state_->LineCount = 1;
  find_->searched = true;
  find_->results.match_count = 4;
  find_->results.topic_count = 4;
  find_->results.kept_count = 4;
  for (int i = 0; i < 4; ++i) {
    help::TextMatch& match = find_->results.kept[static_cast<std::size_t>(i)];
    match.topic.Assign(names[i]);
    match.place = {1, 1};
    match.snippet.Assign("word");
  }
  console::memory::PushKey(help::fixture::kAltX);
  EXPECT_EQ(help::ShowMatchList(*state_, *find_), help::FindResult::kExit);
  const std::string screen = Screen();
  for (const char* shown :
       {"configuration-option-one ", "configuration-option-two ",
        "a-topic-name-far-longer-tha~mn-one", "a-topic-name-far-longer-tha~mn-two"}) {
    EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
  }
}

// The counter on the border says where a step went round: past the end
// of every match, or only past the end of those a stopped search found.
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
       "match 1 of 5,321, continued from the start"},
      {5321, help::kKeptMatches, false, help::FindNotice::kWrappedToEnd,
       "match 1 of 5,321, continued from the end"},
      {20, 20, true, help::FindNotice::kWrappedToStart,
       "match 1 of 20, continued from the first found"},
      {20, 20, true, help::FindNotice::kWrappedToEnd,
       "match 1 of 20, continued from the last found"},
  };
  help::fixture::SetTopicLines(*state_, {"ab"});
  state_->TopLine = 1;
  help::SearchPhrase phrase;
  phrase.Set("ab");
  for (const auto& c : cases) {
    console::memory::Reset();
    find_->mark_count = help::FindInTopic(*state_, phrase, find_->marks);
    find_->marks_on = true;
    find_->visited = true;
    find_->visit_index = 0;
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

void PushKeys(const std::vector<console::Key>& keys) {
  for (const console::Key& key : keys) console::memory::PushKey(key);
}

// A document of `topics` topics T0, T1... of `lines` lines "word" each.
std::string WordTopics(int topics, int lines) {
  std::string text;
  for (int line = 0; line < lines; ++line) text += "word\r\n";
  std::string document = "Title\r\n";
  for (int topic = 0; topic < topics; ++topic) {
    // Built by appending: GCC 12 sees a false overlap in a literal plus a
    // string.
    std::string name(1, 'T');
    name.append(std::to_string(topic));
    document += help::fixture::TopicBytes(name, 255, text);
  }
  return document;
}

TEST_F(FindTextUnitTest, AStoppedSearchThatFoundNothingSaysSoAndLeavesNoBar) {
  std::string text;
  while (text.size() < (20u << 20)) text += "plain text on a line of a long topic\r\n";
  const std::string document = "Title\r\n" + help::fixture::TopicBytes("T", 255, text);
  help::fixture::FixtureDocument file(*state_, document);
  using help::fixture::Typed;
  PushKeys(help::fixture::Join(
      {Typed("zebra"), {help::fixture::kEnter, help::fixture::kEscape}, {help::fixture::kAltX}}));
  state_->LineCount = 1;
  state_->TopLine = 1;
  help::LineEditor line(help::kFindLineWidth);
  EXPECT_EQ(help::FindText(*state_, *find_, line), help::FindResult::kExit);
  EXPECT_TRUE(find_->results.stopped);
  const std::string screen = Screen();
  EXPECT_NE(screen.find("Stopped: nothing found so far for \"zebra\"."), std::string::npos)
      << screen;
  for (int row = 1; row <= console::kRows; ++row) {
    const std::string cells =
        console::memory::ScreenText(row, help::kListLeft, help::kListRight - help::kListLeft + 1);
    EXPECT_EQ(cells.find('\xdb'), std::string::npos) << "a bar cell is left\n" << screen;
  }
}

// Nothing found names the phrase; a key goes back to the line, the phrase
// kept; ENTER on an empty line runs the last search again.
TEST_F(FindTextUnitTest, NothingFoundReturnsToTheLineAndEnterRepeats) {
  help::fixture::FixtureDocument file(*state_, WordTopics(2, 3));
  using help::fixture::Typed;
  state_->LineCount = 1;
  state_->TopLine = 1;
  help::LineEditor line(help::kFindLineWidth);
  PushKeys(help::fixture::Join({Typed("zebra"), {help::fixture::kEnter, help::fixture::kAltX}}));
  EXPECT_EQ(help::FindText(*state_, *find_, line), help::FindResult::kExit);
  EXPECT_NE(Screen().find("Nothing found for \"zebra\"."), std::string::npos) << Screen();

  PushKeys(help::fixture::Join(
      {Typed("zebra"), {help::fixture::kEnter}, Typed("q"), {help::fixture::kAltX}}));
  EXPECT_EQ(help::FindText(*state_, *find_, line), help::FindResult::kExit);
  EXPECT_EQ(line.Text(), "zebra");

  PushKeys(help::fixture::Join({Typed("word"), {help::fixture::kEnter, help::fixture::kEscape}}));
  EXPECT_EQ(help::FindText(*state_, *find_, line), help::FindResult::kStay);
  PushKeys({help::fixture::kEnter, help::fixture::kAltX});
  EXPECT_EQ(help::FindText(*state_, *find_, line), help::FindResult::kExit);
  EXPECT_NE(Screen().find("6 matches in 2 topics"), std::string::npos) << Screen();
}

// While the line is edited a paste is text: its line ends run nothing.
TEST_F(FindTextUnitTest, APasteIntoTheLineIsText) {
  help::fixture::FixtureDocument file(*state_, WordTopics(1, 3));
  state_->LineCount = 1;
  help::LineEditor line(help::kFindLineWidth);
  console::memory::PushTerminalBytes("\x1b[200~scroll\r\r?\r\x1b[201~");
  console::memory::PushKey(help::fixture::kEscape);
  EXPECT_EQ(help::FindText(*state_, *find_, line), help::FindResult::kStay);
  EXPECT_EQ(line.Text(), "scroll  ? ");
  EXPECT_FALSE(find_->searched);
  EXPECT_FALSE(console::memory::PasteMode());
}

// A letter with the 8th bit set, as a multiplexer passes ALT on, is text
// while the line is typed in and the ALT key in the list of matches.
TEST_F(FindTextUnitTest, AnEightBitLetterIsTextInTheLineAndAnAltKeyInTheList) {
  help::fixture::FixtureDocument file(*state_, WordTopics(2, 1));
  state_->LineCount = 1;
  help::LineEditor line(help::kFindLineWidth);
  console::memory::PushTerminalBytes("\xc3\xa6\xc3\xa7");  // æ ç: ALT-F, ALT-G so sent
  console::memory::PushKey(help::fixture::kAltX);
  EXPECT_EQ(help::FindText(*state_, *find_, line), help::FindResult::kExit);
  EXPECT_EQ(line.Text(), "\x91\x87");

  using help::fixture::Typed;
  PushKeys(help::fixture::Join({Typed("word"), {help::fixture::kEnter}}));
  console::memory::PushTerminalBytes("\xc3\xa7");
  EXPECT_EQ(help::FindText(*state_, *find_, line), help::FindResult::kGoTo);
  EXPECT_FALSE(console::memory::PasteMode());
}

// While the reader types, the page keeps its furniture and moves to the
// first match below the text area; ESC puts it back.
TEST_F(FindTextUnitTest, TypingShowsTheFirstMatchBelowAndEscapePutsThePageBack) {
  std::string text;
  for (int line = 1; line <= 60; ++line) text += line == 40 ? "an apple\r\n" : "plain\r\n";
  help::fixture::FixtureDocument file(*state_,
                                      "Title\r\n" + help::fixture::TopicBytes("T", 60, text));
  help::Name name;
  name.Assign("T");
  ASSERT_TRUE(help::LoadTopic(*state_, name));
  state_->CurrentTopic = name;
  state_->TopLine = 1;
  help::LineEditor line(help::kFindLineWidth);
  using help::fixture::Typed;
  PushKeys(help::fixture::Join({Typed("apple"), {help::fixture::kAltX}}));
  EXPECT_EQ(help::FindText(*state_, *find_, line), help::FindResult::kExit);
  EXPECT_EQ(state_->TopLine, 40 - help::kMatchContextLines);
  EXPECT_EQ(console::memory::Character(help::kUpArrowRow, help::kScrollBarColumn),
            help::kUpArrowGlyph);
  EXPECT_EQ(console::memory::Character(help::kButtonRow, help::kExitButtonColumn),
            help::kExitButtonGlyph);
  state_->TopLine = 1;
  PushKeys(help::fixture::Join({Typed("apple"), {help::fixture::kEscape}}));
  EXPECT_EQ(help::FindText(*state_, *find_, line), help::FindResult::kStay);
  EXPECT_EQ(state_->TopLine, 1);
}

TEST_F(FindTextUnitTest, CommandsBeforeAnySearchSaySo) {
  using Command = help::FindResult (*)(help::ViewState&, help::FindState&);
  const Command commands[] = {
      [](help::ViewState& state, help::FindState& find) { return help::StepMatch(state, find, 1); },
      [](help::ViewState& state, help::FindState& find) {
        return help::StepMatch(state, find, -1);
      },
      help::ShowMatchList,
  };
  state_->LineCount = 1;
  for (const Command command : commands) {
    console::memory::Reset();
    console::memory::PushKey(help::fixture::kAltX);
    EXPECT_EQ(command(*state_, *find_), help::FindResult::kExit);
    EXPECT_NE(Screen().find("No search yet"), std::string::npos) << Screen();
  }
}

// ALT-N and ALT-R reach every match counted, past the kept ones too, in
// document order, and start from the topic on show.
class StepMatchTest : public FindTextUnitTest {
 protected:
  static constexpr int kTopics = 30, kLines = 50;

  void SetUp() override {
    FindTextUnitTest::SetUp();
    file_ = std::make_unique<help::fixture::FixtureDocument>(*state_, WordTopics(kTopics, kLines));
    state_->LineCount = 1;
    PushKeys(help::fixture::Join(
        {help::fixture::Typed("word"), {help::fixture::kEnter, help::fixture::kEscape}}));
    EXPECT_EQ(help::FindText(*state_, *find_, line_), help::FindResult::kStay);
    ASSERT_FALSE(find_->results.stopped);
    ASSERT_EQ(find_->results.match_count, kTopics * kLines);
  }

  // Shows `name` as the main loop would.
  void Show(const std::string& name, std::int64_t heading) {
    state_->CurrentTopic.Assign(name);
    help::LoadTopicAt(*state_, name, heading);
    state_->TopLine = 1;
    help::ShowLoadedMatch(*state_, *find_);
  }

  // A step, with the load it asks for; "T3:17" for the match it visits.
  std::string Step(int step) {
    const help::FindResult result = help::StepMatch(*state_, *find_, step);
    if (result == help::FindResult::kOpen) {
      Show(std::string(find_->open_name.View()), find_->open_heading);
    }
    return std::string(find_->visit.topic.View()) + ":" + std::to_string(find_->visit.place.line);
  }

  static std::string Place(std::int64_t index) {
    return "T" + std::to_string(index / kLines) + ":" + std::to_string(index % kLines + 1);
  }

  std::unique_ptr<help::fixture::FixtureDocument> file_;
  help::LineEditor line_{help::kFindLineWidth};
};

TEST_F(StepMatchTest, AltNVisitsEveryMatchInOrderAndGoesRound) {
  for (std::int64_t index = 0; index < kTopics * kLines; ++index) {
    ASSERT_EQ(Step(+1), Place(index)) << index;
    ASSERT_EQ(find_->visit_index, index);
  }
  EXPECT_EQ(Step(+1), Place(0));
  EXPECT_EQ(find_->notice, help::FindNotice::kWrappedToStart);
  EXPECT_EQ(Step(-1), Place(kTopics * kLines - 1));
  EXPECT_EQ(find_->notice, help::FindNotice::kWrappedToEnd);
  for (std::int64_t index = kTopics * kLines - 2; index > kTopics * kLines - 120; --index) {
    ASSERT_EQ(Step(-1), Place(index)) << index;
    ASSERT_EQ(find_->visit_index, index);
  }
}

TEST_F(StepMatchTest, StepsStartFromTheTopicOnShow) {
  const struct {
    int topic, step;
    std::int64_t index;
  } cases[] = {{25, +1, 25 * kLines},
               {25, -1, 25 * kLines - 1},
               {3, +1, 3 * kLines},
               {0, -1, kTopics * kLines - 1}};
  for (const auto& c : cases) {
    help::Name name;
    name.Assign("T" + std::to_string(c.topic));
    ASSERT_TRUE(help::LoadTopic(*state_, name));
    state_->CurrentTopic = name;
    help::ShowLoadedMatch(*state_, *find_);
    Step(c.step);
    EXPECT_EQ(find_->visit_index, c.index) << c.topic << " " << c.step;
  }
}

}  // namespace
