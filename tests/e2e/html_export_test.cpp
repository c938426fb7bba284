// The HTML export in a real browser. Headless Chromium loads the built-in
// manual's index of topics and two topic pages from disk; every link in
// them must lead to a page the export wrote, and a topic's text as the
// browser holds it must be what the viewer shows of that topic on the
// terminal. Then site_check.mjs walks the whole site of the manual and of
// a document of hostile names, as pages and as one page, at a desktop's
// and a phone's width, with axe-core; its screenshots stay in the build
// folder to look at. Every page must also pass the HTML checker.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "e2e/pty_screen.h"
#include "help/state/screen_layout.h"

namespace {

namespace fs = std::filesystem;
using e2e::PtyScreen;

constexpr char kAltX[] = "\x1bx";

bool OnPath(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

int Status(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What `command` writes on standard output; its exit status in `status`.
std::string Output(const std::string& command, int* status = nullptr) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, got);
  }
  const int ended = ::pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
  return out;
}

// A headless browser with a profile of its own, removed afterwards.
class Browser {
 public:
  Browser() {
    char profile[] = "/tmp/zediru_chromium_XXXXXX";
    if (::mkdtemp(profile) != nullptr) profile_ = profile;
  }
  ~Browser() {
    std::error_code ignored;
    if (!profile_.empty()) fs::remove_all(profile_, ignored);
  }
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // The DOM of page `file` once loaded, as HTML.
  std::string Dom(const fs::path& file) const {
    return Output(Command() + "--dump-dom " + Url(file));
  }
  bool Screenshot(const fs::path& file, const fs::path& image) const {
    return Status(Command() + "--window-size=900,700 --screenshot=" + image.string() + " " +
                  Url(file)) == 0;
  }

 private:
  std::string Command() const {
    std::string command =
        "timeout 60 chromium --headless --disable-gpu --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--user-data-dir=" +
        profile_ + " ";
    // Its sandbox cannot start as root.
    if (::geteuid() == 0) command += "--no-sandbox ";
    return command + "2>/dev/null ";
  }
  static std::string Url(const fs::path& file) { return "'file://" + file.string() + "'"; }

  std::string profile_;
};

// Every href="..." in `html`.
std::vector<std::string> Links(const std::string& html) {
  std::vector<std::string> links;
  const std::string open = "href=\"";
  for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
    at += open.size();
    links.push_back(html.substr(at, html.find('"', at) - at));
  }
  return links;
}

