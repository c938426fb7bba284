// What check reports for small sources: each case is the whole source and
// every finding it must give, with its line and column.
#include "tools/check/document_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/command_line.h"
#include "tools/document/document_layout.h"
#include "tools/source/source_text.h"

namespace {

// Gives small documents to the checker and compares the findings it prints, with their severity,
// place and wording, against the full expected text. CheckOutput does this for a source held in a
// string: the checker fills a Diagnostics, which is printed under the name t.zhs, so that name
// opens each expected line. Later tests go beneath it, with a source whose text changes between
// passes and with random finished documents whose search results are worked out by plain string
// search. Those documents are also checked in pieces, which must give the same output as checking
// them whole.
std::string CheckOutput(const std::string& source) {
  tools::Diagnostics diagnostics;
  tools::CheckSource(source, diagnostics);
  std::ostringstream out;
  diagnostics.Print(out, "t.zhs");
  return out.str();
}

// Copies are joined with nothing between them, so text meant as lines brings its own newline:
// "x\n" taken 501 times is 501 lines, one more than a topic may hold.
std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int time = 0; time < times; ++time) repeated += text;
  return repeated;
}

// The expected findings are the complete output, each ending in a newline, so a finding too many
// fails a case just as a missing one does; an empty string means a clean source. The members are
// strings and not views because many table entries are joined from temporaries, which would be
// gone before the loop reads them.
struct Case {
  std::string what;
  std::string source;
  std::string findings;
};

// A document that needs nothing: its first topic is HELP.
constexpr const char* kClean = "@title T\n@topic HELP\nText.\n";

// This is the baseline for the other cases: title, HELP topic and one line of text raise nothing
// by themselves, so whatever a case reports comes from what it adds.
TEST(CheckSource, CleanDocumentHasNoFindings) { EXPECT_EQ(CheckOutput(kClean), ""); }

// Ends the finding for a bracket that looks like part of a command's synopsis rather than a
// mistyped link. On one and the same line [OPTIONS] gets it and [NOPE] does not.
const std::string kBracketHint = "write \\[ for a literal bracket\n";

