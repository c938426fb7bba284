// SIGTERM, SIGHUP and SIGINT end the viewer at any moment: with a topic on
// show, in the middle of searching a document of a gigabyte, and while the
// spooler takes a print. Each time the signal is what ends it, the terminal
// is as it was before, and nothing the viewer started is left running.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>

#include "e2e/fault_checks.h"
#include "e2e/pty_screen.h"
#include "e2e/test_program.h"
#include "tests/help/stand_in_spooler.h"

namespace {

using e2e::PtyScreen;
using e2e::TopicBytes;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

std::string SmallDocument() {
  return "Signals\r\n" + TopicBytes("START", "The start topic.") + TopicBytes("FAR", "Far away.");
}

TEST(FaultSignalTest, EndsTheViewerWithATopicOnShow) {
  const e2e::TestProgram program(SmallDocument());
  for (const int signal_number : kEndingSignals) {
    SCOPED_TRACE(strsignal(signal_number));
    const e2e::fault::ProcessWatch watch;
    PtyScreen screen;
    ASSERT_TRUE(screen.Start({program.Path()}));
    ASSERT_TRUE(screen.WaitForText("The start topic.")) << screen.Dump();
    ::kill(screen.Pid(), signal_number);
    e2e::fault::ExpectEndedBy(screen, signal_number);
    EXPECT_EQ(watch.Strays(), 0);
  }
}

// The wanted topic lies behind a gigabyte of hole: the search takes long
// enough to be caught in the middle, and must not hold the signal off.
TEST(FaultSignalTest, EndsTheViewerWhileItSearches) {
  const e2e::TestProgram program("Signals\r\n" + TopicBytes("START", "The start topic."));
  e2e::fault::GrowWithHole(program.Path(), 1LL << 30, TopicBytes("FAR", "Far away."));
  for (const int signal_number : kEndingSignals) {
    SCOPED_TRACE(strsignal(signal_number));
    PtyScreen screen;
    ASSERT_TRUE(screen.Start({program.Path(), "FAR"}));
    ASSERT_TRUE(screen.WaitForText("Searching...")) << screen.Dump();
    ::kill(screen.Pid(), signal_number);
    e2e::fault::ExpectEndedBy(screen, signal_number);
    EXPECT_FALSE(screen.Contains("Far away.")) << "the search was over before the signal";
  }
}

// The spooler never ends: the viewer is waiting for it when the signal
// comes, and must not leave it running.
TEST(FaultSignalTest, EndsTheViewerAndItsSpoolerWhilePrinting) {
  const e2e::TestProgram program(SmallDocument());
  const help::fixture::StandInSpooler spooler;
  const std::string pid_file = spooler.Directory() + "/lp.pid";
  spooler.Write("echo $$ > '" + pid_file + ".new'; /bin/mv '" + pid_file + ".new' '" + pid_file +
                "'; exec /bin/sleep 60");
  for (const int signal_number : kEndingSignals) {
    SCOPED_TRACE(strsignal(signal_number));
    std::remove(pid_file.c_str());
    const e2e::fault::ProcessWatch watch;
    PtyScreen screen;
    ASSERT_TRUE(screen.Start({program.Path()}, {"PATH=" + spooler.Directory()}));
    ASSERT_TRUE(screen.WaitForText("The start topic.")) << screen.Dump();
    screen.Send(e2e::fault::kAltP);
    ASSERT_TRUE(e2e::fault::WaitUntil([&] { return std::ifstream(pid_file).good(); }))
        << "the spooler never started";
    ::kill(screen.Pid(), signal_number);
    e2e::fault::ExpectEndedBy(screen, signal_number);
    EXPECT_EQ(watch.Strays(), 0) << "a spooler was left running";
  }
}

}  // namespace
