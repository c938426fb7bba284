// The compiler: the bytes each construct gives, and the errors it stops on.
#include "tools/source/source_compiler.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/command_line.h"
#include "tools/export/text_export.h"

namespace {

// Compiles small sources and compares the result with exact document bytes, with the full printed
// findings, or with the text a reader would see. Compile hands back the document and, on request,
// the findings, and leaves judging them to the caller; Shown fails the test on any finding and
// exports the document as text. Most tests are tables of cases run through one of these two, with
// the case's name printed on failure. The later ones cover navigation, the index and the limits on
// what values may write.
std::string Compile(const std::string& source, std::string* findings = nullptr) {
  tools::Diagnostics diagnostics;
  const tools::Compiled compiled = tools::CompileSource(source, diagnostics);
  std::ostringstream out;
  diagnostics.Print(out, "t.zhs");
  if (findings != nullptr) *findings = out.str();
  return compiled.document;
}

// Document bytes, written with the codes spelled out.
std::string Bytes(std::initializer_list<std::string> parts) {
  // Joining std::string parts keeps zero bytes, and ending a literal at a part's edge stops a hex
  // escape from taking in the letter after it.
  std::string bytes;
  for (const std::string& part : parts) bytes += part;
  return bytes;
}
const std::string kNl = "\r\n";
const std::string kHead = "\x10";
// The 10 that usually follows is written apart in the tables, because @end can change the closing
// byte or leave it out.
const std::string kEnd = "\x11\r";  // end marker and closing byte
// Makes one raw byte, not digits: Count(13) is a carriage return.
std::string Count(int count) { return std::string(1, static_cast<char>(count)); }

TEST(CompileSource, WritesEachConstructAsItsBytes) {
  // An expected document reads as the title and a line end, then for each topic 16, the name, the
  // count byte, a line end, the text, 17 and the closing byte. In the comment case, A counts 3 for
  // x, the blank line and y: the comment leaves no line behind, and the blank lines before @topic
  // B are dropped. The \& in B writes nothing but makes its line count, so blank lines can be kept
  // on purpose.
  const struct {
    // In the case of odd bytes, end=65 puts an A where the title's line end has its 10, and
    // count=7 overrides the computed count. The @bytes with no text adds nothing between the
    // topics, and close=none leaves 17 as the last byte. In the case of a value set again, each
    // @value takes what the latest @set before it gave, so the lines read 1 and 2.
    std::string what, source, bytes;
  } cases[] = {
      {"title, heading, computed count, end", "@title T\n@topic A\nx\ny\n",
       Bytes({"T", kNl, kHead, "A", Count(2), kNl, "x", kNl, "y", kEnd, "\n"})},
      {"markup", "@title T\n@topic A\n[L] {u} *h* ~\n",
       Bytes({"T", kNl, kHead, "A", Count(1), kNl, "\x14L\x14 \x12u\x12 \x13h\x13 ~", kEnd, "\n"})},
      {"escapes and glyphs", "@title T\n@topic A\n\\[\\]\\{\\}\\*\\\\\\#\\@\\& é│☺►\\x00\n",
       Bytes({"T", kNl, kHead, "A", Count(1), kNl, "[]{}*\\#@ \x82\xB3\x01\x10",
              std::string(1, '\0'), kEnd, "\n"})},
      {"markup is plain in names and titles", "@title *T~\n@topic [A]*\nx\n",
       Bytes({"*T~", kNl, kHead, "[A]*", Count(1), kNl, "x", kEnd, "\n"})},
      {"comments and blank lines at a topic's end vanish",
       "# c\n@title T\n\n@topic A\nx\n\n# c\ny\n\n\n@topic B\n\\&\n",
       Bytes({"T", kNl, kHead, "A", Count(3), kNl, "x", kNl, kNl, "y", kEnd, "\n", kHead, "B",
              Count(1), kNl, kEnd, "\n"})},
      {"a first topic of 13 lines counts 14, a later one 13",
       "@title T\n@topic A\n" +
           std::string(26, '\n').replace(0, 26, "a\na\na\na\na\na\na\na\na\na\na\na\na\n") +
           "@topic B\n" + "b\nb\nb\nb\nb\nb\nb\nb\nb\nb\nb\nb\nb\n",
       Bytes({"T", kNl, kHead, "A", Count(14), kNl,
              "a\r\na\r\na\r\na\r\na\r\na\r\na\r\na\r\na\r\na\r\na\r\na\r\na", kEnd, "\n", kHead,
              "B", Count(13), kNl, "b\r\nb\r\nb\r\nb\r\nb\r\nb\r\nb\r\nb\r\nb\r\nb\r\nb\r\nb\r\nb",
              kEnd, "\n"})},
      {"options state odd bytes exactly",
       "@title(end=65) T\n@bytes \\x0A\n@topic(count=7,end=66) "
       "A\nx\\x0D\\x43y\n@end(close=68)\n@bytes\n"
       "@topic B\n@end(close=none)\n",
       Bytes({"T\rA\n", kHead, "A", Count(7),
              "\rBx\rCy\x11"
              "D",
              kHead, "B", Count(1), kNl, "\x11"})},
      {"a topic without an end marker", "@title T\n@topic A\nx\n@end(marker=none)\n",
       Bytes({"T", kNl, kHead, "A", Count(1), kNl, "x"})},
      {"a source line ending in CR LF", "@title T\r\n@topic A\r\nx\r\n",
       Bytes({"T", kNl, kHead, "A", Count(1), kNl, "x", kEnd, "\n"})},
      // A value is lexed as the place it stands in lexes: markup in text,
      // itself in names and the title.
      {"values in the title, a name, a text line and a link",
       "@set P *tar*\n@set V 1.2\n@title @value{P} @value{V}\n@topic @value{P}\n"
       "@value{V} [@value{P}] {@value{V}}\n",
       Bytes({"*tar* 1.2", kNl, kHead, "*tar*", Count(1), kNl,
              "1.2 \x14\x13tar\x13\x14 \x12"
              "1.2\x12",
              kEnd, "\n"})},
      {"a value set again", "@set V 1\n@title T\n@topic A\n@value{V}\n@set V 2\n@value{V}\n",
       Bytes({"T", kNl, kHead, "A", Count(2), kNl, "1", kNl, "2", kEnd, "\n"})},
      {"not a value", "@title T\n@topic A\na@b @value{} @value{x y}\n",
       Bytes({"T", kNl, kHead, "A", Count(1), kNl, "a@b @value\x12\x12 @value\x12x y\x12", kEnd,
              "\n"})},
  };
  for (const auto& c : cases) {
    std::string findings;
    EXPECT_EQ(Compile(c.source, &findings), c.bytes) << c.what;
    // Checked besides the bytes, since a source can give the right document and still draw a
    // warning.
    EXPECT_EQ(findings, "") << c.what;
  }
}

TEST(CompileSource, CountByteStaysWithinItsByte) {
  std::string source = "@title T\n@topic A\n";
  // The 300 lines are more than one byte can count; cut to a byte, 300 would read as 44.
  for (int line = 0; line < 300; ++line) source += "x\n";
  const std::string document = Compile(source);
  // The title, its line end, the 16 and the name A fill offsets 0 to 4, so the count is at 5. The
  // cast is needed because a signed char would compare as -1.
  EXPECT_EQ(static_cast<unsigned char>(document[5]), 255);
}

TEST(CompileSource, StopsOnErrorsAtTheirPlace) {
  // Places are a line and a character column, both from 1, and point at the cause: in "@bytes ab►"
  // the glyph is character 10. For something left out they point just past the directive, so an
  // empty @title is told at column 7.
  const struct {
    std::string what, source, findings;
  } cases[] = {
      {"no title", "@topic A\nx\n",
       "t.zhs:1:1: error: the source must begin with its @title line: the document's first line is "
       "its title; write @title TEXT before this line\n"},
      {"second title", "@title T\n@title U\n",
       "t.zhs:2:1: error: the title is given once, before the first topic\n"},
      {"empty title", "@title\n", "t.zhs:1:7: error: the title needs at least one character\n"},
      {"text before a topic", "@title T\nhello\n",
       "t.zhs:2:1: error: text outside a topic (a text line belongs after @topic)\n"},
      {"stray lines, once up to the next directive",
       "@title T\n@topic A\nx\n@end\nstray\n\nmore\n@bytes\nagain\n",
       "t.zhs:5:1: error: text outside a topic (a text line belongs after @topic)\n"
       "t.zhs:9:1: error: text outside a topic (a text line belongs after @topic)\n"},
      {"unknown directive", "@title T\n@topci A\n",
       "t.zhs:2:1: error: unknown directive @topci: the directives are @title, @topic, @end, "
       "@bytes, @include, @set, @navigation, @index, @printindex, @if and @example; write \\@ for "
       "a text line that begins with @\n"},
      {"no code-page-437 form", "@title T\n@topic A\nab – c\n",
       "t.zhs:3:4: error: '–' (U+2013) has no code-page-437 form; write - in its place\n"},
      {"a glyph the viewer never shows", "@title T\n@topic A\nab◄\n",
       "t.zhs:3:3: error: '◄' is byte 17, the end marker, which the viewer never shows: write "
       "\\x11 "
       "for the raw byte\n"},
      {"invalid UTF-8", "@title T\n@topic A\nab\xFF\n",
       "t.zhs:3:3: error: the source is not valid UTF-8 here\n"},
      {"tab", "@title T\n@topic A\n\tx\n",
       "t.zhs:3:1: error: a tab has no code-page-437 form: use spaces\n"},
      {"unknown escape", "@title T\n@topic A\nx\\q\n", "t.zhs:3:2: error: unknown escape \\q\n"},
      {"short hex escape", "@title T\n@topic A\nx\\x4\n",
       "t.zhs:3:2: error: \\x takes two hex digits\n"},
      {"tilde escape", "@title T\n@topic A\n\\~ 5 minutes\n",
       "t.zhs:3:1: error: a tilde cannot be shown: its byte is the rule marker; write the word it "
       "stands for (about, home, not)\n"},
      {"tilde escape before a slash", "@title T\n@topic A\nsee \\~/.config\n",
       "t.zhs:3:5: error: a tilde cannot be shown: its byte is the rule marker; write $HOME/ for "
       "~/\n"},
      {"13 in a name", "@title T\n@topic A\\x0DB\n",
       "t.zhs:2:9: error: a name cannot hold code 13: it ends the heading line\n"},
      {"13 in the title", "@title T\\x0DU\n",
       "t.zhs:1:9: error: a code 13 here would end the title\n"},
      {"a lone end marker in text", "@title T\n@topic A\nab\\x11cd\n",
       "t.zhs:3:3: error: this code 17 ends the topic early (\\x11\\x11 is a pair that "
       "vanishes)\n"},
      {"a line end swallows the end marker", "@title T\n@topic A\nab\\x0D\n",
       "t.zhs:3:3: error: the end marker is swallowed: a line end just before skips it, or a code "
       "17 pairs with it\n"},
      {"code 16 between topics", "@title T\n@topic A\nx\n@bytes ab►\n",
       "t.zhs:4:10: error: a code 16 between topics would begin a heading\n"},
      {"bad option", "@title T\n@topic(count=300) A\n",
       "t.zhs:2:8: error: option count=300 is not key=value with a value 0-255 or none\n"},
      {"unknown option", "@title T\n@topic(close=1) A\n",
       "t.zhs:2:1: error: @topic has no option close\n"},
      {"closing byte 17", "@title T\n@topic A\n@end(close=17)\n",
       "t.zhs:3:1: error: the closing byte cannot be 17: 17 17 vanishes and the topic goes on\n"},
      {"misread heading", "@title T\n@topic(count=5,end=13) A\n",
       "t.zhs:2:1: error: a heading whose 13 is followed by 13 needs count=13\n"},
      {"a value no @set gave", "@set VERSION 1\n@title T\n@topic A\nv@value{VERSON} @value{X}\n",
       "t.zhs:4:2: error: @value{VERSON}: no @set before gives it a value; did you mean "
       "'VERSION'?\n"
       "t.zhs:4:17: error: @value{X}: no @set before gives it a value; give it a value first with "
       "@set X VALUE\n"},
      {"a finding after a value stands at its source column",
       "@set LONG a long value\n@title T\n@topic A\n@value{LONG} \\x11x\n",
       "t.zhs:4:14: error: this code 17 ends the topic early (\\x11\\x11 is a pair that "
       "vanishes)\n"},
      {"a bad name to set", "@set 1.2 x\n@set\n@title T\n@topic A\nx\n",
       "t.zhs:1:6: error: @set 1.2: a value's name is letters, digits, - and _; write @set NAME "
       "VALUE\n"
       "t.zhs:2:5: error: @set names no value; write @set NAME VALUE\n"},
      {"text after a closed file", "@title T\n@topic A\n@end(close=none)\n@topic B\nx\n",
       "t.zhs:4:1: error: nothing can follow a topic whose end marker is missing or ends the "
       "file\n"},
  };
  for (const auto& c : cases) {
    std::string findings;
    // The document is ignored here, as what counts is the report.
    Compile(c.source, &findings);
    // The whole report is compared, so a follow-on finding fails the case as much as a missing
    // one.
    EXPECT_EQ(findings, c.findings) << c.what;
  }
}

// What a reader sees of a source's document: its text export.
std::string Shown(const std::string& source) {
  tools::Diagnostics diagnostics;
  const tools::Compiled compiled = tools::CompileSource(source, diagnostics);
  std::ostringstream out;
  diagnostics.Print(out, "t.zhs");
  // Warnings count too, so each source passed here has to compile without a word.
  EXPECT_EQ(out.str(), "") << source;
  return tools::ExportText(compiled.document, compiled.Layout());
}

TEST(CompileSource, NavigationEndsEveryTopicWithLinksInSourceOrder) {
  // The blank lines that end A are dropped before the links are added, which leaves one blank line
  // above them. HELP stands last and stays last: its name gives it no special place. A First link
  // appears when the first topic is not already the Previous one, so B has none and HELP has one.
  EXPECT_EQ(Shown("@title T\n@navigation\n@topic A\na\n\n\n@topic B\nb\n@topic HELP\nc\n"),
            "T\n\nA\n=\n\na\n\nNext: B\n\nB\n=\n\nb\n\nPrevious: A   Next: HELP\n\n"
            "HELP\n====\n\nc\n\nPrevious: B   First: A\n");
  // Too wide for one line: a link a line.
  const std::string longer(30, 'L');
  // The names are 31 characters long. In the third topic, Previous and Next on one line would take
  // 10 + 31 + 3 + 6 + 31 = 81 columns, so each link gets its own line. The topics beside it have
  // one short link and stay on one line.
  EXPECT_EQ(Shown("@title T\n@navigation\n@topic A\n@topic " + longer + "1\n@topic " + longer +
                  "2\n@topic " + longer + "3\n"),
            "T\n\nA\n=\n\n\nNext: " + longer + "1\n\n" + longer + "1\n" + std::string(31, '=') +
                "\n\n\nPrevious: A   Next: " + longer + "2\n\n" + longer + "2\n" +
                std::string(31, '=') + "\n\n\nPrevious: " + longer + "1\nNext: " + longer +
                "3\nFirst: A\n\n" + longer + "3\n" + std::string(31, '=') +
                "\n\n\nPrevious: " + longer + "2   First: A\n");
}

TEST(CompileSource, PrintIndexListsEveryTermUnderItsLetter) {
  // Terms that differ in case are one entry, shown as first written, with the topics in source
  // order: "keys" and "Keys" give "keys  HELP KEYS". Markup is left out of the entry and does not
  // affect its place, so *Alt* keys stands under A, before apple.
  EXPECT_EQ(Shown("@title T\n@topic HELP\nh\n@index keys, *Alt* keys\n@topic KEYS\nk\n"
                  "@index Keys, apple\n@printindex INDEX\n"),
            "T\n\nHELP\n====\n\nh\n\nKEYS\n====\n\nk\n\nINDEX\n=====\n\n"
            "A\n  Alt keys  HELP\n  apple  KEYS\n\nK\n  keys  HELP KEYS\n");
}

// However many terms and topics, each index topic keeps within the
// limits (with room for navigation) and leads to the next, so the whole
// document checks clean.
TEST(CompileSource, PrintIndexSplitsAcrossTopicsWithinTheLimits) {
  std::string source = "@title T\n@navigation\n@topic HELP\nh\n";
  for (int topic = 0; topic < 120; ++topic) {
    source += "@topic T" + std::to_string(topic) + "X\nt\n@index common";
    // Topic 0 adds t0 to t5, topic 1 adds t6 to t11, up to t719. With "common", which all 120
    // topics share, this tries both many entries and one entry with very many links.
    for (int term = 0; term < 6; ++term) source += ", t" + std::to_string(topic * 6 + term);
    source += "\n";
  }
  source += "@printindex INDEX\n";
  tools::Diagnostics diagnostics;
  // Checks both sides, and the empty report asserted below means that no limit drew even a
  // warning.
  tools::CheckSource(source, diagnostics);
  std::ostringstream out;
  diagnostics.Print(out, "t.zhs");
  EXPECT_EQ(out.str(), "");
  const std::string shown = Shown(source);
  // Asks for a third index topic without fixing how many there are, so a change in how entries are
  // divided need not break the test.
  EXPECT_NE(shown.find("\nINDEX (3)\n"), std::string::npos);
  // Shows that the first part of the index leads on to the second.
  EXPECT_NE(shown.find("Continued in INDEX (2)."), std::string::npos);
}

TEST(CompileSource, IndexDirectivesStopOnErrorsAtTheirPlace) {
  // In "@index a, , b" the empty term is told at column 11, the comma that ends it. The term ** is
  // not empty as text, but its two marks enclose nothing, so it has an error of its own.
  const struct {
    std::string what, source, findings;
  } cases[] = {
      {"@index outside a topic", "@title T\n@index x\n@topic A\nx\n",
       "t.zhs:2:1: error: @index stands in a topic's text: its terms lead to that topic\n"},
      {"an empty term", "@title T\n@topic A\n@index a, , b\n",
       "t.zhs:3:11: error: an empty index term; write @index TERM[, TERM...]\n"},
      {"a term that shows nothing", "@title T\n@topic A\n@index a, **\n",
       "t.zhs:3:11: error: an index term shows nothing; write @index TERM[, TERM...]\n"},
      {"@printindex with no name", "@title T\n@topic A\nx\n@printindex\n",
       "t.zhs:4:12: error: @printindex needs the name of the index's topic; write @printindex "
       "NAME\n"},
      {"@navigation with text", "@title T\n@navigation on\n@topic A\nx\n",
       "t.zhs:2:13: error: @navigation takes no text\n"},
  };
  for (const auto& c : cases) {
    std::string findings;
    Compile(c.source, &findings);
    EXPECT_EQ(findings, c.findings) << c.what;
  }
}

}  // namespace

