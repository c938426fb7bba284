// Printing: the exact byte stream that reaches the spooler, and what a
// missing, failing, early-quitting or hanging spooler leaves behind. The
// spooler is a stand-in "lp" script on a PATH of the test's own.
#include "help/page/printing.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "help/main_loop.h"
#include "mouse/memory_mouse.h"
#include "tests/help/fixture_document.h"
#include "tests/help/stand_in_spooler.h"

namespace {

using namespace std::string_literals;

const std::string kBoldOn = "\x1b"s + "E";
const std::string kBoldOff = "\x1b"s + "F";
const std::string kCrLf = "\r\n";

// The stand-in spooler's directory is all of PATH for the test's length;
// the PATH before is restored after it.
class PrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console::memory::Reset();
    mouse::memory::Reset();
    const char* path = std::getenv("PATH");
    saved_path_ = path != nullptr ? path : "";
    // No real spooler can answer.
    ::setenv("PATH", spooler_.Directory().c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", saved_path_.c_str(), 1); }

  // Whether the test process has a child left, reaped or not.
  static bool NoChildLeft() {
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
  }

  std::unique_ptr<help::ViewState> state_ = help::fixture::NewViewState();
  help::fixture::StandInSpooler spooler_;
  std::string saved_path_;
};

TEST_F(PrintingTest, SendsEachLineAsThePrinterTakesIt) {
  const std::string x10(10, 'x'), x70(70, 'x'), x80(80, 'x');
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string stream;
  };
  const Case cases[] = {
      {"three lines, three line ends", {"one", "two", "three"}, "one\r\ntwo\r\nthree\r\n"},
      {"an empty line sends its line end only", {"", "a"}, "\r\na\r\n"},
      {"at most 75 characters a line", {x80}, std::string(75, 'x') + kCrLf},
      {"a rule runs to column 75 and ends the text",
       {x10 + "~more text"},
       x10 + std::string(65, '-') + kCrLf},
      {"a rule at the start", {"~"}, std::string(75, '-') + kCrLf},
      {"a second rule adds nothing", {"ab~~cd"}, "ab" + std::string(73, '-') + kCrLf},
      {"highlight markers as emphasis on and off",
       {"a \x13word\x13 b"},
       "a " + kBoldOn + "word" + kBoldOff + " b" + kCrLf},
      // The sequences take no column, and are sent even past column 75.
      {"emphasis at any column",
       {x70 + "\x13" + "abcdefg\x13"},
       x70 + kBoldOn + "abcde" + kBoldOff + kCrLf},
      {"emphasis after a rule", {"~\x13"}, std::string(75, '-') + kBoldOn + kCrLf},
      // The flag starts off on every line, whatever the printer was left in.
      {"an odd marker count does not carry over",
       {"\x13on", "\x13still"},
       kBoldOn + "on" + kCrLf + kBoldOn + "still" + kCrLf},
      {"bytes go as stored", {"\xB3\xC4\x01"}, "\xB3\xC4\x01" + kCrLf},
  };
  spooler_.WriteCapturing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    help::fixture::SetTopicLines(*state_, c.lines);
    state_->LastError = 0;
    help::PrintTopic(*state_);
    EXPECT_EQ(spooler_.Printed(), c.stream);
    EXPECT_EQ(state_->LastError, 0);
  }
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(PrintingTest, LeavesTheScreenAsItWas) {
  spooler_.WriteCapturing();
  console::PrintText("on the screen");
  help::fixture::SetTopicLines(*state_, {"printed"});
  help::PrintTopic(*state_);
  EXPECT_EQ(console::memory::ScreenText(1, 1, 14), "on the screen ");
  EXPECT_EQ(console::memory::Cursor().column, 14);
  EXPECT_EQ(spooler_.Printed(), "printed\r\n");
}

// More than a pipe holds, so that the stream goes out in many writes.
TEST_F(PrintingTest, SendsALongTopicWhole) {
  spooler_.WriteCapturing();
  std::string marked;
  for (int i = 0; i < 1000; ++i) marked += "\x13\x13";
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += kBoldOn + kBoldOff;
  expected += kCrLf;
  help::fixture::SetTopicLines(*state_, std::vector<std::string>(200, marked));
  help::PrintTopic(*state_);
  const std::string printed = spooler_.Printed();
  ASSERT_EQ(printed.size(), 200 * expected.size());
  EXPECT_EQ(printed.substr(0, expected.size()), expected);
  EXPECT_EQ(state_->LastError, 0);
}

// Every failure is the trap's, and the call returns with no child left.
TEST_F(PrintingTest, AFailingSpoolerIsADeviceError) {
  // Each marker sends two bytes: far more than a pipe holds.
  const std::string marked_line(30000, '\x13');
  struct Case {
    const char* what;
    const char* spooler;  // nullptr: there is none
    std::vector<std::string> lines;
    int error;
  };
  const Case cases[] = {
      {"no spooler on PATH", nullptr, {"a"}, help::kDeviceUnavailable},
      {"a spooler that fails", "/bin/cat > /dev/null; exit 1", {"a"}, help::kDeviceIoError},
      {"a spooler killed by a signal", "kill -9 $$", {"a"}, help::kDeviceIoError},
      // Its input is gone while the stream is written: no SIGPIPE for us.
      {"a spooler that quits at once", "exit 0", std::vector<std::string>(20, marked_line),
       help::kDeviceIoError},
      {"a spooler that never ends", "/bin/sleep 60", {"a"}, help::kDeviceIoError},
      {"a spooler that never reads", "/bin/sleep 60", std::vector<std::string>(20, marked_line),
       help::kDeviceIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spooler_.Remove();
    if (c.spooler != nullptr) spooler_.Write(c.spooler);
    help::fixture::SetTopicLines(*state_, c.lines);
    state_->LastError = 0;
    help::PrintTopic(*state_);
    EXPECT_EQ(state_->LastError, c.error);
    EXPECT_TRUE(NoChildLeft());
    struct sigaction now {};
    ::sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
  }
}

// ALT-P from the main loop prints the topic on show, link texts plain,
// and the viewer goes on.
TEST_F(PrintingTest, AltPPrintsTheTopicOnShow) {
  spooler_.WriteCapturing();
  const std::string document = "Title\r\n" +
                               help::fixture::TopicBytes("START", 2,
                                                         "See \x14OTHER\x14 now.\r\n\x13"
                                                         "end\x13") +
                               help::fixture::TopicBytes("OTHER", 1, "other");
  help::fixture::FixtureDocument file(*state_, document);
  state_->StartTopic.Assign("START");
  console::memory::PushKey(console::ExtendedKey(console::kScanAltP));
  console::memory::PushKey(console::CharacterKey(console::kTab));
  EXPECT_EQ(help::MainLoop(*state_), 1);
  EXPECT_EQ(spooler_.Printed(), "See OTHER now.\r\n" + kBoldOn + "end" + kBoldOff + kCrLf);
  EXPECT_EQ(state_->CurrentTopic, "START");
  EXPECT_EQ(console::memory::ScreenText(3, 4, 14), "See OTHER now.");
}

}  // namespace
