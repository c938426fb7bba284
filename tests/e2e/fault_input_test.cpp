// Garbage from the terminal, and a terminal that goes away. Ten seconds of
// seeded random input, keys and mouse reports mixed in, may follow links
// and print, but never ends or stops the viewer: ALT-X still does, with
// the terminal restored. A closed terminal ends the viewer within a
// deadline wherever it waits, SIGHUP or no SIGHUP.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <string>

#include "e2e/fault_checks.h"
#include "e2e/pty_screen.h"
#include "e2e/terminal_type.h"
#include "e2e/test_program.h"
#include "tests/help/stand_in_spooler.h"

namespace {

using e2e::PtyScreen;
using e2e::TopicBytes;

constexpr auto kGarbageTime = std::chrono::seconds(10);
constexpr std::uint32_t kSeed = 20240607;

// The exit button's cell: a click there is a legitimate end.
constexpr int kExitRow = 23, kExitColumn = 9;

// Bytes that end the viewer by design: Ctrl-C (the terminal's interrupt)
// and those that decode as ALT-X, alone or as a tail: "x" after ESC, the
// 8th-bit forms and the UTF-8 continuation of their code points.
bool EndsTheViewer(unsigned char byte) {
  return byte == 3 || byte == 'x' || byte == 'X' || byte == 0xF8 || byte == 0xD8 || byte == 0xB8 ||
         byte == 0x98;
}

// An X10 mouse report: button code (3 for a release), 1-based cell.
std::string X10Mouse(int code, int row, int column) {
  return std::string("\x1b[M") + static_cast<char>(32 + code) + static_cast<char>(32 + column) +
         static_cast<char>(32 + row);
}

// A seeded stream of terminal input: mostly random bytes, with keys the
// viewer acts on and mouse reports spread in, none of which ends it.
class Garbage {
 public:
  explicit Garbage(std::uint32_t seed) : random_(seed) {}

  std::string Next() {
    if (Pick(10) < 7) {
      std::string bytes;
      while (bytes.size() < 16) {
        const auto byte = static_cast<unsigned char>(Pick(256));
        if (!EndsTheViewer(byte)) bytes += static_cast<char>(byte);
      }
      return bytes;
    }
    static const char* const kKeys[] = {"\t",        "\r",      "\x7f",      "\x1b[A", "\x1b[B",
                                        "\x1b[5~",   "\x1b[6~", "\x1b[Z",    "?",      "\x1bp",
                                        "\x1b[1;5A", "\x1bOB",  "\x1b[200~", "\x1b"};
    if (Pick(2) == 0) return kKeys[Pick(std::size(kKeys))];
    int row = 0, column = 0;
    do {
      row = 1 + Pick(25);
      column = 1 + Pick(80);
    } while (row == kExitRow && column == kExitColumn);
    // A left press always comes with its release, so that the viewer is not
    // left waiting for a release.
    switch (Pick(4)) {
      case 0:
        return PtyScreen::SgrMouse(0, row, column, true) +
               PtyScreen::SgrMouse(0, row, column, false);
      case 1:
        return X10Mouse(0, row, column) + X10Mouse(3, row, column);
      default: {
        static const int kOtherButtons[] = {1, 2, 35, 64, 65};
        return PtyScreen::SgrMouse(kOtherButtons[Pick(std::size(kOtherButtons))], row, column,
                                   Pick(2) == 0);
      }
    }
  }

 private:
  int Pick(std::size_t bound) {
    return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_));
  }
  std::mt19937 random_;
};

TEST(FaultInputTest, TenSecondsOfGarbageThenAltXEnds) {
  const help::fixture::StandInSpooler spooler;
  spooler.Write("exec /bin/cat > /dev/null");
  const e2e::fault::ProcessWatch watch;
  PtyScreen screen;
  // The built-in manual: links to follow, a HELP topic, pages to scroll.
  ASSERT_TRUE(screen.Start({ZEDIRU_PROGRAM}, {"PATH=" + spooler.Directory()}));
  ASSERT_TRUE(screen.WaitForText("Press ? for Help")) << screen.Dump();

  Garbage garbage(kSeed);
  std::size_t sent = 0;
  const auto end = std::chrono::steady_clock::now() + kGarbageTime;
  while (std::chrono::steady_clock::now() < end) {
    const std::string bytes = garbage.Next();
    ASSERT_TRUE(screen.Send(bytes)) << "the viewer stopped reading; seed " << kSeed << ", after "
                                    << sent << " bytes" << screen.Dump();
    sent += bytes.size();
    int status = 0;
    ASSERT_FALSE(screen.WaitExit(status, std::chrono::milliseconds(0)))
        << "ended by garbage, status " << status << ", seed " << kSeed << ", after " << sent
        << " bytes" << screen.Dump();
  }

  // Whatever the garbage left open (a held button, a message waiting for
  // a key, half a sequence), releases, a key and ALT-X get through.
  int status = 0;
  bool ended = false;
  for (int attempt = 0; attempt < 20 && !ended; ++attempt) {
    screen.Send(PtyScreen::SgrMouse(0, 1, 1, false) + PtyScreen::SgrMouse(2, 1, 1, false) + "q" +
                e2e::fault::kAltX);
    ended = screen.WaitExit(status, std::chrono::milliseconds(500));
  }
  ASSERT_TRUE(ended) << "ALT-X did not end it; seed " << kSeed << ", " << sent << " bytes"
                     << screen.Dump();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  e2e::fault::ExpectTerminalRestored(screen);
  EXPECT_EQ(watch.Strays(), 0);
}

