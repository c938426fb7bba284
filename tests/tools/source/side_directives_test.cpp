// @example and @if: the bytes an example's lines give and where the site
// finds them, the lines each side reads, and the findings of both sides.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/command_line.h"
#include "tools/export/text_export.h"
#include "tools/source/source_compiler.h"

namespace {

// What `side` shows of `source` as text, which must compile cleanly.
std::string Shown(const std::string& source, tools::Side side = tools::Side::kTerminal) {
  tools::Diagnostics diagnostics;
  const tools::Compiled compiled = tools::CompileSource(source, diagnostics, nullptr, side);
  std::ostringstream out;
  diagnostics.Print(out, "t.zhs");
  // An empty print rules out warnings as well as errors. EXPECT lets the export go on, so a
  // failing test also shows the text that came out.
  EXPECT_EQ(out.str(), "") << source;
  return tools::ExportText(compiled.document, compiled.Layout());
}

// Every finding a check of `source` gives, both sides'.
std::string Findings(const std::string& source) {
  tools::Diagnostics diagnostics;
  // CheckSource is given no side: it reads the source for both, whereas CompileSource in Shown
  // compiles for the one it is passed.
  tools::CheckSource(source, diagnostics);
  std::ostringstream out;
  diagnostics.Print(out, "t.zhs");
  return out.str();
}

TEST(ExampleDirective, ShowsItsLinesAsWritten) {
  // Here lines is what stands between @example and @end example, and shown is what must come out.
  // A bare @end does not close the example, and @value{V} stays as typed although V is set. In the
  // blank-line case the lines end in a newline and the wrapper adds another, so a blank line is
  // left before the closing directive and must be kept.
  const struct {
    std::string what, lines, shown;
  } cases[] = {
      {"markup", "tar -c [-f ARCHIVE] {x} *.log", "tar -c [-f ARCHIVE] {x} *.log"},
      {"escapes and values", "\\[ \\x41 @value{V} \\", "\\[ \\x41 @value{V} \\"},
      {"what would be directives or comments", "@topic B\n# kept\n@end", "@topic B\n# kept\n@end"},
      {"blank lines, at its end too", "a\n\nb\n", "a\n\nb\n"},
      {"glyphs", "│ é ►", "│ é ►"},
  };
  for (const auto& c : cases) {
    // The line "after" shows that the example was closed and ordinary text goes on behind it.
    EXPECT_EQ(
        Shown("@title T\n@set V v\n@topic HELP\n@example\n" + c.lines + "\n@end example\nafter\n"),
        "T\n\nHELP\n====\n\n" + c.shown + "\nafter\n")
        << c.what;
  }
}

TEST(ExampleDirective, TellsTheSiteWhichLinesItHolds) {
  using Kind = tools::LineMark::Kind;
  tools::Diagnostics diagnostics;
  // The two examples in HELP touch, and the last closing line has extra blanks, which must not
  // keep it from closing.
  const tools::Compiled compiled = tools::CompileSource(
      "@title T\n@navigation\n@topic HELP\nx\n@example\na\n\nb\n@end example\n@example\nc\n"
      "@end example\n@topic B\n@example\nd\n@end  example  \n",
      diagnostics);
  ASSERT_EQ(diagnostics.ErrorCount(), 0u);
  const tools::LineMarks expected = {{0, 1, Kind::kExampleBegins}, {0, 2, Kind::kExample},
                                     {0, 3, Kind::kExample},       {0, 4, Kind::kExampleBegins},
                                     {0, 5, Kind::kNavigation},    {1, 0, Kind::kExampleBegins},
                                     {1, 1, Kind::kNavigation}};
  EXPECT_EQ(compiled.marks, expected);
}

TEST(SideDirectives, EachSideReadsItsOwnLinesAndTopics) {
  // The topic WEB and the link to it both stand in web blocks. If the terminal side read the link
  // without the topic, Shown would fail on a broken link.
  const std::string source =
      "@title T\n@navigation\n@topic HELP\nboth\n"
      "@if terminal\nALT-X leaves.\n@end if\n"
      "@if web\nClose the page. See [WEB].\n@end if\n"
      "@if web\n@topic WEB\nOnly here. Back to [HELP].\n@end if\n"
      "@topic LAST\nlast\n";
  // Navigation is built from the topics this side has, so HELP leads straight to LAST. LAST has no
  // First link, since its Previous already leads to the first topic.
  EXPECT_EQ(Shown(source),
            "T\n\nHELP\n====\n\nboth\nALT-X leaves.\n\nNext: LAST\n\n"
            "LAST\n====\n\nlast\n\nPrevious: HELP\n");
  EXPECT_EQ(Shown(source, tools::Side::kWeb),
            "T\n\nHELP\n====\n\nboth\nClose the page. See WEB.\n\nNext: WEB\n\n"
            "WEB\n===\n\nOnly here. Back to HELP.\n\nPrevious: HELP   Next: LAST\n\n"
            "LAST\n====\n\nlast\n\nPrevious: WEB   First: HELP\n");
  // An example in a block for the other side is passed over whole.
  EXPECT_EQ(Shown("@title T\n@topic HELP\n@if web\n@example\n@end if\n@end example\n@end if\nx\n"),
            "T\n\nHELP\n====\n\nx\n");
}

TEST(SideDirectives, ErrorsOnEitherSideAreFound) {
  // Each finding is told once even when both sides meet it, as with [NO]. Some cases also pin that
  // an error brings no others: the @example outside a topic still takes in the lines up to its
  // @end example. An @if with an unknown side opens no block, however, so its @end if is reported
  // too. In the last case both sides define W, and "lost" is outside a topic even for the side
  // that skipped the block before it.
  const struct {
    std::string what, source, findings;
  } cases[] = {
      {"a broken link on the web side",
       "@title T\n@topic HELP\nx\n@if web\nsee [NOWHERE]\n@end if\n",
       "t.zhs:5:5: error: link to 'NOWHERE': no topic has that name\n"},
      {"a broken link on the terminal side",
       "@title T\n@topic HELP\n@if terminal\n[GONE]\n@end if\n",
       "t.zhs:4:1: error: link to 'GONE': no topic has that name\n"},
      {"one finding for what both sides hold", "@title T\n@topic HELP\n[NO]\n@if web\nw\n@end if\n",
       "t.zhs:3:1: error: link to 'NO': no topic has that name\n"},
      {"a tilde in an example, told once",
       "@title T\n@topic HELP\n@example\ncd ~/src\n@end example\n",
       "t.zhs:4:4: error: an example cannot show a tilde: its byte is the viewer's rule marker; "
       "write $HOME/ for ~/\n"},
      {"an example line the viewer cuts",
       "@title T\n@topic HELP\n@example\n" + std::string(75, 'w') + "\n@end example\n",
       "t.zhs:4:73: warning: the line is wider than the 72 columns of the text area\n"},
      {"an example outside a topic", "@title T\n@example\n@topic X\n@end example\n@topic HELP\n",
       "t.zhs:2:1: error: @example stands in a topic's text\n"},
      {"an example with no end", "@title T\n@topic HELP\n@example\nx\n",
       "t.zhs:3:1: error: @example has no @end example; write @end example after the example's "
       "last line\n"},
      {"an end of no example", "@title T\n@topic HELP\n@end example\n",
       "t.zhs:3:1: error: @end example closes no @example\n"},
      {"an example with text", "@title T\n@topic HELP\n@example x\n@end example\n",
       "t.zhs:3:10: error: @example takes no text; the example's lines follow it, up to @end "
       "example\n"},
      {"an unknown side", "@title T\n@topic HELP\n@if print\n@end if\n",
       "t.zhs:3:5: error: @if takes terminal or web; write @if terminal or @if web\n"
       "t.zhs:4:1: error: @end if closes no @if\n"},
      {"a block in a block", "@title T\n@topic HELP\n@if web\n@if terminal\n@end if\n",
       "t.zhs:4:1: error: @if cannot stand inside another @if; close the one at line 3 with @end "
       "if first\n"},
      {"a block with no end", "@title T\n@topic HELP\n@if terminal\nx\n",
       "t.zhs:3:1: error: @if has no @end if; write @end if after its last line\n"},
      {"text after a block that ends its topic, on both sides",
       "@title T\n@topic HELP\n[W]\n@if web\n@topic W\nw\n@end if\nlost\n@if terminal\n"
       "@topic W\nt\n@end if\n",
       "t.zhs:8:1: error: text outside a topic (a text line belongs after @topic)\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Findings(c.source), c.findings) << c.what;
}

}  // namespace
