// export --html's options on the command line: the look, the author's
// stylesheet, one self-contained file, and both sides of @if checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/test_folder.h"
#include "tools/command_line.h"
#include "tools/export/html_export.h"
#include "tools/source/source_compiler.h"

namespace {

namespace fs = std::filesystem;

// Runs the tool's commands inside the test process, with files in the fixture's own folder, so
// that a test can check the status, the messages and what is on disk.
class ExportOptions : public tools::testing::TestFolder {
 protected:
  // zedhelp on `args`, file names taken in the test's folder; its status.
  int Run(std::vector<std::string> args, std::string* errors = nullptr) {
    // An argument that holds a dot and does not start with a dash counts as a file name. That is
    // why output folders are called "site.d" or "old.d": a plain "site" would stay as it is and be
    // taken from the working directory. Words such as "terminal" pass unchanged.
    for (std::string& arg : args) {
      if (arg.find('.') != std::string::npos && arg[0] != '-') arg = Path(arg);
    }
    std::ostringstream out, err;
    const int status = tools::RunZedhelp(args, out, err);
    if (errors != nullptr) *errors = err.str();
    return status;
  }
};

TEST_F(ExportOptions, AddTheAuthorsStylesheetAndChooseTheLook) {
  WriteFile("a.zhs", "@title T\n@topic HELP\nx\n");
  WriteFile("mine.css", "body { color: teal; }\n");
  // ASSERT, because the reads below make sense only after an export that succeeded.
  ASSERT_EQ(Run({"export", "--html", "--css", "mine.css", "a.zhs", "-o", "site.d"}), 0);
  EXPECT_EQ(ReadFile("site.d/author.css"), "body { color: teal; }\n");
  EXPECT_NE(ReadFile("site.d/index.html").find("href=\"author.css\""), std::string::npos);
  // The contents script belongs to the document look, used when --look is not given. The terminal
  // look, below, writes none.
  EXPECT_TRUE(fs::exists(Path("site.d/contents.js")));

  ASSERT_EQ(Run({"export", "--html", "--look", "terminal", "a.zhs", "-o", "old.d"}), 0);
  EXPECT_NE(ReadFile("old.d/index.html").find("<pre class=\"topic\">"), std::string::npos);
  EXPECT_FALSE(fs::exists(Path("old.d/contents.js")));
}

TEST_F(ExportOptions, SingleToAnHtmlFileWritesThatFileAlone) {
  WriteFile("a.zhs", "@title T\n@topic HELP\nx\n");
  fs::create_directory(Path("out.d"));
  ASSERT_EQ(Run({"export", "--html", "--single", "a.zhs", "-o", "out.d/one.html"}), 0);
  // The folder was empty before, so the listing shows all that the export put there: no
  // stylesheet, script or manifest beside the page.
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(Path("out.d"))) {
    files.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(files, std::vector<std::string>{"one.html"});
  // A hash in the policy means that the scripts are inside the page.
  EXPECT_NE(ReadFile("out.d/one.html").find("script-src 'sha256-"), std::string::npos);
}

// What HtmlSite writes for `source`'s web side read whole, file by file.
std::map<std::string, std::string> WholeSite(const std::string& source) {
  // Findings are not looked at here: the caller first exports the same source by command and
  // requires status 0.
  tools::Diagnostics diagnostics;
  const tools::Compiled compiled =
      tools::CompileSource(source, diagnostics, nullptr, tools::Side::kWeb);
  const tools::DocumentLayout layout = compiled.Layout();
  tools::HtmlSite site(compiled.document, layout, {}, compiled.marks);
  std::map<std::string, std::string> files;
  EXPECT_TRUE(site.Write([&](const std::string& file, std::string_view bytes) {
    files[file] += bytes;
    return true;
  }));
  return files;
}

TEST_F(ExportOptions, ASourceExportedATopicAtATimeGivesTheSameSite) {
  // Enough text for the search index to come in several pieces, and the
  // constructs whose reading spans topics: links both ways, an underscore
  // topic named by its word, navigation, examples, a web-only topic.
  std::string source =
      "@title T\n@navigation\n@topic HELP\nSee [A], a {word} and [T1999].\n"
      "@example\ntar [-f X]\n@end example\n@if web\nAnd [WEB].\n@topic WEB\nweb only [HELP]\n"
      "@end if\n"
      "@topic ___\nThe glossary.\n@topic A\n[HELP]\n";
  // 24,000 lines, each at least 55 characters long in the index, make some 1.3 million bytes,
  // which is over the mebibyte required below. T1999, linked from the first topic, is the last one
  // written here, so that link spans the whole source.
  for (int topic = 0; topic < 2000; ++topic) {
    source += "@topic T" + std::to_string(topic) + "\n";
    for (int line = 0; line < 12; ++line) {
      source += "Line " + std::to_string(line) + " of topic " + std::to_string(topic) +
                ", with words to search for; back to [A].\n";
    }
  }
  WriteFile("big.zhs", source);
  std::string findings;
  ASSERT_EQ(Run({"export", "--html", "big.zhs", "-o", "site.d"}, &findings), 0) << findings;
  const std::map<std::string, std::string> whole = WholeSite(source);
  // Guards the test itself: with a smaller index the comparison could pass without the index ever
  // being split.
  ASSERT_GT(whole.at("search-index.js").size(), 1u << 20);
  std::size_t compared = 0;
  for (const auto& entry : fs::directory_iterator(Path("site.d"))) {
    const std::string name = entry.path().filename().string();
    // The export command's own manifest, which HtmlSite does not write.
    if (name == ".zedhelp-site") continue;
    // ASSERT, since at() would throw for an unknown name.
    ASSERT_TRUE(whole.contains(name)) << name;
    EXPECT_EQ(ReadFile("site.d/" + name), whole.at(name)) << name;
    ++compared;
  }
  // The loop finds files that differ or are too many; only the count shows that one is missing
  // from the folder.
  EXPECT_EQ(compared, whole.size());
  // The manifest holds the index's hash as a whole: a second export into
  // the folder finds nothing changed behind its back.
  std::string errors;
  ASSERT_EQ(Run({"export", "--html", "big.zhs", "-o", "site.d"}, &errors), 0);
  EXPECT_EQ(errors, "");
}

TEST_F(ExportOptions, RefuseWhatTheyCannotDo) {
  WriteFile("a.zhs", "@title T\n@topic HELP\nx\n");
  WriteFile("closing.css", "p::after { content: \"</style>\"; }\n");
  // Status 2 answers options that do not fit or a file that cannot be read, as none.css is never
  // written. Status 1 answers a stylesheet that was read but whose text would close the style
  // element it is put into on a single page.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string error;
  } cases[] = {
      {{"export", "--text", "--look", "terminal", "a.zhs", "-o", "a.txt"},
       2,
       "--single, --wrap, --look and --css are for export --html"},
      {{"export", "--html", "--look", "pretty", "a.zhs", "-o", "s.d"},
       2,
       "--look takes terminal or document"},
      {{"export", "--html", "--css", "none.css", "a.zhs", "-o", "s.d"}, 2, "none.css"},
      {{"export", "--html", "--single", "--css", "closing.css", "a.zhs", "-o", "s.html"},
       1,
       "a stylesheet on one page cannot hold </"},
  };
  for (const auto& c : cases) {
    std::string errors;
    // The third argument is the option under test, or --single in the last case, and names the
    // case when it fails.
    EXPECT_EQ(Run(c.args, &errors), c.status) << c.args[2];
    EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
  }
  // A refused export must leave nothing behind, not even an empty folder.
  EXPECT_FALSE(fs::exists(Path("s.d")));
  EXPECT_FALSE(fs::exists(Path("s.html")));
}

