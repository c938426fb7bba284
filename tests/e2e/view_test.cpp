// zedhelp view on a real terminal: a source previewed in the built viewer
// on the topic asked for, the temporary program gone while it runs, after
// ALT-X and after the tool is killed.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/fault_checks.h"
#include "e2e/pty_screen.h"

namespace {

namespace fs = std::filesystem;
using e2e::PtyScreen;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("zedhelp_view_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
    std::ofstream(dir_ / "preview.zhs") << "@title Preview\n"
                                           "@topic CONTENTS\n"
                                           "See [SECOND] or the [HELP].\n"
                                           "@topic SECOND\n"
                                           "The second topic, previewed.\n"
                                           "Back to the [CONTENTS].\n"
                                           "@topic HELP\n"
                                           "Back to the [CONTENTS].\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Starts the preview of the source on SECOND, its temporary folder in
  // the test's own, and waits for the topic.
  void StartPreview(PtyScreen& screen) const {
    ASSERT_TRUE(screen.Start({ZEDHELP_PATH, "view", (dir_ / "preview.zhs").string(), "second",
                              "--viewer", ZEDIRU_PROGRAM},
                             {"TMPDIR=" + (dir_ / "tmp").string()}));
    ASSERT_TRUE(screen.WaitForText("The second topic, previewed.")) << screen.Dump();
  }
  bool TemporaryFolderEmpty() const { return fs::is_empty(dir_ / "tmp"); }
  // The tool removes the program once the viewer has started, which may be
  // a moment after the viewer's first screen.
  bool TemporaryFolderEmptied() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!TemporaryFolderEmpty()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  fs::path dir_;
};

TEST_F(ViewTest, ShowsTheTopicAndLeavesNoFileAfterAltX) {
  PtyScreen screen;
  StartPreview(screen);
  EXPECT_NE(screen.Row(2).find(" SECOND "), std::string::npos)
      << screen.Dump();  // its window title
  // The viewer runs on from its open file: nothing of it is left to find.
  EXPECT_TRUE(TemporaryFolderEmptied());
  e2e::fault::ExpectAltXEnds(screen);
  EXPECT_TRUE(TemporaryFolderEmpty());
}

// The signal reaches the viewer, which puts the terminal back, and the
// tool ends by it as the viewer did.
TEST_F(ViewTest, AKilledPreviewLeavesNoFileAndTheTerminalAsItWas) {
  for (const int signal_number : kEndingSignals) {
    SCOPED_TRACE(strsignal(signal_number));
    const e2e::fault::ProcessWatch watch;
    PtyScreen screen;
    StartPreview(screen);
    ::kill(screen.Pid(), signal_number);
    e2e::fault::ExpectEndedBy(screen, signal_number);
    EXPECT_EQ(watch.Strays(), 0);
    EXPECT_TRUE(TemporaryFolderEmpty());
  }
}

}  // namespace