// Expected findings stand in order of line and column, whatever order the checker comes upon them:
// the missing HELP topic, known only after all topics are read, is placed at the title, 1:8, and
// so comes before a warning at 2:12. Columns count characters of the source, not bytes: in "ab –
// [NOWHERE]" the dash takes three bytes, yet the bracket after it is at column 6.
TEST(CheckSource, ReportsEachFaultAtItsPlace) {
  // Exactly one star is blamed when their number is odd, and it is not simply the last one left
  // over: in "*.log files are *kept*" it is the first, so that the real pair stays a pair, while
  // in "*a*b*" it is the one at column 5.
  const std::string kLoneStar =
      "this highlight marker has no partner on its line: the viewer draws the rest of the line "
      "bright, and the lines below it up to the next pair of markers; write \\* for a star\n";
  // Two of the cases that use this also test the recovery. Topic A there is reached just by the
  // [A] that follows the open bracket; were that link swallowed, a warning that no link leads to A
  // would join the one error expected.
  const std::string kNoCloser =
      "this [ has no ] on its line; a link stays on one line; write \\[ for a literal bracket\n";
  // Expected at 1:1 and with no other finding beside it, both when a heading stands first and when
  // text does. The checker must not go on to judge topics and links in a source whose beginning it
  // cannot place.
  const std::string kNoTitle =
      "the source must begin with its @title line: the document's first line is its title; "
      "write @title TEXT before this line\n";
  // Width counts what is drawn, while places count what is written. A star, 72 letters, a star and
  // b draw 73 characters, and the warning points at b, source column 75. The text area ends at
  // screen column 75 and holds 72 columns, so it begins at 4: after 69 blanks the word HELP covers
  // columns 73 to 76, one too far, whereas "Note", 64 blanks and HELP are 72 characters and end at
  // 75 without a finding.
  const Case cases[] = {
      {"link to no topic", "@title T\n@topic HELP\nSee [NOWHERE] now.\n",
       "t.zhs:3:5: error: link to 'NOWHERE': no topic has that name\n"},
      // Topics of no text among those handed to the checker together.
      {"a finding before topics of no text",
       "@title T\n@topic HELP\nSee [B], [C] and [NOWHERE].\n@topic B\n@topic C\n",
       "t.zhs:3:18: error: link to 'NOWHERE': no topic has that name\n"},
      {"underscore link to no topic", "@title T\n@topic HELP\nA {word} here.\n",
       "t.zhs:3:3: error: the underscore link leads to 3 underscores: no topic has that name; "
       "write \\{ for a literal brace\n"},
      {"underscore link reaches its topic", "@title T\n@topic HELP\nA {word}.\n@topic ___\nx\n",
       ""},
      {"empty underscore link", "@title T\n@topic HELP\nA {} b.\n",
       "t.zhs:3:3: error: an underscore link needs at least one character between its markers\n"},
      {"duplicated name", "@title T\n@topic HELP\nx\n@topic HELP\ny\n",
       "t.zhs:4:1: error: topic 'HELP' is already defined at t.zhs:2:1, which the search always "
       "finds\n"},
      // Names of lengths too far apart are passed over before they are
      // compared: the one two edits short, spaces at its ends, is not.
      {"a misspelling two edits from a name with spaces at its ends",
       "@title T\n@topic HELP\n[ABCDEFGH] [abcdefgh] [ABCDEF] [ABCDEFGHIJK]\n@topic ABCDEFGHIJK\n"
       "x\n@topic  ABCDEF \\&\ny\n",
       "t.zhs:3:1: error: link to 'ABCDEFGH': no topic has that name; did you mean ' ABCDEF '?\n"
       "t.zhs:3:12: error: link to 'abcdefgh': no topic has that name; did you mean ' ABCDEF '?\n"
       "t.zhs:3:23: error: link to 'ABCDEF': no topic has that name; did you mean ' ABCDEF '?\n"
       "t.zhs:6:1: warning: no link leads to topic ' ABCDEF ', and it is neither the first topic "
       "nor HELP\n"},
      {"names given three times and twice, interleaved",
       "@title T\n@topic HELP\n[A]\n@topic A\nx\n@topic HELP\ny\n@topic A\nz\n@topic HELP\nw\n",
       "t.zhs:6:1: error: topic 'HELP' is already defined at t.zhs:2:1, which the search always "
       "finds\n"
       "t.zhs:8:1: error: topic 'A' is already defined at t.zhs:4:1, which the search always "
       "finds\n"
       "t.zhs:10:1: error: topic 'HELP' is already defined at t.zhs:2:1, which the search always "
       "finds\n"},
      {"name begins an earlier name", "@title T\n@topic HELPFUL\n[HELP]\n@topic HELP\ny\n",
       "t.zhs:4:1: error: the search for topic 'HELP' stops at the heading of topic 'HELPFUL' "
       "(at t.zhs:2:1), which comes earlier and begins with that name\n"},
      {"a later, longer name is fine", "@title T\n@topic HELP\n[HELPFUL]\n@topic HELPFUL\ny\n", ""},
      {"code 16 and a name in text before its heading",
       "@title T\n@topic HELP\n►KEYS [KEYS]\n@topic KEYS\ny\n",
       "t.zhs:3:1: error: code 16 followed by 'KEYS' stands here, before that topic's heading "
       "(at t.zhs:4:1): the search for it stops here\n"},
      {"no HELP topic", "@title T\n@topic START\nx\n",
       "t.zhs:1:8: error: the document has no HELP topic, which the help key shows\n"},
      // Without the title the first heading must not be read as the title,
      // which would make the rest of the findings up.
      {"no title before the topics", "@topic CONTENTS\n[HELP]\n@topic HELP\ny\n",
       "t.zhs:1:1: error: " + kNoTitle},
      {"text before the title", "hello\n\nmore\n@topic HELP\ny\n", "t.zhs:1:1: error: " + kNoTitle},
      // One slip, one error that names it: the bracket without its partner
      // is taken as the character, so the links after it stay as written.
      {"link over two lines", "@title T\n@topic HELP\nsee [HE\nLP] x\n",
       "t.zhs:3:5: error: " + kNoCloser},
      {"unclosed link", "@title T\n@topic HELP\nsee [HELP\n", "t.zhs:3:5: error: " + kNoCloser},
      {"a missing ]", "@title T\n@topic HELP\nsee [HELP for more,\nand [A].\n@topic A\n[HELP]\n",
       "t.zhs:3:5: error: " + kNoCloser},
      {"a [ inside a link", "@title T\n@topic HELP\nsee [HELP or [A].\n@topic A\n[HELP]\n",
       "t.zhs:3:5: error: " + kNoCloser},
      {"a ] that closes nothing", "@title T\n@topic HELP\nsee HELP] or {xy} }\n@topic _\n[HELP]\n",
       "t.zhs:3:9: error: this ] closes no [ on its line; write \\] for a literal bracket\n"
       "t.zhs:3:19: error: this } closes no { on its line; write \\} for a literal brace\n"},
      {"an underscore link left open", "@title T\n@topic HELP\na {word\n",
       "t.zhs:3:3: error: this { has no } on its line; an underscore link stays on one line; "
       "write \\{ for a literal brace\n"},
      {"raw link markers over two lines", "@title T\n@topic HELP\nsee \\x14HE\nLP\\x14 x\n",
       "t.zhs:3:5: error: the link pair spans lines: each pair stays on one line\n"
       "t.zhs:3:5: error: link to '': no topic has that name\n"},
      {"a raw link marker never closed", "@title T\n@topic HELP\nsee \\x14HELP\n",
       "t.zhs:3:5: error: the link is never closed\n"},
      {"text in brackets, as a synopsis has", "@title T\n@topic HELP\ntar [-f ARCHIVE] [FILE...]\n",
       "t.zhs:3:5: error: link to '-f ARCHIVE': no topic has that name; write \\[ for a literal "
       "bracket\n"
       "t.zhs:3:18: error: link to 'FILE...': no topic has that name; write \\[ for a literal "
       "bracket\n"},
      {"more of what a synopsis puts in brackets",
       "@title T\n@topic HELP\nls [OPTIONS] [=N] [:UID] [.MINOR] {A|c|d|r|t|u|x} [NOPE]\n",
       "t.zhs:3:4: error: link to 'OPTIONS': no topic has that name; " + kBracketHint +
           "t.zhs:3:14: error: link to '=N': no topic has that name; " + kBracketHint +
           "t.zhs:3:19: error: link to ':UID': no topic has that name; " + kBracketHint +
           "t.zhs:3:26: error: link to '.MINOR': no topic has that name; " + kBracketHint +
           "t.zhs:3:35: error: the underscore link leads to 12 underscores: no topic has that "
           "name; write \\{ for a literal brace\n"
           "t.zhs:3:51: error: link to 'NOPE': no topic has that name\n"},
      {"name over 100 bytes", "@title T\n@topic HELP\nx\n@topic " + std::string(101, 'N') + "\n",
       "t.zhs:4:1: error: the name is 101 bytes: the search is sure to find names of up to 100\n"
       "t.zhs:4:1: warning: no link leads to topic '" +
           std::string(40, 'N') + "...', and it is neither the first topic nor HELP\n"},
      {"line wider than the text area", "@title T\n@topic HELP\n*" + std::string(72, 'a') + "*b\n",
       "t.zhs:3:75: warning: the line is wider than the 72 columns of the text area\n"},
      {"link drawn past column 75", "@title T\n@topic HELP\n" + std::string(69, ' ') + "[HELP]\n",
       "t.zhs:3:70: warning: the link is drawn through column 76, past the text area's column 75\n"
       "t.zhs:3:74: warning: the line is wider than the 72 columns of the text area\n"},
      {"a line of exactly 72 columns", "@title T\n@topic HELP\n" + std::string(72, 'a') + "\n", ""},
      // A source line is cut where it passes the limit, and only the cut
      // is told of what stands on it; a line that values make longer is
      // told where its bytes pass it.
      {"a source line past what a line holds",
       "@title T\n@topic HELP\n" + std::string(32767, 'a') + "*[\\x\n",
       "t.zhs:3:73: warning: the line is wider than the 72 columns of the text area\n"
       "t.zhs:3:32768: error: the line is longer than 32,767 bytes, the most a line holds: it is "
       "cut there\n"},
      {"a finding after a value left out",
       "@title T\n@set A " + std::string(20000, 'a') +
           "\n@topic HELP\n@value{A} @value{A} [GONE]\n",
       "t.zhs:4:1: warning: the line is wider than the 72 columns of the text area\n"
       "t.zhs:4:11: error: @value{A} would take this past 32,767 bytes, the most a value, a name "
       "or a line holds: it and the values after it are left out\n"
       "t.zhs:4:21: error: link to 'GONE': no topic has that name\n"
       "t.zhs:4:21: warning: the link is drawn through column 20009, past the text area's column "
       "75\n"},
      {"a line that a value makes too long",
       "@title T\n@set A " + std::string(32000, 'a') + "\n@topic HELP\n@value{A}" +
           std::string(800, 'b') + "\n",
       "t.zhs:4:1: warning: the line is wider than the 72 columns of the text area\n"
       "t.zhs:4:777: error: a line holds at most 32,767 bytes\n"},
      {"text after a rule", "@title T\n@topic HELP\nab~cd\n",
       "t.zhs:3:4: warning: text after a rule is not shown: the rule fills the line; a tilde is "
       "the rule marker and cannot be shown: write the word it stands for (about, home, not)\n"},
      {"a home folder's tilde", "@title T\n@topic HELP\nin ~/.config\n",
       "t.zhs:3:5: warning: text after a rule is not shown: the rule fills the line; a tilde is "
       "the rule marker and cannot be shown: write $HOME/ for ~/\n"},
      {"highlight before a link", "@title T\n@topic HELP\n*Note* [HELP]\n", ""},
      {"one highlight marker before a link", "@title T\n@topic HELP\n*Note [HELP]*\n", ""},
      {"a link after highlight markers, drawn through column 75",
       "@title T\n@topic HELP\n*Note*" + std::string(64, ' ') + "[HELP]\n", ""},
      {"unreachable topic", "@title T\n@topic HELP\nx\n@topic LOST\ny\n",
       "t.zhs:4:1: warning: no link leads to topic 'LOST', and it is neither the first topic nor "
       "HELP\n"},
      {"an island of topics linking to each other",
       "@title T\n@topic HELP\nx\n@topic ISLAND-A\n[ISLAND-B]\n@topic ISLAND-B\n[ISLAND-A]\n",
       "t.zhs:4:1: warning: topic 'ISLAND-A' cannot be reached from the first topic or HELP: the "
       "links to it stand in topics that cannot be reached either, such as 'ISLAND-B'\n"
       "t.zhs:6:1: warning: topic 'ISLAND-B' cannot be reached from the first topic or HELP: the "
       "links to it stand in topics that cannot be reached either, such as 'ISLAND-A'\n"},
      {"title past the hint", "@title " + std::string(62, 't') + "\n@topic HELP\nx\n",
       "t.zhs:1:8: warning: the title is 62 characters: past 61 the status row loses the help "
       "hint\n"},
      {"vanishing end markers", "@title T\n@topic HELP\nab\\x11\\x11cd\n",
       "t.zhs:3:3: warning: two codes 17 in a row vanish from the text\n"},
      {"odd line end", "@title T\n@topic HELP\nab\\x0D\\x41cd\n",
       "t.zhs:3:7: warning: this line end is followed by byte 65, not 10: the loader skips it "
       "unread\n"},
      {"explicit count byte 0", "@title T\n@topic(count=0) HELP\nx\n",
       "t.zhs:2:21: error: count byte 0: the loader's progress bar divides by it\n"},
      {"explicit count byte off", "@title T\n@topic(count=9) HELP\nx\n",
       "t.zhs:2:21: warning: count byte 9, but the topic has 1 lines: its progress bar will be "
       "off\n"},
      {"a star that leaves the highlight on", "@title T\n@topic HELP\nrm *.log\n",
       "t.zhs:3:4: warning: " + kLoneStar},
      {"a cron line: the first of five stars", "@title T\n@topic HELP\n* * * * * job\n",
       "t.zhs:3:1: warning: " + kLoneStar},
      {"the lone star before a pair", "@title T\n@topic HELP\n*.log files are *kept*\n",
       "t.zhs:3:1: warning: " + kLoneStar},
      {"the lone star after a pair", "@title T\n@topic HELP\nsee *a* and 2 * 3\n",
       "t.zhs:3:15: warning: " + kLoneStar},
      {"the lone star at the line's end", "@title T\n@topic HELP\n*a*b*\n",
       "t.zhs:3:5: warning: " + kLoneStar},
      {"stars in pairs and escaped", "@title T\n@topic HELP\n*a* \\* *b*\n", ""},
      {"a link closed as an underscore link", "@title T\n@topic HELP\nsee [HELP} x\n",
       "t.zhs:3:5: error: the link opened with [ here is closed with }, which makes it an "
       "underscore link; close [ with ] and { with }\n"},
      {"an underscore link closed as a link", "@title T\n@topic HELP\nsee {word] x\n",
       "t.zhs:3:5: error: the underscore link opened with { here is closed with ], which makes it "
       "a link; close [ with ] and { with }\n"},
      {"underscore links of one length, different words",
       "@title T\n@topic HELP\n{archive} and\n  {segment}, {archive}, {segment}\n@topic "
       "______\ng\n",
       "t.zhs:4:3: warning: the underscore link 'segment' leads to the topic of 6 underscores, as "
       "'archive' at t.zhs:3:1 does: underscore links of one length share one topic\n"},
      {"a link differing by case", "@title T\n@topic HELP\n[usage]\n@topic USAGE\nx\n",
       "t.zhs:3:1: error: link to 'usage': no topic has that name; did you mean 'USAGE'?\n"
       "t.zhs:4:1: warning: no link leads to topic 'USAGE', and it is neither the first topic nor "
       "HELP\n"},
      {"a link with spaces at its ends",
       "@title T\n@topic HELP\n[ USAGE ] [USAGE]\n@topic USAGE\nx\n",
       "t.zhs:3:1: error: link to ' USAGE ': no topic has that name; did you mean 'USAGE'?\n"},
      {"a misspelt link", "@title T\n@topic HELP\n[INSTALING] [INSTALLING]\n@topic INSTALLING\nx\n",
       "t.zhs:3:1: error: link to 'INSTALING': no topic has that name; did you mean "
       "'INSTALLING'?\n"},
      {"no hint for a name far from any", "@title T\n@topic HELP\n[QUIT] [ZAP]\n",
       "t.zhs:3:1: error: link to 'QUIT': no topic has that name\n"
       "t.zhs:3:8: error: link to 'ZAP': no topic has that name\n"},
      {"every finding in one run", "@title T\n@topic HELP\nab – [NOWHERE]\n",
       "t.zhs:3:4: error: '–' (U+2013) has no code-page-437 form; write - in its place\n"
       "t.zhs:3:6: error: link to 'NOWHERE': no topic has that name\n"},
      {"a directive in capitals", "@title T\n@Topic HELP\nx\n",
       "t.zhs:2:1: error: unknown directive @Topic; directives are lower case: did you mean "
       "@topic?\n"},
      {"an unknown directive", "@title T\n@topic HELP\n@see HELP\n",
       "t.zhs:3:1: error: unknown directive @see: the directives are @title, @topic, @end, "
       "@bytes, @include, @set, @navigation, @index, @printindex, @if and @example; write \\@ for "
       "a text line that begins with @\n"},
      {"@topic with no name", "@title T\n@topic HELP\n[HELP]\n@topic\nx\n",
       "t.zhs:4:7: error: @topic has no name; write @topic NAME (a topic's empty name is written "
       "@topic \\&)\n"},
      {"@topic with spaces after its name", "@title T\n@topic HELP  \nx\n",
       "t.zhs:1:8: error: the document has no HELP topic, which the help key shows; did you mean "
       "'HELP  '?\n"
       "t.zhs:2:12: warning: the name ends in 2 spaces, which every link to the topic must hold "
       "too; remove them, or end the line with \\& to keep them\n"},
      {"spaces kept on purpose", "@title T\n@topic HELP\n[A ]\n@topic A \\&\nx\n", ""},
      {"over 500 lines, at the heading", "@title T\n@topic HELP\n" + Repeated("x\n", 501),
       "t.zhs:2:1: error: topic 'HELP' has 501 lines, past the 500 a topic can hold; split it "
       "into topics of their own\n"},
      {"over 50 links, at the heading", "@title T\n@topic HELP\n" + Repeated("[HELP]\n", 51),
       "t.zhs:2:1: error: topic 'HELP' has 51 links, past the 50 a topic can hold; split it into "
       "topics of their own\n"},
      {"a raw byte 16 in a source",
       "@title T\n@topic HELP\nab\x10"
       "cd\n",
       "t.zhs:3:3: error: control character U+0010: write \\x10 for the raw byte\n"},
      {"gap before the first heading", "@title T\n@bytes \\x0D\\x0A\n@topic HELP\nx\n",
       "t.zhs:2:8: error: the first heading must follow the title line directly: the start-up "
       "takes the byte here for its heading marker\n"},
  };
  // Places after a value are those of the source, but widths use the value's text. With A of
  // 20,000 bytes the second @value{A} would pass 32,767 and is left out; the line then draws
  // 20,000 letters, two blanks and GONE, 20,006 columns, which from screen column 4 end at 20,009.
  // With A of 32,000 bytes and 800 letters b, byte 32,768 is the 768th b, and as @value{A} is 9
  // characters long in the source, the error stands at column 777.
  for (const Case& c : cases) {
    // A failed case does not stop the loop, and the label tells which entry it was. Diagnostics
    // are made anew inside CheckOutput, so nothing carries over from one case to the next.
    EXPECT_EQ(CheckOutput(c.source), c.findings) << c.what;
  }
}

