// The terminal console on a real terminal: glyphs, colours, keys, mouse,
// answers split by a slow link, cursor, bell, resizing, and the terminal
// restored on every way out. It
// runs console_probe (tests/e2e/probe), a small program on the console,
// so that these hold whatever the viewer draws.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "console/glyphs.h"
#include "e2e/fault_checks.h"
#include "e2e/pty_screen.h"
#include "e2e/terminal_type.h"

namespace {

using e2e::Colour;
using e2e::PtyScreen;

// The terminal's colour index of each palette colour.
constexpr int kAnsiIndex[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The kind is compared too, so a colour of another kind fails even if its index field matches.
bool IsIndexed(const Colour& colour, int index) {
  return colour.kind == Colour::Kind::kIndexed && colour.index == index;
}

// Tests read cells straight after this call, so it waits for the probe's ready text first. A
// failed ASSERT returns from this helper only, not from the calling test.
void StartProbe(PtyScreen& screen, const std::vector<std::string>& env = {}) {
  ASSERT_TRUE(screen.Start({CONSOLE_PROBE}, env));
  ASSERT_TRUE(screen.WaitForText("probe ready")) << screen.Dump();
}

TEST(ConsoleTest, EveryByteShowsAsItsGlyph) {
  PtyScreen screen;
  StartProbe(screen);
  for (int byte = 0; byte < 256; ++byte) {
    // The probe shows the 256 bytes in eight rows of 32 from the top left: byte 65 is at row 1 +
    // 2, column 1 + 1.
    const e2e::Cell cell = screen.CellAt(1 + byte / 32, 1 + byte % 32);
    EXPECT_EQ(cell.character, console::GlyphFor(static_cast<std::uint8_t>(byte))) << byte;
  }
  // The last cell was written and nothing scrolled.
  EXPECT_EQ(screen.CellAt(25, 80).character, U'Z');
  // The loop takes its expected values from GlyphFor; this literal checks one glyph, byte 1,
  // independently of that table.
  EXPECT_EQ(screen.CellAt(1, 2).character, U'☺');
}

TEST(ConsoleTest, WithoutUtf8BoxesUseLineDrawingAndTheRestAscii) {
  PtyScreen screen;
  StartProbe(screen, {"LANG=C"});
  for (int byte = 0; byte < 256; ++byte) {
    const e2e::Cell cell = screen.CellAt(1 + byte / 32, 1 + byte % 32);
    // Every byte, control codes included, must come out as something printable; the exact
    // substitutes are checked for a few bytes below.
    EXPECT_GE(cell.character, U' ') << byte;
    EXPECT_NE(cell.character, U'\x7f') << byte;
  }
  EXPECT_EQ(screen.CellAt(6, 20).character, U'│');  // 179, through the terminal's line set
  EXPECT_EQ(screen.CellAt(5, 3).character, U'e');   // 130, é
  EXPECT_EQ(screen.CellAt(3, 2).character, U'A');
}

TEST(ConsoleTest, PaletteColoursInTheTerminalsOrder) {
  PtyScreen screen;
  StartProbe(screen, {"TERM=xterm-256color"});
  for (int foreground = 0; foreground < 16; ++foreground) {
    // Row 9 holds the colour samples: columns 1 to 16 are the foregrounds on black, 17 to 24 the
    // backgrounds under bright white, and 25 a blinking cell.
    const e2e::Cell cell = screen.CellAt(9, 1 + foreground);
    EXPECT_TRUE(IsIndexed(cell.foreground, kAnsiIndex[foreground])) << foreground;
    EXPECT_TRUE(IsIndexed(cell.background, 0)) << foreground;
    EXPECT_FALSE(cell.blink);
  }
  for (int background = 0; background < 8; ++background) {
    const e2e::Cell cell = screen.CellAt(9, 17 + background);
    EXPECT_TRUE(IsIndexed(cell.background, kAnsiIndex[background])) << background;
    EXPECT_TRUE(IsIndexed(cell.foreground, 15)) << background;
  }
  const e2e::Cell blinking = screen.CellAt(9, 25);
  EXPECT_TRUE(blinking.blink);
  // Palette colour 14 on 1 becomes terminal index 11 on 4, because the two orders swap red and
  // blue.
  EXPECT_TRUE(IsIndexed(blinking.foreground, 11));
  EXPECT_TRUE(IsIndexed(blinking.background, 4));
  EXPECT_TRUE(IsIndexed(screen.CellAt(25, 1).background, 6));
}

// A direct-colour terminal would take the bright colours' numbers as RGB
// values, nearly black.
TEST(ConsoleTest, ADirectColourTerminalShowsTheColoursOf256Colours) {
  PtyScreen direct, indexed;
  StartProbe(direct, {"TERM=xterm-direct"});
  StartProbe(indexed, {"TERM=xterm-256color"});
  // Index and RGB fields are both compared, so the check holds whichever kind of colour the
  // terminal reports.
  const auto same = [](const Colour& a, const Colour& b) {
    return a.kind == b.kind && a.index == b.index && a.red == b.red && a.green == b.green &&
           a.blue == b.blue;
  };
  for (const int row : {9, 25}) {
    for (int column = 1; column <= 80; ++column) {
      SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
      const e2e::Cell a = direct.CellAt(row, column), b = indexed.CellAt(row, column);
      EXPECT_TRUE(same(a.foreground, b.foreground));
      EXPECT_TRUE(same(a.background, b.background));
      EXPECT_EQ(a.bold, b.bold);
    }
  }
}

TEST(ConsoleTest, WithEightColoursBrightIsBold) {
  PtyScreen screen;
  StartProbe(screen, {"TERM=xterm"});
  // Foreground 8 is in column 9. With eight colours there is no index 8, so it must show as index
  // 0 plus bold; column 8, colour 7, stays plain.
  const e2e::Cell dark_grey = screen.CellAt(9, 9);
  EXPECT_TRUE(dark_grey.bold);
  EXPECT_TRUE(IsIndexed(dark_grey.foreground, 0));
  const e2e::Cell light_grey = screen.CellAt(9, 8);
  EXPECT_FALSE(light_grey.bold);
  // Black on black has a pair of its own even where pair 0 is 7 on 0.
  EXPECT_TRUE(IsIndexed(screen.CellAt(9, 1).foreground, 0));
  EXPECT_TRUE(IsIndexed(screen.CellAt(9, 1).background, 0));
}

TEST(ConsoleTest, KeysAndMouseReportsReachTheProgram) {
  PtyScreen screen;
  StartProbe(screen);
  // The probe logs "c" with a character code or "x" with a scan code. A sequence with no key of
  // its own is swallowed whole: after ESC [1;5C only the "?" is logged. Mouse reports are logged
  // as column, row, buttons counted from 0, so row 5, column 10 reads 9,4. One wheel step down
  // gives three down keys.
  const struct {
    std::string bytes;
    std::vector<std::string> logged;
  } cases[] = {
      {"\t", {"key c9"}},
      {"\r", {"key c13"}},
      {"\x7f", {"key c8"}},
      {"\x1b[A", {"key x72"}},
      {"\x1bOB", {"key x80"}},
      {"\x1b[6~", {"key x81"}},
      {"\x1b[Z", {"key x15"}},
      {"\x1bP", {"key x25"}},
      {"\x1b", {"key c27"}},
      {"\x1b[1;5C?", {"key c63"}},
      {PtyScreen::SgrMouse(0, 5, 10, true), {"mouse 9,4,1"}},
      {PtyScreen::SgrMouse(0, 5, 10, false), {"mouse 9,4,0"}},
      {PtyScreen::SgrMouse(65, 5, 10, true), {"key x80", "key x80", "key x80"}},
  };
  // The count runs on across the cases. The number keeps an earlier "key x80" from satisfying a
  // later wait, and a surplus event shifts the numbers so that the next wait fails.
  int count = 0;
  for (const auto& c : cases) {
    screen.Send(c.bytes);
    for (const std::string& logged : c.logged) {
      char line[48];
      std::snprintf(line, sizeof line, "#%d %s", count++, logged.c_str());
      // Dropping the first byte keeps a leading escape out of the failure message; a one-byte case
      // leaves an empty string, which substr(1) allows.
      EXPECT_TRUE(screen.WaitForText(line)) << "after " << c.bytes.substr(1) << screen.Dump();
    }
  }
}

// The answers to the console's queries, cut after their ESC by a slow
// link, are no keys; a key after them is the first the program gets, and
// once the device attributes have come a lone ESC is a key again.
TEST(ConsoleTest, AnAnswerSplitByASlowLinkIsNoKeys) {
  if (!e2e::TerminalHas("smm")) GTEST_SKIP() << "the console asks nothing of this type";
  PtyScreen screen;
  screen.HoldAnswers();
  StartProbe(screen);
  ASSERT_TRUE(screen.Send("\x1b"));
  // Gone as a key by now, were it taken for a lone ESC at the usual wait.
  EXPECT_FALSE(screen.WaitForText("#0", std::chrono::milliseconds(300))) << screen.Dump();
  ASSERT_TRUE(screen.Send("[?1036;2$y\x1b[?69;2$y\x1b[?64;1;2;6;9;15;18;21;22c"));
  ASSERT_TRUE(screen.Send("q"));
  EXPECT_TRUE(screen.WaitForText("#0 key c113")) << screen.Dump();
  ASSERT_TRUE(screen.Send("\x1b"));
  EXPECT_TRUE(screen.WaitForText("#1 key c27")) << screen.Dump();
  EXPECT_FALSE(screen.Contains("#2")) << screen.Dump();
}

TEST(ConsoleTest, ThePointerIsAnInvertedCell) {
  PtyScreen screen;
  StartProbe(screen);
  EXPECT_FALSE(screen.CellAt(9, 3).reverse);
  screen.Send(PtyScreen::SgrMouse(35, 9, 3, true));  // motion, no button
  ASSERT_TRUE(screen.WaitForText("mouse 2,8,0"));
  // The log line alone does not prove that the inverted cell has been drawn, so this waits for the
  // cell itself.
  EXPECT_TRUE(screen.WaitFor([](const PtyScreen& s) { return s.CellAt(9, 3).reverse; }));
  EXPECT_EQ(screen.CellAt(9, 3).character, U'C');  // the page itself is unchanged
  screen.Send(PtyScreen::SgrMouse(35, 10, 3, true));
  // Both conditions must hold on the same screen: the new cell inverted and the old one back to
  // normal.
  EXPECT_TRUE(screen.WaitFor(
      [](const PtyScreen& s) { return s.CellAt(10, 3).reverse && !s.CellAt(9, 3).reverse; }));
}

TEST(ConsoleTest, CursorShowsAndHidesAndTheBellRings) {
  PtyScreen screen;
  StartProbe(screen);
  EXPECT_TRUE(screen.CursorVisible());
  // The probe takes single letters as commands: h hides the cursor, u shows it again and b rings
  // the bell.
  screen.Send("h");
  EXPECT_TRUE(screen.WaitFor([](const PtyScreen& s) { return !s.CursorVisible(); }));
  screen.Send("u");
  EXPECT_TRUE(screen.WaitFor([](const PtyScreen& s) { return s.CursorVisible(); }));
  screen.Send("b");
  EXPECT_TRUE(screen.WaitFor([](const PtyScreen& s) { return s.Bells() == 1; }));
}

TEST(ConsoleTest, ASmallTerminalAsksFor80x23AndIsRepaintedWhenItFits) {
  PtyScreen screen;
  StartProbe(screen);
  screen.Resize(20, 60);
  ASSERT_TRUE(screen.WaitForText("at least 80x23")) << screen.Dump();
  screen.Send("\t");  // the program goes on meanwhile
  screen.Resize(25, 80);
  ASSERT_TRUE(screen.WaitForText("probe ready")) << screen.Dump();
  EXPECT_TRUE(screen.WaitForText("#0 key c9")) << screen.Dump();
  EXPECT_EQ(screen.CellAt(6, 20).character, U'│');
  EXPECT_EQ(screen.CellAt(25, 80).character, U'Z');
  screen.Resize(30, 100);  // larger: the page stays at the top left
  EXPECT_TRUE(
      screen.WaitFor([](const PtyScreen& s) { return s.CellAt(25, 80).character == U'Z'; }));
  EXPECT_TRUE(screen.Contains("probe ready"));
}

TEST(ConsoleTest, TheTerminalIsRestoredOnEveryWayOut) {
  // Each case acts through keys or through a signal, with keys null for the latter. An end_signal
  // of 0 means a normal exit with exit_code; otherwise exit_code is -1 and is not looked at.
  const struct {
    const char* name;
    const char* keys;  // or a signal
    int signal_number;
    int exit_code;  // or the signal that ends it
    int end_signal;
  } cases[] = {
      {"ALT-X and Stop", "\x1bx", 0, 0, 0},
      {"exit without Stop", "e", 0, 0, 0},
      {"abort", "a", 0, -1, SIGABRT},
      {"SIGTERM", nullptr, SIGTERM, -1, SIGTERM},
      {"SIGINT", nullptr, SIGINT, -1, SIGINT},
      {"SIGHUP", nullptr, SIGHUP, -1, SIGHUP},
      {"Ctrl-C", "\x03", 0, -1, SIGINT},
      // Quit does nothing, and a suspend where no shell could resume the
      // program (it leads its own session) goes on at once: the program is
      // still there for ALT-X.
      {"Ctrl-\\ and Ctrl-Z, then ALT-X", "\x1c\x1a\x1bx", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyScreen screen;
    StartProbe(screen);
    // Terminal types without smcup have no alternate screen to enter, so this is checked only
    // where the capability exists.
    if (e2e::TerminalHas("smcup")) {
      ASSERT_TRUE(screen.AltScreen());
    }
    if (c.keys != nullptr) screen.Send(c.keys);
    if (c.signal_number != 0) kill(screen.Pid(), c.signal_number);
    int status = 0;
    ASSERT_TRUE(screen.WaitExit(status));
    if (c.end_signal == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exit_code) << status;
    } else {
      // The program must die of the signal itself; restoring the terminal and then exiting
      // normally would fail here.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.end_signal) << status;
    }
    e2e::fault::ExpectTerminalRestored(screen);
  }
}

TEST(ConsoleTest, AClosedTerminalEndsTheProgram) {
  {
    SCOPED_TRACE("SIGHUP ends it");
    PtyScreen screen;
    StartProbe(screen);
    screen.Hangup();
    int status = 0;
    ASSERT_TRUE(screen.WaitExit(status));
    // The kernel wakes the terminal's readers before it sends SIGHUP, so a
    // probe on another processor may see the hangup first and end with it.
    const bool by_signal = WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP;
    const bool by_hangup = WIFEXITED(status) && WEXITSTATUS(status) == 3;
    EXPECT_TRUE(by_signal || by_hangup) << status;
  }
  {
    SCOPED_TRACE("SIGHUP ignored: WaitInput reports the hangup");
    PtyScreen screen;
    ASSERT_TRUE(screen.Start({"/bin/sh", "-c", "trap '' HUP; exec \"$0\"", CONSOLE_PROBE}));
    ASSERT_TRUE(screen.WaitForText("probe ready")) << screen.Dump();
    screen.Hangup();
    int status = 0;
    ASSERT_TRUE(screen.WaitExit(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  }
}

TEST(ConsoleTest, NoUsableTerminalDrawsNothing) {
  // An env entry without "=" removes the variable. In the last case only standard output is
  // redirected, so the message has to reach the terminal by another way.
  const struct {
    const char* name;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    const char* message;
  } cases[] = {
      {"TERM unset", {CONSOLE_PROBE}, {"TERM"}, "unknown"},
      {"TERM=dumb", {CONSOLE_PROBE}, {"TERM=dumb"}, "unknown"},
      {"unknown TERM", {CONSOLE_PROBE}, {"TERM=no-such-terminal"}, "unknown"},
      {"output not a terminal",
       {"/bin/sh", "-c", "exec \"$0\" >/dev/null", CONSOLE_PROBE},
       {},
       "must be a terminal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyScreen screen;
    // Start is called directly because StartProbe would wait for "probe ready", which must not
    // appear here.
    ASSERT_TRUE(screen.Start(c.argv, c.env));
    int status = 0;
    ASSERT_TRUE(screen.WaitExit(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_TRUE(screen.WaitForText(c.message)) << screen.Dump();
    EXPECT_FALSE(screen.AltScreen());
    EXPECT_FALSE(screen.Contains("probe ready"));
    // The terminal modes must equal those from before the start, so a refused start leaves no raw
    // mode or lost echo behind.
    termios now{};
    ASSERT_TRUE(screen.ModesNow(now));
    EXPECT_TRUE(e2e::SameModes(screen.ModesBefore(), now));
  }
}

}  // namespace
