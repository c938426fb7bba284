// Finding text on a real terminal: the find window (ALT-F and "/"), the
// marks as the reader types, the list of matches, opening one with its
// marks and counter, stepping round the matches, and every way out of the
// windows. The keys are the bytes an xterm sends.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "e2e/fault_checks.h"
#include "e2e/pty_screen.h"
#include "e2e/test_program.h"

namespace {

using e2e::PtyScreen;
using e2e::TopicBytes;

constexpr char kEnter[] = "\r", kBackspace[] = "\x7f", kEscape[] = "\x1b";
constexpr char kDown[] = "\x1b[B", kUp[] = "\x1b[A";
constexpr char kAltF[] =
    "\x1b"
    "f",
               kAltN[] = "\x1bn", kAltR[] = "\x1br", kAltL[] = "\x1bl";
constexpr char kAltX[] = "\x1bx";
// Terminal colour indexes of the marks' light grey background, and of the
// red one of the match being visited.
constexpr int kMarkBackground = 7, kVisitedBackground = 1;

// START holds "apple" on lines 1 and 30 (the latter below the first page),
// FRUIT holds it inside a link, OTHER not at all.
std::string Document() {
  std::string start = "Start: an apple here.";
  for (int line = 2; line <= 40; ++line) {
    start.append("\r\nline ").append(std::to_string(line));
    if (line == 30) start.append(" apple");
  }
  return "Finding\r\n" + TopicBytes("START", start) + TopicBytes("OTHER", "No fruit.") +
         TopicBytes("FRUIT",
                    "An \x14"
                    "APPLE\x14 a day.") +
         TopicBytes("HELP", "Help text.");
}

bool HasBackground(const PtyScreen& screen, int row, int column, int index) {
  const e2e::Colour& background = screen.CellAt(row, column).background;
  return background.kind == e2e::Colour::Kind::kIndexed && background.index == index;
}

bool Marked(const PtyScreen& screen, int row, int column) {
  return HasBackground(screen, row, column, kMarkBackground);
}

bool Visited(const PtyScreen& screen, int row, int column) {
  return HasBackground(screen, row, column, kVisitedBackground);
}

class FindTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The marks are told by their colour, as a 256-colour xterm shows it.
    ASSERT_TRUE(screen_.Start({program_.Path()}, {"TERM=xterm-256color"}));
    ASSERT_TRUE(screen_.WaitForText("Start: an apple")) << screen_.Dump();
  }

  void SendAndWaitFor(std::string_view input, std::string_view text) {
    screen_.Send(input);
    EXPECT_TRUE(screen_.WaitForText(text)) << "never showed \"" << text << "\"\n" << screen_.Dump();
  }

  // Opens the find window with `key`, types "apple" and lists the matches.
  void ListApples(std::string_view key) {
    SendAndWaitFor(key, "Find text");
    SendAndWaitFor("apple", "case ignored");
    SendAndWaitFor(kEnter, "3 matches in 2 topics");
  }

  e2e::TestProgram program_{Document()};
  PtyScreen screen_;
};

TEST_F(FindTextTest, TypeListOpenAndComeBack) {
  SendAndWaitFor(kAltF, "Find text");
  // "apple" stands in columns 14-18 of row 3: marked as it is typed.
  screen_.Send("appl");
  EXPECT_TRUE(screen_.WaitFor([](const PtyScreen& s) { return Marked(s, 3, 14); }))
      << screen_.Dump();
  EXPECT_FALSE(Marked(screen_, 3, 18));
  SendAndWaitFor("e", "case ignored");
  SendAndWaitFor(kEnter, "3 matches in 2 topics");
  EXPECT_TRUE(screen_.Contains("FRUIT")) << screen_.Dump();
  // The third row: FRUIT's match, inside a link.
  screen_.Send(std::string(kDown) + kDown + kEnter);
  ASSERT_TRUE(screen_.WaitForText("An APPLE a day.")) << screen_.Dump();
  ASSERT_TRUE(screen_.WaitForText("match 3 of 3")) << screen_.Dump();
  EXPECT_TRUE(Visited(screen_, 3, 7));
  EXPECT_TRUE(Visited(screen_, 3, 11));
  EXPECT_FALSE(Visited(screen_, 3, 12));
  SendAndWaitFor(kBackspace, "Start: an apple");
  EXPECT_FALSE(screen_.Contains("match 3 of 3"));
  EXPECT_FALSE(Marked(screen_, 3, 14));
  e2e::fault::ExpectAltXEnds(screen_);
}