// The name table keeps a name's first bytes beside its entry and the rest
// apart: names that share those bytes, or differ only in length around
// them, are still told apart by links and by the check for duplicates.
TEST(CheckSource, TellsLongNamesApartPastTheirFirstBytes) {
  // Lengths of 31, 32 and 33 bytes of one letter differ in nothing but their length, so a
  // comparison that stops early would take one for another.
  const std::string k31(31, 'N'), k32(32, 'N'), k33(33, 'N');
  // No topic gets this name; it is linked to in one case and must be reported as missing, although
  // a topic one byte shorter exists.
  const std::string k34(34, 'N');
  // These two agree in their first 32 bytes and in length, and differ in a single byte, the 33rd.
  const std::string kLongA = k32 + "A-LONG-TAIL", kLongB = k32 + "B-LONG-TAIL";
  // Differs from the two above in that same byte and is no topic's name, so a link to it must fail
  // instead of reaching either of them.
  const std::string kLongC = k32 + "C-LONG-TAIL";
  // Shorter names come first on purpose: a search for the 31 letters would stop at an earlier
  // heading of 32, and the checker would report that as an error of its own. Every topic takes two
  // lines, which the line numbers below depend on.
  const std::string topics = "@topic " + k31 + "\nx\n@topic " + k32 + "\nx\n@topic " + k33 +
                             "\nx\n@topic " + kLongA + "\nx\n@topic " + kLongB + "\nx\n";
  const std::string kLinks =
      "[" + k31 + "]\n[" + k32 + "]\n[" + k33 + "]\n[" + kLongA + "]\n[" + kLongB + "]\n";
  const Case cases[] = {
      {"every name reached", "@title T\n@topic HELP\n" + kLinks + topics, ""},
      {"a name one byte past another, and one differing in its tail",
       "@title T\n@topic HELP\n" + kLinks + "[" + kLongC + "]\n[" + k34 + "]\n" + topics,
       "t.zhs:8:1: error: link to " + tools::Quote(kLongC) +
           ": no topic has that name; did you mean " + tools::Quote(kLongA) +
           "?\n"
           "t.zhs:9:1: error: link to " +
           tools::Quote(k34) + ": no topic has that name; did you mean " + tools::Quote(k33) +
           "?\n"},
      {"a long name given twice",
       "@title T\n@topic HELP\n" + kLinks + topics + "@topic " + kLongB + "\ny\n",
       "t.zhs:18:1: error: topic " + tools::Quote(kLongB) +
           " is already defined at t.zhs:16:1, which the search always finds\n"},
  };
  for (const Case& c : cases) {
    const std::string findings = CheckOutput(c.source);
    std::string errors;  // the widths and the reach are not looked at here
    std::istringstream lines(findings);
    for (std::string line; std::getline(lines, line);) {
      // Errors are picked out by their severity word, and the newline that getline took off is put
      // back so the text compares with the findings as written above.
      if (line.find(": error: ") != std::string::npos) errors += line + "\n";
    }
    EXPECT_EQ(errors, c.findings) << c.what;
  }
}

