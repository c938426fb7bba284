// Sources that someone else wrote to make the tool fall over: each is
// checked by the built zedhelp under a memory and a CPU-time limit that
// the test sets, and must end with its one finding and an exit status,
// never a signal. The sizes are small beside the limits they pass, so
// the table stays quick.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/sanitized.h"
#include "tests/tools/test_folder.h"
#include "tools/source/source_compiler.h"

namespace {

namespace fs = std::filesystem;

class HostileSource : public tools::testing::TestFolder {
 protected:
  void SetUp() override {
    if (tests::kSanitized)
      GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
  }

  // Runs `zedhelp ARGS` in the test's folder with at most `memory` bytes
  // of address space and `seconds` of CPU time; its standard error in
  // `errors`, its exit status, or -signal when a signal ended it.
  int RunLimited(const std::vector<std::string>& args, std::string& errors) const {
    constexpr rlim_t kMemory = rlim_t{1} << 30;
    constexpr rlim_t kSeconds = 20;
    const std::string folder = dir_.string();
    const std::string errors_path = Path("stderr.txt");
    std::vector<std::string> words = {ZEDHELP_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      const rlimit memory{kMemory, kMemory}, cpu{kSeconds, kSeconds};
      const int err = ::open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int null = ::open("/dev/null", O_RDWR);
      if (::setrlimit(RLIMIT_AS, &memory) != 0 || ::setrlimit(RLIMIT_CPU, &cpu) != 0 ||
          ::chdir(folder.c_str()) != 0 || err < 0 || null < 0 || ::dup2(err, 2) < 0 ||
          ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0) {
        ::_exit(126);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1000;
    errors = ReadFile("stderr.txt");
    fs::remove(errors_path);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  // A file that holds `before`, then zeros up to byte `size`, a line feed
  // and `after`, made without writing the zeros: the file system gives them.
  void WriteLongLine(const std::string& name, const std::string& before, off_t size,
                     const std::string& after) const {
    const int fd = ::open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    const std::string tail = "\n" + after;
    ASSERT_EQ(::pwrite(fd, before.data(), before.size(), 0), static_cast<ssize_t>(before.size()));
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), size), static_cast<ssize_t>(tail.size()));
    ::close(fd);
  }
};

std::string Doubling(int levels, const std::string& used) {
  std::string source = "@title T\n@set V0 ab\n";
  for (int level = 1; level <= levels; ++level) {
    source += "@set V" + std::to_string(level) + " @value{V" + std::to_string(level - 1) +
              "}@value{V" + std::to_string(level - 1) + "}\n";
  }
  return source + used;
}

TEST_F(HostileSource, EndsWithOneFindingWithinItsLimits) {
  fs::create_directories(dir_ / "folder");
  ASSERT_EQ(::mkfifo(Path("fifo.zhs").c_str(), 0600), 0);
  // Includes that each include the next twice: 2^40 of them, no cycle;
  // and a chain one deeper than includes may nest.
  const auto numbered = [](char letter, int number) {
    std::string name(1, letter);
    return name.append(std::to_string(number)).append(".zhs");
  };
  for (int level = 0; level < 40; ++level) {
    std::string include = "@include ";
    include.append(numbered('d', level + 1)).append("\n");
    WriteFile(numbered('d', level), include + include);
  }
  WriteFile("d40.zhs", "# the last\n");
  for (int level = 0; level < 65; ++level) {
    std::string include = "@include ";
    WriteFile(numbered('n', level), include.append(numbered('n', level + 1)).append("\n"));
  }
  WriteFile("n65.zhs", "x\n");
  const std::string head = "@title T\n@topic HELP\nx\n";
  // Highlight markers in pairs, which take no room on the screen.
  const std::string stars(32000, '*');
  std::string uses;
  for (int use = 0; use < 300; ++use) uses += "@value{A}\n";
  WriteFile("self.zhs", head + "@include again.zhs\n");
  fs::create_hard_link(Path("self.zhs"), Path("again.zhs"));
  WriteFile("loop.zhs", head + "@include link.zhs\n");
  fs::create_symlink("loop.zhs", Path("link.zhs"));
  WriteLongLine("long.zhs", "", 64 << 20, "@topic HELP\nx\n");

  const struct {
    const char* what;
    std::string source;  // in main.zhs, when not empty
    std::vector<std::string> args;
    int status;
    std::string finding;  // the one finding's first line
  } cases[] = {
      {"values that double, never used",
       Doubling(40, "@topic HELP\nx\n"),
       {"check", "main.zhs"},
       1,
       "main.zhs:16:21: error: @value{V13} would take this past 32,767 bytes, the most a value, a "
       "name or a line holds: it and the values after it are left out"},
      {"a doubled value as a topic's name and a link",
       Doubling(27, "@topic @value{V27}\nx\n@topic HELP\n[@value{V27}]\n"),
       {"compile", "--force", "main.zhs", "-o", "main.hlp"},
       0,
       "main.zhs:16:21: error: @value{V13} would take this past"},
      {"a long value on every line",
       Doubling(0, "@set A " + stars + "\n@topic HELP\n[B]\n") + uses + "@topic B\n" + uses,
       {"check", "main.zhs"},
       1,
       "error: @value{A} would take what @value writes past 16,777,216 bytes in all"},
      {"a line that runs on for 64 MB",
       "",
       {"check", "long.zhs"},
       1,
       "long.zhs:1:32768: error: the line is longer than 32,767 bytes, the most a line holds: it "
       "is cut there"},
      {"an include that never ends a line",
       head + "@include /proc/self/pagemap\n",
       {"check", "main.zhs"},
       1,
       "/proc/self/pagemap:1:32768: error: the line is longer than 32,767 bytes, the most a line "
       "holds: it is cut there, and as it runs on past 1,073,741,824 bytes more, the rest of its "
       "file is not read (included from main.zhs:4)"},
      {"includes that double at each level",
       head + "@include d0.zhs\n",
       {"check", "main.zhs"},
       1,
       "error: more than 10,000 files are included: this @include and those after it are not "
       "read"},
      {"includes nested too deep",
       head + "@include n0.zhs\n",
       {"check", "main.zhs"},
       1,
       "n63.zhs:1:10: error: includes nest more than 64 deep"},
      {"the main file under another name",
       "",
       {"check", "self.zhs"},
       1,
       "self.zhs:4:10: error: a cycle of includes: again.zhs is being included already"},
      {"a link to an including file",
       "",
       {"check", "loop.zhs"},
       1,
       "loop.zhs:4:10: error: a cycle of includes: link.zhs is being included already"},
      {"a FIFO",
       head + "@include fifo.zhs\n",
       {"check", "main.zhs"},
       1,
       "main.zhs:4:10: error: cannot read fifo.zhs: not a regular file"},
      {"a device",
       head + "@include /dev/zero\n",
       {"check", "main.zhs"},
       1,
       "main.zhs:4:10: error: cannot read /dev/zero: not a regular file"},
      {"a folder",
       head + "@include folder\n",
       {"check", "main.zhs"},
       1,
       "main.zhs:4:10: error: cannot read folder: not a regular file"},
  };
  for (const auto& c : cases) {
    // Not every system lets a process read its own page map.
    if (c.source.find("/proc/self/pagemap") != std::string::npos &&
        ::access("/proc/self/pagemap", R_OK) != 0) {
      continue;
    }
    if (!c.source.empty()) WriteFile("main.zhs", c.source);
    std::string errors;
    EXPECT_EQ(RunLimited(c.args, errors), c.status) << c.what << "\n" << errors;
    const std::size_t first_end = errors.find('\n');
    EXPECT_NE(errors.substr(0, first_end).find(c.finding), std::string::npos)
        << c.what << "\n"
        << errors.substr(0, 2000);
    EXPECT_NE(errors.find(": 1 error, 0 warnings\n", first_end), std::string::npos)
        << c.what << "\n"
        << errors.substr(0, 2000);
  }
}

// A line read past, and a thousand includes, are no reason to stop: what
// comes after them is read, and with --force the line is cut and written.
TEST_F(HostileSource, GoesOnPastWhatItReadsPast) {
  fs::create_directories(dir_ / "sub");
  WriteLongLine("long.zhs", "@title T\n@topic HELP\nSee ", 1 << 20, "[A].\n@include sub/a.zhs\n");
  WriteFile("sub/a.zhs", "@topic A\n@include ../b.zhs\n");
  std::string many;
  for (int include = 0; include < 1000; ++include) many += "@include c.zhs\n";
  WriteFile("b.zhs", many);
  WriteFile("c.zhs", "# one of many\n");
  std::string errors;
  EXPECT_EQ(RunLimited({"compile", "--force", "long.zhs", "-o", "long.hlp"}, errors), 0);
  EXPECT_EQ(errors,
            "long.zhs:3:32768: error: the line is longer than 32,767 bytes, the most a line "
            "holds: it is cut there\n"
            "long.zhs: 1 error, 0 warnings\n");
  // The cut line keeps its first bytes; the zeros, which no source may
  // hold, are left out with their findings.
  tools::Diagnostics ignored;
  EXPECT_EQ(
      ReadFile("long.hlp"),
      tools::CompileSource("@title T\n@topic HELP\nSee \n[A].\n@topic A\n", ignored).document);
}

}  // namespace