// Where the viewer may be waiting when the terminal goes away.
struct Moment {
  const char* what;
  std::vector<std::string> arguments;
  const char* ready;   // on the screen once the viewer waits there
  bool press = false;  // then a button pressed on row 10, column 40
};

const Moment kMoments[] = {
    {"a topic on show", {}, "The start topic."},
    {"the not-found message", {"NOWHERE"}, "Search string not found."},
    {"a held button", {}, "The start topic.", true},
};

// Brings the viewer to `moment` and closes the terminal.
void HangUpAt(PtyScreen& screen, const Moment& moment) {
  ASSERT_TRUE(screen.WaitForText(moment.ready)) << screen.Dump();
  if (moment.press) {
    // A motion first, so that the pointer shows; it moves where the button
    // went down once the viewer has the press.
    screen.Send(PtyScreen::SgrMouse(35, 5, 5, true));
    ASSERT_TRUE(screen.WaitFor([](const PtyScreen& s) { return s.CellAt(5, 5).reverse; }))
        << screen.Dump();
    screen.Send(PtyScreen::SgrMouse(0, 10, 40, true));
    ASSERT_TRUE(screen.WaitFor([](const PtyScreen& s) { return s.CellAt(10, 40).reverse; }))
        << screen.Dump();
  }
  screen.Hangup();
}

// While the left button is held the viewer takes no key, so a flood of
// keys overfills its queue; the release behind them must still be seen.
// The keys past the queue's room are dropped, so ALT-X is sent until it
// lands behind the ones kept.
TEST(FaultInputTest, AReleaseBehindAFloodOfKeysIsSeen) {
  const e2e::TestProgram program("Flood\r\n" + TopicBytes("START", "The start topic."));
  PtyScreen screen;
  ASSERT_TRUE(screen.Start({program.Path()}));
  ASSERT_TRUE(screen.WaitForText("The start topic."));
  ASSERT_TRUE(screen.Send(PtyScreen::SgrMouse(0, 10, 40, true)));
  ASSERT_TRUE(screen.Send(std::string(1000, 'a')));
  ASSERT_TRUE(screen.Send(PtyScreen::SgrMouse(0, 10, 40, false)));
  int status = 0;
  bool ended = false;
  for (int attempt = 0; attempt < 50 && !ended; ++attempt) {
    ASSERT_TRUE(screen.Send("\x1bx"));
    ended = screen.WaitExit(status, std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(ended) << "still waiting for the release";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

std::string HangupDocument() { return "Hangup\r\n" + TopicBytes("START", "The start topic."); }

// SIGHUP ends it; with SIGHUP ignored (nohup) the end of its input must,
// the viewer noticing rather than spinning on a terminal that gives
// nothing.
TEST(FaultInputTest, AClosedTerminalEndsTheViewerWhereverItWaits) {
  const e2e::TestProgram program(HangupDocument());
  for (const bool sighup_ignored : {false, true}) {
    for (const Moment& moment : kMoments) {
      if (moment.press && !e2e::TerminalHasMouse()) continue;
      SCOPED_TRACE(testing::Message() << moment.what << (sighup_ignored ? ", SIGHUP ignored" : ""));
      std::vector<std::string> argv;
      if (sighup_ignored) argv = {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" \"$@\""};
      argv.push_back(program.Path());
      argv.insert(argv.end(), moment.arguments.begin(), moment.arguments.end());
      PtyScreen screen;
      ASSERT_TRUE(screen.Start(argv));
      HangUpAt(screen, moment);
      int status = 0;
      ASSERT_TRUE(screen.WaitExit(status)) << "still running after the hang-up";
      // The kernel wakes the terminal's readers before it sends SIGHUP, so
      // the viewer may see the end of its input first and end with it.
      const bool by_hangup = WIFEXITED(status) && WEXITSTATUS(status) == 1;
      const bool by_signal = WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP;
      EXPECT_TRUE(by_hangup || (!sighup_ignored && by_signal)) << status;
    }
  }
}

}  // namespace