// Many findings on one long line, with characters of two and three bytes
// and escapes between them, each at its column, also the one that comes
// last but stands mid-line (the lone star, found at the line's end): the
// finder of places walks on from the last one, and back from a mark.
TEST(CheckSource, PlacesManyFindingsOnOneLongLine) {
  std::string line;
  std::string expected;
  // Runs along with the line as the source column of the next character to be added, counted from
  // 1.
  std::size_t column = 1;
  // The number of characters is passed in because the string's size would count bytes, and é and ═
  // take two and three of them.
  const auto add = [&](const std::string& text, std::size_t characters) {
    line += text;
    column += characters;
  };
  // Short of the longest line a source may hold.
  for (int link = 0; link < 1900; ++link) {
    // The expected warning goes in here, between the links around it, since findings print by
    // column even though this one is discovered after all the links. One star in the whole line is
    // enough to leave it without a partner.
    if (link == 1700) {
      expected += "t.zhs:3:" + std::to_string(column) +
                  ": warning: this highlight marker has no partner on its line: the viewer draws "
                  "the rest of the line bright, and the lines below it up to the next pair of "
                  "markers; write \\* for a star\n";
      add("*.log ", 6);
    }
    // No topic bears any of these names, and none is near enough to HELP to bring a suggestion, so
    // every link yields the same plain message.
    const std::string name = std::string("N").append(std::to_string(link));
    expected += "t.zhs:3:" + std::to_string(column) + ": error: link to '" + name +
                "': no topic has that name\n";
    // Besides the name there are 8 characters: two brackets, three blanks, é, ═ and an escaped
    // bracket written with its backslash would make nine, less one since the blanks are two.
    add("[" + name + "] é═\\[ ", name.size() + 8);
  }
  // The findings about widths and the 50 links are not looked at here.
  std::istringstream findings(CheckOutput("@title T\n@topic HELP\n" + line + "\n"));
  // The two search words keep the link errors and the star's warning. The messages on width and on
  // the number of links contain neither "link to" nor "partner", so they drop out.
  std::string looked_at;
  for (std::string finding; std::getline(findings, finding);) {
    if (finding.find("link to") != std::string::npos ||
        finding.find("partner") != std::string::npos) {
      looked_at += finding + "\n";
    }
  }
  EXPECT_EQ(looked_at, expected);
}

