// The zedhelp command itself: exit statuses, messages on standard error,
// and no output file left behind when a command fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/tools/test_folder.h"
#include "tools/source/source_compiler.h"

namespace {

namespace fs = std::filesystem;

class ZedhelpCommand : public tools::testing::TestFolder {
 protected:
  // Whether `stream` is lines that each hold one JSON object, as an
  // editor splits them: a line a finding, nothing else between.
  static bool OnlyJsonObjects(const std::string& stream) {
    if (stream.empty() || stream.back() != '\n') return false;
    std::size_t start = 0;
    while (start < stream.size()) {
      const std::size_t end = stream.find('\n', start);
      const std::string line = stream.substr(start, end - start);
      if (line.rfind("{\"file\":", 0) != 0 || line.back() != '}') return false;
      start = end + 1;
    }
    return true;
  }
  // Runs zedhelp with `args` in the test's directory; its exit status,
  // with standard error in `errors`. Standard output goes as `redirect`
  // says; `env` is "NAME=value ..." for the tool's environment.
  int Run(const std::string& args, std::string* errors = nullptr,
          const std::string& redirect = ">/dev/null", const std::string& env = "") const {
    const std::string command = "cd '" + dir_.string() + "' && " + env + " '" ZEDHELP_PATH "' " +
                                args + " 2>stderr.txt " + redirect;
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
            "bad.zhs:4:1: error: '–' (U+2013) has no code-page-437 form; write - in its place\n"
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
  // What --force writes is the compiler's document, once, also past an
  // error of the compiler's own.
  const std::string source = "@title T\n@topic HELP\n[NOWHERE]\n@topic X\ntab\there\n";
  WriteFile("s.zhs", source);
  EXPECT_EQ(Run("compile --force s.zhs -o s.hlp"), 0);
  tools::Diagnostics diagnostics;
  EXPECT_EQ(ReadFile("s.hlp"), tools::CompileSource(source, diagnostics).document);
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

// A document split over sources: each @include is relative to the source
// that names it, every command reads across them, and every finding names
// its own file and line, with the chain of includes that led there.
TEST_F(ZedhelpCommand, IncludesSourcesRelativeToTheIncludingOne) {
  fs::create_directories(dir_ / "sub");
  WriteFile("main.zhs", "@title T\n@topic HELP\nSee [A] and [B].\n@include sub/a.zhs\n");
  WriteFile("sub/a.zhs", "@topic A\nA [HELP]\n@include b.zhs\n");
  WriteFile("sub/b.zhs", "@topic B\nB [HELP]\n");
  WriteFile("whole.zhs",
            "@title T\n@topic HELP\nSee [A] and [B].\n@topic A\nA [HELP]\n"
            "@topic B\nB [HELP]\n");
  ASSERT_EQ(Run("compile main.zhs -o main.hlp"), 0);
  ASSERT_EQ(Run("compile whole.zhs -o whole.hlp"), 0);
  EXPECT_EQ(ReadFile("main.hlp"), ReadFile("whole.hlp"));
  ASSERT_EQ(Run("decompile main.hlp -o one.zhs"), 0);  // one source
  EXPECT_EQ(ReadFile("one.zhs").find("@include"), std::string::npos);
  ASSERT_EQ(Run("export --text main.zhs -o main.txt"), 0);
  ASSERT_EQ(Run("export --text whole.zhs -o whole.txt"), 0);
  EXPECT_EQ(ReadFile("main.txt"), ReadFile("whole.txt"));
  std::string errors;
  EXPECT_EQ(Run("view main.zhs NOSUCH --viewer '" ZEDIRU_PROGRAM "'", &errors), 2);
  EXPECT_EQ(errors, "main.zhs: error: no topic has the name 'NOSUCH'\n");

  // Characters of two bytes before the link: its column is read from its own file.
  // What keeps an include from being read comes first: what it gives is missing.
  WriteFile("sub/b.zhs", "@topic B\nB é é [NOWHERE]\n@include a.zhs\n@include gone.zhs\n");
  EXPECT_EQ(Run("check main.zhs", &errors), 1);
  EXPECT_EQ(errors,
            "sub/b.zhs:3:10: error: a cycle of includes: sub/a.zhs is being included already "
            "(included from sub/a.zhs:3, included from main.zhs:4)\n"
            "sub/b.zhs:4:10: error: cannot read sub/gone.zhs: No such file or directory "
            "(included from sub/a.zhs:3, included from main.zhs:4)\n"
            "sub/b.zhs:2:7: error: link to 'NOWHERE': no topic has that name (included from "
            "sub/a.zhs:3, included from main.zhs:4)\n"
            "main.zhs: 3 errors, 0 warnings\n");
  EXPECT_EQ(Run("compile --diagnostics=json main.zhs -o main.hlp", &errors), 1);
  EXPECT_EQ(errors.substr(errors.rfind('\n', errors.size() - 2) + 1),
            R"j({"file":"sub/b.zhs","line":2,"column":7,"severity":"error","message":"link to )j"
            R"j('NOWHERE': no topic has that name (included from sub/a.zhs:3, )j"
            R"j(included from main.zhs:4)","hint":null})j"
            "\n");
  EXPECT_EQ(Run("check --columns=bytes main.zhs", &errors), 1);
  EXPECT_NE(errors.find("sub/b.zhs:4:10: error: cannot read"), std::string::npos) << errors;
  EXPECT_NE(errors.find("sub/b.zhs:2:9: error: link to 'NOWHERE'"), std::string::npos) << errors;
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
  ASSERT_EQ(Run("compile a.zhs -o a.hlp"), 0);
  // The installed viewer is a packed program: its image is taken.
  ASSERT_EQ(Run("pack '" ZEDIRU_PROGRAM "' a.hlp -o program"), 0);
  EXPECT_TRUE((fs::status(Path("program")).permissions() & fs::perms::owner_exec) !=
              fs::perms::none);
  EXPECT_EQ(Run("check program"), 0);
  ASSERT_EQ(Run("unpack program -o b.hlp"), 0);
  EXPECT_EQ(ReadFile("b.hlp"), ReadFile("a.hlp"));
  // And so is the program just made.
  ASSERT_EQ(Run("pack program b.hlp -o again"), 0);
  EXPECT_EQ(ReadFile("again"), ReadFile("program"));

