// The zedhelp command itself: exit statuses, messages on standard error,
// and no output file left behind when a command fails.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/program_file.h"

namespace {

namespace fs = std::filesystem;

class ZedhelpCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("zedhelp_cli_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) const {
    std::string bytes, error;
    EXPECT_TRUE(tools::ReadFile(Path(name), bytes, error)) << error;
    return bytes;
  }
  // Runs zedhelp with `args` in the test's directory; its exit status,
  // with standard error in `errors`.
  int Run(const std::string& args, std::string* errors = nullptr) const {
    const std::string command =
        "cd '" + dir_.string() + "' && '" ZEDHELP_PATH "' " + args + " 2>stderr.txt >/dev/null";
    const int status = std::system(command.c_str());
    if (errors != nullptr) *errors = ReadFile("stderr.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The files the directory holds besides the captured standard error.
  std::size_t FileCount() const {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir_))
      count += entry.path().filename() != "stderr.txt";
    return count;
  }

  fs::path dir_;
};

TEST_F(ZedhelpCommand, CompilesChecksAndDecompiles) {
  WriteFile("a.zhs", "@title T\n@topic HELP\nSee [HELP].\n");
  EXPECT_EQ(Run("compile a.zhs -o a.hlp"), 0);
  EXPECT_EQ(Run("check a.hlp"), 0);
  EXPECT_EQ(Run("decompile a.hlp -o b.zhs"), 0);
  EXPECT_EQ(ReadFile("b.zhs"), "@title T\n\n@topic HELP\nSee [HELP].\n");
}

TEST_F(ZedhelpCommand, ErrorsExitOneAndWriteNothing) {
  WriteFile("bad.zhs", "@title T\n@topic HELP\nSee [NOWHERE].\n– \n");
  std::string errors;
  EXPECT_EQ(Run("compile bad.zhs -o bad.hlp", &errors), 1);
  EXPECT_EQ(errors, "bad.zhs:4:1: error: '–' (U+2013) has no code-page-437 form\n");
  EXPECT_EQ(FileCount(), 1u);  // only the source
  EXPECT_EQ(Run("check bad.zhs"), 1);
}

TEST_F(ZedhelpCommand, WarningsFailOnlyWithWerror) {
  WriteFile("w.zhs", "@title T\n@topic HELP\nx\n@topic LOST\ny\n");
  EXPECT_EQ(Run("check w.zhs"), 0);
  std::string errors;
  EXPECT_EQ(Run("check --werror w.zhs", &errors), 1);
  EXPECT_EQ(errors.rfind("w.zhs:4:1: warning: no link leads to topic 'LOST'", 0), 0u) << errors;
}

TEST_F(ZedhelpCommand, PacksChecksAndUnpacksAProgram) {
  WriteFile("a.zhs", "@title T\n@topic HELP\nx\n");
  std::string image(4096, '\0');
  image.replace(0, 6,
                "\x7F"
                "ELF\x02\x01");
  WriteFile("viewer", image);
  ASSERT_EQ(Run("compile a.zhs -o a.hlp"), 0);
  ASSERT_EQ(Run("pack viewer a.hlp -o program"), 0);
  EXPECT_TRUE((fs::status(Path("program")).permissions() & fs::perms::owner_exec) !=
              fs::perms::none);
  EXPECT_EQ(Run("check program"), 0);
  ASSERT_EQ(Run("unpack program -o b.hlp"), 0);
  EXPECT_EQ(ReadFile("b.hlp"), ReadFile("a.hlp"));

  std::string errors;
  EXPECT_EQ(Run("unpack a.hlp -o c.hlp", &errors), 1);
  EXPECT_EQ(errors, "a.hlp: error: not a packed program: it has no ELF image\n");
  WriteFile("big", std::string(70000, 'x'));
  EXPECT_EQ(Run("pack big a.hlp -o p2", &errors), 1);
  EXPECT_FALSE(fs::exists(Path("c.hlp")) || fs::exists(Path("p2")));
}

// A file size limit cuts the write short: the tool says so and leaves no
// part of its output behind, not even the temporary file.
TEST_F(ZedhelpCommand, AWriteCutShortLeavesNoFile) {
  std::string source = "@title T\n@topic HELP\n";
  for (int line = 0; line < 2000; ++line) source += "A line of text, long enough to add up.\n";
  WriteFile("big.zhs", source);
  const std::string command = "cd '" + dir_.string() +
                              "' && ulimit -f 4 && '" ZEDHELP_PATH
                              "' compile big.zhs -o big.hlp 2>/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  EXPECT_EQ(FileCount(), 1u);  // only the source
}

TEST_F(ZedhelpCommand, UsageAndFileFailuresExitTwo) {
  const char* const cases[] = {"",
                               "frobnicate x",
                               "compile",
                               "compile a.zhs",
                               "check",
                               "check --bogus x",
                               "compile missing.zhs -o out.hlp"};
  for (const char* args : cases) EXPECT_EQ(Run(args), 2) << args;
  EXPECT_EQ(Run("--help"), 0);
  EXPECT_EQ(Run("compile --help"), 0);
}

TEST_F(ZedhelpCommand, ExportsASourceDocumentOrProgram) {
  WriteFile("a.zhs", "@title T\n@topic HELP\nSee [HELP] and\n [GONE].\n");
  std::string errors;
  ASSERT_EQ(Run("export --html a.zhs -o site", &errors), 0);
  EXPECT_EQ(errors, "a.zhs:4:2: warning: link to no topic 'GONE': it is exported as plain text\n");
  for (const char* file : {"index.html", "style.css", "help.html"}) {
    EXPECT_TRUE(fs::is_regular_file(Path(std::string("site/") + file))) << file;
  }
  EXPECT_EQ(Run("export --html --werror a.zhs -o site"), 1);

  WriteFile("b.zhs", "@title T\n@topic HELP\nSee [HELP].\n");
  ASSERT_EQ(Run("compile b.zhs -o b.hlp"), 0);
  ASSERT_EQ(Run("export --text b.hlp -o b.txt"), 0);
  EXPECT_EQ(ReadFile("b.txt"), "T\n\nHELP\n====\n\nSee HELP.\n");
  // Into a folder that is there already.
  EXPECT_EQ(Run("export --html b.hlp -o site"), 0);
}

TEST_F(ZedhelpCommand, ExportRefusesWhatItCannotDo) {
  WriteFile("a.zhs", "@title T\n@topic HELP\nx\n");
  WriteFile("bad.zhs", "@title T\n@topic HELP\n– \n");
  WriteFile("cut.hlp", "T\r\n\x10HELP");
  WriteFile("file", "");
  struct Case {
    const char* args;
    int status;
  } const kCases[] = {
      {"export a.zhs -o out", 2},                // no format
      {"export --html --text a.zhs -o out", 2},  // two
      {"export --html a.zhs", 2},                // no output
      {"export --html bad.zhs -o out", 1},       // the source has errors
      {"export --html a.zhs -o file", 2},        // the output is no folder
      {"export --text missing.zhs -o out", 2},
      {"export --text cut.hlp -o out", 1},
      {"compile --html a.zhs -o out", 2},  // a heading cut off
  };
  for (const Case& c : kCases) EXPECT_EQ(Run(c.args), c.status) << c.args;
  EXPECT_FALSE(fs::exists(Path("out")));
}

}  // namespace