// A source whose passes read different texts, as a file changed while it
// is checked would give: the names the skim read are not the compile's.
class ChangingSource : public tools::SourceText {
 public:
  // At least one text is needed: with none, the index computed in Lines would wrap round and Read
  // would take the back of an empty vector.
  explicit ChangingSource(std::vector<std::string> passes) : passes_(std::move(passes)) {}
  // Each call begins a new pass and gets the next text; once the texts run out the last one is
  // given again. With two texts the calls see the first, the second, the second and so on, like a
  // file that changed once and then stayed.
  std::unique_ptr<tools::SourceLines> Lines(tools::Diagnostics*) const override {
    const std::string& text = passes_[std::min(pass_++, passes_.size() - 1)];
    return tools::SourceInMemory(text).Lines();
  }
  std::size_t SizeHint() const override { return 0; }
  // Reads by offset come from the last text, the one Lines settles on, so both agree once the
  // change is over.
  std::string Read(tools::SourceOffset where, std::size_t size) const override {
    return tools::SourceInMemory(passes_.back()).Read(where, size);
  }

 private:
  std::vector<std::string> passes_;
  // Mutable because Lines is const but must remember how many passes were begun. It may run past
  // the number of texts; Lines limits the index, not the counter.
  mutable std::size_t pass_ = 0;
};