// The text of the topic's block, tags dropped and references decoded,
// one string a line.
std::vector<std::string> TopicLines(const std::string& html) {
  const std::size_t open = html.find("<pre class=\"topic\">");
  const std::size_t close = html.find("</pre>", open);
  std::vector<std::string> lines(1);
  if (open == std::string::npos || close == std::string::npos) return {};
  static constexpr std::pair<std::string_view, std::string_view> kReferences[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", "\u00A0"}};
  for (std::size_t at = html.find('>', open) + 1; at < close;) {
    if (html[at] == '<') {
      at = html.find('>', at) + 1;
      continue;
    }
    if (html[at] == '\n') {
      lines.emplace_back();
      ++at;
      continue;
    }
    bool decoded = false;
    for (const auto& [reference, text] : kReferences) {
      if (html.compare(at, reference.size(), reference) != 0) continue;
      lines.back() += text;
      at += reference.size();
      decoded = true;
      break;
    }
    if (!decoded) lines.back() += html[at++];
  }
  return lines;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The text area's rows as the viewer shows them, blanks at the end cut.
std::vector<std::string> TextArea(const PtyScreen& screen) {
  std::vector<std::string> rows;
  for (int row = help::kTextTop; row <= help::kTextBottom; ++row) {
    std::u32string cells;
    for (int column = help::kTextLeft; column <= help::kTextRight; ++column) {
      cells += screen.CellAt(row, column).character;
    }
    rows.push_back(TrimRight(e2e::Utf8(cells)));
  }
  return rows;
}

class HtmlExport : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(site_);
    ASSERT_EQ(Status("'" ZEDHELP_PATH "' export --html --look terminal '" ZEDIRU_PROGRAM "' -o '" +
                     site_.string() + "'"),
              0);
  }

  // The viewer's first page of `topic`.
  std::vector<std::string> ViewerPage(const std::string& topic,
                                      const std::vector<std::string>& expected) {
    PtyScreen screen;
    EXPECT_TRUE(screen.Start({ZEDIRU_PROGRAM, topic}));
    screen.WaitFor([&](const PtyScreen& s) { return TextArea(s) == expected; });
    std::vector<std::string> page = TextArea(screen);
    screen.Send(kAltX);
    int status = 0;
    EXPECT_TRUE(screen.WaitExit(status)) << screen.Dump();
    return page;
  }

  // A folder for each test, since CTest runs them side by side.
  const fs::path site_ =
      fs::path(ZEDIRU_BINARY_DIR) /
      ("html_export_" +
       std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
};

TEST_F(HtmlExport, BrowserShowsTheViewersTextAndEveryLinkLeadsToAPage) {
  if (!OnPath("chromium")) GTEST_SKIP() << "chromium is not installed";
  const Browser browser;
  const std::string index = browser.Dom(site_ / "topics.html");
  ASSERT_NE(index.find("<html lang=\"en\">"), std::string::npos) << index;
  const std::vector<std::string> index_links = Links(index);
  for (const auto& entry : fs::directory_iterator(site_)) {
    const std::string file = entry.path().filename().string();
    if (entry.path().extension() != ".html" || file == "topics.html") continue;
    EXPECT_NE(std::find(index_links.begin(), index_links.end(), file), index_links.end())
        << "the index of topics lacks " << file;
  }

  // Topics with no lines for one side only: HELP has some.
  for (const char* topic : {"KEYS", "LINKS"}) {
    const std::string file = std::string(topic) == "KEYS" ? "keys.html" : "links.html";
    const std::string dom = browser.Dom(site_ / file);
    ASSERT_NE(dom.find("<title>" + std::string(topic) + " — ZEDiru"), std::string::npos) << dom;
    std::vector<std::string> links = Links(dom);
    EXPECT_GE(links.size(), 3u) << dom;
    links.insert(links.end(), index_links.begin(), index_links.end());
    for (const std::string& link : links) {
      const std::string target = link.substr(0, link.find('#'));
      EXPECT_TRUE(target.empty() || fs::is_regular_file(site_ / target))
          << file << " links to " << link;
    }

    std::vector<std::string> expected = TopicLines(dom);
    ASSERT_FALSE(expected.empty()) << dom;
    expected.resize(static_cast<std::size_t>(help::kTextRows));
    for (std::string& line : expected) line = TrimRight(line);
    EXPECT_EQ(ViewerPage(topic, expected), expected) << topic;
  }

  const fs::path image = fs::path(ZEDIRU_BINARY_DIR) / "html_export.png";
  fs::remove(image);
  ASSERT_TRUE(browser.Screenshot(site_ / "links.html", image));
  EXPECT_GT(fs::file_size(image), 0u);
}

// Names that a file system, a URL, HTML or the site itself would take
// amiss, and an underscore topic.
constexpr const char* kHostileSource =
    "@title <Hostile> & \"names\" </script>\n"
    "@topic HELP\n"
    "[index] [TOPICS] [CON] [a/b] [..] [<&>\"'] [Ex Backup] [EX_BACKUP]\n"
    "[\\#?%20] [é½│] [</script>] [-]\n[LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL]\n"
    "and a {word}.\n"
    "@topic index\n[HELP] A xylophone plays here.\n"
    "@topic TOPICS\n[HELP]\n"
    "@topic CON\n[HELP]\n"
    "@topic a/b\n[HELP]\n"
    "@topic ..\n[HELP]\n"
    "@topic <&>\"'\n[HELP]\n"
    "@topic Ex Backup\n[HELP]\n"
    "@topic EX_BACKUP\n[HELP]\n"
    "@topic \\#?%20\n[HELP]\n"
    "@topic é½│\n╔══╗\n║[HELP]║\n╚══╝\n"
    "@topic </script>\n[HELP]\n"
    "@topic -\n[HELP]\n"
    "@topic LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL\n[HELP]\n"
    "@topic ___\nA word of the glossary. [HELP]\n";

// The sites the browser checks: the manual and the hostile document, each
// as pages and as one page, in both looks, with a word to search each for.
struct CheckedSite {
  const char* name;
  const char* input;  // "" for the hostile document
  const char* options;
  const char* word;
  bool one_file = false;  // written as the folder's index.html alone
};
constexpr CheckedSite kCheckedSites[] = {
    {"manual", ZEDIRU_PROGRAM, "", "scroll"},
    {"manual-single", ZEDIRU_PROGRAM, "--single", "wheel", true},
    {"manual-terminal", ZEDIRU_PROGRAM, "--look terminal", "scroll"},
    {"hostile", "", "", "xylophone"},
    {"hostile-single", "", "--single", "glossary", true},
    {"hostile-terminal-single", "", "--single --wrap", "glossary"},
};

void PrintTo(const CheckedSite& site, std::ostream* out) { *out << site.name; }

const fs::path kCheckedRoot = fs::path(ZEDIRU_BINARY_DIR) / "site_check";

// Exports `site` afresh into its folder, which it returns; empty when the
// export failed.
fs::path ExportCheckedSite(const CheckedSite& site) {
  const fs::path folder = kCheckedRoot / site.name;
  fs::remove_all(folder);
  fs::create_directories(kCheckedRoot);
  std::string input = site.input;
  if (input.empty()) {
    input = (kCheckedRoot / (std::string(site.name) + ".zhs")).string();
    std::FILE* file = std::fopen(input.c_str(), "wb");
    if (file == nullptr) return {};
    std::fputs(kHostileSource, file);
    std::fclose(file);
  }
  if (site.one_file) fs::create_directories(folder);
  const fs::path output = site.one_file ? folder / "index.html" : folder;
  const int status = Status("'" ZEDHELP_PATH "' export --html " + std::string(site.options) + " '" +
                            input + "' -o '" + output.string() + "'");
  return status == 0 ? folder : fs::path();
}

class SiteInABrowser : public ::testing::TestWithParam<std::tuple<CheckedSite, int>> {};

TEST_P(SiteInABrowser, ResolvesSearchesFitsAndPassesAxe) {
  const auto& [site, width] = GetParam();
  // CI installs all this check needs, so there a missing piece is a fault.
  const char* ci = std::getenv("CI");
  const bool must_run = ci != nullptr && std::string_view(ci) == "true";
  const fs::path axe = fs::path(ZEDIRU_BINARY_DIR) / "npm/node_modules/axe-core/axe.min.js";
  if (!OnPath("chromium") || !OnPath("node") || !fs::exists(axe)) {
    const std::string missing =
        "chromium, node or " + axe.string() + " is missing (./run test installs them)";
    if (must_run) FAIL() << missing;
    GTEST_SKIP() << missing;
  }
  // Each width a folder of its own, since CTest runs them side by side.
  CheckedSite own = site;
  const std::string name = std::string(site.name) + "-" + std::to_string(width);
  own.name = name.c_str();
  const fs::path folder = ExportCheckedSite(own);
  ASSERT_FALSE(folder.empty()) << name;
  const fs::path shots = kCheckedRoot / "screenshots" / site.name;
  fs::create_directories(shots);
  int status = 0;
  const std::string faults =
      Output("timeout 240 node '" ZEDIRU_SOURCE_DIR "/tests/e2e/site_check.mjs' '" +
                 folder.string() + "' " + std::to_string(width) + " '" + shots.string() + "' '" +
                 axe.string() + "' '" + site.word + "' 2>&1",
             &status);
  EXPECT_EQ(status, 0) << name << ":\n" << faults;
  EXPECT_TRUE(fs::exists(shots / ("first-" + std::to_string(width) + ".png"))) << name;
}

INSTANTIATE_TEST_SUITE_P(Sites, SiteInABrowser,
                         ::testing::Combine(::testing::ValuesIn(kCheckedSites),
                                            ::testing::Values(1280, 390)),
                         [](const ::testing::TestParamInfo<SiteInABrowser::ParamType>& param) {
                           std::string name = std::string(std::get<0>(param.param).name) + "_" +
                                              std::to_string(std::get<1>(param.param));
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(SitePages, AreValidHtml) {
  if (!OnPath("tidy")) GTEST_SKIP() << "tidy is not installed";
  for (const CheckedSite& site : kCheckedSites) {
    CheckedSite own = site;
    const std::string name = std::string(site.name) + "-tidy";
    own.name = name.c_str();
    const fs::path folder = ExportCheckedSite(own);
    ASSERT_FALSE(folder.empty()) << name;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() != ".html") continue;
      EXPECT_EQ(Status("tidy -errors -q '" + entry.path().string() + "' >/dev/null 2>&1"), 0)
          << entry.path();
    }
  }
}

}  // namespace
