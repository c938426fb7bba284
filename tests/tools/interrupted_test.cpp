// An interrupted command leaves nothing: SIGINT, SIGTERM or SIGHUP, sent
// while compile or export has its temporary files out, removes them and
// any folder the command made, and ends the tool by that signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/test_folder.h"

namespace {

namespace fs = std::filesystem;

class InterruptedCommand : public tools::testing::TestFolder {
 protected:
  // A source whose compile or export takes long enough to be caught with
  // its temporaries out.
  void WriteLargeSource() const {
    std::string source = "@title T\n@topic HELP\n[T1]\n";
    constexpr int kTopics = 100000;
    for (int topic = 1; topic <= kTopics; ++topic) {
      source += "@topic T" + std::to_string(topic) + "\n[T" + std::to_string(topic + 1) + "]\n";
      for (int line = 0; line < 5; ++line) source += "A line of text in a topic of its own.\n";
    }
    WriteFile("big.zhs", source + "@topic T" + std::to_string(kTopics + 1) + "\n[HELP]\n");
  }
  // Whatever in the test's folder, at any depth, a temporary's name.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> found;
    std::error_code ignored;
    for (fs::recursive_directory_iterator it(dir_, ignored), end; it != end;
         it.increment(ignored)) {
      const std::string name = it->path().filename().string();
      if (name.find(".tmp") != std::string::npos || name.starts_with(".zedhelp-tmp.")) {
        found.push_back(it->path().string());
      }
    }
    return found;
  }
  // Runs zedhelp with `args`, sends `signal_number` once a temporary
  // file of its is seen, and gives how it ended; -1 when it ended first.
  int InterruptOnceTemporary(const std::vector<std::string>& args, int signal_number) const {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::chdir(dir_.c_str()) != 0 || ::freopen("/dev/null", "w", stderr) == nullptr)
        ::_exit(126);
      std::vector<char*> argv = {const_cast<char*>(ZEDHELP_PATH)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(ZEDHELP_PATH, argv.data());
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(child, &status, WNOHANG) == child) return -1;
      if (!Temporaries().empty()) break;
    }
    ::kill(child, signal_number);
    ::waitpid(child, &status, 0);
    return status;
  }
};

struct Case {
  const char* name;
  std::vector<std::string> args;
  const char* made;  // what the command makes, gone after it
};

TEST_F(InterruptedCommand, LeavesNoTemporaryNorAFolderItMade) {
  WriteLargeSource();
  const Case cases[] = {
      {"compile", {"compile", "big.zhs", "-o", "big.hlp"}, "big.hlp"},
      {"export", {"export", "--html", "big.zhs", "-o", "site"}, "site"},
  };
  for (const Case& command : cases) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(command.name) + " " + ::strsignal(signal_number));
      // On a busy machine the signal may come once the output is in place
      // and only the tool's exit is left: that run proves nothing, and is
      // made again.
      int status = -1;
      for (int attempt = 0; attempt < 5; ++attempt) {
        std::error_code ignored;
        fs::remove_all(Path(command.made), ignored);
        status = InterruptOnceTemporary(command.args, signal_number);
        if (status != -1 && !fs::exists(Path(command.made))) break;
      }
      ASSERT_NE(status, -1) << "it ended before it was interrupted";
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
      EXPECT_EQ(Temporaries(), std::vector<std::string>());
      EXPECT_FALSE(fs::exists(Path(command.made)));
    }
  }
}

// An export into a folder of its own past run keeps that folder, and what
// an earlier export put there, when interrupted.
TEST_F(InterruptedCommand, KeepsTheSiteItDidNotMake) {
  WriteFile("small.zhs", "@title T\n@topic HELP\nx\n");
  const std::string command =
      "cd '" + dir_.string() + "' && '" ZEDHELP_PATH "' export --html small.zhs -o site";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string index = ReadFile("site/index.html");
  WriteLargeSource();
  const int status = InterruptOnceTemporary({"export", "--html", "big.zhs", "-o", "site"}, SIGTERM);
  ASSERT_NE(status, -1) << "it ended before it was interrupted";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(Temporaries(), std::vector<std::string>());
  EXPECT_EQ(ReadFile("site/index.html"), index);
}

}  // namespace
