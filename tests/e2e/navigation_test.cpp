// Moving about the help on a real terminal: following a link and coming
// back, scrolling by line and page, clicking links and arrows, a link to a
// missing topic, and the ways out with their exit status. The keys and
// mouse reports are the bytes an xterm sends.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "e2e/pty_screen.h"
#include "e2e/terminal_type.h"
#include "e2e/test_program.h"

namespace {

using e2e::PtyScreen;
using e2e::TopicBytes;

constexpr char kEnter[] = "\r", kBackspace[] = "\x7f", kTab[] = "\t";
constexpr char kDown[] = "\x1b[B", kUp[] = "\x1b[A";
constexpr char kPageDown[] = "\x1b[6~", kPageUp[] = "\x1b[5~";
constexpr char kAltX[] = "\x1bx";

// START: its first line "Start NEXT and NOWHERE." (NEXT in columns 10-13,
// NOWHERE, which the document lacks, in 19-25), then "line 2" to "line 60".
std::string Document() {
  std::string start = "Start \x14NEXT\x14 and \x14NOWHERE\x14.";
  for (int line = 2; line <= 60; ++line) start.append("\r\nline ").append(std::to_string(line));
  return "Navigation\r\n" + TopicBytes("START", start) + TopicBytes("NEXT", "This is NEXT.") +
         TopicBytes("HELP", "Help text.");
}

// The cells of a row from `column` on, as UTF-8.
std::string Text(const PtyScreen& screen, int row, int column, int length) {
  std::u32string text;
  for (int c = column; c < column + length; ++c) text += screen.CellAt(row, c).character;
  return e2e::Utf8(text);
}

std::string Click(int row, int column) {
  return PtyScreen::SgrMouse(0, row, column, true) + PtyScreen::SgrMouse(0, row, column, false);
}

class NavigationTest : public ::testing::Test {
 protected:
  // Starts the viewer, on `topic` when given, and waits for the screen.
  void Start(const std::string& topic = {}, const char* ready = "Start NEXT") {
    std::vector<std::string> argv = {program_.Path()};
    if (!topic.empty()) argv.push_back(topic);
    ASSERT_TRUE(screen_.Start(argv));
    ASSERT_TRUE(screen_.WaitForText(ready)) << screen_.Dump();
  }

  // Sends `input` and waits for row `row` to read `text` from column 4.
  void SendAndWait(std::string_view input, int row, const std::string& text) {
    screen_.Send(input);
    EXPECT_TRUE(screen_.WaitFor([&](const PtyScreen& s) {
      return Text(s, row, 4, static_cast<int>(text.size())) == text;
    })) << "row "
        << row << " never read \"" << text << "\"\n"
        << screen_.Dump();
  }

  // The rest of a frame may still be on its way when its first rows have
  // come: what a test checks after a wait, it waits for as well.
  void ExpectCell(int row, int column, char32_t character) {
    EXPECT_TRUE(screen_.WaitFor([&](const PtyScreen& s) {
      return s.CellAt(row, column).character == character;
    })) << "row "
        << row << ", column " << column << screen_.Dump();
  }

  void ExpectThumbRow(int row) {
    EXPECT_TRUE(screen_.WaitFor([&](const PtyScreen&) { return ThumbRow() == row; }))
        << "thumb on row " << ThumbRow() << screen_.Dump();
  }

  int ThumbRow() const {
    for (int row = 4; row <= 21; ++row) {
      if (screen_.CellAt(row, 76).character == U'█') return row;
    }
    return 0;
  }

  void ExpectExit(int expected_status) {
    int status = 0;
    ASSERT_TRUE(screen_.WaitExit(status)) << screen_.Dump();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), expected_status);
  }

  e2e::TestProgram program_{Document()};
  PtyScreen screen_;
};

TEST_F(NavigationTest, FollowALinkAndComeBack) {
  Start();
  ExpectCell(23, 5, U'─');
  SendAndWait(kEnter, 3, "This is NEXT.");
  EXPECT_TRUE(screen_.WaitFor(
      [](const PtyScreen& s) { return s.Row(2).find("NEXT") != std::string::npos; }));
  ExpectCell(23, 5, U'◄');
  SendAndWait(kBackspace, 3, "Start NEXT");
  ExpectCell(23, 5, U'─');
  screen_.Send(kAltX);
  ExpectExit(0);
}

TEST_F(NavigationTest, ScrollByLineAndPage) {
  Start();
  ExpectThumbRow(4);
  SendAndWait(kDown, 3, "line 2");
  EXPECT_EQ(Text(screen_, 22, 4, 7), "line 21");
  SendAndWait(kPageDown, 3, "line 21");
  SendAndWait(kPageDown, 3, "line 40");
  // The last page ends with the last line, and the thumb is at the bottom.
  SendAndWait(kPageDown, 22, "line 60");
  EXPECT_EQ(Text(screen_, 3, 4, 7), "line 41");
  ExpectThumbRow(21);
  SendAndWait(kPageUp, 3, "line 22");
  SendAndWait(kUp, 3, "line 21");
  EXPECT_EQ(Text(screen_, 22, 4, 7), "line 40");
  screen_.Send(kAltX);
  ExpectExit(0);
}

TEST_F(NavigationTest, ClickTheArrowsAndALink) {
  if (!e2e::TerminalHasMouse()) GTEST_SKIP() << e2e::TerminalType() << " has no mouse";
  Start();
  SendAndWait(Click(22, 76), 3, "line 2");
  SendAndWait(Click(22, 76), 3, "line 3");
  SendAndWait(Click(3, 76), 3, "line 2");
  SendAndWait(Click(3, 76), 3, "Start NEXT");
  // NEXT stands in columns 10-13 of row 3.
  SendAndWait(Click(3, 13), 3, "This is NEXT.");
  // The exit button.
  screen_.Send(Click(23, 9));
  ExpectExit(0);
}

TEST_F(NavigationTest, ALinkToAMissingTopicComesBackToTheTopicBefore) {
  Start();
  screen_.Send(std::string(kTab) + kEnter);
  ASSERT_TRUE(screen_.WaitForText("Search string not found.")) << screen_.Dump();
  // Any key: the topic before comes back, with its history.
  screen_.Send("x");
  ASSERT_TRUE(screen_.WaitFor([](const PtyScreen& s) {
    return !s.Contains("Search string not found.") && s.Contains("Start NEXT");
  })) << screen_.Dump();
  ExpectCell(23, 5, U'─');
  // And the viewer goes on as before.
  SendAndWait(kEnter, 3, "This is NEXT.");
  screen_.Send(kAltX);
  ExpectExit(0);
}

TEST_F(NavigationTest, AMissingStartTopicEndsWithAFailureAfterAKey) {
  Start("NOWHERE", "Search string not found.");
  screen_.Send("x");
  ExpectExit(1);
  termios now{};
  ASSERT_TRUE(screen_.ModesNow(now));
  EXPECT_TRUE(e2e::SameModes(screen_.ModesBefore(), now));
}

TEST_F(NavigationTest, HelpKeyShowsTheHelpTopic) {
  Start();
  SendAndWait("?", 3, "Help text.");
  EXPECT_NE(screen_.CellAt(23, 7).character, U'?');
  SendAndWait(kBackspace, 3, "Start NEXT");
  ExpectCell(23, 7, U'?');
  screen_.Send(kAltX);
  ExpectExit(0);
}

}  // namespace
