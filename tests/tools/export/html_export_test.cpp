// The HTML export: stems for any topic name, each page's text drawn as the
// viewer draws it, escaped, with its links resolved the way the viewer's
// search resolves them, and the site around the text: titles, header,
// index of topics, search index, and the single page.
#include "tools/export/html_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/source/source_compiler.h"

namespace {

using Site = std::map<std::string, std::string>;

// The site of `source`, which must compile, in the terminal look.
Site Export(const std::string& source, tools::HtmlOptions options = {}) {
  // Overrides whatever look the caller set. The options come by value, so the caller's own stay as
  // they were.
  options.look = tools::SiteLook::kTerminal;
  tools::Diagnostics diagnostics;
  const tools::Compiled compiled = tools::CompileSource(source, diagnostics);
  EXPECT_EQ(diagnostics.ErrorCount(), 0u) << source;
  Site site;
  // Each file's name once, at its first bytes, to be held against Files().
  std::vector<std::string> order;
  const tools::DocumentLayout layout = compiled.Layout();
  tools::HtmlSite html(compiled.document, layout, options);
  // A file may come in several calls; Files() names each once.
  EXPECT_TRUE(html.Write([&](const std::string& file, std::string_view bytes) {
    if (!site.contains(file)) order.push_back(file);
    site[file] += bytes;
    return true;
  }));
  std::vector<std::string> files = html.Files();
  // Both lists are sorted because only the names matter, not their order. A name given twice by
  // Files() would still fail, as would a file announced but never written.
  std::sort(order.begin(), order.end());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(order, files);
  return site;
}

// What the page's first text block holds.
std::string TopicText(const std::string& page) {
  // The class must be exactly "topic", so the block of a page with wrapped lines is not found by
  // this. The result leaves out both tags and the line end after the opening one.
  const std::string open = "<pre class=\"topic\">\n";
  const std::size_t begin = page.find(open);
  const std::size_t end = page.find("</pre>", begin);
  if (begin == std::string::npos || end == std::string::npos) return "no text block: " + page;
  return page.substr(begin + open.size(), end - begin - open.size());
}

// The part of `page` from `from` up to the first `to` after it.
std::string Between(const std::string& page, const std::string& from, const std::string& to) {
  const std::size_t begin = page.find(from);
  if (begin == std::string::npos) return "no " + from + " in " + page;
  // Starts after the opening part, so a closing text that also occurs inside it cannot end the
  // piece too early. Both ends are part of the result.
  const std::size_t end = page.find(to, begin + from.size());
  return page.substr(begin, end == std::string::npos ? std::string::npos : end + to.size() - begin);
}

// For characters such as the line-drawing dash, which takes three bytes in UTF-8 and so cannot be
// repeated by string's fill constructor.
std::string Repeat(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// The order of the cases matters, as a stem's number depends on the names before it. "EX_BACKUP"
// takes ex-backup, the next two names that reduce to it get 2 and 3, and a topic really called
// "ex-backup-2" finds its stem taken and gets ex-backup-2-2. Names that leave no letter or digit
// share "topic" in the same way.
TEST(TopicStems, AreReadableSafeAndUniqueForAnyName) {
  struct Case {
    std::string name, stem;
  } const kCases[] = {
      {"EX_BACKUP", "ex-backup"},
      {"ex-backup", "ex-backup-2"},
      {"Ex Backup", "ex-backup-3"},
      {"ex-backup-2", "ex-backup-2-2"},  // a number taken already
      {"--A..b--", "a-b"},
      {"", "topic"},
      {"___", "topic-2"},
      {"é☺", "topic-3"},
      {"index", "index-topic"},  // the site's own pages
      {"TOPICS", "topics-topic"},
      {"CON", "con-topic"},  // device names
      {"lpt1", "lpt1-topic"},
      {"com", "com"},
      {std::string(300, 'x') + "1", std::string(120, 'x')},
      {std::string(300, 'x') + "2", std::string(120, 'x') + "-2"},
  };
  std::vector<std::string> names;
  for (const Case& c : kCases) names.push_back(c.name);
  // Adds each single byte but 0 as a name, including control characters and bytes that are not
  // valid UTF-8 alone.
  for (int byte = 1; byte < 256; ++byte) names.emplace_back(1, static_cast<char>(byte));
  // Made only after the last name is added: a growing vector moves its strings, and views taken
  // earlier could be left pointing at freed memory.
  const std::vector<std::string_view> views(names.begin(), names.end());
  const std::vector<std::string> stems = tools::TopicStems(views);
  ASSERT_EQ(stems.size(), names.size());
  std::set<std::string> seen;
  for (std::size_t i = 0; i < stems.size(); ++i) {
    const std::string& stem = stems[i];
    // The listed cases have a known stem. The one-byte names after them are held only to the rules
    // below.
    if (i < std::size(kCases)) {
      EXPECT_EQ(stem, kCases[i].stem) << kCases[i].name;
    }
    // A stem is cut at 120 characters, and the other 10 leave room for a dash and a number or the
    // "-topic" ending.
    EXPECT_LE(stem.size(), 130u) << stem;
    // With lower case only, two stems that differ also stay apart on file systems that ignore
    // case.
    EXPECT_EQ(stem.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos)
        << stem;
    EXPECT_FALSE(stem.starts_with('-') || stem.ends_with('-')) << stem;
    // These two names would overwrite the site's first page and its index of topics.
    EXPECT_NE(stem, "index");
    EXPECT_NE(stem, "topics");
    EXPECT_TRUE(seen.insert(stem).second) << "two topics share " << stem;
  }
}

// An underscore link looks for a run of underscores one shorter than its word, so {word} leads to
// the topic of three. ABC stands before AB on purpose: a search for AB stops at the first heading
// that begins with it.
constexpr const char* kGlossary =
    "@topic ___\n"
    "The glossary.\n"
    "@topic ABC\n"
    "First to begin with AB.\n"
    "@topic AB\n"
    "Found by no link: the search stops at ABC.\n";

TEST(HtmlSite, DrawsEachLineAsTheViewerShowsIt) {
  // A line shows 72 columns: "ab" and a rule give 2 and 70, and 80 letters are cut to 72. Three
  // underscores drawn over "word" leave its d. With two markers before it, the link in "x HELP!"
  // is drawn two columns late, at column 5 and not 3, so "HE" stays in front and the rest is
  // covered.
  struct Case {
    std::string text;      // the first topic's source lines
    std::string expected;  // its text block
  } const kCases[] = {
      {"a < b & \"c\" > d", "a &lt; b &amp; &quot;c&quot; &gt; d"},
      {"See [HELP].", "See <a href=\"index.html\">HELP</a>."},
      // The viewer draws the run of underscores over the text.
      {"A {word}.", "A <a href=\"word.html\">___</a>d."},
      // The search stops at the first heading the name begins.
      {"[AB]", "<a href=\"abc.html\">AB</a>"},
      {"*bright* dim", "<em>bright</em> dim"},
      // The switch starts off on each line, the colour carries over.
      {"*open\nstill* on", "<em>open</em>\n<em>still on</em>"},
      // A marker takes no column, so the link is drawn one column on per
      // marker, over the text after it.
      {"*x* [HELP]!", "<em>x</em> HE<a href=\"index.html\">HELP</a>"},
      {"ab~", "ab" + Repeat("─", 70)},
      {"é ☺ │ \\x00.", "é ☺ │  ."},
      {std::string(80, 'x'), std::string(72, 'x')},
      {"trailing   \\&", "trailing"},
      // A link to no topic stays plain text.
      {"See\n  [NOWHERE] and {x}.", "See\n  NOWHERE and x."},
  };
  for (const Case& c : kCases) {
    // Each case is the first topic, so its page is index.html, and the glossary after it gives the
    // links their targets.
    const std::string source = "@title T\n@topic HELP\n" + c.text + "\n" + kGlossary;
    const Site site = Export(source);
    // ASSERT, as at() would throw on a page that is not there.
    ASSERT_TRUE(site.contains("index.html")) << c.text;
    EXPECT_EQ(TopicText(site.at("index.html")), c.expected) << c.text;
  }
}

TEST(HtmlSite, KeepsToTheViewersTables) {
  // Past 50 links the viewer keeps no entry, so the text stays plain.
  std::string source = "@title T\n@topic HELP\n";
  // One link more than the table holds, each on a line of its own.
  for (int i = 0; i < 51; ++i) source += "[HELP]\n";
  const std::string text = TopicText(Export(source).at("index.html"));
  // The last line is the bare word: a line end and four letters, 5 characters from the end. Had it
  // been linked, the word would follow a tag and not a line end.
  EXPECT_EQ(text.rfind("\nHELP"), text.size() - 5) << text;
  // A linked line, its line end and the bare word make 34 characters. The search runs from the
  // start, so its first match lying at the very end shows that no earlier link is followed by a
  // plain one.
  EXPECT_EQ(text.find("<a href=\"index.html\">HELP</a>\nHELP"), text.size() - 34) << text;
}

// Topics named by underscores take their names from the words that lead to them: {word} has four
// letters and reaches the run of three, while {archive} and {segment} have seven and share the run
// of six. No word of three letters leads to the run of two, so that topic is named by its first
// line of text.
constexpr const char* kBook =
    "@title <Book> & \"more\"\n"
    "@topic START\n"
    "Read [b<&>\"] and the {archive} or {segment}.\n"
    "@topic b<&>\"\n"
    "Back to [START]. Hidden {word}.\n"
    "@topic ___\n"
    "x\n"
    "@topic ______\n"
    "Two words lead here.\n"
    "@topic apple\n"
    "x\n"
    "@topic 9LIVES\n"
    "x\n"
    "@topic __\n"
    "  Nothing leads here.\n";

TEST(HtmlSite, GivesEveryPageTheSitesHeader) {
  const Site site = Export(kBook);
  // The topics in the document's order, then the index page. The stems show the names found for
  // the underscore topics.
  const std::vector<std::string> pages = {"index.html",
                                          "b.html",
                                          "word.html",
                                          "archive-segment.html",
                                          "apple.html",
                                          "9lives.html",
                                          "nothing-leads-here.html",
                                          "topics.html"};
  // Checked for all pages first, since the at() calls below would throw.
  for (const std::string& page : pages) ASSERT_TRUE(site.contains(page)) << page;

  const std::string& start = site.at("index.html");
  EXPECT_TRUE(start.starts_with("<!DOCTYPE html>\n<html lang=\"en\">")) << start;
  EXPECT_NE(start.find("<title>START — &lt;Book&gt; &amp; &quot;more&quot;</title>"),
            std::string::npos);
  EXPECT_NE(start.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
            std::string::npos);
  EXPECT_NE(start.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                       "'none'; script-src 'self'; style-src 'self';"),
            std::string::npos);
  // The first topic has no previous one, the last no next.
  EXPECT_EQ(Between(start, "<nav aria-label=\"Site\">", "</nav>"),
            "<nav aria-label=\"Site\">\n<ul>\n"
            "<li><a rel=\"next\" href=\"b.html\">Next: b&lt;&amp;&gt;&quot;</a></li>\n"
            "<li><a href=\"index.html\">First topic</a></li>\n"
            "<li><a href=\"topics.html\">Index of topics</a></li>\n</ul>\n</nav>");
  // A topic reached by two words shows both in its title, and its neighbours are called by their
  // words too, not by their underscores.
  const std::string& middle = site.at("archive-segment.html");
  EXPECT_NE(middle.find("<title>archive, segment — &lt;Book&gt;"), std::string::npos) << middle;
  EXPECT_NE(middle.find("<li><a rel=\"prev\" href=\"word.html\">Previous: word</a>"
                        "</li>\n<li><a rel=\"next\" href=\"apple.html\">Next: apple</a></li>\n"),
            std::string::npos)
      << middle;
  EXPECT_EQ(site.at("nothing-leads-here.html").find("rel=\"next\""), std::string::npos);
  for (const std::string& page : pages) {
    // The box shows only once the script has run.
    EXPECT_NE(site.at(page).find("<form id=\"_search\" class=\"search\" role=\"search\" hidden>"),
              std::string::npos)
        << page;
    EXPECT_NE(site.at(page).find("<script src=\"search.js\" defer></script>"), std::string::npos);
    // A bare script tag would open an inline script, which the policy's script-src 'self' keeps
    // from running.
    EXPECT_EQ(site.at(page).find("<script>"), std::string::npos) << page;
  }
}

// The topic that two words lead to is listed twice, under A and under S, with the same page. The
// sort ignores case, so "segment" comes before "START", and a name that begins with a digit goes
// under Other, ahead of the letters. Letters without a topic get neither a link nor a heading.
TEST(HtmlSite, IndexesTopicsByLetterAndUnderscoreTopicsByTheirWords) {
  const std::string index = Between(Export(kBook).at("topics.html"), "<h1", "</main>");
  EXPECT_EQ(index,
            "<h1 id=\"_topics\">Index of topics</h1>\n"
            "<nav class=\"letters\" aria-label=\"Letters\">\n<ul>\n"
            "<li><a href=\"#_other\">Other</a></li>\n"
            "<li><a href=\"#_letter-a\">A</a></li>\n"
            "<li><a href=\"#_letter-b\">B</a></li>\n"
            "<li><a href=\"#_letter-n\">N</a></li>\n"
            "<li><a href=\"#_letter-s\">S</a></li>\n"
            "<li><a href=\"#_letter-w\">W</a></li>\n"
            "</ul>\n</nav>\n"
            "<h2 id=\"_other\">Other</h2>\n<ul>\n"
            "<li><a href=\"9lives.html\">9LIVES</a></li>\n</ul>\n"
            "<h2 id=\"_letter-a\">A</h2>\n<ul>\n"
            "<li><a href=\"apple.html\">apple</a></li>\n"
            "<li><a href=\"archive-segment.html\">archive</a></li>\n</ul>\n"
            "<h2 id=\"_letter-b\">B</h2>\n<ul>\n"
            "<li><a href=\"b.html\">b&lt;&amp;&gt;&quot;</a></li>\n</ul>\n"
            "<h2 id=\"_letter-n\">N</h2>\n<ul>\n"
            "<li><a href=\"nothing-leads-here.html\">Nothing leads here.</a></li>\n</ul>\n"
            "<h2 id=\"_letter-s\">S</h2>\n<ul>\n"
            "<li><a href=\"archive-segment.html\">segment</a></li>\n"
            "<li><a href=\"index.html\">START</a></li>\n</ul>\n"
            "<h2 id=\"_letter-w\">W</h2>\n<ul>\n"
            "<li><a href=\"word.html\">word</a></li>\n</ul>\n"
            "</main>");
}

TEST(HtmlSite, WritesASearchIndexOfWhatThePagesShow) {
  // The name passes through two kinds of escaping: the source doubles the backslash, the topic's
  // name has one, and the script's string doubles it again and escapes the quotes. The line is
  // indexed as shown, without the link's brackets or the stars of the bright text.
  const std::string data = Export("@title T\n@topic A\\\\B \"Q\"\n[A\\\\B \"Q\"] *x*\n")
                               .at(std::string(tools::kSearchData));
  EXPECT_EQ(data,
            "window.zediruSearch = [\n"
            "{\"name\":\"A\\\\B \\\"Q\\\"\",\"href\":\"index.html\","
            "\"lines\":[\"A\\\\B \\\"Q\\\" x\"]}\n];\n");
}

TEST(HtmlSite, WritesOnePageWithAnAnchorATopic) {
  tools::HtmlOptions single;
  // Without self_contained, the style and the scripts stay files of their own. Only the topics and
  // their index move into one page.
  single.single = true;
  const Site site = Export(kBook, single);
  std::set<std::string> files;
  for (const auto& [file, bytes] : site) files.insert(file);
  EXPECT_EQ(files,
            (std::set<std::string>{"index.html", "search-index.js", "search.js", "style.css"}));
  const std::string& page = site.at("index.html");
  // The page holds all topics, so its title is the document's alone, with no topic in front.
  EXPECT_NE(page.find("<title>&lt;Book&gt; &amp; &quot;more&quot;</title>"), std::string::npos);
  EXPECT_NE(page.find("<li><a href=\"#start\">First topic</a></li>\n"
                      "<li><a href=\"#_topics\">Index of topics</a></li>"),
            std::string::npos)
      << page;
  // Each section has its own links to the neighbours, labelled with the topic's name so that the
  // many navs on one page can be told apart.
  EXPECT_EQ(Between(page, "<section id=\"b\">", "<pre"),
            "<section id=\"b\">\n<h2>b&lt;&amp;&gt;&quot;</h2>\n"
            "<nav aria-label=\"b&lt;&amp;&gt;&quot;: previous and next\">\n<ul>\n"
            "<li><a rel=\"prev\" href=\"#start\">Previous: START</a></li>\n"
            "<li><a rel=\"next\" href=\"#word\">Next: word</a></li>\n"
            "</ul>\n</nav>\n<pre");
  EXPECT_NE(page.find("Back to <a href=\"#start\">START</a>"), std::string::npos);
  // The page's own anchors begin with an underscore, which no stem can hold, so a topic called
  // "topics" cannot clash with them. Headings are one level lower than in the index on its own
  // page.
  EXPECT_NE(page.find("<h2 id=\"_topics\">Index of topics</h2>"), std::string::npos);
  EXPECT_NE(page.find("<h3 id=\"_letter-a\">A</h3>"), std::string::npos);
  EXPECT_NE(page.find("<li><a href=\"#archive-segment\">segment</a></li>"), std::string::npos);
  // Search results, too, must lead to anchors, as there is no page for each topic.
  EXPECT_NE(site.at(std::string(tools::kSearchData)).find("\"href\":\"#b\""), std::string::npos);
}

TEST(HtmlSite, WrapsLinesWhenAsked) {
  tools::HtmlOptions wrap;
  wrap.wrap = true;
  const std::string page = Export("@title T\n@topic A\nx\n", wrap).at("index.html");
  // Wrapping only adds a class to the block; the text inside is the same as without it.
  EXPECT_NE(page.find("<pre class=\"topic wrap\">\nx</pre>"), std::string::npos) << page;
}

}  // namespace
