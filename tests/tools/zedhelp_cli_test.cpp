// The zedhelp command itself: exit statuses, messages on standard error,
// and no output file left behind when a command fails.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/diagnostics.h"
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
  // Every finding in one run, whatever kind of error comes first.
  EXPECT_EQ(errors,
            "bad.zhs:3:5: error: link to 'NOWHERE': no topic has that name\n"
            "bad.zhs:4:1: error: '–' (U+2013) has no code-page-437 form\n"
            "bad.zhs: 2 errors, 0 warnings\n");
  EXPECT_EQ(FileCount(), 1u);  // only the source
  EXPECT_EQ(Run("check bad.zhs"), 1);
}

// What only check used to find stops compile too; --force writes anyway.
TEST_F(ZedhelpCommand, CompileStopsOnEveryErrorCheckFinds) {
  std::string long_topic = "@title T\n@topic HELP\n";
  for (int line = 0; line < 501; ++line) long_topic += "x\n";
  std::string many_links = "@title T\n@topic HELP\n";
  for (int link = 0; link < 51; ++link) many_links += "[HELP]\n";
  const std::string sources[] = {
      "@title T\n@topic HELP\n[NOWHERE]\n",
      "@title T\n@topic HELP\nx\n@topic HELP\ny\n",
      long_topic,
      many_links,
      "@title T\n@topic HELP\n[HE\nLP]\n",
      "@title T\n",
  };
  for (const std::string& source : sources) {
    WriteFile("s.zhs", source);
    EXPECT_EQ(Run("compile s.zhs -o s.hlp"), 1) << source;
    EXPECT_FALSE(fs::exists(Path("s.hlp"))) << source;
    EXPECT_EQ(Run("compile --force s.zhs -o s.hlp"), 0) << source;
    EXPECT_TRUE(fs::exists(Path("s.hlp"))) << source;
    fs::remove(Path("s.hlp"));
  }
  // Warnings are printed and do not stop it.
  WriteFile("w.zhs", "@title T\n@topic HELP\nx\n@topic LOST\ny\n");
  std::string errors;
  EXPECT_EQ(Run("compile w.zhs -o w.hlp", &errors), 0);
  EXPECT_EQ(errors,
            "w.zhs:4:1: warning: no link leads to topic 'LOST', and it is neither the first topic "
            "nor HELP\nw.zhs: 0 errors, 1 warning\n");
  EXPECT_TRUE(fs::exists(Path("w.hlp")));
}

// A hand-made document that is broken on purpose (a count byte of 0, a
// link to no topic) comes back byte for byte, with --force and a comment.
TEST_F(ZedhelpCommand, BrokenDocumentRoundTripsWithForce) {
  const std::string document = std::string("T\r\n\x10HELP") + '\0' + "\r\n\x14NOWHERE\x14\x11\r\n";
  WriteFile("broken.hlp", document);
  ASSERT_EQ(Run("decompile broken.hlp -o broken.zhs"), 0);
  const std::string source = ReadFile("broken.zhs");
  EXPECT_EQ(source.substr(0, source.find('\n') + 1),
            "# zedhelp check finds 2 errors in this document: compile it with --force to keep "
            "them.\n");
  EXPECT_EQ(Run("compile broken.zhs -o again.hlp"), 1);
  ASSERT_EQ(Run("compile --force broken.zhs -o again.hlp"), 0);
  EXPECT_EQ(ReadFile("again.hlp"), document);

  WriteFile("clean.zhs", "@title T\n@topic HELP\nx\n");
  ASSERT_EQ(Run("compile clean.zhs -o clean.hlp"), 0);
  ASSERT_EQ(Run("decompile clean.hlp -o clean2.zhs"), 0);
  EXPECT_EQ(ReadFile("clean2.zhs")[0], '@');  // no comment on a clean document
}

TEST_F(ZedhelpCommand, CountsFindingsInWords) {
  const struct {
    std::size_t errors, warnings;
    const char* line;
  } cases[] = {
      {0, 0, "0 errors, 0 warnings"},
      {1, 0, "1 error, 0 warnings"},
      {0, 1, "0 errors, 1 warning"},
      {3, 2, "3 errors, 2 warnings"},
  };
  for (const auto& c : cases) EXPECT_EQ(tools::CountLine(c.errors, c.warnings), c.line);
}

TEST_F(ZedhelpCommand, DiagnosticsAsJson) {
  WriteFile("j.zhs", "@title T\n@topic HELP\né [NO\"WHERE] \\q\n");
  std::string errors;
  EXPECT_EQ(Run("check --diagnostics=json j.zhs", &errors), 1);
  EXPECT_EQ(errors,
            "{\"file\":\"j.zhs\",\"line\":3,\"column\":3,\"severity\":\"error\",\"message\":"
            "\"link to 'NO\\\"WHERE': no topic has that name\",\"hint\":null}\n"
            "{\"file\":\"j.zhs\",\"line\":3,\"column\":14,\"severity\":\"error\",\"message\":"
            "\"unknown escape \\\\q\",\"hint\":null}\n");
  // Columns in bytes: the é before them is two.
  EXPECT_EQ(Run("compile --diagnostics=json --columns=bytes j.zhs -o j.hlp", &errors), 1);
  EXPECT_NE(errors.find("\"column\":4,"), std::string::npos) << errors;
  EXPECT_NE(errors.find("\"column\":15,"), std::string::npos) << errors;
  EXPECT_EQ(Run("check --columns=bytes j.zhs", &errors), 1);
  EXPECT_EQ(errors.substr(0, errors.find('\n')),
            "j.zhs:3:4: error: link to 'NO\"WHERE': no topic has that name");
}

TEST(JsonString, EscapesEveryByte) {
  const struct {
    std::string text, json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {std::string("\n\t\x01\x7F", 4) + std::string(1, '\0'),
       "\"\\n\\u0009\\u0001\\u007f\\u0000\""},
      {"é►", "\"é►\""},
      {"a\xFF"
       "b\xC3",
       "\"a\\ufffdb\\ufffd\""},
  };
  for (const auto& c : cases) EXPECT_EQ(tools::JsonString(c.text), c.json) << c.text;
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
  std::string source = "@title T\n";
  for (int topic = 0; topic < 5; ++topic) {
    source += topic == 0 ? "@topic HELP\n" : "@topic T" + std::to_string(topic) + "\n";
    for (int line = 0; line < 400; ++line) source += "A line of text, long enough to add up.\n";
  }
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

}  // namespace