  std::string errors;
  EXPECT_EQ(Run("unpack a.hlp -o c.hlp", &errors), 1);
  EXPECT_EQ(errors, "a.hlp: error: not a packed program: it has no ELF image\n");
  EXPECT_FALSE(fs::exists(Path("c.hlp")));
  // A source read as a document would blame a title line it never had.
  EXPECT_EQ(Run("decompile a.zhs -o c.zhs", &errors), 1);
  EXPECT_EQ(errors,
            "a.zhs: error: a help source, not a document: decompile takes a document or a "
            "packed program\n");
  EXPECT_FALSE(fs::exists(Path("c.zhs")));
}

TEST_F(ZedhelpCommand, PackRefusesWhatIsNotTheViewerOrADocument) {
  WriteFile("a.zhs", "@title T\n@topic HELP\nx\n");
  WriteFile("notes.txt", "just some text\n");
  ASSERT_EQ(Run("compile a.zhs -o a.hlp"), 0);
  const std::string viewer = "'" ZEDIRU_PROGRAM "'";
  const struct {
    std::string args;
    int status;
    std::string errors;
  } cases[] = {
      {"pack notes.txt a.hlp -o p", 1,
       "notes.txt: error: not the viewer's program: it has no ELF image\n"},
      {"pack /bin/true a.hlp -o p", 1,
       "/bin/true: error: not the viewer's program: it is another program: it lacks the "
       "viewer's ELF note\n"},
      {"pack " + viewer + " " + viewer + " -o p", 1,
       std::string(ZEDIRU_PROGRAM) +
           ": error: a packed program, not a document: unpack it first\n"},
      {"pack a.hlp " + viewer + " -o p", 2,
       "zedhelp: a.hlp is the document and " + std::string(ZEDIRU_PROGRAM) +
           " the viewer: pack takes the viewer first (pack VIEWER DOCUMENT -o PROGRAM)\n"},
  };
  for (const auto& c : cases) {
    std::string errors;
    EXPECT_EQ(Run(c.args, &errors), c.status) << c.args;
    EXPECT_EQ(errors, c.errors) << c.args;
    EXPECT_FALSE(fs::exists(Path("p"))) << c.args;
  }
}

// A source is packed as compile then pack would pack it: its findings as
// compile tells them, and nothing written when they hold an error.
TEST_F(ZedhelpCommand, PackTakesASource) {
  WriteFile("a.zhs", "@title T\n@topic HELP\nx\n@topic LOST\ny\n");
  WriteFile("bad.zhs", "@title T\n@topic HELP\n[NOWHERE]\n");
  const std::string viewer = "'" ZEDIRU_PROGRAM "'";
  std::string compile_errors, pack_errors;
  ASSERT_EQ(Run("compile a.zhs -o a.hlp", &compile_errors), 0);
  ASSERT_EQ(Run("pack " + viewer + " a.hlp -o from-document"), 0);
  EXPECT_EQ(Run("pack " + viewer + " a.zhs -o from-source", &pack_errors), 0);
  EXPECT_EQ(pack_errors, compile_errors);  // the warning, once
  EXPECT_EQ(ReadFile("from-source"), ReadFile("from-document"));

  EXPECT_EQ(Run("compile bad.zhs -o bad.hlp", &compile_errors), 1);
  EXPECT_EQ(Run("pack " + viewer + " bad.zhs -o p", &pack_errors), 1);
  EXPECT_EQ(pack_errors, compile_errors);
  EXPECT_FALSE(fs::exists(Path("p")));
  EXPECT_EQ(Run("pack --force " + viewer + " bad.zhs -o p"), 0);
  EXPECT_TRUE(fs::exists(Path("p")));
}

