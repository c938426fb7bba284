// The start-up where its files are not what they should be: a FIFO by the
// name the viewer probes in the current folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e/fault_checks.h"
#include "e2e/pty_screen.h"
#include "e2e/test_program.h"
#include "help/texts.h"

namespace {

using e2e::PtyScreen;

// A folder of its own in the test temp dir, removed with what it holds.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = ::testing::TempDir() + "zediru_e2e_startup_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make " << pattern;
      return;
    }
    path_ = pattern;
  }
  ~TempFolder() {
    if (path_.empty()) return;
    for (const std::string& name : made_) std::remove((path_ + "/" + name).c_str());
    ::rmdir(path_.c_str());
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  // The path of `name` in the folder, to be removed with it.
  std::string Make(const std::string& name) {
    made_.push_back(name);
    return path_ + "/" + name;
  }

 private:
  std::string path_;
  std::vector<std::string> made_;
};

// Nothing ever opens the FIFO's other end: a probe that waited for it
// would leave a blank screen that ALT-X cannot end.
TEST(FaultStartupTest, AFifoByTheProbedNameDoesNotHoldUpTheStartUp) {
  const e2e::TestProgram program("Title\r\n" + e2e::TopicBytes("START", "The first topic."));
  TempFolder folder;
  ASSERT_EQ(::mkfifo(folder.Make(help::kProgramFileName).c_str(), 0600), 0);
  PtyScreen screen;
  ASSERT_TRUE(screen.Start({program.Path()}, {}, folder.Path()));
  ASSERT_TRUE(screen.WaitForText("The first topic.")) << screen.Dump();
  e2e::fault::ExpectAltXEnds(screen);
}

}  // namespace
