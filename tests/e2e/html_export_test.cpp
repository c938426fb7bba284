// The HTML export of the built-in manual in a real browser: headless
// Chromium loads the index and two topic pages from disk, every link in
// them must lead to a page the export wrote, and a topic's text as the
// browser holds it must be what the viewer shows of that topic on the
// terminal. A screenshot is left in the build folder to look at. The
// pages must also pass the HTML checker.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/pty_screen.h"
#include "help/screen_layout.h"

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

// What `command` writes on standard output.
std::string Output(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, got);
  }
  ::pclose(pipe);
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
    ASSERT_EQ(
        Status("'" ZEDHELP_PATH "' export --html '" ZEDIRU_PROGRAM "' -o '" + site_.string() + "'"),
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
  std::size_t pages = 0;
  for (const auto& entry : fs::directory_iterator(site_)) {
    pages += entry.path().extension() == ".html";
  }

  const std::string index = browser.Dom(site_ / "index.html");
  ASSERT_NE(index.find("<html lang=\"en\">"), std::string::npos) << index;
  const std::vector<std::string> index_links = Links(index);
  // The stylesheet, and every topic page once.
  EXPECT_EQ(index_links.size(), pages) << index;

  for (const char* topic : {"HELP", "LINKS"}) {
    const std::string file = std::string(topic) == "HELP" ? "help.html" : "links.html";
    const std::string dom = browser.Dom(site_ / file);
    ASSERT_NE(dom.find("<title>" + std::string(topic) + "</title>"), std::string::npos) << dom;
    std::vector<std::string> links = Links(dom);
    EXPECT_GE(links.size(), 3u) << dom;
    links.insert(links.end(), index_links.begin(), index_links.end());
    for (const std::string& link : links) {
      EXPECT_TRUE(fs::is_regular_file(site_ / link)) << file << " links to " << link;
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

TEST_F(HtmlExport, PagesAreValidHtml) {
  if (!OnPath("tidy")) GTEST_SKIP() << "tidy is not installed";
  for (const auto& entry : fs::directory_iterator(site_)) {
    if (entry.path().extension() != ".html") continue;
    EXPECT_EQ(Status("tidy -errors -q '" + entry.path().string() + "' >/dev/null 2>&1"), 0)
        << entry.path();
  }
}

}  // namespace
