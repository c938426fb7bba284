// The site's folder under what others leave in it: a forged manifest, a
// rename that fails part-way, temporaries an interrupted export left.
// Each ends with a folder the next export puts right, and with no file
// removed that an export never wrote.
#include "tools/export/site_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "format/fnv_hash.h"
#include "tests/tools/test_folder.h"

namespace {

namespace fs = std::filesystem;

class SiteFolderTest : public tools::testing::TestFolder {
 protected:
  int Export(const std::string& source) const {
    const std::string command = "cd '" + dir_.string() + "' && '" ZEDHELP_PATH "' export --html " +
                                source + " -o site 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A manifest line for `name` that gives its real size and hash.
  std::string TrueLine(const std::string& name) const {
    const std::string bytes = ReadFile(name);
    char hash[17];
    const auto end = std::to_chars(hash, hash + sizeof hash, format::Fnv(bytes), 16).ptr;
    return std::to_string(bytes.size()) + " " + std::string(hash, end) + " " +
           fs::path(name).filename().string() + "\n";
  }
  // The process id of a process that has ended.
  static pid_t EndedPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }
};

TEST_F(SiteFolderTest, AForgedManifestRemovesNothingTheExportNeverWrote) {
  WriteFile("a.zhs", "@title T\n@topic HELP\n[B]\n@topic B\nx\n");
  ASSERT_EQ(Export("a.zhs"), 0);
  // The reader's own files, named in the manifest with their real size
  // and hash: one of no kind the export writes, one a page it never wrote.
  WriteFile("site/mine.txt", "kept");
  WriteFile("site/notes.html", "<p>the author's own page</p>");
  std::ofstream(Path("site/.zedhelp-site"), std::ios::app)
      << TrueLine("site/mine.txt") << TrueLine("site/notes.html");
  ASSERT_EQ(Export("a.zhs"), 0);
  EXPECT_EQ(ReadFile("site/mine.txt"), "kept");
  EXPECT_EQ(ReadFile("site/notes.html"), "<p>the author's own page</p>");
  // A page the export did write, no longer wanted, goes.
  WriteFile("a.zhs", "@title T\n@topic HELP\nx\n");
  ASSERT_EQ(Export("a.zhs"), 0);
  EXPECT_FALSE(fs::exists(Path("site/b.html")));
}

TEST_F(SiteFolderTest, ARenameThatFailsPartWayLeavesAFolderTheNextExportPutsRight) {
  WriteFile("old.zhs", "@title T\n@topic HELP\n[OLD]\n@topic OLD\nx\n");
  ASSERT_EQ(Export("old.zhs"), 0);
  ASSERT_TRUE(fs::exists(Path("site/old.html")));

  // The new site's pages, written; then a folder planted at one page's
  // name makes its rename fail, after another page went into place.
  tools::SiteFolder folder(Path("site"));
  std::string error;
  const std::vector<std::string> files = {"index.html", "new.html", "late.html"};
  ASSERT_TRUE(folder.Prepare(files, {}, error)) << error;
  for (const std::string& file : files) {
    ASSERT_TRUE(
        folder.Write(file, std::string("<html>") + std::string(tools::kGeneratorMeta), error))
        << error;
  }
  fs::create_directories(Path("site/late.html/planted"));
  std::vector<std::string> kept;
  EXPECT_FALSE(folder.Commit(kept, error));
  EXPECT_NE(error.find("late.html"), std::string::npos) << error;

  // The manifest names the old pages and the new alike, so the next
  // export, once the folder is gone, removes both kinds it does not write.
  const std::string manifest = ReadFile("site/.zedhelp-site");
  EXPECT_NE(manifest.find(" old.html\n"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find(" new.html\n"), std::string::npos) << manifest;
  fs::remove_all(Path("site/late.html"));
  WriteFile("next.zhs", "@title T\n@topic HELP\nx\n");
  ASSERT_EQ(Export("next.zhs"), 0);
  EXPECT_FALSE(fs::exists(Path("site/old.html")));
  EXPECT_FALSE(fs::exists(Path("site/new.html")));
  EXPECT_TRUE(fs::exists(Path("site/index.html")));
}

TEST_F(SiteFolderTest, AnExportRemovesTheTemporariesAnEndedOneLeft) {
  WriteFile("a.zhs", "@title T\n@topic HELP\nx\n");
  ASSERT_EQ(Export("a.zhs"), 0);
  const std::string dead = std::to_string(EndedPid());
  fs::create_directories(Path("site/.zedhelp-tmp." + dead));
  WriteFile("site/.zedhelp-tmp." + dead + "/help.html", "half");
  WriteFile("site/help.html.tmp" + dead + ".42", "half");
  // Not a temporary of the export's: the reader's, or a live process's.
  WriteFile("site/notes.txt.tmp" + dead + ".1", "the reader's");
  fs::create_directories(Path("site/.zedhelp-tmp." + std::to_string(::getppid())));
  ASSERT_EQ(Export("a.zhs"), 0);
  EXPECT_FALSE(fs::exists(Path("site/.zedhelp-tmp." + dead)));
  EXPECT_FALSE(fs::exists(Path("site/help.html.tmp" + dead + ".42")));
  EXPECT_TRUE(fs::exists(Path("site/notes.txt.tmp" + dead + ".1")));
  EXPECT_TRUE(fs::exists(Path("site/.zedhelp-tmp." + std::to_string(::getppid()))));
}

}  // namespace