TEST(CheckSource, ASourceChangedBetweenItsPassesIsAnError) {
  // The texts are listed in the order they are read. In the first two cases the topics differ
  // between the passes and the change itself is the one finding, placed at 1:1. In the third the
  // later text has an error of its own; checking again reads that text throughout, so the link to
  // B finds its topic and just the unknown directive at 5:1 is left.
  const struct {
    const char* what;
    std::vector<std::string> passes;
    std::string findings;
  } cases[] = {
      {"a topic more",
       {"@title T\n@topic HELP\n@topic B\n", kClean},
       "t.zhs:1:1: error: the source changed while it was read; check it again once it is "
       "written\n"},
      {"a topic less",
       {kClean, "@title T\n@topic HELP\nSee [B].\n@topic B\nb\n"},
       "t.zhs:1:1: error: the source changed while it was read; check it again once it is "
       "written\n"},
      // With errors of its own, the document is checked again whole.
      {"a topic less, and an error",
       {kClean, "@title T\n@topic HELP\nSee [B].\n@topic B\n@bogus\n"},
       "t.zhs:5:1: error: unknown directive @bogus: the directives are @title, @topic, @end, "
       "@bytes, @include, @set, @navigation, @index, @printindex, @if and @example; write \\@ for "
       "a text line that begins with @\n"},
  };
  for (const auto& c : cases) {
    tools::Diagnostics diagnostics;
    // A new source is made for every case, since it counts its passes and a used one would start
    // with its last text.
    tools::CheckSource(std::make_shared<ChangingSource>(c.passes), diagnostics);
    std::ostringstream out;
    diagnostics.Print(out, "t.zhs");
    EXPECT_EQ(out.str(), c.findings) << c.what;
  }
}