// Values stop growing at the longest a line holds: the one @value that
// would pass it is told, once, and a value past it is left empty, so that
// what is made of it tells nothing more and stays small.
TEST(CompileSource, ValuesStopAtTheLongestALineHolds) {
  // One of these fits in a line of at most 32,767 bytes and two do not.
  const std::string half(20000, 'a');
  // Cut to 32,760 bytes and followed by the seven digits 1234567, it makes a value of exactly
  // 32,767, which must still be taken.
  const std::string most(32767, 'a');
  std::string uses, names;
  for (int use = 0; use < 1000; ++use) {
    uses += "@value{A}\n";
    // The number makes each topic's name different, so that no finding about repeated names mixes
    // with the one under test. Each use takes two lines here, against one in uses.
    names.append("@topic @value{A}").append(std::to_string(use)).append("\nx\n");
  }
  const struct {
    std::string what, source, findings;
    // An upper bound with some room, not an exact size. It is 100 where the values are left empty,
    // and about 20,000 where the first use is kept and the rest dropped.
    std::size_t document_most;
  } cases[] = {
      {"a value just at the limit",
       "@title T\n@set A " + most.substr(0, 32760) +
           "\n@set B @value{A}1234567\n@topic HELP\n"
           "@value{B}\n",
       "", 33000},
      {"a value made of two too long",
       "@title T\n@set A " + half +
           "\n@set B @value{A}@value{A}\n@set C @value{B}@value{B}\n"
           "@topic HELP\n@value{C}@value{B}\n",
       "t.zhs:3:17: error: @value{A} would take this past 32,767 bytes, the most a value, a name "
       "or a line holds: it and the values after it are left out\n",
       100},
      {"a value and text after it too long",
       "@title T\n@set A " + most.substr(0, 32000) + "\n@set B @value{A}" + std::string(800, 'b') +
           "\n@topic HELP\n@value{B}\n",
       "t.zhs:3:8: error: the value is longer than 32,767 bytes, the most a value holds: it is "
       "left empty\n",
       100},
      {"a line of values",
       "@title T\n@set A " + half + "\n@topic HELP\n@value{A} @value{A} @value{A}\n",
       "t.zhs:4:11: error: @value{A} would take this past 32,767 bytes, the most a value, a name "
       "or a line holds: it and the values after it are left out\n",
       20100},
      {"a name of values", "@title T\n@set A " + half + "\n@topic @value{A}@value{A}\n",
       "t.zhs:3:17: error: @value{A} would take this past 32,767 bytes, the most a value, a name "
       "or a line holds: it and the values after it are left out\n",
       20100},
      // What values write in all is bounded too, in text lines and,
      // apart, in directives: the first @value past it is told.
      {"a value on every line", "@title T\n@set A " + half + "\n@topic HELP\n" + uses,
       "t.zhs:842:1: error: @value{A} would take what @value writes past 16,777,216 bytes in all, "
       "the most a source may have it write: it and every @value after it are left out\n",
       16800000 + uses.size()},
      {"a value in every name", "@title T\n@set A " + half + "\n" + names,
       "t.zhs:1679:8: error: @value{A} would take what @value writes past 16,777,216 bytes in "
       "all, the most a source may have it write: it and every @value after it are left out\n",
       16800000 + names.size()},
  };
  for (const auto& c : cases) {
    std::string findings;
    const std::string document = Compile(c.source, &findings);
    // The exact report shows that each limit is told once, although in the last two cases well
    // over a hundred uses follow the one that passes it.
    EXPECT_EQ(findings, c.findings) << c.what;
    // Guards against values that are reported as left out but written all the same, which the
    // findings alone would not show.
    EXPECT_LE(document.size(), c.document_most) << c.what;
  }
}
