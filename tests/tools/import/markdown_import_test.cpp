// Markdown import: what each construct becomes in the source, and that
// every source it writes passes check.
#include "tools/import/markdown_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/command_line.h"

namespace {

using tools::MarkdownFile;

// Imports the files, then runs the checker over the resulting source, so a test that calls this
// also proves that the source passes. The checks here are EXPECTs and ADD_FAILUREs, which let the
// call go on: the source comes back even when one fails.
std::string Import(const std::vector<MarkdownFile>& files,
                   std::vector<tools::Diagnostics>* findings_out = nullptr) {
  std::vector<tools::Diagnostics> findings;
  std::string source = tools::ImportMarkdown(files, findings);
  // One set of findings per file, which is what lets a caller read findings[0] as those of its
  // first file. What the importer itself reports is not judged here, only handed on.
  EXPECT_EQ(findings.size(), files.size());
  tools::Diagnostics checked;
  tools::CheckSource(source, checked);
  EXPECT_EQ(checked.ErrorCount(), 0u) << source;
  // Every item counts as a failure, warnings included, so this is stricter than the error count
  // above. A test that expects a checker warning has to call ImportMarkdown itself.
  for (const tools::Diagnostic& item : checked.Items()) {
    ADD_FAILURE() << item.place.line << ": " << item.message << "\n" << source;
  }
  if (findings_out != nullptr) *findings_out = std::move(findings);
  return source;
}

// The name doc.md is part of what tests expect: text before the first heading becomes topic DOC,
// and the warning for an unknown anchor names the file.
std::string Import(std::string_view markdown,
                   std::vector<tools::Diagnostics>* findings_out = nullptr) {
  return Import({{"doc.md", markdown}}, findings_out);
}

// Each row goes through Import, so it must also pass the checker without a warning. In the aligned
// table, widths are counted without the asterisks, which take no column on the screen: Left is 4
// wide plus one space, Right 5 plus two, Mid 3 plus one, hence rules of 5, 7 and 4. The c centred
// under Mid has one space of padding before it, and the one after it is dropped at the line's end.
TEST(MarkdownImport, BecomesTheSourcePieces) {
  struct Case {
    const char* what;
    const char* markdown;
    // A piece may span several lines, and its line feeds pin the blank lines and the line ends
    // too.
    std::vector<const char*> pieces;  // each in the source, in this order
  };
  // The rows on names follow from how the viewer searches: a link stops at the first heading its
  // name begins. INSTALL begins the earlier INSTALL ON LINUX, so a link to it would land there,
  // and the topic becomes INSTALL (2). HELPERS would likewise catch a search for HELP, as the HELP
  // topic stands after it, so it becomes ABOUT HELPERS. A highlight before a link is dropped
  // because each marker shifts the drawn link by one column.
  const Case cases[] = {
      {"headings are topics, the first one first, listing the next level",
       "# Tool\nIntro.\n## Usage\nUse it.\n### Flags\nF.\n## Bugs\nB.\n",
       {"@title Tool\n\n@topic TOOL\n*Tool*\n\nIntro.\n\n• [USAGE]\n• [BUGS]\n",
        "@topic USAGE\n*Usage*\n\nUse it.\n\n• [FLAGS]\n", "@topic FLAGS\n*Flags*\n\nF.\n",
        "@topic BUGS\n*Bugs*\n\nB.\n", "@topic HELP\n", "Back to [TOOL]."}},
      {"text before the first heading is a topic named after the file",
       "Badges.\n# Title\nx\n",
       {"@title Title\n\n@topic DOC\nBadges.\n\n• [TITLE]\n", "@topic TITLE\n*Title*\n\nx\n"}},
      {"a link to a heading by its anchor shows the topic's name",
       "# A\nSee [the flags](#flags--options) or [Flags & options].\n## Flags & options\nx\n\n"
       "[Flags & options]: #flags--options\n",
       {"See the flags ([FLAGS & OPTIONS]) or [FLAGS & OPTIONS].\n"}},
      {"an anchor keeps letters past ASCII and drops signs",
       "# A\n[x](#café--notes-) [y](#v2--rocket)\n## Café — notes 🚀\nz\n## v2 🚀 Rocket\nw\n",
       {"x ([CAFé -- NOTES ?]) y ([V2 ? ROCKET])"}},
      {"<a name> and id anchors lead to the heading after them or their section",
       "# A\n[f](#formats) [i](#Inline) [d](#deep) [h](#in-heading)\n\n"
       "<a name=\"formats\" />\n\n## Output Formats\nx <span id='inline'>y</span>\n"
       "<div id=deep>z</div>\n\n## <a name=\"in-heading\"></a>Last\n",
       {"f ([OUTPUT FORMATS]) i ([OUTPUT FORMATS]) d ([OUTPUT FORMATS]) h ([LAST])\n"}},
      {"repeated headings get anchors -1 and names (2)",
       "# A\n[second](#usage-1)\n## Usage\nx\n## Usage\ny\n",
       {"second ([USAGE (2)])", "@topic USAGE\n*Usage*\n\nx\n",
        "@topic USAGE (2)\n*Usage*\n\ny\n"}},
      {"a name that begins an earlier one is made another",
       "# Install on Linux\nx\n# Install\ny\n",
       {"@topic INSTALL ON LINUX\n", "@topic INSTALL (2)\n"}},
      {"no heading takes the help topic's name",
       "# HELP\nx\n## Helpers\ny\n",
       {"@topic ABOUT HELP\n*HELP*\n", "@topic ABOUT HELPERS\n*Helpers*\n", "@topic HELP\n"}},
      {"names are in capitals, small letters past ASCII as they are",
       "# Output Formats\n## Ünïcode ça\n",
       {"@topic OUTPUT FORMATS\n", "@topic ÜNïCODE çA\n"}},
      {"emphasis is a highlight that closes at each line's end",
       "# A\n*one two three four five six seven eight nine ten eleven twelve thirteen "
       "fourteen fifteen* **b**\n",
       {"*one two", "thirteen*\n*fourteen fifteen b*\n"}},
      {"no highlight stands before a link on its line", "# A\n*x* [A](#a) *y*\n", {"x [A] *y*\n"}},
      {"code spans keep their text, escaped",
       "# A\n`a*b [c] {d} \\e`\n",
       {"a\\*b \\[c\\] \\{d\\} \\\\e\n"}},
      {"code blocks are examples of their lines exactly, tabs as spaces",
       "# A\n```\n#!/bin/sh\n@x [y] *z* {w} \\\n\n\tx\n```\n",
       {"@topic A\n*A*\n\n@example\n#!/bin/sh\n@x [y] *z* {w} \\\n\n        x\n@end example\n"}},
      {"an example in a list item takes its marker and indent",
       "# A\n- ```\n  a\n  b\n  ```\n",
       {"@example\n• a\n  b\n@end example\n"}},
      {"code an example cannot hold is escaped text",
       "# A\n    @end example\n    [x]\n",
       {"@topic A\n*A*\n\n\\@end example\n\\[x\\]\n"}},
      {"lists get bullets and indents",
       "# A\n- one\n- two\n  - deep\n\n3. c\n4. d\n",
       {"• one\n• two\n  • deep\n\n3. c\n4. d\n"}},
      {"a loose list keeps its items apart", "# A\n- one\n\n- two\n", {"• one\n\n• two\n"}},
      {"quotes get a bar", "# A\n> said\n", {"│ said\n"}},
      {"a thematic break is a rule", "# A\nx\n\n---\n\ny\n", {"x\n\n~\n\ny\n"}},
      {"tables become aligned columns",
       "# A\n| Left | Right | Mid |\n|:--|--:|:-:|\n| a | bb | c |\n| ddd | e | fff |\n",
       {"*Left* │ *Right* │ *Mid*\n─────┼───────┼────\n"
        "a    │    bb │  c\nddd  │     e │ fff\n"}},
      {"a table too wide for the text area lists each row",
       "# A\n| Name | Text |\n|--|--|\n| n | "
       "a very long cell that goes on and on past the width of the text area for sure |\n",
       {"• *Name:* n\n  *Text:* a very long cell"}},
      {"images become their alt text", "# A\n![a diagram](x.png) here\n", {"a diagram here\n"}},
      {"external links show their text and address",
       "# A\n[site](https://example.com/a%20b) <https://example.com> <me@example.com>\n"
       "[home](https://example.com/~me)\n",
       {"site (https://example.com/a b) https://example.com me@example.com home\n"
        "(https://example.com/%7Eme)\n"}},
      {"characters code page 437 lacks get their nearest",
       "# A\n“Quoted” — ā, ~/x… ☃\n\nabout~5\n",
       {"\"Quoted\" -- a, $HOME/x... ?\n\nabout≈5\n"}},
      {"the reserved glyphs are never written", "# A\n► ¶ ♪ ‼ ↕ ◄\n", {"> P ? !! | <\n"}},
      {"markup and line-start characters are escaped",
       "# A\n\\# not a heading [x] {y} @z\n\n@w\n",
       {"\\# not a heading \\[x\\] \\{y\\} @z\n\n\\@w\n"}},
      {"HTML loses its tags and comments",
       "# A\n<!-- hidden -->\n<p>shown &amp; kept</p>\n",
       {"@topic A\n*A*\n\nshown & kept\n"}},
      {"an empty section shows its heading", "# A\n## Empty\n", {"@topic EMPTY\n*Empty*\n"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const std::string source = Import(test.markdown);
    std::size_t at = 0;
    for (const char* piece : test.pieces) {
      const std::size_t found = source.find(piece, at);
      // An ASSERT leaves the whole test, so the rows after the first missing piece are not run.
      ASSERT_NE(found, std::string::npos) << "missing:\n" << piece << "\nin:\n" << source;
      // The next search starts at this piece's beginning, not past its end, so pieces may overlap,
      // and two equal pieces in a row would both match the same place.
      at = found;
    }
  }
}

TEST(MarkdownImport, WrapsParagraphsAtTheTextWidth) {
  // The words with their spaces come to 60 + 630 + 800 = 1,490 bytes, which need at least 21 lines
  // of 72. That is what the count of more than 20 at the end rests on.
  std::string words;
  for (int word = 0; word < 200; ++word) words += "word" + std::to_string(word) + " ";
  words += std::string(100, 'x');  // wider than a line: cut
  const std::string source = Import("# A\n" + words + "\n");
  // 14 is the length of the text searched for: 9 bytes for the topic line, 3 for the highlighted
  // heading and 2 line feeds. The walk so begins at the paragraph's first line.
  std::size_t lines = 0, at = source.find("@topic A\n*A*\n\n") + 14;
  // The paragraph ends at a blank line, where the break leaves before that line is counted, or at
  // a line that starts a directive.
  for (std::size_t end; (end = source.find('\n', at)) != std::string::npos && source[at] != '@';
       at = end + 1, ++lines) {
    const std::string line = source.substr(at, end - at);
    // Bytes stand for columns here only because the text is all ASCII.
    EXPECT_LE(line.size(), 72u) << line;
    if (line.empty()) break;
  }
  EXPECT_GT(lines, 20u);
}

TEST(MarkdownImport, SplitsLongSectionsWithNextLinks) {
  std::string markdown = "# Long\n";
  // Enough items for at least three parts, as the test looks for the links to the second and the
  // third.
  for (int line = 0; line < 1100; ++line) markdown += "- item " + std::to_string(line) + "\n";
  markdown += "\n## Under\nx\n";
  const std::string source = Import(markdown);
  EXPECT_NE(source.find("~\nNext: [LONG » 2]\n\n@topic LONG » 2\n"), std::string::npos);
  EXPECT_NE(source.find("Next: [LONG » 3]\n\n@topic LONG » 3\n"), std::string::npos);
  // The sections under it are listed at its end, in the last part.
  EXPECT_GT(source.find("• [UNDER]"), source.find("@topic LONG » 3"));

  // An example cut by a part's end closes there and opens again.
  std::string code = "# Code\n```\n";
  for (int line = 0; line < 700; ++line) code += "line " + std::to_string(line) + "\n";
  const std::string example = Import(code + "```\n");
  EXPECT_NE(example.find("@end example\n~\nNext: [CODE » 2]\n\n@topic CODE » 2\n@example\n"),
            std::string::npos)
      << example;

  // These links fill only about twenty lines, so it is their number that forces the split. The
  // viewer keeps 50 links for a topic, and 120 need three parts.
  std::string links = "# Links\n";
  for (int link = 0; link < 120; ++link) links += "[L](#links) ";
  EXPECT_NE(Import(links + "\n").find("Next: [LINKS » 3]"), std::string::npos);
}

TEST(MarkdownImport, NoCountByteCompletesALaterName) {
  // "STEP 1" of 50 lines has count byte "2": its heading reads "STEP 12".
  std::string markdown = "# Step 1\n";
  // The heading, a blank line, 46 items, a blank line and the link to STEP 12 make 50 lines, and
  // 50 is the code of the character 2. The piece expected below has a second blank line, which
  // makes 51 and turns the count byte into 3, so a search for STEP 12 no longer stops at STEP 1.
  for (int line = 0; line < 46; ++line) markdown += "- x\n";
  markdown += "# Step 12\ny\n";
  const std::string source = Import(markdown);
  EXPECT_NE(source.find("• x\n\n\n• [STEP 12]\n"), std::string::npos) << source;
}

TEST(MarkdownImport, LinksBetweenFiles) {
  // Link targets are resolved from the folder of the file that holds them, so b.md and ./b.md both
  // mean docs/b.md. The text before its first heading gives that file a topic B, with Part two
  // below it.
  const std::string source = Import({{"docs/a.md",
                                      "# Alpha\nSee [b](b.md), [its part](./b.md#part-two) and "
                                      "[c](../c.md).\n"},
                                     {"docs/b.md", "Before.\n## Part two\nx\n"}});
  EXPECT_NE(source.find("@topic CONTENTS\n• [ALPHA]\n• [B]\n  • [PART TWO]\n"), std::string::npos)
      << source;
  // The three forms of a link: a text that equals the topic's name in capitals becomes the bare
  // link, another text keeps its words with the link after them, and a file not among those
  // imported leaves its address as written.
  EXPECT_NE(source.find("See [B], its part ([PART TWO]) and c (../c.md).\n"), std::string::npos)
      << source;
}

TEST(MarkdownImport, WarnsOncePerCharacterAndUnknownAnchor) {
  std::vector<tools::Diagnostics> findings;
  Import("# A\n\nx — y\n\n— [gone](#nowhere)\n", &findings);
  ASSERT_EQ(findings.size(), 1u);
  const auto& items = findings[0].Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].place.line, 3u);
  EXPECT_EQ(items[0].message, "'—' (U+2014) is not in code page 437: written as '--'");
  EXPECT_EQ(items[1].place.line, 5u);
  EXPECT_EQ(items[1].message, "link to '#nowhere': doc.md has no heading of that anchor");
  EXPECT_EQ(findings[0].ErrorCount(), 0u);
}

TEST(MarkdownImport, OddInputStillChecks) {
  using namespace std::string_view_literals;
  const std::string_view inputs[] = {
      "",
      "\n\n",
      "<!-- only a comment -->\n",
      "# \n## \n",
      "#\n",
      "a\x01b\x1b[0m\r\n"sv,
      "# [x](#x) *y* `z`\n",
      "| a |\n|---|\n",
      "- \n-\n",
      "> # quoted heading\n> - list\n>   ```\n>   code\n>   ```\n",
      "# ~~struck~~ ~\n",
      "# "
      "name that is far too long to fit a link on a line of the text area, by far, really\n"
      "[x](#name-that-is-far-too-long-to-fit-a-link-on-a-line-of-the-text-area-by-far-really)\n",
  };
  // No output is compared. The test rests on the checks inside Import, which every input must
  // pass, the empty one too.
  for (const std::string_view input : inputs) {
    SCOPED_TRACE(input);
    Import(input);
  }
}

TEST(MarkdownImport, KeepsALongCodeLineWholeForTheCheckerToWarnAbout) {
  // 25 + 80 + 4 = 109 columns, well past the 72 of the text area. In a paragraph a word this long
  // would be cut, but an example keeps its lines exactly.
  const std::string line = "int main() { return call(" + std::string(80, 'a') + "); }";
  std::vector<tools::Diagnostics> findings;
  // Called directly because Import would fail on the one warning expected below.
  const std::string source =
      tools::ImportMarkdown({{{"doc.md", "# A\n```\n" + line + "\n```\n"}}}, findings);
  // The line feeds on both sides show that the line was neither wrapped nor indented.
  EXPECT_NE(source.find("\n" + line + "\n"), std::string::npos) << source;
  tools::Diagnostics checked;
  tools::CheckSource(source, checked);
  EXPECT_EQ(checked.ErrorCount(), 0u);
  EXPECT_EQ(checked.WarningCount(), 1u);
}

TEST(MarkdownImport, RefusesWhatIsNotUtf8Text) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view markdown;
    tools::Place place;
    const char* what;
  };
  const Case cases[] = {
      {"# A\nLatin-1 caf\xe9\n"sv, {2, 12}, "byte 0xE9"},
      {"a\0b\n"sv, {1, 2}, "a NUL byte"},
      {"cut at the end \xC3"sv, {1, 16}, "byte 0xC3"},
      {"a surrogate \xED\xA0\x80\n"sv, {1, 13}, "byte 0xED"},
      {"overlong \xC0\xAF\n"sv, {1, 10}, "byte 0xC0"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    std::vector<tools::Diagnostics> findings;
    // Refusal is total: the text before the bad byte gives no source either, and there is one
    // error, however many bytes of the sequence are wrong.
    EXPECT_EQ(tools::ImportMarkdown({{{"doc.md", item.markdown}}}, findings), "");
    ASSERT_EQ(findings.size(), 1u);
    ASSERT_EQ(findings[0].Items().size(), 1u);
    const tools::Diagnostic& error = findings[0].Items()[0];
    EXPECT_EQ(error.severity, tools::Severity::kError);
    EXPECT_EQ(error.message, std::string("this is not UTF-8 text: ") + item.what + " here");
    EXPECT_EQ(error.place.line, item.place.line);
    EXPECT_EQ(error.place.column, item.place.column);
  }
}

TEST(MarkdownImport, ReadsACharacterCutBetweenTwoChunks) {
  // The importer reads a chunk of 1 MiB at a time.
  for (const std::size_t lead : {(std::size_t{1} << 20) - 1, (std::size_t{1} << 20) - 2}) {
    std::string markdown = "# A\n";
    // Fills up to exactly lead bytes, the heading included, so the euro sign starts at offset
    // lead. With 2^20 - 1 one of its bytes falls in the first chunk and two in the next; with 2^20
    // - 2 it is two and one.
    markdown.append(lead - markdown.size(), 'x');
    markdown += "\xE2\x82\xAC and on\n";  // a euro sign, three bytes
    std::vector<tools::Diagnostics> findings;
    const std::string source = tools::ImportMarkdown({{{"doc.md", markdown}}}, findings);
    ASSERT_EQ(findings.size(), 1u);
    // Only errors are ruled out: the euro sign is not in code page 437, so a warning about it is
    // no failure.
    EXPECT_EQ(findings[0].ErrorCount(), 0u);
    EXPECT_NE(source.find("and on"), std::string::npos);
  }
}

}  // namespace