// A document with errors is packed only when forced; its warnings are
// told either way.
TEST_F(ZedhelpCommand, PackChecksTheDocumentAsCheckDoes) {
  // A topic with no end marker: the viewer would read on into the next.
  WriteFile("broken.hlp",
            "T\r\n\x10"
            "HELP\x01\r\nx\r\n");
  std::string check_errors, pack_errors;
  EXPECT_EQ(Run("check broken.hlp", &check_errors), 1);
  EXPECT_EQ(Run("pack '" ZEDIRU_PROGRAM "' broken.hlp -o p", &pack_errors), 1);
  EXPECT_EQ(pack_errors, check_errors);
  EXPECT_FALSE(fs::exists(Path("p")));
  EXPECT_EQ(Run("pack --force '" ZEDIRU_PROGRAM "' broken.hlp -o p", &pack_errors), 0);
  EXPECT_EQ(pack_errors, check_errors);
  EXPECT_TRUE(fs::exists(Path("p")));
}

// Whatever path names it, an input is never written over.
TEST_F(ZedhelpCommand, AnOutputThatIsAnInputIsRefusedTouchingNothing) {
  const std::string source = "@title T\n@topic HELP\nx\n";
  WriteFile("a.zhs", source);
  fs::create_directories(dir_ / "sub");
  fs::create_hard_link(Path("a.zhs"), Path("hard.zhs"));
  fs::create_symlink("a.zhs", Path("soft.zhs"));
  ASSERT_EQ(Run("compile a.zhs -o a.hlp"), 0);
  const std::string document = ReadFile("a.hlp");
  const struct {
    std::string args, errors;
  } cases[] = {
      {"compile a.zhs -o a.zhs",
       "zedhelp: a.zhs is a.zhs, an input: the output must be another file\n"},
      {"compile a.zhs -o hard.zhs",
       "zedhelp: hard.zhs is a.zhs, an input: the output must be another file\n"},
      {"compile soft.zhs -o a.zhs",
       "zedhelp: a.zhs is soft.zhs, an input: the output must be another file\n"},
      {"compile a.zhs -o sub/../a.zhs",
       "zedhelp: sub/../a.zhs is a.zhs, an input: the output must be another file\n"},
      {"decompile a.hlp -o a.hlp",
       "zedhelp: a.hlp is a.hlp, an input: the output must be another file\n"},
      {"pack a.hlp '" ZEDIRU_PROGRAM "' -o a.hlp",
       "zedhelp: a.hlp is a.hlp, an input: the output must be another file\n"},
  };
  for (const auto& c : cases) {
    std::string errors;
    EXPECT_EQ(Run(c.args, &errors), 2) << c.args;
    EXPECT_EQ(errors, c.errors) << c.args;
  }
  std::string errors;
  EXPECT_EQ(Run("decompile a.hlp -o /dev/stdout", &errors, ">>a.hlp"), 2);
  EXPECT_EQ(errors, "zedhelp: /dev/stdout is a.hlp, an input: the output must be another file\n");
  EXPECT_EQ(ReadFile("a.zhs"), source);
  EXPECT_EQ(ReadFile("a.hlp"), document);
  EXPECT_TRUE(fs::is_symlink(Path("soft.zhs")));
  EXPECT_EQ(fs::hard_link_count(Path("a.zhs")), 2u);
}

// A source goes to standard output with -o -, and standard output named
// as a file is written where it stands (here in append mode).
TEST_F(ZedhelpCommand, StandardOutputTakesTextInPlace) {
  WriteFile("a.zhs", "@title T\n@topic HELP\nx\n");
  ASSERT_EQ(Run("compile a.zhs -o a.hlp"), 0);
  const std::string source = "@title T\n\n@topic HELP\nx\n";
  EXPECT_EQ(Run("decompile a.hlp -o -", nullptr, ">out.zhs"), 0);
  EXPECT_EQ(ReadFile("out.zhs"), source);
  WriteFile("log", "kept\n");
  EXPECT_EQ(Run("decompile a.hlp -o /dev/stdout", nullptr, ">>log"), 0);
  EXPECT_EQ(ReadFile("log"), "kept\n" + source);
  std::string errors;
  EXPECT_EQ(Run("compile a.zhs -o -", &errors), 2);
  EXPECT_EQ(errors,
            "zedhelp: compile writes a binary file: -o - is for text; name a file (or "
            "/dev/stdout)\n");
}

TEST_F(ZedhelpCommand, CheckTakesSeveralFilesAndTheWorstStatus) {
  WriteFile("good.zhs", "@title T\n@topic HELP\nx\n");
  WriteFile("bad.zhs", "@title T\n@topic HELP\nx \x01\n");
  WriteFile("help", "@title T\n@topic HELP\nx\n");
  std::string errors;
  EXPECT_EQ(Run("check good.zhs help", &errors), 0);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(Run("check bad.zhs good.zhs", &errors), 1);
  EXPECT_EQ(errors.rfind("bad.zhs:3:", 0), 0u) << errors;
  EXPECT_EQ(Run("check bad.zhs missing.zhs good.zhs", &errors), 2);
  EXPECT_NE(errors.find("bad.zhs:3:"), std::string::npos) << errors;
  EXPECT_NE(errors.find("zedhelp: cannot read missing.zhs: No such file or directory"),
            std::string::npos)
      << errors;
}

