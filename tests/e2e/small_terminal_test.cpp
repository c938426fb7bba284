// Terminals of 24 and 23 rows, as most open and as a multiplexer's status
// line leaves them: the screen shows from its second row, and at 23 rows
// without the status row, but is otherwise the 25-row screen. Each step is
// taken at 25 rows and at the smaller size side by side, and the rows
// shown must match row for row; the mouse's rows are the smaller
// terminal's own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "e2e/pty_screen.h"
#include "e2e/terminal_type.h"
#include "e2e/test_program.h"

namespace {

using e2e::PtyScreen;
using e2e::TopicBytes;

constexpr char kDown[] = "\x1b[B", kAltG[] = "\x1bg", kEscape[] = "\x1b", kAltX[] = "\x1bx";

// START's first line "Start NEXT here." has NEXT in columns 10-13.
std::string Document() {
  std::string start = "Start \x14NEXT\x14 here.";
  for (int line = 2; line <= 40; ++line) start.append("\r\nline ").append(std::to_string(line));
  return "Small\r\n" + TopicBytes("START", start) + TopicBytes("NEXT", "This is NEXT.") +
         TopicBytes("HELP", "Help text.");
}

std::string Click(int row, int column) {
  return PtyScreen::SgrMouse(0, row, column, true) + PtyScreen::SgrMouse(0, row, column, false);
}

// One step: what to send (given the page rows above the terminal's top
// row, for a click), and the text that shows it is done.
struct Step {
  const char* what;
  std::string (*input)(int above);
  const char* done;
  bool mouse;
};

const Step kSteps[] = {
    {"start", [](int) { return std::string(); }, "Start NEXT here.", false},
    {"a line down", [](int) { return std::string(kDown); }, "line 21", false},
    {"the go-to window", [](int) { return std::string(kAltG); }, "Go to a topic: 3 of 3", false},
    {"closed again", [](int) { return std::string(kEscape); }, "line 21", false},
    // The up arrow of the scroll bar is on the page's row 3.
    {"a click on the up arrow", [](int above) { return Click(3 - above, 76); }, "Start NEXT here.",
     true},
    {"a click on the link", [](int above) { return Click(3 - above, 12); }, "This is NEXT.", true},
};

// Whether the `rows` rows of `small` show the 25-row screen `whole` from
// its second row.
bool ShowsFromRow2(const PtyScreen& small, int rows, const PtyScreen& whole) {
  for (int row = 1; row <= rows; ++row) {
    if (small.Row(row) != whole.Row(row + 1)) return false;
  }
  return true;
}

// The same steps at 80x25 and at `rows` x 80, side by side: after each,
// the smaller terminal comes to show what the larger one does.
void ExpectTheSameSteps(int rows, const e2e::TestProgram& program) {
  PtyScreen whole, small(rows, 80);
  ASSERT_TRUE(whole.Start({program.Path()}));
  ASSERT_TRUE(small.Start({program.Path()}));
  for (const Step& step : kSteps) {
    if (step.mouse && !e2e::TerminalHasMouse()) continue;
    SCOPED_TRACE(testing::Message() << rows << " rows, " << step.what);
    whole.Send(step.input(0));
    small.Send(step.input(1));
    ASSERT_TRUE(whole.WaitForText(step.done)) << whole.Dump();
    EXPECT_TRUE(small.WaitFor([&](const PtyScreen& s) {
      // The larger one takes in what has come meanwhile.
      whole.WaitFor([](const PtyScreen&) { return true; }, std::chrono::milliseconds(0));
      return s.Contains(step.done) && ShowsFromRow2(s, rows, whole);
    })) << "at 25 rows:"
        << whole.Dump() << "at " << rows << " rows:" << small.Dump();
  }
  for (PtyScreen* screen : {&whole, &small}) {
    screen->Send(kAltX);
    int status = 0;
    EXPECT_TRUE(screen->WaitExit(status)) << screen->Dump();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST(SmallTerminalTest, At24RowsTheScreenIsThe25RowOneFromRow2) {
  const e2e::TestProgram program{Document()};
  ExpectTheSameSteps(24, program);
}

// And at 23 the status row is left out as well: the last row shows the
// topic window's shadow.
TEST(SmallTerminalTest, At23RowsTheStatusRowIsLeftOutToo) {
  const e2e::TestProgram program{Document()};
  ExpectTheSameSteps(23, program);
}

}  // namespace
