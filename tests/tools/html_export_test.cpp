// The HTML export: page file names for any topic name, and each page's
// text drawn as the viewer draws it, escaped, with its links resolved the
// way the viewer's search resolves them.
#include "tools/html_export.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/source_compiler.h"

namespace {

using Site = std::map<std::string, std::string>;

// The site of `source`, with the export's findings in `findings`.
Site Export(const std::string& source, std::string* findings = nullptr) {
  tools::Diagnostics diagnostics;
  const tools::Compiled compiled = tools::CompileSource(source, diagnostics);
  EXPECT_EQ(diagnostics.ErrorCount(), 0u) << source;
  Site site;
  EXPECT_TRUE(tools::ExportHtml(compiled.document, compiled.Layout(), compiled.map, diagnostics,
                                [&site](const std::string& file, std::string_view bytes) {
                                  EXPECT_TRUE(site.emplace(file, bytes).second) << file;
                                  return true;
                                }));
  std::ostringstream out;
  diagnostics.Print(out, "a.zhs");
  if (findings != nullptr) *findings = out.str();
  return site;
}

// What a topic page's text block holds.
std::string TopicText(const std::string& page) {
  const std::string open = "<pre class=\"topic\">\n";
  const std::size_t begin = page.find(open);
  const std::size_t end = page.find("</pre>");
  if (begin == std::string::npos || end == std::string::npos) return "no text block: " + page;
  return page.substr(begin + open.size(), end - begin - open.size());
}

// The fill constructor of std::string repeats one char, which can't hold "─", three bytes in
// UTF-8. A count of zero or less gives an empty string.
std::string Repeat(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

std::vector<std::string> FileNames(const std::vector<std::string>& names) {
  tools::DocumentLayout layout;
  for (const std::string& name : names) layout.topics.push_back({.name = name});
  return tools::PageFileNames(layout);
}

TEST(PageFileNames, AreSafeAndUniqueForAnyName) {
  std::vector<std::string> names = {"CONTENTS", "contents", "Contents", "",    "a/b",
                                    "..",       "index",    "style",    "CON", "lpt1"};
  for (int byte = 0; byte < 256; ++byte) names.emplace_back(1, static_cast<char>(byte));
  // Long names that share their first few hundred bytes.
  names.push_back(std::string(300, 'x') + "1");
  names.push_back(std::string(300, 'x') + "2");
  names.push_back(std::string(300, '\xFF'));

  const std::vector<std::string> files = FileNames(names);
  ASSERT_EQ(files.size(), names.size());
  std::set<std::string> seen;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    EXPECT_LE(file.size(), 200u) << file;
    EXPECT_EQ(file.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-."), std::string::npos)
        << file;
    ASSERT_TRUE(file.ends_with(".html")) << file;
    EXPECT_EQ(file.find('.'), file.size() - 5) << file;
    EXPECT_TRUE(seen.insert(file).second) << "two topics share " << file;
  }
  EXPECT_FALSE(seen.contains(std::string(tools::kIndexPage)));

  const std::vector<std::string> expected = {
      "contents.html", "contents-2.html", "contents-3.html", "_.html",     "a_2fb.html",
      "_2e_2e.html",   "index-2.html",    "style-2.html",    "con-2.html", "lpt1-2.html"};
  EXPECT_EQ(std::vector<std::string>(files.begin(), files.begin() + 10), expected);
}

// These topics follow the HELP topic of each case below. ABC must stand before AB, or the link
// [AB] would find its exact name first. The three underscores are the name a hidden link of four
// letters such as {word} searches for: one underscore fewer than its letters.
constexpr const char* kGlossary =
    "@topic ___\n"
    "The glossary.\n"
    "@topic ABC\n"
    "First to begin with AB.\n"
    "@topic AB\n"
    "Found by no link: the search stops at ABC.\n";

TEST(ExportHtml, DrawsEachLineAsTheViewerShowsIt) {
  struct Case {
    std::string text;      // the HELP topic's source lines
    std::string expected;  // its text block
  } const kCases[] = {
      {"a < b & \"c\" > d", "a &lt; b &amp; &quot;c&quot; &gt; d"},
      {"See [HELP].", "See <a href=\"help.html\">HELP</a>."},
      // The viewer draws the run of underscores over the text.
      {"A {word}.", "A <a href=\"_5f_5f_5f.html\">___</a>d."},
      // The search stops at the first heading the name begins.
      {"[AB]", "<a href=\"abc.html\">AB</a>"},
      {"*bright* dim", "<em>bright</em> dim"},
      // The switch starts off on each line, the colour carries over.
      {"*open\nstill* on", "<em>open</em>\n<em>still on</em>"},
      // A marker takes no column, so the link is drawn one column on per
      // marker, over the text after it.
      {"*x* [HELP]!", "<em>x</em> HE<a href=\"help.html\">HELP</a>"},
      {"ab~", "ab" + Repeat("─", 70)},
      {"é ☺ │ \\x00.", "é ☺ │  ."},
      {std::string(80, 'x'), std::string(72, 'x')},
      {"trailing   \\&", "trailing"},
  };
  for (const Case& c : kCases) {
    const std::string source = "@title T\n@topic HELP\n" + c.text + "\n" + kGlossary;
    const Site site = Export(source);
    ASSERT_TRUE(site.contains("help.html")) << c.text;
    EXPECT_EQ(TopicText(site.at("help.html")), c.expected) << c.text;
  }
}

TEST(ExportHtml, LeavesALinkToNoTopicPlainWithAWarning) {
  std::string findings;
  const Site site =
      Export("@title T\n@topic HELP\nSee\n  [NOWHERE] and {x}.\n@topic OTHER\n[HELP]\n", &findings);
  // {x} is a run of no underscores: the search finds it at the first
  // heading, and the viewer draws nothing of it.
  EXPECT_EQ(TopicText(site.at("help.html")), "See\n  NOWHERE and x.");
  EXPECT_EQ(findings,
            "a.zhs:4:3: warning: link to no topic 'NOWHERE': it is exported as plain text\n");
}

TEST(ExportHtml, EscapesNamesAndTitlesAndListsEveryTopic) {
  const Site site = Export(
      "@title <Help> & \"more\"\n@topic b<&>\"\n[HELP]\n@topic HELP\n[b<&>\"]\n@topic a\nx\n");
  EXPECT_EQ(site.size(), 5u);  // stylesheet, index, three topics
  const std::string& index = site.at("index.html");
  EXPECT_NE(index.find("<title>&lt;Help&gt; &amp; &quot;more&quot;</title>"), std::string::npos);
  EXPECT_NE(index.find("<ul>\n"
                       "<li><a href=\"a.html\">a</a></li>\n"
                       "<li><a href=\"b_3c_26_3e_22.html\">b&lt;&amp;&gt;&quot;</a></li>\n"
                       "<li><a href=\"help.html\">HELP</a></li>\n"
                       "</ul>"),
            std::string::npos)
      << index;
  const std::string& page = site.at("b_3c_26_3e_22.html");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">")) << page;
  EXPECT_NE(page.find("<title>b&lt;&amp;&gt;&quot;</title>"), std::string::npos) << page;
  EXPECT_EQ(TopicText(site.at("help.html")),
            "<a href=\"b_3c_26_3e_22.html\">b&lt;&amp;&gt;&quot;</a>");
  for (const auto& [file, bytes] : site) {
    if (!file.ends_with(".html")) continue;
    EXPECT_EQ(bytes.find("<script"), std::string::npos) << file;
    if (file == tools::kIndexPage) continue;
    EXPECT_NE(bytes.find("<a href=\"index.html\">Back to contents</a>"), std::string::npos) << file;
  }
}

TEST(ExportHtml, KeepsToTheViewersTables) {
  // Past 50 links the viewer keeps no entry, so the text stays plain.
  std::string source = "@title T\n@topic HELP\n";
  for (int i = 0; i < 51; ++i) source += "[HELP]\n";
  const std::string text = TopicText(Export(source).at("help.html"));
  EXPECT_EQ(text.rfind("\nHELP"), text.size() - 5) << text;
  EXPECT_EQ(text.find("<a href=\"help.html\">HELP</a>\nHELP"), text.size() - 33) << text;
}

}  // namespace