TEST_F(ZedhelpCommand, HelpAndVersion) {
  const struct {
    const char* args;
    const char* starts;
  } cases[] = {
      {"--help", "usage: zedhelp COMMAND"},
      {"help", "usage: zedhelp COMMAND"},
      {"compile --help", "usage: zedhelp COMMAND"},
      {"--version", "zedhelp (ZEDiru) 1.0\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args, nullptr, ">out.txt"), 0) << c.args;
    EXPECT_EQ(ReadFile("out.txt").rfind(c.starts, 0), 0u) << c.args;
  }
  // Where the command's name belongs, "help" is the command; after it, a
  // file's name.
  std::string errors;
  EXPECT_EQ(Run("check help", &errors), 2);
  EXPECT_EQ(errors, "zedhelp: cannot read help: No such file or directory\n");
}

// Standard output that cannot be written is a failure, said on standard
// error.
TEST_F(ZedhelpCommand, AFailedWriteOfStandardOutputFails) {
  WriteFile("a.zhs", "@title T\n@topic HELP\nx\n");
  ASSERT_EQ(Run("compile a.zhs -o a.hlp"), 0);
  for (const char* args : {"--help", "--version", "decompile a.hlp -o -"}) {
    std::string errors;
    EXPECT_EQ(Run(args, &errors, ">/dev/full"), 2) << args;
    EXPECT_EQ(errors, "zedhelp: cannot write standard output: No space left on device\n") << args;
  }
}

// What compile or pack would refuse, view refuses with their words, and
// runs nothing; its temporary folder goes either way.
TEST_F(ZedhelpCommand, ViewRefusesAsCompileAndPackDo) {
  fs::create_directories(dir_ / "tmp");
  WriteFile("bad.zhs", "@title T\n@topic HELP\nx \x01\n");
  WriteFile("broken.hlp",
            "T\r\n\x10"
            "HELP\x01\r\nx\r\n");
  WriteFile("a.zhs", "@title T\n@topic HELP\nx\n");
  const std::string viewer = " --viewer '" ZEDIRU_PROGRAM "'";
  const struct {
    std::string view, same_as;
    int status;
  } cases[] = {
      {"view bad.zhs" + viewer, "compile bad.zhs -o out.hlp", 1},
      {"view broken.hlp" + viewer, "check broken.hlp", 1},
      {"view a.zhs --viewer /bin/true", "pack /bin/true broken.hlp -o out", 1},
      {"view missing.zhs" + viewer, "compile missing.zhs -o out.hlp", 2},
  };
  for (const auto& c : cases) {
    std::string view_errors, expected_errors;
    EXPECT_EQ(Run(c.view, &view_errors, ">/dev/null", "TMPDIR=tmp"), c.status) << c.view;
    Run(c.same_as, &expected_errors);
    EXPECT_EQ(view_errors, expected_errors) << c.view;
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << c.view;
  }
}

// A topic the viewer's search would not find is refused before the viewer
// starts, with a guess at the name meant.
TEST_F(ZedhelpCommand, ViewChecksTheTopicFirst) {
  fs::create_directories(dir_ / "tmp");
  WriteFile("a.zhs",
            "@title T\n@topic HELP\n[USAGE] [Output Formats]\n@topic USAGE\nx\n"
            "@topic Output Formats\ny\n");
  const std::string viewer = " --viewer '" ZEDIRU_PROGRAM "'";
  const struct {
    const char* topic;
    const char* errors;
  } cases[] = {
      {"NOSUCH", "a.zhs: error: no topic has the name 'NOSUCH'\n"},
      // The viewer looks for its argument in capitals.
      {"usagee", "a.zhs: error: no topic has the name 'USAGEE'; did you mean 'USAGE'?\n"},
      {"'USAGE '", "a.zhs: error: no topic has the name 'USAGE '; did you mean 'USAGE'?\n"},
      // A name with small letters is never what the command line looks for.
      {"'Output Formats'",
       "a.zhs: error: no topic has the name 'OUTPUT FORMATS': the viewer reads a name on its "
       "command line in capitals, so topic 'Output Formats', which has small letters, opens "
       "only by a link; name it in capitals to open it from here\n"},
  };
  for (const auto& c : cases) {
    std::string errors;
    EXPECT_EQ(
        Run("view a.zhs " + std::string(c.topic) + viewer, &errors, ">/dev/null", "TMPDIR=tmp"), 2)
        << c.topic;
    EXPECT_EQ(errors, c.errors) << c.topic;
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << c.topic;
  }
}

// The viewer beside zedhelp or on PATH, by its program file's name or by
// the command's; here it runs without a terminal, says so, and its status
// is the tool's.
TEST_F(ZedhelpCommand, ViewFindsTheInstalledViewer) {
  WriteFile("a.zhs", "@title T\n@topic HELP\nx\n");
  for (const char* name : {"ZEDIRU.exe", "zediru"}) {
    SCOPED_TRACE(name);
    fs::remove_all(dir_ / "bin");
    fs::create_directories(dir_ / "bin");
    fs::create_symlink(ZEDIRU_PROGRAM, dir_ / "bin" / name);
    std::string errors;
    // A umask that takes the run bits away does not stop it.
    EXPECT_EQ(Run("view a.zhs", &errors, "</dev/null >/dev/null", "umask 177; PATH=bin"), 2);
    EXPECT_EQ(errors.rfind("zediru: ", 0), 0u) << errors;
  }
  const std::string beside = fs::path(ZEDHELP_PATH).parent_path().string() + "/";
  std::string errors;
  EXPECT_EQ(Run("view a.zhs", &errors, ">/dev/null", "PATH=/nowhere"), 2);
  EXPECT_EQ(errors, "zedhelp: no viewer: neither ZEDIRU.exe nor zediru is beside zedhelp (in " +
                        beside + ") or on PATH; name one with --viewer PROGRAM\n");
}

// A temporary folder where nothing may run, in a mount namespace of the
// test's own: view says it cannot start the viewer, and leaves nothing.
TEST_F(ZedhelpCommand, AViewerThatCannotStartIsAFailure) {
  WriteFile("a.zhs", "@title T\n@topic HELP\nx\n");
  fs::create_directories(dir_ / "noexec");
  const std::string script =
      "cd '" + dir_.string() +
      "' && { unshare -m true 2>/dev/null || exit 99; } && "
      "unshare -m sh -c 'mount -t tmpfs -o noexec tmpfs noexec || "
      "exit 99; TMPDIR=noexec \"$0\" view a.zhs --viewer \"$1\" "
      "2>stderr.txt; status=$?; ls -A noexec >listing.txt; exit $status' '" ZEDHELP_PATH
      "' '" ZEDIRU_PROGRAM "' 2>/dev/null";
  const int status = std::system(script.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 99) {
    GTEST_SKIP() << "cannot mount a noexec folder here (needs root)";
  }
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const std::string errors = ReadFile("stderr.txt");
  EXPECT_EQ(errors.rfind("zedhelp: cannot run noexec/zedhelp-view.", 0), 0u) << errors;
  EXPECT_NE(errors.find("/ZEDIRU.exe: Permission denied\n"), std::string::npos) << errors;
  EXPECT_EQ(ReadFile("listing.txt"), "");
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
  // A FIFO no one writes to is refused at once, not waited on.
  ASSERT_EQ(::mkfifo(Path("fifo.zhs").c_str(), 0600), 0);
  const char* const cases[] = {"",
                               "check fifo.zhs",
                               "frobnicate x",
                               "compile",
                               "compile a.zhs",
                               "check",
                               "check --bogus x",
                               "compile missing.zhs -o out.hlp",
                               "-h",
                               "pack a b",
                               "view",
                               "view a b c",
                               "view a.zhs -o x",
                               "compile a.zhs -o x --viewer v",
                               "compile a.zhs -o"};
  for (const char* args : cases) {
    EXPECT_EQ(Run(args), 2) << args;
    // With --diagnostics=json, wherever it stands, the failure and the
    // usage text are one JSON object, so the stream holds nothing else.
    std::string errors;
    EXPECT_EQ(Run(std::string("--diagnostics=json ") + args, &errors), 2) << args;
    EXPECT_TRUE(OnlyJsonObjects(errors)) << args << ":\n" << errors;
  }
}

TEST_F(ZedhelpCommand, JsonDiagnosticsHoldOnlyJsonObjects) {
  WriteFile("a.zhs", "@title T\n@topic HELP\nx\n");
  WriteFile("bad.zhs", "@title T\n@topic HELP\n[NOWHERE]\n");
  const struct {
    const char* args;
    int status;
    const char* holds;
  } cases[] = {
      {"check missing.zhs", 2,
       R"({"file":null,"line":null,"column":null,"severity":"error",)"
       R"("message":"cannot read missing.zhs: No such file or directory")"},
      {"decompile a.zhs -o b.zhs", 1, R"({"file":"a.zhs","line":null,"column":null,)"},
      {"check bad.zhs", 1, R"({"file":"bad.zhs","line":3,"column":1,"severity":"error")"},
      {"check", 2, R"("message":"check takes one or more files","hint":null,"usage":"usage: )"},
  };
  for (const auto& c : cases) {
    std::string errors;
    EXPECT_EQ(Run(std::string(c.args) + " --diagnostics=json", &errors), c.status) << c.args;
    EXPECT_TRUE(OnlyJsonObjects(errors)) << c.args << ":\n" << errors;
    EXPECT_NE(errors.find(c.holds), std::string::npos) << c.args << ":\n" << errors;
  }
  std::string errors;
  EXPECT_EQ(Run("--diagnostics=json --version", &errors, ">/dev/full"), 2);
  EXPECT_TRUE(OnlyJsonObjects(errors)) << errors;
}

// import writes to standard output unless -o names a file, prints its
// warnings per Markdown file, and writes nothing when it fails.
TEST_F(ZedhelpCommand, ImportsMarkdown) {
  WriteFile("a.md", "# Alpha\nSee [b](b.md) — now.\n");
  WriteFile("b.md", "# Beta\nBack to [a](a.md).\n");
  std::string errors;
  EXPECT_EQ(Run("import a.md b.md -o help.zhs", &errors), 0);
  EXPECT_EQ(errors,
            "a.md:2:1: warning: '—' (U+2014) is not in code page 437: written as '--'\n"
            "a.md: 0 errors, 1 warning\n");
  EXPECT_EQ(Run("check --werror help.zhs"), 0);
  EXPECT_EQ(Run("import b.md", nullptr, ">stdout.txt"), 0);
  EXPECT_NE(ReadFile("stdout.txt").find("@topic BETA\n*Beta*\n\nBack to a (a.md).\n"),
            std::string::npos);

  EXPECT_EQ(Run("import --werror a.md -o strict.zhs"), 1);
  EXPECT_FALSE(fs::exists(Path("strict.zhs")));
  EXPECT_EQ(Run("import a.md missing.md -o none.zhs", &errors), 2);
  EXPECT_NE(errors.find("missing.md"), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(Path("none.zhs")));
  EXPECT_EQ(Run("import", &errors), 2);
  EXPECT_EQ(Run("import a.md -o a.md"), 2);
  EXPECT_EQ(ReadFile("a.md"), "# Alpha\nSee [b](b.md) — now.\n");
}

TEST_F(ZedhelpCommand, ExportsASourceDocumentOrProgram) {
  WriteFile("b.zhs", "@title T\n@topic HELP\nSee [HELP].\n");
  ASSERT_EQ(Run("export --html b.zhs -o site"), 0);
  for (const char* file : {"index.html", "topics.html", "style.css", "search.js", "search-index.js",
                           ".zedhelp-site"}) {
    EXPECT_TRUE(fs::is_regular_file(Path(std::string("site/") + file))) << file;
  }
  ASSERT_EQ(Run("compile b.zhs -o b.hlp"), 0);
  ASSERT_EQ(Run("export --text b.hlp -o b.txt"), 0);
  EXPECT_EQ(ReadFile("b.txt"), "T\n\nHELP\n====\n\nSee HELP.\n");
  EXPECT_EQ(Run("export --text b.zhs -o -", nullptr, ">out.txt"), 0);
  EXPECT_EQ(ReadFile("out.txt"), ReadFile("b.txt"));
  // Into a folder that is there already, from a document, as one page.
  EXPECT_EQ(Run("export --html --single b.hlp -o site"), 0);
  EXPECT_FALSE(fs::exists(Path("site/topics.html")));  // the last export's, no longer written
}

// As in compile: errors stop the export before anything is written;
// --force writes, and the findings say where the links to nothing are.
TEST_F(ZedhelpCommand, ExportStopsOnTheErrorsCompileStopsOn) {
  WriteFile("a.zhs", "@title T\n@topic HELP\nSee [HELP] and\n [GONE].\n");
  std::string errors;
  EXPECT_EQ(Run("export --html a.zhs -o site", &errors), 1);
  EXPECT_EQ(errors,
            "a.zhs:4:2: error: link to 'GONE': no topic has that name\n"
            "a.zhs: 1 error, 0 warnings\n");
  EXPECT_FALSE(fs::exists(Path("site")));
  ASSERT_EQ(Run("compile --force a.zhs -o a.hlp"), 0);
  EXPECT_EQ(Run("export --html a.hlp -o site"), 1);
  EXPECT_FALSE(fs::exists(Path("site")));

  EXPECT_EQ(Run("export --html --force a.zhs -o site", &errors), 0);
  EXPECT_NE(errors.find("a.zhs:4:2: error: link to 'GONE'"), std::string::npos) << errors;
  EXPECT_NE(ReadFile("site/index.html").find(" GONE."), std::string::npos);

  // Warnings stop it only with --werror.
  WriteFile("w.zhs", "@title T\n@topic HELP\nx\n@topic LOST\ny\n");
  EXPECT_EQ(Run("export --html w.zhs -o w"), 0);
  EXPECT_EQ(Run("export --html --werror w.zhs -o strict"), 1);
  EXPECT_FALSE(fs::exists(Path("strict")));
}

// Every command that reads a source or a document tells what check
// tells of it, fails where check fails, and with --force writes in spite
// of the errors, each the same way.
TEST_F(ZedhelpCommand, EveryCommandTellsTheFindingsCheckTells) {
  fs::create_directories(dir_ / "tmp");
  WriteFile("main.zhs",
            "@title T\n@navigation\n@navigation\n@topic HELP\nSee [GONE], [A] \\q.\n"
            "@include chap.zhs\n@topic LOST\nx\n");
  WriteFile("chap.zhs", "@topic A\n[HELP] ’\n@topic HELP\ny\n");
  ASSERT_EQ(Run("compile --force main.zhs -o broken.hlp"), 0);
  for (const std::string input : {"main.zhs", "broken.hlp"}) {
    std::string expected;
    ASSERT_EQ(Run("check " + input, &expected), 1);
    const std::string commands[] = {
        "compile " + input + " -o out.hlp",
        "pack '" ZEDIRU_PROGRAM "' " + input + " -o out",
        "export --html " + input + " -o site",
        "export --text " + input + " -o out.txt",
        "view " + input + " --viewer '" ZEDIRU_PROGRAM "'",
    };
    for (const std::string& command : commands) {
      if (input != "main.zhs" && command.starts_with("compile")) continue;
      std::string errors;
      EXPECT_EQ(Run(command, &errors, "</dev/null >/dev/null", "TMPDIR=tmp"), 1) << command;
      EXPECT_EQ(errors, expected) << command;
      if (command.starts_with("view")) continue;  // --force would start the viewer
      const std::string forced =
          command.substr(0, command.find(' ')) + " --force" + command.substr(command.find(' '));
      EXPECT_EQ(Run(forced, &errors), 0) << forced;
      EXPECT_EQ(errors, expected) << forced;
    }
    for (const std::string written : {"out.hlp", "out", "site", "out.txt"}) {
      EXPECT_EQ(fs::exists(Path(written)), input == "main.zhs" || written != "out.hlp") << written;
      fs::remove_all(Path(written));
    }
  }
  // The source's findings name their places in full, the earlier of two
  // definitions in its own file.
  std::string errors;
  Run("check main.zhs", &errors);
  EXPECT_NE(errors.find("chap.zhs:3:1: error: topic 'HELP' is already defined at main.zhs:4:1, "
                        "which the search always finds (included from main.zhs:6)"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("main.zhs:3:1: warning: @navigation is given already, at main.zhs:2:1: "
                        "once is enough; remove this one"),
            std::string::npos)
      << errors;
}

// What a hostile folder holds under the names of the pages: the input
// itself, a link, a FIFO, a device, a folder. Nothing is ever written
// through it; where it is the input, or cannot be replaced, nothing at all
// is written.
TEST_F(ZedhelpCommand, ExportNeverWritesThroughWhatTheFolderHolds) {
  const std::string source = "@title T\n@topic START\n[HELP]\n@topic HELP\n[START]\n";
  WriteFile("victim.zhs", source);
  ASSERT_EQ(Run("compile victim.zhs -o victim.hlp"), 0);
  const std::string document = ReadFile("victim.hlp");
  struct Case {
    const char* plant;  // shell commands, in the test's folder
    const char* input;
    int status;
    const char* errors;  // the start of standard error
  } const kCases[] = {
      {"mkdir s && ln -s ../victim.zhs s/help.html", "victim.zhs", 2,
       "zedhelp: s/help.html is victim.zhs, an input"},
      {"mkdir s && ln victim.zhs s/help.html", "victim.zhs", 2,
       "zedhelp: s/help.html is victim.zhs, an input"},
      {"mkdir s && cp victim.hlp s/help.html", "s/help.html", 2,
       "zedhelp: s/help.html is s/help.html, an input"},
      {"mkdir s && ln -s ../victim.hlp s/.zedhelp-site", "victim.hlp", 2,
       "zedhelp: s/.zedhelp-site is victim.hlp, an input"},
      {"mkdir -p s/help.html", "victim.zhs", 2, "zedhelp: s/help.html is a folder"},
      {"mkdir s && ln -s ../outside.html s/help.html", "victim.zhs", 0, ""},
      {"mkdir s && ln -s ../victim.hlp s/help.html", "victim.zhs", 0, ""},
      {"mkdir s && ln -s help.html s/index.html && ln -s index.html s/help.html", "victim.zhs", 0,
       ""},
      {"mkdir s && mkfifo s/help.html", "victim.zhs", 0, ""},
      {"mkdir s && mknod s/help.html c 1 3", "victim.zhs", 0, ""},  // /dev/null, as root
  };
  for (const Case& c : kCases) {
    fs::remove_all(Path("s"));
    fs::remove(Path("outside.html"));
    const std::string plant = "cd '" + dir_.string() + "' && (" + c.plant + ") 2>/dev/null";
    if (std::system(plant.c_str()) != 0) {
      // Only root may make a device.
      EXPECT_NE(std::string(c.plant).find("mknod"), std::string::npos) << c.plant << " failed";
      continue;
    }
    std::string errors;
    EXPECT_EQ(Run(std::string("export --html ") + c.input + " -o s", &errors), c.status) << c.plant;
    EXPECT_TRUE(errors.starts_with(c.errors)) << c.plant << ": " << errors;
    EXPECT_EQ(ReadFile("victim.zhs"), source) << c.plant;
    EXPECT_EQ(ReadFile("victim.hlp"), document) << c.plant;
    EXPECT_FALSE(fs::exists(Path("outside.html"))) << c.plant;
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir_ / "s")) {
      ++files;
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << c.plant << ": " << name;
      if (c.status == 0) {
        EXPECT_TRUE(entry.is_regular_file() && !entry.is_symlink()) << name;
      }
    }
    if (c.status != 0) {
      EXPECT_EQ(files, 1u) << c.plant;  // what was planted alone
    }
  }
}

