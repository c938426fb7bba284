// ALT-G through the main loop on the in-memory console: the window over
// the page, filtering and going, the history, names the name search would
// miss, TAB, and the ways out.
#include "help/find/goto_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/memory_console.h"
#include "help/find/topic_index.h"
#include "tests/help/fixture_document.h"
#include "tests/help/fixture_keys.h"
#include "tests/help/fixture_screen.h"

namespace {

using console::CharacterKey;
using console::Key;
using console::memory::ScreenRow;
using console::memory::ScreenText;
using help::fixture::Join;
using help::fixture::kAltG;
using help::fixture::kAltX;
using help::fixture::kBack;
using help::fixture::kDown;
using help::fixture::kEnter;
using help::fixture::kEscape;
using help::fixture::kTab;
using help::fixture::TopicBytes;
using help::fixture::Typed;

bool Shows(int row, std::string_view text) {
  return ScreenRow(row).find(text) != std::string::npos;
}

class GotoWindowTest : public help::fixture::ViewerTest {
 protected:
  // Runs the viewer on the first topic until the script ends: 1 then, 0 on exit.
  int RunFromStart(const std::string& topics, const std::vector<Key>& keys) {
    Open(topics);
    return Run("START", keys);
  }
};

const std::string kThreeTopics = TopicBytes("START", 1, "the start") +
                                 TopicBytes("OTHER", 1, "the other") +
                                 TopicBytes("Others", 1, "the others");

TEST_F(GotoWindowTest, TheWindowListsEveryTopicAndFiltersAsTheReaderTypes) {
  EXPECT_EQ(RunFromStart(kThreeTopics, Join({{kAltG}, Typed("ot")})), 1);
  EXPECT_TRUE(Shows(2, " Go to a topic: 2 of 3 ")) << ScreenRow(2);
  EXPECT_EQ(ScreenText(3, 8, 3), "ot ");
  EXPECT_EQ(ScreenText(5, 9, 6), "OTHER ");
  EXPECT_EQ(ScreenText(6, 9, 6), "Others");
  EXPECT_EQ(ScreenText(7, 9, 6), "      ");
  // What was typed is marked in each name: "OT" in the selected row, "Ot" below.
  EXPECT_EQ(console::memory::Attribute(5, 10), 0x1E);
  EXPECT_EQ(console::memory::Attribute(5, 11), 0x1F);
  EXPECT_EQ(console::memory::Attribute(6, 9), 0x0E);
  EXPECT_EQ(console::memory::Attribute(6, 11), 0x30);
}

TEST_F(GotoWindowTest, EnterGoesAndBackspaceReturns) {
  EXPECT_EQ(RunFromStart(kThreeTopics, Join({{kAltG}, Typed("others"), {kEnter}})), 1);
  EXPECT_EQ(state_->CurrentTopic, "Others");
  EXPECT_EQ(state_->HistoryDepth, 1);
  EXPECT_EQ(ScreenText(3, 4, 10), "the others");
  EXPECT_TRUE(Shows(2, " Others "));

  SetUp();
  EXPECT_EQ(RunFromStart(kThreeTopics, Join({{kAltG}, Typed("oth"), {kDown, kEnter, kBack}})), 1);
  EXPECT_EQ(state_->CurrentTopic, "START");
  EXPECT_EQ(state_->HistoryDepth, 0);
  EXPECT_EQ(ScreenText(3, 4, 9), "the start");
}

// "A" is begun by the earlier "AB" and given twice: the name search finds
// neither, the list shows both, and each goes to its own topic.
TEST_F(GotoWindowTest, NamesTheNameSearchMissesGoToTheTopicListed) {
  const std::string topics = TopicBytes("START", 1, "s") + TopicBytes("AB", 1, "in AB") +
                             TopicBytes("A", 1, "first A") + TopicBytes("A", 1, "second A");
  const struct {
    std::vector<Key> keys;
    const char* text;
  } cases[] = {
      {Join({{kAltG}, Typed("a"), {kEnter}}), "first A "},
      {Join({{kAltG}, Typed("a"), {kDown, kEnter}}), "second A"},
      {Join({{kAltG}, Typed("a"), {kDown, kDown, kEnter}}), "in AB   "},
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(RunFromStart(topics, c.keys), 1);
    EXPECT_EQ(ScreenText(3, 4, 8), c.text);
  }
}

TEST_F(GotoWindowTest, TabCompletesWhatTheListedNamesShare) {
  EXPECT_EQ(RunFromStart(kThreeTopics, Join({{kAltG}, Typed("ot"), {kTab}})), 1);
  EXPECT_EQ(ScreenText(3, 8, 6), "OTHER ");
  EXPECT_TRUE(Shows(2, " Go to a topic: 2 of 3 "));
  EXPECT_TRUE(console::memory::Beeps().empty());
}

TEST_F(GotoWindowTest, WaysOut) {
  // ESC: the page as it was, nothing pushed.
  EXPECT_EQ(RunFromStart(kThreeTopics, {kAltG, CharacterKey('x'), kEscape}), 1);
  EXPECT_EQ(state_->CurrentTopic, "START");
  EXPECT_EQ(state_->HistoryDepth, 0);
  EXPECT_EQ(ScreenText(3, 4, 12), "the start   ");
  EXPECT_EQ(ScreenText(5, 4, 20), std::string(20, ' '));
  EXPECT_TRUE(Shows(2, " START "));
  EXPECT_EQ(console::memory::Cursor().start, 1);  // hidden again
  EXPECT_EQ(console::memory::Cursor().stop, 0);

  // ALT-X: the viewer ends from the window as from the page.
  SetUp();
  EXPECT_EQ(RunFromStart(kThreeTopics, {kAltG, kAltX}), 0);
  EXPECT_EQ(ScreenRow(3), std::string(80, ' '));

  // ENTER with nothing listed beeps and stays.
  SetUp();
  EXPECT_EQ(RunFromStart(kThreeTopics, Join({{kAltG}, Typed("zz"), {kEnter}})), 1);
  EXPECT_EQ(console::memory::Beeps().size(), 1u);
  EXPECT_TRUE(Shows(2, " Go to a topic: 0 of 3 "));
}

TEST_F(GotoWindowTest, ADocumentWithOnlyTheStartTopic) {
  EXPECT_EQ(RunFromStart(TopicBytes("START", 1, "alone"), {kAltG, kEnter}), 1);
  EXPECT_EQ(state_->CurrentTopic, "START");
  EXPECT_EQ(state_->HistoryDepth, 1);
}

// More names than 2^17, and more than 4 MiB of them: every topic is
// listed, with no note of a bound, and the last is reached by typing part
// of its name.
TEST_F(GotoWindowTest, EveryOneOfManyTopicsIsListedAndReachedByName) {
  const std::string topics =
      TopicBytes("START", 1, "s") +
      help::fixture::NumberedTopics("A topic of a document of many long names, number ", 140000);
  Open(topics);
  EXPECT_EQ(help::RunGotoWindow(*state_).outcome, help::GotoChoice::Outcome::kEnded);
  EXPECT_TRUE(Shows(2, " Go to a topic: 140001 of 140001 ")) << ScreenRow(2);
  EXPECT_FALSE(Shows(21, "only")) << ScreenRow(21);

  SetUp();
  EXPECT_EQ(RunFromStart(topics, Join({{kAltG}, Typed("139999"), {kEnter}})), 1);
  EXPECT_EQ(state_->CurrentTopic, "A topic of a document of many long names, number 139999");
  EXPECT_EQ(state_->HistoryDepth, 1);
}

}  // namespace
