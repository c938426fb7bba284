// The main loop on the in-memory console and mouse: the furniture it draws,
// scrolling and paging with their limits, the history, link selection and
// following, the help topic, clicks, a key and a button in one poll, a
// missing topic, and the ways out.
#include "help/main_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "mouse/memory_mouse.h"
#include "tests/help/fixture_document.h"
#include "tests/help/fixture_keys.h"
#include "tests/help/fixture_screen.h"

namespace {

using console::CharacterKey;
using console::Key;
using console::memory::Attribute;
using console::memory::Character;
using console::memory::ScreenText;
using help::fixture::Join;
using help::fixture::kAltX;
using help::fixture::kBack;
using help::fixture::kDown;
using help::fixture::kEnter;
using help::fixture::kLeft;
using help::fixture::kPageDown;
using help::fixture::kPageUp;
using help::fixture::kRight;
using help::fixture::kShiftTab;
using help::fixture::kTab;
using help::fixture::kUp;
using help::fixture::TopicBytes;

const Key kHelpKey = CharacterKey('?');

constexpr std::uint8_t kPlainLink = 0x1E, kSelectedLink = 0x5E;  // 14 on 1, 14 on 5

// "line 1" to "line `count`", with `extra` appended to the line it names.
std::string NumberedLines(int count, int extra_line = 0, const std::string& extra = {}) {
  std::string text;
  for (int line = 1; line <= count; ++line) {
    if (line > 1) text += "\r\n";
    text += "line " + std::to_string(line);
    if (line == extra_line) text += extra;
  }
  return text;
}

std::string Topic(const std::string& name, int lines, const std::string& text) {
  return TopicBytes(name, format::CountByteFor(lines, false), text);
}

// A link to `name`, after the text `before`. Built by appending: GCC 12
// sees a false overlap in a short literal plus a string.
std::string Link(const std::string& name, const std::string& before = {}) {
  std::string text = before;
  text.append("\x14").append(name).append("\x14");
  return text;
}

std::vector<Key> Repeat(int count, Key key) {
  return std::vector<Key>(static_cast<std::size_t>(count), key);
}

class MainLoopTest : public help::fixture::ViewerTest {
 protected:
  // The text area shows lines `top` on of "line n" text.
  void ExpectPage(int top, int line_count) const {
    for (int row = 3; row <= 22; ++row) {
      const int line = top + row - 3;
      std::string expected = line <= line_count ? "line " + std::to_string(line) : "";
      expected.resize(72, ' ');
      EXPECT_EQ(ScreenText(row, 4, 72), expected) << "row " << row;
    }
  }