TEST_F(FindTextTest, StepRoundTheMatchesAcrossTopics) {
  ListApples("/");
  SendAndWaitFor(kEnter, "match 1 of 3");
  // The second match is below the first page: the page moves to it.
  SendAndWaitFor(kAltN, "match 2 of 3");
  EXPECT_TRUE(screen_.Contains("line 30 apple")) << screen_.Dump();
  // The marks stay while the topic scrolls.
  // It is the one visited, as near the text area's fourth row as the
  // topic's end lets it: the last page shows.
  const auto apple_marked = [](const PtyScreen& s) {
    for (int row = 3; row <= 22; ++row) {
      if (s.Row(row).find("line 30 apple") != std::string::npos) return Visited(s, row, 12);
    }
    return false;
  };
  EXPECT_NE(screen_.Row(12).find("line 30 apple"), std::string::npos) << screen_.Dump();
  ASSERT_TRUE(screen_.WaitFor(apple_marked)) << screen_.Dump();
  screen_.Send(kUp);
  EXPECT_TRUE(screen_.WaitFor([&](const PtyScreen& s) {
    return s.Row(3).find("line 20") != std::string::npos && apple_marked(s);
  })) << screen_.Dump();
  SendAndWaitFor(kAltN, "An APPLE a day.");
  SendAndWaitFor(kAltN, "continued from the start");
  EXPECT_TRUE(screen_.Contains("Start: an apple")) << screen_.Dump();
  SendAndWaitFor(kAltR, "continued from the end");
  EXPECT_TRUE(screen_.Contains("An APPLE a day.")) << screen_.Dump();
  // The list again, at the match last opened.
  SendAndWaitFor(kAltL, "3 matches in 2 topics");
  SendAndWaitFor(kEscape, "match 3 of 3");
  e2e::fault::ExpectAltXEnds(screen_);
}

TEST_F(FindTextTest, NothingFoundNamesThePhraseAndGoesBackToTheLine) {
  SendAndWaitFor(kAltF, "Find text");
  SendAndWaitFor("Pear", "case exact");
  SendAndWaitFor(kEnter, "Nothing found for \"Pear\".");
  screen_.Send("x");
  EXPECT_TRUE(screen_.WaitFor([](const PtyScreen& s) {
    return !s.Contains("Nothing found") && s.Contains("Find text") && s.Contains("Pear");
  })) << screen_.Dump();
  screen_.Send(kEscape);
  EXPECT_TRUE(screen_.WaitFor([](const PtyScreen& s) {
    return !s.Contains("Find text") && s.Contains("Start: an apple");
  })) << screen_.Dump();
  e2e::fault::ExpectAltXEnds(screen_);
}

TEST_F(FindTextTest, EscapeClosesEachWindowAndLeavesThePage) {
  SendAndWaitFor(kAltF, "Find text");
  screen_.Send("apple");
  ASSERT_TRUE(screen_.WaitFor([](const PtyScreen& s) { return Marked(s, 3, 14); }));
  screen_.Send(kEscape);
  EXPECT_TRUE(screen_.WaitFor([](const PtyScreen& s) {
    return !s.Contains("Find text") && !Marked(s, 3, 14);
  })) << screen_.Dump();
  ListApples(kAltF);
  screen_.Send(kEscape);
  EXPECT_TRUE(screen_.WaitFor([](const PtyScreen& s) {
    return !s.Contains("matches in") && s.Contains("Start: an apple");
  })) << screen_.Dump();
  // An empty line runs the last search again.
  SendAndWaitFor("/", "Find text");
  SendAndWaitFor(kEnter, "3 matches in 2 topics");
  e2e::fault::ExpectAltXEnds(screen_);
}

// A terminal's bracketed paste into the line is text: its line end does
// not search.
TEST_F(FindTextTest, APasteIntoTheLineSearchesNothing) {
  SendAndWaitFor(kAltF, "Find text");
  screen_.Send("\x1b[200~apple\r?\r\x1b[201~");
  SendAndWaitFor("!", "apple ? !");
  EXPECT_FALSE(screen_.Contains("matches in")) << screen_.Dump();
  e2e::fault::ExpectAltXEnds(screen_);
}

TEST_F(FindTextTest, AltXLeavesFromEachWindow) {
  const struct {
    const char* what;
    std::string keys;
    const char* shown;
  } windows[] = {
      {"the find window", kAltF, "Find text"},
      {"the list", std::string(kAltF) + "apple\r", "3 matches in 2 topics"},
      {"nothing found", std::string(kAltF) + "pear\r", "Nothing found for"},
  };
  for (const auto& window : windows) {
    e2e::TestProgram program(Document());
    PtyScreen screen;
    ASSERT_TRUE(screen.Start({program.Path()}));
    ASSERT_TRUE(screen.WaitForText("Start: an apple")) << screen.Dump();
    screen.Send(window.keys);
    ASSERT_TRUE(screen.WaitForText(window.shown)) << window.what << "\n" << screen.Dump();
    screen.Send(kAltX);
    int status = 0;
    ASSERT_TRUE(screen.WaitExit(status)) << window.what << "\n" << screen.Dump();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << window.what;
  }
}

TEST_F(FindTextTest, AResizeWithTheFindWindowOpen) {
  SendAndWaitFor(kAltF, "Find text");
  screen_.Resize(30, 100);
  screen_.Resize(25, 80);
  SendAndWaitFor("apple", "case ignored");
  SendAndWaitFor(kEnter, "3 matches in 2 topics");
  e2e::fault::ExpectAltXEnds(screen_);
}

}  // namespace
