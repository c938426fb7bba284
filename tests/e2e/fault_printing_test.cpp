// A print spooler that is missing, never ends, or never reads what it is
// sent: ALT-P shows nothing, the topic on screen stays as it was, the
// viewer goes on once the spooler has been given up on, and no zombie or
// spooler is left behind.
#include <gtest/gtest.h>

#include <string>

#include "e2e/fault_checks.h"
#include "e2e/pty_screen.h"
#include "e2e/test_program.h"
#include "tests/help/stand_in_spooler.h"

namespace {

using e2e::PtyScreen;

// START: more lines than the text area, and far more bytes to print than
// a pipe holds (each highlight marker prints as two).
std::string Document() {
  std::string start = "The start topic.";
  for (int line = 2; line <= 30; ++line) start += "\r\nline " + std::to_string(line);
  start += "\r\n" + std::string(30000, '\x13') + "\r\n" + std::string(30000, '\x13');
  return "Printing\r\n" + e2e::TopicBytes("START", start);
}

TEST(FaultPrintingTest, ABrokenSpoolerLeavesTheViewerAndItsScreenAsTheyWere) {
  const struct {
    const char* what;
    const char* spooler;  // nullptr: none on PATH
  } cases[] = {
      {"no spooler", nullptr},
      {"a spooler that never ends", "/bin/cat > /dev/null; exec /bin/sleep 60"},
      {"a spooler that never reads", "exec /bin/sleep 60"},
  };
  const e2e::TestProgram program(Document());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const help::fixture::StandInSpooler spooler;
    if (c.spooler != nullptr) spooler.Write(c.spooler);
    const e2e::fault::ProcessWatch watch;
    PtyScreen screen;
    ASSERT_TRUE(screen.Start({program.Path()}, {"PATH=" + spooler.Directory()}));
    ASSERT_TRUE(screen.WaitFor([](const PtyScreen& s) {
      return s.Contains("The start topic.") && s.Contains("Press ? for Help");
    })) << screen.Dump();
    const std::string before = screen.Dump();

    screen.Send(e2e::fault::kAltP);
    // The viewer takes no key while it prints: once a line has scrolled,
    // the print is over, the spooler given up on.
    screen.Send(e2e::fault::kDown);
    ASSERT_TRUE(screen.WaitFor([](const PtyScreen& s) {
      return s.Row(3).find("line 2") != std::string::npos;
    })) << screen.Dump();
    EXPECT_TRUE(e2e::fault::ChildrenOf(screen.Pid()).empty()) << "a spooler not reaped";
    screen.Send(e2e::fault::kUp);
    EXPECT_TRUE(screen.WaitFor([&](const PtyScreen& s) { return s.Dump() == before; }))
        << "now:" << screen.Dump() << "was:" << before;

    e2e::fault::ExpectAltXEnds(screen);
    EXPECT_EQ(watch.Strays(), 0);
  }
}

}  // namespace