// The search check against the search itself, on random documents whose
// names and text are made of few letters and codes 16, so that names begin
// one another and stand in text: a topic is reported exactly when the first
// code 16 followed by its name, from position 1 on, is not its own heading;
// and the checker given the document a topic at a time finds the same.
TEST(CheckBinary, FindsWhereEverySearchStops) {
  // A fixed seed repeats the same documents on every run with the same standard library, so a
  // failing round can be run again. The distributions may map the numbers differently in another
  // library.
  std::mt19937 random(2024);
  // Gives between 1 and `most` characters, each drawn evenly from the letters. Both arguments must
  // allow for one: with no letters, size() - 1 would wrap round.
  const auto pick = [&](std::string_view letters, int most) {
    std::string text(
        std::uniform_int_distribution<std::size_t>(1, static_cast<std::size_t>(most))(random), ' ');
    for (char& c : text) {
      c = letters[std::uniform_int_distribution<std::size_t>(0, letters.size() - 1)(random)];
    }
    return text;
  };
  int stopped = 0;
  for (int round = 0; round < 2000; ++round) {
    // These are finished documents in the bytes the viewer loads, not sources with directives, so
    // the checker is handed a layout read from the bytes instead of compiling.
    std::string document = "T\r\n";
    const int topics = std::uniform_int_distribution<int>(1, 6)(random);
    for (int topic = 0; topic < topics; ++topic) {
      // A heading is code 16, the name, a count byte, here 1, and a line end. Code 16 is also
      // among the letters of the name, so a name may itself look like the start of a heading.
      document.append("\x10").append(pick("AB\x10", 4)).append("\x01\r\n");
      // A closing byte 16 begins a name that goes on in the next topic.
      const std::string closing = pick("\r\x10", 1);
      // With a closing code 16 before a heading for A, the document holds two codes 16 and then A.
      // A search for a topic whose name is code 16 and A then stops at the closing byte, one
      // position ahead of the heading.
      document.append(pick("AB\x10 ", 12)).append("\x11").append(closing);
      if (closing == "\r") document += '\n';
    }
    const tools::DocumentLayout layout = tools::ReadLayout(document);
    // Without a readable layout the heading positions mean nothing, so the test ends here.
    ASSERT_EQ(layout.fault, "");
    std::set<std::string> expected;
    std::set<std::string_view> seen;
    for (const tools::TopicLayout& topic : layout.topics) {
      if (!seen.insert(topic.name).second) continue;  // the first of a name is the one searched
      std::string wanted = "\x10";
      wanted += topic.name;
      // The heading itself matches what is searched for, so the search finds something at or
      // before it; an equal position is the good case. If AB comes before A, the search for A
      // stops at the heading of AB, which lies earlier, and A is expected in the report.
      if (document.find(wanted, 1) >= topic.heading) continue;
      expected.insert(tools::Quote(topic.name));
    }
    tools::Diagnostics diagnostics;
    tools::CheckDocument(document, layout, tools::DocumentLocator(document), diagnostics);
    std::set<std::string> reported;
    for (const tools::Diagnostic& finding : diagnostics.Items()) {
      // The checker words the fault in two ways, one for a stop at another topic's heading and one
      // for a stop in text. Other findings about these random documents are passed over.
      for (const std::string_view lead : {"the search for topic ", "code 16 followed by "}) {
        if (finding.message.starts_with(lead)) {
          // The opening quote stands right after the lead, so the closing one is looked for from
          // the character behind it. In "the search for topic 'AB' stops" the lead is 21 long and
          // the quotes are at 21 and 24, so 4 characters are taken, quotes included, the form
          // tools::Quote gave the expected names.
          const std::size_t end = finding.message.find('\'', lead.size() + 1);
          reported.insert(finding.message.substr(lead.size(), end - lead.size() + 1));
        }
      }
    }
    ASSERT_EQ(reported, expected) << round;
    // Added up over all rounds for the check after the loop.
    stopped += static_cast<int>(expected.size());

    // Taken a topic at a time, as a source is checked, a name that begins
    // in the piece before its heading's is still found.
    tools::Diagnostics in_pieces;
    const tools::DocumentLocator locator(document);
    tools::DocumentChecker checker(layout, locator, in_pieces);
    std::size_t base = 0;
    for (const tools::TopicLayout& topic : layout.topics) {
      // Pieces run from one heading to the next, the first being the title line alone, and must
      // follow each other without a gap: base is the place of a piece's first byte in the whole
      // document.
      checker.Take(std::string_view(document).substr(base, topic.heading - base), base, layout);
      base = topic.heading;
    }
    // The last topic has no heading after it to end its piece, so the rest of the document is
    // taken here. Finish comes once, after all pieces are in.
    checker.Take(std::string_view(document).substr(base), base, layout);
    checker.Finish(layout);
    std::ostringstream whole, pieces;
    diagnostics.Print(whole, "t");
    in_pieces.Print(pieces, "t");
    // The printed text is compared, so the pieces must agree with the whole on every finding, its
    // place and its order, not just on where searches stop.
    ASSERT_EQ(pieces.str(), whole.str()) << round;
  }
  // Guards against a test that passes because nothing happened: two empty sets would also be
  // equal. The bound is a loose one, since the exact count depends on the random documents.
  EXPECT_GT(stopped, 500);  // the documents do make the search stop early
}

}  // namespace

