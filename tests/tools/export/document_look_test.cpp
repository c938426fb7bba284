// The site's document look: the elements a topic's lines give, the
// contents, the pages' links once, and the self-contained page.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tools/export/content_hash.h"
#include "tools/export/html_export.h"
#include "tools/source/source_compiler.h"

namespace {

using Site = std::map<std::string, std::string>;

// The site of `source`'s web side, which must compile.
Site Export(const std::string& source, const tools::HtmlOptions& options = {}) {
  // Compiles the web side alone, so an @if web block is kept and an @if terminal block is dropped.
  // The marks go to HtmlSite along with the compiled document.
  tools::Diagnostics diagnostics;
  const tools::Compiled compiled =
      tools::CompileSource(source, diagnostics, nullptr, tools::Side::kWeb);
  // EXPECT and not ASSERT, which GoogleTest allows only in functions that return void. On a source
  // with errors the export below still runs, and the printed source tells which case it was.
  EXPECT_EQ(diagnostics.ErrorCount(), 0u) << source;
  Site site;
  const tools::DocumentLayout layout = compiled.Layout();
  tools::HtmlSite html(compiled.document, layout, options, compiled.marks);
  EXPECT_TRUE(html.Write([&](const std::string& file, std::string_view bytes) {
    // Appends, since one file's bytes may come in several calls.
    site[file] += bytes;
    return true;
  }));
  return site;
}

// A page's topic text: from its heading to the links after it.
std::string TextOf(const std::string& page) {
  // Needs a page with an h1: without one, begin is npos and substr throws out_of_range. Without
  // the neighbours' nav, npos less begin is still more than what is left, so the text runs to the
  // page's end. The heading's own line stays in the result.
  const std::size_t begin = page.find("<h1>");
  const std::size_t end = page.find("<nav class=\"neighbours\"");
  return page.substr(begin, end - begin);
}

// The part of `page` from `from` up to the end of the first `to` after it.
std::string Between(const std::string& page, const std::string& from, const std::string& to) {
  const std::size_t begin = page.find(from);
  // The message takes the place of the text, so that a failed comparison shows what was not found.
  if (begin == std::string::npos) return "no " + from;
  const std::size_t end = page.find(to, begin);
  // The result holds both ends. When the closing part is missing, the rest of the page is given.
  // The search for it starts at the opening part itself, so a closing part that also occurs inside
  // the opening one would match there.
  return page.substr(begin, end == std::string::npos ? end : end + to.size() - begin);
}

// The search goes on one byte after each match, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Three paragraphs, two headings, a list of three and one of two, an
// example, a drawing, and one paragraph on each side.
constexpr const char* kCounted =
    "@title Counting\n"
    "@topic HELP\n"
    "*Getting started*\n"
    "\n"
    "This is a paragraph\n"
    "that goes on over two lines.\n"
    "\n"
    "- first item\n"
    "- second item,\n"
    "  which goes on\n"
    "\n"
    "- third item, after a blank\n"
    "\n"
    "1. one\n"
    "2. two\n"
    "\n"
    "Usage\n"
    "~\n"
    "Another paragraph, with a [NEXT] link.\n"
    "@example\n"
    "tar -c [-f ARCHIVE] *.log\n"
    "\n"
    "  --owner=NAME[:UID]\n"
    "@end example\n"
    "╔══╗\n"
    "║ab║\n"
    "╚══╝\n"
    "   indented    table\n"
    "@if web\n"
    "Only on the web.\n"
    "@end if\n"
    "@if terminal\n"
    "Only in the viewer.\n"
    "@end if\n"
    "@topic NEXT\n"
    "Back to [HELP].\n";

// The counts show which lines were taken together. The three paragraphs are the one over two
// lines, the one with the link and the web-only one. The bright first line and "Usage" over its
// rule are the two h2, which is why no em and no hr remain. One pre is the example, so the other
// holds both the drawing and the indented table line under it. "<pre" is searched without its
// closing bracket because attributes follow.
TEST(DocumentLook, GivesOneElementForEachStructureTheLinesCarry) {
  const std::string text = TextOf(Export(kCounted).at("index.html"));
  const struct {
    const char* element;
    std::size_t count;
  } expected[] = {
      {"<p>", 3},    {"<h2>", 2}, {"<ul>", 1}, {"<ol>", 1}, {"<li>", 5},
      {"<code>", 1}, {"<pre", 2}, {"<hr>", 0}, {"<em>", 0},
  };
  for (const auto& [element, count] : expected) {
    EXPECT_EQ(Occurrences(text, element), count) << element << " in\n" << text;
  }
  EXPECT_NE(text.find("<h2>Getting started</h2>"), std::string::npos);
  // The source's line end stays inside the paragraph. An item's second line, below, loses its
  // indent, while an example keeps its blank line and leading blanks.
  EXPECT_NE(text.find("<p>This is a paragraph\nthat goes on over two lines.</p>"),
            std::string::npos);
  EXPECT_NE(text.find("<li>second item,\nwhich goes on</li>"), std::string::npos) << text;
  EXPECT_NE(text.find("<code>tar -c [-f ARCHIVE] *.log\n\n  --owner=NAME[:UID]</code>"),
            std::string::npos);
  EXPECT_NE(text.find("with a <a href=\"next.html\">NEXT</a> link."), std::string::npos);
  EXPECT_NE(text.find("<p>Only on the web.</p>"), std::string::npos);
  // Export compiles for the web, so the @if terminal block must leave no text behind.
  EXPECT_EQ(text.find("Only in the viewer"), std::string::npos);
}

TEST(DocumentLook, ReadsEachLineByItsStartAndLook) {
  // Each case gives the whole body, so an extra or missing element fails as well. A rule that
  // makes a heading is used up: "Part" between two rules gives one h2 and no hr. Over the same
  // kind of rule, 61 letters or a closed sentence stay a paragraph, and the rule becomes an hr.
  // Cases that start with "x." keep the tested lines off the topic's first line.
  const struct {
    std::string what, lines, html;
  } cases[] = {
      {"a rule alone is a break", "a.\n\n~\n\nb", "<p>a.</p>\n<hr>\n<p>b</p>\n"},
      {"a sentence over a rule stays prose", "x.\n\nWelcome.\n\n~",
       "<p>x.</p>\n<p>Welcome.</p>\n<hr>\n"},
      {"a line between rules is a heading, for both rules", "a.\n~\n Part\n~\nb",
       "<p>a.</p>\n<h2>Part</h2>\n<p>b</p>\n"},
      {"a line of = under a line", "x.\n\nPart\n====\nb", "<p>x.</p>\n<h2>Part</h2>\n<p>b</p>\n"},
      {"a long line over a rule stays prose", "x.\n\n" + std::string(61, 'w') + "\n~",
       "<p>x.</p>\n<p>" + std::string(61, 'w') + "</p>\n<hr>\n"},
      {"a first line that ends a sentence is prose", "Press a key.\n\nb",
       "<p>Press a key.</p>\n<p>b</p>\n"},
      {"numbers after bullets begin another list", "- a\n1. b",
       "<ul>\n<li>a</li>\n</ul>\n<ol>\n<li>b</li>\n</ol>\n"},
      {"an indented line under an item goes on with it", "x.\n ► a\n   b\n\nc",
       "<p>x.</p>\n<ul>\n<li>a\nb</li>\n</ul>\n<p>c</p>\n"},
      {"after a blank, an indented line leaves the list", "x.\n- a\n\n   code",
       "<p>x.</p>\n<ul>\n<li>a</li>\n</ul>\n<pre class=\"text\" tabindex=\"0\">   code</pre>\n"},
      {"a star with no blank after is no item", "x.\n\\*nix is here", "<p>x.\n*nix is here</p>\n"},
      {"columns stay preformatted", "x.\nF1   help\nF2   keys",
       "<p>x.</p>\n<pre class=\"text\" tabindex=\"0\">F1   help\nF2   keys</pre>\n"},
      {"two examples in a row stay two", "x.\n@example\na\n@end example\n@example\nb\n@end example",
       "<p>x.</p>\n<pre class=\"example\" tabindex=\"0\"><code>a</code></pre>\n"
       "<pre class=\"example\" tabindex=\"0\"><code>b</code></pre>\n"},
  };
  for (const auto& c : cases) {
    const std::string text =
        TextOf(Export("@title T\n@topic HELP\n" + c.lines + "\n").at("index.html"));
    // Drops the heading's line, which is the same for each case, and compares all that follows it.
    EXPECT_EQ(text.substr(text.find('\n') + 1), c.html) << c.what;
  }
}

TEST(DocumentLook, ShowsTheNeighboursOnceAndNotTheNavigationLines) {
  // B is the middle one of three topics, so it has a neighbour on both sides, and each must be
  // linked exactly once. A or C would have only one.
  const Site site = Export("@title T\n@navigation\n@topic A\na [B]\n@topic B\nb\n@topic C\nc\n");
  const std::string& page = site.at("b.html");
  EXPECT_EQ(Occurrences(page, "rel=\"prev\""), 1u);
  EXPECT_EQ(Occurrences(page, "rel=\"next\""), 1u);
  EXPECT_EQ(page.find("Previous: <a"), std::string::npos) << page;
  EXPECT_EQ(page.find("First:"), std::string::npos);
}

TEST(DocumentLook, NestsTheContentsByTheLinksThatReachEachTopic) {
  // HELP links to A and B, which stand at level 0 beside it. X is linked from both A and B but is
  // listed once, at level 1 under A, the first to reach it, so it comes before B although the
  // source has it later. A's link back to HELP nests nothing. D, which no link reaches, still gets
  // an entry at level 0.
  const Site site = Export(
      "@title T\n@topic HELP\n[A] [B]\n@topic A\n[X] [HELP]\n@topic B\n[X]\n"
      "@topic X\nx\n@topic D\nno link reaches D\n");
  const std::string& contents = site.at(std::string(tools::kContentsScript));
  // Compares the array alone: the 3 added takes in its closing bracket, semicolon and line end,
  // and what the script holds after that is left out.
  EXPECT_EQ(contents.substr(0, contents.find("];\n") + 3),
            "window.zediruContents = [\n"
            "[0,\"index.html\",\"HELP\"],\n[0,\"a.html\",\"A\"],\n[1,\"x.html\",\"X\"],\n"
            "[0,\"b.html\",\"B\"],\n[0,\"d.html\",\"D\"]\n];\n");
  // One shared file: a page holds only its place.
  const std::string& page = site.at("a.html");
  // A links to X and HELP, and its neighbours are HELP and B, so D could be named on this page
  // only by a list of contents written into it.
  EXPECT_EQ(page.find("d.html"), std::string::npos) << page;
  EXPECT_NE(page.find("<script src=\"contents.js\" defer>"), std::string::npos);
}

TEST(DocumentLook, EscapesHostileTextInEveryElement) {
  const Site site =
      Export("@title <T>\n@topic HELP\n<script>&\"\n- <b>\n@example\n</script><x>\n@end example\n");
  const std::string& page = site.at("index.html");
  // The page has script elements of its own, so the search takes in the ampersand that follows
  // only in the topic's text.
  EXPECT_EQ(page.find("<script>&"), std::string::npos);
  EXPECT_NE(page.find("<p>&lt;script&gt;&amp;&quot;</p>"), std::string::npos) << page;
  EXPECT_NE(page.find("<li>&lt;b&gt;</li>"), std::string::npos);
  EXPECT_NE(page.find("<code>&lt;/script&gt;&lt;x&gt;</code>"), std::string::npos);
  // A self-contained page holds this data inside a script element, where a closing tag in a
  // topic's text would end the script early.
  EXPECT_EQ(site.at(std::string(tools::kSearchData)).find("</script"), std::string::npos);
}

TEST(DocumentLook, WritesOneFileThatHoldsItsStyleAndScripts) {
  tools::HtmlOptions options;
  options.single = true;
  options.self_contained = true;
  options.author_style = "main { color: red; }";
  tools::Diagnostics diagnostics;
  const tools::Compiled compiled = tools::CompileSource("@title T\n@topic HELP\nh\n", diagnostics);
  const tools::DocumentLayout layout = compiled.Layout();
  tools::HtmlSite html(compiled.document, layout, options);
  // Asked before any Write: the list of files follows from the document and the options alone.
  EXPECT_EQ(html.Files(), std::vector<std::string>{"index.html"});
  const std::string page =
      Export("@title T\n@topic HELP\n[A]\n@topic A\na\n", options).at("index.html");
  // No script or stylesheet may be loaded from another file.
  EXPECT_EQ(page.find(" src="), std::string::npos);
  EXPECT_EQ(page.find("rel=\"stylesheet\""), std::string::npos);
  // Every inline block is named in the policy by its hash.
  const std::string policy = page.substr(page.find("Content-Security-Policy"), 600);
  // Each quoted hash takes 53 characters, so the 600 taken above have room for a handful of
  // blocks. A page with many more would need a longer piece.
  for (const std::string open : {"<style>", "<script>"}) {
    const std::string close = "</" + open.substr(1);
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
      const std::size_t begin = at + open.size();
      // The hash covers exactly the bytes between the tags, line ends included. One byte more or
      // less gives another hash, and the browser would then refuse the block.
      const std::string block = page.substr(begin, page.find(close, begin) - begin);
      EXPECT_NE(policy.find(tools::PolicyHash(block)), std::string::npos) << block.substr(0, 80);
    }
  }
  EXPECT_NE(page.find("<style>main { color: red; }</style>"), std::string::npos);
  // The search index, whole, as a script of its own.
  const std::string data = Between(page, "<script>window.zediruSearch = [", "</script>");
  EXPECT_TRUE(data.ends_with("}\n];\n</script>")) << data;
  // The array is closed once, so the index was written as one piece of script and not as several
  // arrays.
  EXPECT_EQ(Occurrences(data, "\n];"), 1u) << data;
  // On a single page, a link leads to the topic's anchor and not to a file.
  EXPECT_NE(page.find("<a href=\"#a\">A</a>"), std::string::npos);
}

// The 32 bytes of a SHA-256 digest make 44 base64 characters, the last of them a padding sign, and
// the single quotes belong to the policy's syntax. The 1000 bytes go through many blocks: 15 whole
// ones of 64 leave 40, which with the end bit's byte and the 8 bytes of length fit in a sixteenth.
TEST(PolicyHash, IsTheBase64OfSha256) {
  const struct {
    std::string bytes, hash;
  } cases[] = {
      {"", "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"},
      {"abc", "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='"},
      // 56 bytes: the length needs a block of its own.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "'sha256-JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE='"},
      {std::string(1000, 'a'), "'sha256-Qe3s5C1j6Nm/UVqbppMuHCDLyfWl0TRkWttdsblzfqM='"},
  };
  for (const auto& c : cases) EXPECT_EQ(tools::PolicyHash(c.bytes), c.hash) << c.bytes.size();
}

}  // namespace