  int ThumbRow() const {
    int thumb = 0;
    for (int row = 4; row <= 21; ++row) {
      if (Character(row, 76) == 219) {
        EXPECT_EQ(thumb, 0) << "a second thumb on row " << row;
        thumb = row;
      } else {
        EXPECT_EQ(Character(row, 76), 177) << "row " << row;
      }
    }
    return thumb;
  }
};

TEST_F(MainLoopTest, DrawsTheTopicAndItsFurniture) {
  Open(Topic("START", 7, NumberedLines(7, 2, " see " + Link("OTHER"))) + Topic("OTHER", 1, "x"));
  EXPECT_EQ(Run("START"), 1);

  EXPECT_NE(console::memory::ScreenRow(2).find("START"), std::string::npos);
  EXPECT_EQ(ScreenText(3, 4, 7), "line 1 ");
  EXPECT_EQ(ScreenText(9, 4, 7), "line 7 ");
  EXPECT_EQ(ScreenText(10, 4, 72), std::string(72, ' '));
  EXPECT_EQ(Character(3, 76), 24);
  EXPECT_EQ(Character(22, 76), 25);
  EXPECT_EQ(Attribute(3, 76), 0x70);
  EXPECT_EQ(Attribute(22, 76), 0x70);
  EXPECT_EQ(ThumbRow(), 4);
  EXPECT_EQ(Attribute(10, 76), 0x17);
  EXPECT_EQ(Character(23, 5), 196);  // nothing to go back to
  EXPECT_EQ(Character(23, 7), '?');
  EXPECT_EQ(Character(23, 9), 'X');
  // "line 2 see " puts the link at stored column 12, screen column 15.
  EXPECT_EQ(ScreenText(4, 15, 5), "OTHER");
  for (int column = 15; column < 20; ++column) EXPECT_EQ(Attribute(4, column), kSelectedLink);

  EXPECT_EQ(state_->SelectedLink, 1);
  EXPECT_EQ(state_->LinkCount, 1);
  EXPECT_EQ(state_->HistoryDepth, 0);
  const console::memory::CursorState cursor = console::memory::Cursor();
  EXPECT_EQ(cursor.start, 1);
  EXPECT_EQ(cursor.stop, 0);
}

TEST_F(MainLoopTest, ScrollsByLineAndPageWithinTheTopic) {
  struct Case {
    const char* what;
    int lines;
    std::vector<Key> keys;
    int top_line;
  };
  const Case cases[] = {
      {"down a line", 30, {kDown}, 2},
      {"down and up", 30, {kDown, kDown, kUp}, 2},
      {"no line above the first", 30, {kUp}, 1},
      {"down to the last page and no further", 22, Repeat(5, kDown), 3},
      {"a short topic does not scroll", 7, {kDown, kDown}, 1},
      {"page down", 100, {kPageDown}, 20},
      {"page down stops at the last page", 100,
       Join({Repeat(3, kPageDown), Repeat(12, kDown), {kPageDown}}), 81},
      {"and stays there", 100,
       Join({Repeat(3, kPageDown), Repeat(12, kDown), {kPageDown, kPageDown}}), 81},
      {"page up from line 10", 100, Join({Repeat(9, kDown), {kPageUp}}), 1},
      {"page up from line 30", 100, Join({{kPageDown}, Repeat(10, kDown), {kPageUp}}), 11},
      {"page up on the first page", 100, {kPageUp}, 1},
      {"page down on a short topic", 10, {kPageDown}, 1},
      {"page up on a short topic", 10, {kPageUp}, 1},
      {"page down then line up", 100, {kPageDown, kUp}, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Open(Topic("START", c.lines, NumberedLines(c.lines)));
    EXPECT_EQ(Run("START", c.keys), 1);
    EXPECT_EQ(state_->TopLine, c.top_line);
    ExpectPage(c.top_line, c.lines);
  }
}

TEST_F(MainLoopTest, ThumbRowFollowsTheTopLine) {
  struct Case {
    int lines, downs, top_line, thumb_row;
  };
  const Case cases[] = {
      {7, 0, 1, 4},     {22, 1, 2, 12},  // 12.5 rounds to even
      {22, 2, 3, 21},   {54, 1, 2, 5},   // the single-precision 1/34 lies above 4.5
      {54, 34, 35, 21}, {100, 40, 41, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.downs << " down");
    SetUp();
    Open(Topic("START", c.lines, NumberedLines(c.lines)));
    EXPECT_EQ(Run("START", Repeat(c.downs, kDown)), 1);
    EXPECT_EQ(state_->TopLine, c.top_line);
    EXPECT_EQ(ThumbRow(), c.thumb_row);
  }
}

// A chain of 22 topics, each linking to the next: T00 (the start) to T21.
std::string TopicChain() {
  std::string topics;
  for (int i = 0; i <= 21; ++i) {
    char name[4];
    std::snprintf(name, sizeof name, "T%02d", i);
    char next[4];
    std::snprintf(next, sizeof next, "T%02d", i + 1);
    topics += Topic(name, 1, i < 21 ? "go " + Link(next) : std::string("last"));
  }
  return topics;
}

TEST_F(MainLoopTest, HistoryKeepsTwentyEarlierTopicsAndTheStart) {
  struct Case {
    int enters, backs;
    const char* current;
    int depth;
    std::size_t beeps;
  };
  const Case cases[] = {
      {1, 0, "T01", 1, 0},
      {1, 1, "T00", 0, 0},
      {20, 0, "T20", 20, 0},
      {21, 0, "T21", 20, 0},
      {21, 1, "T20", 19, 0},
      {21, 19, "T02", 1, 0},
      // T01 fell off the stack: the start topic comes next.
      {21, 20, "T00", 0, 0},
      {21, 21, "T00", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.enters << " ENTER, " << c.backs << " BACKSPACE");
    SetUp();
    Open(TopicChain());
    EXPECT_EQ(Run("T00", Join({Repeat(c.enters, kEnter), Repeat(c.backs, kBack)})), 1);
    EXPECT_EQ(state_->CurrentTopic, c.current);
    EXPECT_EQ(state_->HistoryDepth, c.depth);
    EXPECT_EQ(state_->HistoryStack[0], "T00");
    EXPECT_NE(console::memory::ScreenRow(2).find(c.current), std::string::npos);
    EXPECT_EQ(Character(23, 5), c.depth > 0 ? 17 : 196);
    const auto& beeps = console::memory::Beeps();
    ASSERT_EQ(beeps.size(), c.beeps);
    for (const auto& beep : beeps) {
      EXPECT_EQ(beep.hertz, 500);
      EXPECT_FLOAT_EQ(beep.ticks, 0.5f);
    }
    EXPECT_EQ(console::memory::PausedMilliseconds() > 0, c.beeps > 0);
    if (c.enters == 21 && c.backs == 0) {
      // T01 is gone: the start, then T02 to T21.
      EXPECT_EQ(state_->HistoryStack[1], "T02");
      EXPECT_EQ(state_->HistoryStack[20], "T21");
    }
  }
}

TEST_F(MainLoopTest, TabAndShiftTabWrapAroundTheLinks) {
  const std::string three_links = Link("A") + Link("B", " ") + "\r\n" + Link("C");
  struct Case {
    const char* what;
    std::string text;
    std::vector<Key> keys;
    int selected;
  };
  const Case cases[] = {
      {"the first link to start with", three_links, {}, 1},
      {"TAB to the next", three_links, {kTab}, 2},
      {"TAB past the last wraps to the first", three_links, Repeat(3, kTab), 1},
      {"Shift-TAB on the first wraps to the last", three_links, {kShiftTab}, 3},
      {"TAB and back", three_links, {kTab, kShiftTab}, 1},
      {"no links: TAB", "no links", {kTab}, 0},
      {"no links: Shift-TAB", "no links", {kShiftTab}, 0},
      {"no links: ENTER follows nothing", "no links", {kEnter}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Open(Topic("START", 2, c.text));
    EXPECT_EQ(Run("START", c.keys), 1);
    EXPECT_EQ(state_->SelectedLink, c.selected);
    EXPECT_EQ(state_->CurrentTopic, "START");
    const int columns[] = {4, 6, 4}, rows[] = {3, 3, 4};
    for (int link = 1; link <= state_->LinkCount; ++link) {
      const auto i = static_cast<std::size_t>(link - 1);
      EXPECT_EQ(Attribute(rows[i], columns[i]), link == c.selected ? kSelectedLink : kPlainLink)
          << "link " << link;
    }
  }
}

TEST_F(MainLoopTest, TabOntoALinkOutOfViewStillFollowsIt) {
  const std::string topics =
      Topic("START", 30, Link("NEAR") + " " + NumberedLines(30, 25, Link("FAR"))) +
      Topic("FAR", 1, "far") + Topic("NEAR", 1, "near");
  Open(topics);
  EXPECT_EQ(Run("START", {kTab}), 1);
  EXPECT_EQ(state_->SelectedLink, 2);
  EXPECT_EQ(state_->TopLine, 1);
  EXPECT_EQ(Attribute(3, 4), kPlainLink);
  for (int row = 3; row <= 22; ++row) {
    for (int column = 4; column <= 75; ++column) {
      EXPECT_NE(Attribute(row, column), kSelectedLink) << row << "," << column;
    }
  }

  SetUp();
  Open(topics);
  EXPECT_EQ(Run("START", {kTab, kEnter}), 1);
  EXPECT_EQ(state_->CurrentTopic, "FAR");
  EXPECT_EQ(state_->HistoryDepth, 1);
}

TEST_F(MainLoopTest, HelpKeyButtonAndRightButton) {
  const std::string topics = Topic("START", 1, "start") + Topic("HELP", 30, NumberedLines(30));
  struct Case {
    const char* what;
    const char* start;
    std::vector<Key> keys;
    int right_click;  // 1: a right click; 2: a click on the help button
    const char* current;
    int depth;
  };
  const Case cases[] = {
      {"? shows HELP", "START", {kHelpKey}, 0, "HELP", 1},
      {"? on HELP loads it again from its top", "HELP", {kDown, kHelpKey}, 0, "HELP", 1},
      {"the right button shows HELP", "START", {}, 1, "HELP", 1},
      {"not on HELP itself", "HELP", {}, 1, "HELP", 0},
      {"the help button shows HELP", "START", {}, 2, "HELP", 1},
      {"not on HELP itself", "HELP", {}, 2, "HELP", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Open(topics);
    if (c.right_click == 1) Click(10, 40, kRight);
    if (c.right_click == 2) Click(23, 7);
    EXPECT_EQ(Run(c.start, c.keys), 1);
    EXPECT_EQ(state_->CurrentTopic, c.current);
    EXPECT_EQ(state_->HistoryDepth, c.depth);
    EXPECT_EQ(state_->TopLine, 1);
    // No help button on HELP: the frame's border stays.
    EXPECT_EQ(Character(23, 7), 196);
  }
}

// Held on "HELP", where it does nothing, the right button is waited
// through: the viewer blocks for the next input instead of running on.
TEST_F(MainLoopTest, ARightButtonHeldOnHelpWaitsForInput) {
  Open(Topic("HELP", 1, "help"));
  Mouse(10, 40, kRight);  // held for good
  EXPECT_EQ(Run("HELP", {CharacterKey('x')}), 1);
  EXPECT_EQ(state_->HistoryDepth, 0);
}

TEST_F(MainLoopTest, ClickOnALinkByItsColumns) {
  // "See ALPHA or BETA." with ALPHA in columns 8-12 and BETA in 17-20.
  const std::string topics =
      Topic("START", 1, "See " + Link("ALPHA") + " or " + Link("BETA") + ".") +
      Topic("ALPHA", 1, "a") + Topic("BETA", 1, "b");
  struct Case {
    int row, column;
    const char* current;
  };
  const Case cases[] = {
      {3, 7, "START"}, {3, 8, "ALPHA"}, {3, 12, "ALPHA"}, {3, 13, "START"},
      {3, 17, "BETA"}, {3, 20, "BETA"}, {3, 21, "START"}, {4, 8, "START"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << ", column " << c.column);
    SetUp();
    Open(topics);
    Click(c.row, c.column);
    EXPECT_EQ(Run("START"), 1);
    EXPECT_EQ(state_->CurrentTopic, c.current);
    EXPECT_EQ(state_->HistoryDepth, c.current == std::string("START") ? 0 : 1);
  }
}

// A link stands over its own text, where its line shows it: highlight
// markers take no cell, before the link or in its name, and a click
// answers on the cells where the link is drawn. `looks` marks each cell of
// row 3 from column 4: S the selected link, P a plain one, . text.
TEST_F(MainLoopTest, ALinkIsDrawnAndClickedOverItsOwnText) {
  const std::string on = "\x13";
  struct Click {
    int column;
    const char* current;
  };
  struct Case {
    const char* what;
    std::string line;
    std::string shown, looks;
    std::vector<Click> clicks;
  };
  const Case cases[] = {
      {"markers before",
       on + "Note" + on + " " + Link("ALPHA"),
       "Note ALPHA",
       ".....SSSSS",
       {{8, "START"}, {9, "ALPHA"}, {13, "ALPHA"}, {14, "START"}}},
      {"markers inside", Link("AL" + on + "PH" + on + "A"), "ALPHA", "SSSSS", {}},
      {"markers after",
       Link("ALPHA") + " " + on + "hot" + on,
       "ALPHA hot",
       "SSSSS....",
       {{8, "ALPHA"}, {9, "START"}}},
      {"several links on one line",
       on + "a" + on + " " + Link("ALPHA") + " " + on + "b" + on + " " + Link("BETA"),
       "a ALPHA b BETA",
       "..SSSSS...PPPP",
       {{5, "START"},
        {6, "ALPHA"},
        {10, "ALPHA"},
        {13, "START"},
        {14, "BETA"},
        {17, "BETA"},
        {18, "START"}}},
      {"an underscore link after a highlight",
       on + "U" + on + " \x12____\x12",
       "U ____",
       "..SSS.",
       {{6, "___"}, {8, "___"}, {9, "START"}}},
  };
  const std::string targets = Topic("ALPHA", 1, "a") + Topic("BETA", 1, "b") + Topic("___", 1, "u");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Open(Topic("START", 1, c.line) + targets);
    EXPECT_EQ(Run("START"), 1);
    std::string shown = c.shown;
    shown.resize(72, ' ');
    EXPECT_EQ(ScreenText(3, 4, 72), shown);
    std::string looks;
    for (int column = 4; column < 4 + static_cast<int>(c.looks.size()); ++column) {
      const std::uint8_t attribute = Attribute(3, column);
      looks += attribute == kSelectedLink ? 'S' : attribute == kPlainLink ? 'P' : '.';
    }
    EXPECT_EQ(looks, c.looks);
    for (const Click& click : c.clicks) {
      SCOPED_TRACE(testing::Message() << "a click on column " << click.column);
      SetUp();
      Open(Topic("START", 1, c.line) + targets);
      MainLoopTest::Click(3, click.column);
      EXPECT_EQ(Run("START"), 1);
      EXPECT_EQ(state_->CurrentTopic, click.current);
    }
  }
}

TEST_F(MainLoopTest, ClickActsWhereTheButtonIsReleased) {
  const std::string topics =
      Topic("START", 30, NumberedLines(30, 2, Link("ALPHA", " "))) + Topic("ALPHA", 1, "a");
  struct Case {
    const char* what;
    std::vector<mouse::memory::DriverState> states;
    const char* current;
    int top_line;
  };
  auto at = [](int row, int column, std::uint16_t buttons) {
    return mouse::memory::DriverState{static_cast<std::uint16_t>((column - 1) * 8),
                                      static_cast<std::uint16_t>((row - 1) * 8), buttons};
  };
  const Case cases[] = {
      // "line 2 ALPHA": the link in columns 11-15 of row 4.
      {"on the link", {at(4, 11, 1), at(4, 11, 0)}, "ALPHA", 1},
      {"pressed off it, released on it", {at(10, 40, 1), at(4, 15, 0)}, "ALPHA", 1},
      {"pressed on it, released off it", {at(4, 11, 1), at(10, 40, 0)}, "START", 1},
      {"the down arrow", {at(22, 76, 1), at(22, 76, 0), at(22, 76, 1), at(22, 76, 0)}, "START", 3},
      {"the up arrow on the first page", {at(3, 76, 1), at(3, 76, 0)}, "START", 1},
      {"the track", {at(12, 76, 1), at(12, 76, 0)}, "START", 1},
      {"the frame", {at(2, 40, 1), at(2, 40, 0)}, "START", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Open(topics);
    for (const auto& state : c.states) mouse::memory::PushState(state);
    EXPECT_EQ(Run("START"), 1);
    EXPECT_EQ(state_->CurrentTopic, c.current);
    EXPECT_EQ(state_->TopLine, c.top_line);
  }
}

TEST_F(MainLoopTest, ClicksOnTheArrowsAndButtons) {
  Open(Topic("START", 30, NumberedLines(30, 1, Link("OTHER", " "))) + Topic("OTHER", 1, "o"));
  // Down by a line, up again, then to OTHER and back with the back button.
  Type({kDown});
  Type({kDown});
  Click(3, 76);
  Click(3, 4);  // "line 2" now: plain text
  EXPECT_EQ(Run("START"), 1);
  EXPECT_EQ(state_->TopLine, 2);
  ExpectPage(2, 30);

  SetUp();
  Open(Topic("START", 30, NumberedLines(30, 1, Link("OTHER", " "))) + Topic("OTHER", 1, "o"));
  Type({kEnter});
  Click(23, 5);
  Click(23, 5);  // at the start topic: nothing, and no beep
  EXPECT_EQ(Run("START"), 1);
  EXPECT_EQ(state_->CurrentTopic, "START");
  EXPECT_EQ(state_->HistoryDepth, 0);
  EXPECT_TRUE(console::memory::Beeps().empty());

  SetUp();
  Open(Topic("START", 1, "start"));
  Click(23, 9);
  EXPECT_EQ(Run("START"), 0);
}

TEST_F(MainLoopTest, AKeyAndAButtonInOnePoll) {
  // ALPHA in columns 8-12 and BETA in 17-20 of row 3.
  const std::string topics =
      Topic("START", 100,
            "See " + Link("ALPHA") + " or " + Link("BETA") + ".\r\n" + NumberedLines(99)) +
      Topic("ALPHA", 1, "a") + Topic("BETA", 1, "b");
  struct Case {
    const char* what;
    Key key;
    std::vector<std::pair<int, int>> presses;  // polls with the button down
    int row, column;                           // where it is released
    const char* current;
    int top_line, selected;
  };
  const Case cases[] = {
      // The key's entry acts; the click waits for the next pass.
      {"TAB, then the button still held", kTab, {{3, 8}, {3, 8}}, 3, 8, "ALPHA", 1, 1},
      {"TAB, the button gone by the next pass", kTab, {{3, 8}}, 3, 8, "START", 1, 2},
      // No entry for the key: the click acts at once.
      {"a letter with a click on a link", CharacterKey('a'), {{3, 17}}, 3, 17, "BETA", 1, 2},
      // And a scroll key still scrolls after it.
      {"PgDn with a click on plain text", kPageDown, {{10, 40}}, 10, 40, "START", 20, 1},
      {"down with a click on the down arrow", kDown, {{22, 76}}, 22, 76, "START", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Open(topics);
    for (const auto& [row, column] : c.presses) Mouse(row, column, kLeft);
    Mouse(c.row, c.column, 0);
    EXPECT_EQ(Run("START", {c.key}), 1);
    EXPECT_EQ(state_->CurrentTopic, c.current);
    EXPECT_EQ(state_->TopLine, c.top_line);
    if (c.current == std::string("START")) {
      EXPECT_EQ(state_->SelectedLink, c.selected);
    }
  }
}

// A key typed while the button is held stays queued and acts after the
// click; the wait for the release pauses rather than spin on it.
TEST_F(MainLoopTest, AKeyTypedWhileTheButtonIsHeldWaitsForItsPass) {
  Open(Topic("START", 30, NumberedLines(30)));
  for (int poll = 0; poll < 3; ++poll) Mouse(22, 76, kLeft);
  Mouse(22, 76, 0);
  EXPECT_EQ(Run("START", {CharacterKey('a'), kDown}), 1);
  EXPECT_EQ(state_->TopLine, 3);  // one line for the click, one for the key
  EXPECT_GT(console::memory::PausedMilliseconds(), 0);
}

// At the page, and again once a window has gone, a letter with the 8th
// bit set (ALT as a multiplexer passes it on) is its ALT key.
TEST_F(MainLoopTest, EightBitLettersAreAltKeysAtThePage) {
  const struct {
    const char* name;
    std::string_view bytes;
    const char* shown;
  } cases[] = {
      {"ALT-G as UTF-8", "\xc3\xa7", "Go to a topic"},
      {"ALT-F as UTF-8", "\xc3\xa6", "Find text"},
      {"ALT-G after find came and went", "\xc3\xa6\x1b\xc3\xa7", "Go to a topic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Open(Topic("START", 1, "line 1"));
    console::memory::PushTerminalBytes(c.bytes);
    EXPECT_EQ(Run("START"), 1);
    std::string screen;
    for (int row = 1; row <= console::kRows; ++row) {
      screen.append(console::memory::ScreenRow(row)).push_back('\n');
    }
    EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
  }
}

TEST_F(MainLoopTest, AMissingLinkTargetFallsBackToTheTopicBefore) {
  Open(Topic("START", 3, NumberedLines(2) + "\r\n" + Link("NOWHERE")));
  // ENTER follows the link; the key after it dismisses the message.
  EXPECT_EQ(Run("START", {kEnter, CharacterKey('x'), kDown}), 1);
  EXPECT_EQ(state_->CurrentTopic, "START");
  EXPECT_EQ(state_->HistoryDepth, 0);
  EXPECT_NE(console::memory::ScreenRow(2).find("START"), std::string::npos);
  EXPECT_EQ(ScreenText(3, 4, 6), "line 1");
  EXPECT_EQ(Attribute(5, 4), kSelectedLink);
}

TEST_F(MainLoopTest, AMissingStartTopicEndsWithAFailure) {
  Open(Topic("START", 1, "start"));
  EXPECT_EQ(Run("NOWHERE", {CharacterKey('x'), kTab}), 1);
  EXPECT_NE(console::memory::ScreenRow(13).find("Search string not found."), std::string::npos);
  EXPECT_EQ(console::memory::PendingInput(), 1u);  // only the key the message took
}

TEST_F(MainLoopTest, ExitClearsTheScreenWhiteOnBlack) {
  Open(Topic("START", 1, "start"));
  EXPECT_EQ(Run("START", {kAltX, kTab}), 0);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(console::memory::ScreenRow(row), std::string(80, ' '));
    EXPECT_EQ(Attribute(row, 1), 0x0F);
  }
  EXPECT_EQ(console::memory::PendingInput(), 1u);
}

TEST_F(MainLoopTest, NoReleaseEverEndsTheViewer) {
  Open(Topic("START", 1, "start"));
  Mouse(10, 40, kLeft);  // held for good
  EXPECT_EQ(Run("START"), 1);
}

}  // namespace