namespace {

// Findings after a value are placed with the value as it was where they
// stand: the checker takes each value as the compile gives it, piece by
// piece, also across many topics that each give one.
TEST(CheckSource, PlacesFindingsWithTheValuesOfTheirPiece) {
  // Three lines for each of 300 topics: a value of its own, the heading, and a link with that
  // value after it.
  std::string many;
  for (int topic = 0; topic < 300; ++topic) {
    const std::string number = std::to_string(topic);
    // Each topic links to the next and T299 to LAST, so that all are reached from HELP and no
    // warning joins the expected findings. Counting upward also puts T1 before T10, whose heading
    // would otherwise stop the search for T1.
    std::string next = "LAST";
    if (topic < 299) next.assign("T").append(std::to_string(topic + 1));
    many.append("@set V").append(number).append(" v\n@topic T").append(number).append("\n[");
    many.append(next).append("] @value{V").append(number).append("}\n");
  }
  EXPECT_EQ(CheckOutput("@title T\n@set A long value\n@topic HELP\n[T0] @value{A} [GONE]\n" + many +
                        "@set A v\n@topic LAST\n[HELP] @value{A} [GONE]\n"),
            "t.zhs:4:16: error: link to 'GONE': no topic has that name\n"
            "t.zhs:907:18: error: link to 'GONE': no topic has that name\n");
}

}  // namespace