// The folder as it was, name by name, with what each holds.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string bytes, error;
    tools::ReadFile(entry.path().string(), bytes, error);
    files[entry.path().filename().string()] = bytes;
  }
  return files;
}

// A write that fails, here at a limit on the size of a file, later on a
// disk that is full, leaves the folder as it was: the old site whole, no
// new page, no temporary file.
TEST_F(ZedhelpCommand, AFailedExportLeavesTheFolderAsItWas) {
  std::string source = "@title T\n";
  for (int topic = 0; topic < 6; ++topic) {
    source += topic == 0 ? "@topic HELP\n" : "@topic T" + std::to_string(topic) + "\n";
    for (int line = 0; line < 60 * topic; ++line)
      source += "A line of text, long enough to add up.\n";
  }
  WriteFile("small.zhs", "@title T\n@topic HELP\n[OLD]\n@topic OLD\ny\n");
  WriteFile("big.zhs", source);
  ASSERT_EQ(Run("export --html small.zhs -o site"), 0);
  const auto before = Snapshot(dir_ / "site");
  for (const char* folder : {"site", "new"}) {
    const std::string command = "cd '" + dir_.string() +
                                "' && ulimit -f 8 && '" ZEDHELP_PATH "' export --html big.zhs -o " +
                                folder + " 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  }
  EXPECT_EQ(Snapshot(dir_ / "site"), before);
  EXPECT_FALSE(fs::exists(Path("new")));

  // A disk that fills up: a small memory file system, where one may be
  // mounted.
  fs::create_directories(Path("disk"));
  const std::string disk = "cd '" + dir_.string() + "' && mount -t tmpfs -o size=48k tmpfs disk";
  if (::geteuid() != 0 || std::system((disk + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no file system to fill: that needs root";
  }
  const std::string unmount = "umount '" + Path("disk") + "'";
  EXPECT_EQ(Run("export --html small.zhs -o disk/site"), 0);
  const auto small = Snapshot(dir_ / "disk/site");
  std::string errors;
  EXPECT_EQ(Run("export --html big.zhs -o disk/site", &errors), 2);
  EXPECT_NE(errors.find("No space left on device"), std::string::npos) << errors;
  EXPECT_EQ(Snapshot(dir_ / "disk/site"), small);
  EXPECT_EQ(std::system(unmount.c_str()), 0);
}

// A re-export removes the pages the last one wrote and this one does not,
// but never a file it did not write, nor one changed since.
TEST_F(ZedhelpCommand, ReExportRemovesOnlyThePagesItWrote) {
  WriteFile("a.zhs", "@title T\n@topic HELP\n[B] [C]\n@topic B\nx\n@topic C\ny\n");
  ASSERT_EQ(Run("export --html a.zhs -o site"), 0);
  WriteFile("site/mine.html", "the author's own");
  WriteFile("outside.html", "not the site's");
  // A manifest that names what is not the site's own is passed over.
  std::ofstream(Path("site/.zedhelp-site"), std::ios::app)
      << "15 0 ../outside.html\n16 0 mine.html\n";
  std::ofstream(Path("site/c.html"), std::ios::app) << "edited";
  WriteFile("a.zhs", "@title T\n@topic HELP\n[D]\n@topic D\nx\n");
  std::string errors;
  ASSERT_EQ(Run("export --html a.zhs -o site", &errors), 0);
  EXPECT_EQ(errors,
            "zedhelp: site/c.html is left: an export wrote it, but it has changed since\n"
            "zedhelp: site/mine.html is left: an export wrote it, but it has changed since\n");
  EXPECT_FALSE(fs::exists(Path("site/b.html")));
  EXPECT_TRUE(fs::exists(Path("site/d.html")));
  EXPECT_EQ(ReadFile("site/mine.html"), "the author's own");
  EXPECT_EQ(ReadFile("outside.html"), "not the site's");
  EXPECT_TRUE(fs::exists(Path("site/c.html")));
  // The new manifest names only what this export wrote.
  EXPECT_EQ(ReadFile("site/.zedhelp-site").find("c.html"), std::string::npos);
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
      {"compile --html a.zhs -o out", 2},
      {"export --html a.zhs -o -", 2},             // a folder, not text
      {"export --text a.zhs -o a.zhs", 2},         // over its input  // a heading cut off
      {"export --text --single a.zhs -o out", 2},  // for --html
      {"compile --wrap a.zhs -o out", 2},
  };
  for (const Case& c : kCases) EXPECT_EQ(Run(c.args), c.status) << c.args;
  EXPECT_FALSE(fs::exists(Path("out")));
}

}  // namespace

// topics lists the names a source, its document and a program packed with
// it all give, for the completion of view's topic; names are UTF-8.
TEST_F(ZedhelpCommand, TopicsListsTheNamesOfEveryKindOfFile) {
  WriteFile("part.zhs", "@topic Über\nText.\n");
  WriteFile("main.zhs",
            "@title T\n@topic CONTENTS\nSee [HELP].\n@topic HELP\nHelp.\n@include part.zhs\n");
  const std::string names = "CONTENTS\nHELP\nÜber\n";
  ASSERT_EQ(Run("compile main.zhs -o main.hlp"), 0);
  ASSERT_EQ(Run("pack '" ZEDIRU_PROGRAM "' main.hlp -o program"), 0);
  for (const char* file : {"main.zhs", "main.hlp", "program"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(Run(std::string("topics ") + file, nullptr, ">out.txt"), 0);
    EXPECT_EQ(ReadFile("out.txt"), names);
  }
  std::string errors;
  EXPECT_EQ(Run("topics missing.hlp", &errors), 2);
  EXPECT_NE(errors.find("cannot read missing.hlp"), std::string::npos) << errors;
  EXPECT_EQ(Run("topics main.zhs main.hlp", &errors), 2);
}