TEST_F(ExportOptions, EveryCommandFailsOnAnErrorOfEitherSide) {
  WriteFile("web.zhs", "@title T\n@topic HELP\nx\n@if web\n[NOWHERE]\n@end if\n");
  WriteFile("term.zhs", "@title T\n@topic HELP\nx\n@if terminal\n[NOWHERE]\n@end if\n");
  for (const std::string source : {"web.zhs", "term.zhs"}) {
    // Exporting term.zhs to HTML must fail although the web side leaves the bad link out. The text
    // export takes web.zhs in both rounds.
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"check", source},
                                               {"compile", source, "-o", "out.hlp"},
                                               {"export", "--html", source, "-o", "site.d"},
                                               {"export", "--text", "web.zhs", "-o", "out.txt"}}) {
      std::string errors;
      EXPECT_EQ(Run(command, &errors), 1) << command[0] << " " << source;
      EXPECT_NE(errors.find(":5:1: error: link to 'NOWHERE'"), std::string::npos) << errors;
    }
  }
  // Checked after all the commands, so none of them may have written its output before failing.
  EXPECT_FALSE(fs::exists(Path("out.hlp")));
  EXPECT_FALSE(fs::exists(Path("site.d")));
  EXPECT_FALSE(fs::exists(Path("out.txt")));
}

}  // namespace
