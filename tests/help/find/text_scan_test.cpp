// Text search: what a reader sees is what is found, with the case rules,
// across buffer boundaries, and the same as a plain byte-by-byte reading
// of every topic on random documents.
#include "help/find/text_scan.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "help/windows/line_editor.h"
#include "tests/help/fixture_document.h"
#include "tests/sanitized.h"

namespace {

using help::fixture::FixtureDocument;
using help::fixture::TopicBytes;

// The closing \r\n matters: the reference reading finds the title's end at its first '\r' and
// looks for headings only from there.
constexpr std::string_view kTitle = "Title\r\n";

// The title line and the pieces, end to end.
std::string Document(std::initializer_list<std::string_view> pieces) {
  std::string document(kTitle);
  for (const std::string_view piece : pieces) document.append(piece);
  return document;
}

// A topic name from a printf format and a number.
std::string NumberedName(const char* format, int number) {
  // snprintf cuts a longer name to 31 characters and still ends it with a zero, so a format must
  // stay short for numbered names to stay distinct.
  char name[32];
  std::snprintf(name, sizeof name, format, number);
  return name;
}

// "NAME:line:column" for each kept match.
std::vector<std::string> Places(const help::SearchResults& results) {
  std::vector<std::string> places;
  for (int i = 0; i < results.kept_count; ++i) {
    const help::TextMatch& match = results.kept[static_cast<std::size_t>(i)];
    places.push_back(std::string(match.topic.View()) + ":" + std::to_string(match.place.line) +
                     ":" + std::to_string(match.place.column));
  }
  return places;
}

// One scan, one phrase and one result set serve a whole test. Search returns a reference to
// results_, which the next Search overwrites, so a test must read what it needs before searching
// again. Since the objects are reused, the tests with several searches also check that nothing of
// an earlier scan leaks into the next.
class TextSearchTest : public ::testing::Test {
 protected:
  // Scans `document` for `phrase` to its end.
  const help::SearchResults& Search(std::string_view document, std::string_view phrase) {
    // The fixture document is set up before Begin takes state_->DocumentFile and stays in scope
    // until the last Continue. It is gone when Search returns, so the results have to hold their
    // own text.
    FixtureDocument file(*state_, document);
    // The result of Set is not checked, because a phrase of blanks alone comes through here too
    // and is expected to find nothing.
    phrase_.Set(phrase);
    scan_->Begin(state_->DocumentFile, phrase_, *results_);
    int steps = 0;
    while (scan_->Continue()) {
      if (++steps > 100000) ADD_FAILURE() << "the scan does not end";
    }
    // Without this check a scan stopped by a read error would look like a phrase that was not
    // found.
    EXPECT_EQ(scan_->Failure(), format::FileError::kOk);
    return *results_;
  }

  std::unique_ptr<help::ViewState> state_ = help::fixture::NewViewState();
  std::unique_ptr<help::DocumentScan> scan_ = std::make_unique<help::DocumentScan>();
  std::unique_ptr<help::SearchResults> results_ = std::make_unique<help::SearchResults>();
  help::SearchPhrase phrase_;
};

// The document is an owned string because it is put together at run time, while the phrase views a
// literal. The places are compared in order, as the scan reports them.
struct MatchCase {
  const char* what;
  std::string document;
  std::string_view phrase;
  std::vector<std::string> places;
};

// Columns count stored bytes, not visible ones. The \x13 marker takes a column, so in "\x13a\x13
// word" the word starts at 5. The \x12 marker takes none, so in "x \x12wo..." it starts at 3.
TEST_F(TextSearchTest, FindsWhatAReaderSees) {
  const MatchCase cases[] = {
      {"a plain word", Document({TopicBytes("A", 2, "one\r\ntwo word")}), "word", {"A:2:5"}},
      {"link markers inside the match",
       Document({TopicBytes("A", 1, "see \x14HELP\x14 for")}),
       "see help for",
       {"A:1:1"}},
      {"underscore and highlight markers",
       Document({TopicBytes("A", 1,
                            "x \x12wo\x12r\x13"
                            "d\x13")}),
       "word",
       {"A:1:3"}},
      {"the column counts highlight markers",
       Document({TopicBytes("A", 1,
                            "\x13"
                            "a\x13 word")}),
       "word",
       {"A:1:5"}},
      {"a blank matches a run of blanks",
       Document({TopicBytes("A", 1, "two    words")}),
       "two words",
       {"A:1:1"}},
      {"a blank matches a line end",
       Document({TopicBytes("A", 2, "split   \r\n  here")}),
       "split here",
       {"A:1:1"}},
      {"but not an empty line between",
       Document({TopicBytes("A", 3, "split\r\n\r\nhere")}),
       "split here",
       {}},
      {"small letters ignore case",
       Document({TopicBytes("A", 1, "Word WORD word")}),
       "word",
       {"A:1:1", "A:1:6", "A:1:11"}},
      {"a capital makes it exact",
       Document({TopicBytes("A", 1, "Word WORD word")}),
       "Word",
       {"A:1:1"}},
      {"accented small letters ignore case",
       Document({TopicBytes("A", 1, "caf\x82 CAF\x90 caf\x90")}),
       "caf\x82",
       {"A:1:1", "A:1:6", "A:1:11"}},
      {"an accented capital makes it exact",
       Document({TopicBytes("A", 1, "caf\x82 caf\x90")}),
       "caf\x90",
       {"A:1:6"}},
      {"in a topic name", Document({TopicBytes("Finding", 1, "text")}), "find", {"Finding:0:1"}},
      {"matches do not overlap", Document({TopicBytes("A", 1, "aaaa")}), "aa", {"A:1:1", "A:1:3"}},
      {"at the document's end",
       Document({TopicBytes("A", 1, "x"),
                 "\x10"
                 "B\x01\r\nlast word"}),
       "word",
       {"B:1:6"}},
      {"a topic with no end marker runs on",
       Document({"\x10"
                 "A\x01\r\nx\r\n\x10"
                 "B\x01\r\nword"}),
       "word",
       {"A:3:1"}},
      {"a heading not at a line start",
       Document({TopicBytes("A", 1, "x"),
                 "junk\x10"
                 "B\x01\r\nword"}),
       "word",
       {"B:1:1"}},
      {"bytes between topics are not text",
       Document({TopicBytes("A", 1, "x"), "word\r\n", TopicBytes("B", 1, "y")}),
       "word",
       {}},
      {"an end marker pair stays in the topic",
       Document({TopicBytes("A", 1, "wo\x11\x11rd")}),
       "word",
       {"A:1:1"}},
      {"no match across two topics",
       Document({TopicBytes("A", 1, "two"), TopicBytes("B", 1, "words")}),
       "two words",
       {}},
      {"the byte after a line end is unread",
       Document({TopicBytes("A", 2, "a\rword")}),
       "word",
       {}},
      {"the title is not searched", "word title\r\n" + TopicBytes("A", 1, "x"), "word", {}},
      {"blanks alone find nothing", Document({TopicBytes("A", 1, "a b")}), "   ", {}},
      {"a leading blank spans no empty first line",
       Document({TopicBytes("A", 2, "\r\nword")}),
       " word",
       {}},
      {"nor a first line of blanks", Document({TopicBytes("A", 2, "   \r\nword")}), " word", {}},
      {"nor a line of blanks between",
       Document({TopicBytes("A", 3, "x\r\n  \r\nword")}),
       " word",
       {}},
      {"but spans the end of a line of text",
       Document({TopicBytes("A", 2, "x\r\nword")}),
       " word",
       {"A:1:2"}},
      {"overlapping matches count once, also when the scan reads a line again",
       Document({TopicBytes(
           "A", 2, std::string(70, 'x') + "ab\r\n Ab abax" + std::string(70, 'x') + "ab")}),
       "ab ab",
       {"A:1:71"}},
      {"small Greek letters ignore case",
       Document({TopicBytes("A", 1, "\xe4\xe5 \xe8\xed")}),
       "\xe5",
       {"A:1:1", "A:1:2"}},
      {"and find their capitals' partners",
       Document({TopicBytes("A", 1, "\xe4\xe5 \xe8\xed")}),
       "\xed",
       {"A:1:4", "A:1:5"}},
      {"a Greek capital makes it exact",
       Document({TopicBytes("A", 1, "\xe4\xe5 \xe8\xed")}),
       "\xe4",
       {"A:1:1"}},
  };
  for (const MatchCase& c : cases) {
    const help::SearchResults& results = Search(c.document, c.phrase);
    EXPECT_EQ(Places(results), c.places) << c.what;
    // The total is checked apart from the places, since the scan counts matches it does not keep.
    EXPECT_EQ(results.match_count, static_cast<std::int64_t>(c.places.size())) << c.what;
  }
}

// The key is the run the text makes rarest: a rare pair beside a common
// word, three bytes where all are common, a byte where no two stand side
// by side.
TEST(SearchPhraseTest, ChoosesTheRunTheTextMakesRarest) {
  // The padding sets the byte counts: 2008 blanks, 405 t, 302 h and 302 e, against 3 a and one
  // each of m, x, z and q. So "them" takes "hem", which leaves out the commoner t, and "a q t"
  // takes the lone q at index 2. No expected key contains a blank.
  const std::string prose = std::string(2000, ' ') + "the cat sat on the mat xz q " +
                            std::string(400, 't') + std::string(300, 'h') + std::string(300, 'e');
  std::array<std::uint32_t, 256> counts{};
  // The cast keeps the index in 0 to 255, because a plain char may be signed and a byte from \x80
  // up would then index below the array.
  for (const char c : prose) ++counts[static_cast<unsigned char>(c)];
  const struct {
    const char* phrase;
    int index, width;
  } cases[] = {
      {"xz the", 0, 2},
      {"the xz", 4, 2},
      {"them", 1, 3},
      {"a q t", 2, 1},
  };
  for (const auto& c : cases) {
    help::SearchPhrase phrase;
    ASSERT_TRUE(phrase.Set(c.phrase));
    // ChooseKey works on the phrase already set, so it comes after Set. KeyIndex counts from 0 in
    // the phrase, blanks included: in "the xz" the pair starts at 4.
    phrase.ChooseKey(counts);
    EXPECT_EQ(phrase.KeyIndex(), c.index) << c.phrase;
    EXPECT_EQ(phrase.KeyWidth(), c.width) << c.phrase;
  }
}

// A phrase with no letters that have case, or only small ones, ignores case, and one capital
// anywhere makes it exact. The last row guards an exception: \xe2 and \xea leave the phrase
// ignoring case, although \xe4 and \xe8 make it exact.
TEST_F(TextSearchTest, CaseRuleFollowsTheCapitals) {
  const struct {
    std::string_view phrase;
    bool ignores_case;
  } cases[] = {{"word", true},     {"caf\x82", true}, {"Word", false},
               {"caf\x90", false}, {"42 b", true},    {"\xe5\xed", true},
               {"\xe4", false},    {"\xe8", false},   {"\xe2\xea", true}};
  for (const auto& c : cases) {
    help::SearchPhrase phrase;
    phrase.Set(c.phrase);
    EXPECT_EQ(phrase.IgnoresCase(), c.ignores_case) << c.phrase;
  }
}

// The snippet: the line's visible text from a word before the match, and
// the next line's too when the match runs on into it.
TEST_F(TextSearchTest, SnippetShowsTheMatchFromAWordBefore) {
  // The snippet is what the reader would see, with markers dropped and a line end plus the blanks
  // after it shown as one blank. mark and mark_length are a byte offset and a length within the
  // snippet, not the line: in the first case the mark starts at 19, after "of text around the ",
  // and is 7 long.
  const struct {
    const char* what;
    std::string text;
    std::string_view phrase;
    std::string_view snippet;
    std::string_view marked;
  } cases[] = {
      {"markers left out, from a word",
       "a \x14long\x14 line of text around the \x13word\x13 we want to see marked here", "word we",
       "of text around the word we want to see marked here", "word we"},
      {"from the line's start", "the word", "word", "the word", "word"},
      {"across a line end", "the end of\r\n   line two", "of line", "the end of line two",
       "of line"},
  };
  for (const auto& c : cases) {
    const help::SearchResults& results = Search(Document({TopicBytes("A", 2, c.text)}), c.phrase);
    // The assertion stops the test here when nothing was kept, so that kept[0] is not read without
    // a match of this search in it.
    ASSERT_EQ(results.kept_count, 1) << c.what;
    const help::TextMatch& match = results.kept[0];
    const std::string_view snippet = match.snippet.View();
    EXPECT_EQ(snippet, c.snippet) << c.what;
    EXPECT_EQ(snippet.substr(static_cast<std::size_t>(match.mark),
                             static_cast<std::size_t>(match.mark_length)),
              c.marked)
        << c.what;
  }
}

// The whole line the find window takes is the phrase, however long.
TEST_F(TextSearchTest, TheWholeLineIsThePhrase) {
  // The phrase is 121 bytes and differs from the text only in its last one. Were it cut to 120,
  // the first search would find the text and count 1 instead of 0.
  const std::string text(120, 'q');
  const std::string phrase = text + "z";
  const help::SearchResults& results = Search(Document({TopicBytes("A", 1, text)}), phrase);
  EXPECT_EQ(results.match_count, 0);
  EXPECT_EQ(Search(Document({TopicBytes("A", 1, text + "z")}), phrase).match_count, 1);
  // The longest line the editor can hold must still work as a phrase, in a line of exactly that
  // length.
  const std::string longest(help::LineEditor::kCapacity, 'q');
  EXPECT_EQ(Search(Document({TopicBytes("A", 1, longest)}), longest).match_count, 1);
}

TEST_F(TextSearchTest, KeepsTheFirstMatchesAndCountsAll) {
  std::string document(kTitle);
  for (int topic = 0; topic < 30; ++topic) {
    std::string text;
    for (int line = 0; line < 50; ++line) text += "a word and a word\r\n";
    document += TopicBytes(NumberedName("T%d", topic), 50, text);
  }
  const help::SearchResults& results = Search(document, "word");
  // 30 topics of 50 lines with two words each make 3000. The names "T0" to "T29" add none.
  EXPECT_EQ(results.match_count, 3000);
  EXPECT_EQ(results.topic_count, 30);
  EXPECT_EQ(results.kept_count, help::kKeptMatches);
}

TEST_F(TextSearchTest, LinesPastTheShownOnesAreNotSearched) {
  std::string text;
  // Each line holds one match, so the two lines past the limit would show up as two extra counts.
  for (int line = 1; line <= help::kSearchedLines + 2; ++line) text += "word\r\n";
  const help::SearchResults& results = Search(Document({TopicBytes("A", 255, text)}), "word");
  EXPECT_EQ(results.match_count, help::kSearchedLines);
}

// A match that straddles the end of the first buffer, at each offset, and
// one far into a long document.
TEST_F(TextSearchTest, FindsMatchesAcrossBufferBoundaries) {
  std::string filler;
  for (int line = 0; line < 400; ++line) filler += "filler line of plain text\r\n";
  std::string head;
  // A topic of filler is about 10,800 bytes, so the head passes its limit by less than that and
  // ends some 3,000 bytes short of 2^18. This room is needed below, where an unsigned subtraction
  // would wrap if the head reached found_at.
  for (int topic = 0; head.size() < (1u << 18) - 14000; ++topic) {
    head += TopicBytes(NumberedName("F%d", topic), 255, filler);
  }
  for (std::size_t shift = 0; shift < 24; ++shift) {
    std::string document = Document({head,
                                     "\x10"
                                     "LAST\x01\r\n"});
    const std::size_t text_start = document.size();
    // The F of "FOUND" falls on this offset, and the match runs to the t of "it", 8 bytes further,
    // as a blank and a link marker lie between. With shifts 0 to 3 it ends before 2^18, with 4 to
    // 11 it straddles that offset, and from 12 on it starts at or after it.
    const std::size_t found_at = (1u << 18) - 12 + shift;
    document.append(found_at - 5 - text_start, 'x');
    document += " the FOUND \x14it\x14 here";
    const help::SearchResults& results = Search(document, "found it");
    EXPECT_EQ(Places(results),
              std::vector<std::string>{"LAST:1:" + std::to_string(found_at - text_start + 1)})
        << "shift " << shift;
  }
}

// The reference: every topic read byte by byte as the loader reads it,
// and its stored lines searched as the page marks are.
std::vector<std::string> ReferencePlaces(std::string_view document,
                                         const help::SearchPhrase& phrase) {
  // Places are gathered topic by topic, the name's matches before the text's, and the scan has to
  // report them in the same order to compare equal.
  std::vector<std::string> places;
  auto state = help::fixture::NewViewState();
  std::size_t at = document.find('\r', 1);
  while (at != std::string_view::npos) {
    // A heading marker counts wherever it stands between topics, not just at a line start.
    at = document.find(static_cast<char>(format::kHeadingMarker), at);
    if (at == std::string_view::npos) break;
    const std::size_t name_end = document.find('\r', at);
    if (name_end == std::string_view::npos) break;
    // The byte before the '\r' is not part of the name: "\x10B\x01\r" gives "B". When the '\r'
    // follows the marker directly, the length would be 1 - 2, which wraps and takes the rest of
    // the document, so the comparison adds 1 to make it 0.
    const std::string name(document.substr(at + 1, name_end - at - 2 + (name_end == at + 1)));
    // A new matcher for each name keeps a match from running out of one name into another, or into
    // the text.
    help::TextMatcher matcher(phrase);
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (matcher.Feed(static_cast<std::uint8_t>(name[i]), {0, static_cast<int>(i) + 1}, 0)) {
        places.push_back(name + ":0:" + std::to_string(matcher.MatchStart().column));
      }
    }
    std::vector<std::string> lines(1);
    format::TopicScanner scanner;
    // Skips the '\r' and the byte after it. If the document ends there, the loop does not run and
    // the topic has one empty line.
    at = name_end + 2;
    for (; at < document.size(); ++at) {
      const auto byte = static_cast<std::uint8_t>(document[at]);
      const format::TopicStep step = scanner.Next(byte, lines.back().size());
      if (step == format::TopicStep::kDone) break;
      if (step == format::TopicStep::kStore) lines.back().push_back(static_cast<char>(byte));
      if (step == format::TopicStep::kNewLine) {
        lines.emplace_back();
        // The byte after a line end is passed over whatever it is: "a\rword" is stored as "a" and
        // "ord".
        ++at;
      }
    }
    // If the text ran out without an end marker, this goes one past the document's size. find then
    // returns npos and the outer loop ends.
    ++at;  // the closing byte is consumed with the end marker
    if (lines.size() > format::kMaxTopicLines) lines.resize(format::kMaxTopicLines);
    help::fixture::SetTopicLines(*state, lines);
    // The loop below reads as many marks as FindInTopic counts, so this size must cover the
    // matches of the fullest topic the tests build.
    std::vector<help::TopicMark> marks(20000);
    const int count = help::FindInTopic(*state, phrase, marks);
    for (int i = 0; i < count; ++i) {
      const help::TextPlace start = marks[static_cast<std::size_t>(i)].start;
      places.push_back(name + ":" + std::to_string(start.line) + ":" +
                       std::to_string(start.column));
    }
  }
  return places;
}

// Random documents of few distinct bytes, so that key bytes, markers, line
// ends and end markers meet in every order and at every block edge. The
// last rounds are dense, with thousands of matches past the kept ones,
// which the scan counts from the stored bytes where it can.
// The sanitizers slow the scan and its plain reading many times over, so
// there the test takes fewer rounds (the long ones still run past the
// scan's buffer), to keep a wide margin under its timeout on a busy machine.
constexpr int kShortRounds = tests::kSanitized ? 6 : 30, kLongRounds = tests::kSanitized ? 2 : 10,
              kDenseRounds = tests::kSanitized ? 1 : 6;

TEST_F(TextSearchTest, AgreesWithAPlainReadingOfEveryTopic) {
  // The fixed seed makes a failing round repeatable. Each draw feeds the next, so adding or
  // dropping a call to random() changes every document after it.
  std::mt19937 random(20261224);
  constexpr std::string_view kPieces[] = {"a",    "b",    "A",    " ",    "  ",
                                          "\r\n", "\x14", "\x13", "\x12", "\x11\x11",
                                          "\r\r", "\x82", "\x90", "ab"};
  // No piece and no topic name holds a capital B, so "B" must find nothing, while "b" finds plenty
  // in the same documents.
  constexpr std::string_view kPhrases[] = {"ab",
                                           "a b",
                                           "b a",
                                           "B",
                                           "\x82"
                                           "a",
                                           "a  b a",
                                           "b",
                                           "ba b",
                                           " a",
                                           "b ",
                                           " ab b",
                                           "aba",
                                           "ab ab",
                                           "bab"};
  for (int round = 0; round < kShortRounds + kLongRounds + kDenseRounds; ++round) {
    const bool dense = round >= kShortRounds + kLongRounds;
    std::string document(kTitle);
    const int topics = 1 + static_cast<int>(random() % 6);
    for (int topic = 0; topic < topics; ++topic) {
      std::string text;
      // Texts are below 3,000 bytes in the short rounds, below 400,000 in the long ones and from
      // 200,000 to 599,999 in the dense ones. A length of 0 is possible outside the dense rounds
      // and gives a topic with no text.
      const std::size_t length =
          random() % (round < kShortRounds ? 3000 : 400000) + (dense ? 200000 : 0);
      while (text.size() < length) {
        // Mostly filler, so the fast scan has room to run.
        text += random() % (dense ? 2 : 4) == 0
                    ? std::string(kPieces[random() % std::size(kPieces)])
                    : std::string(random() % (dense ? 6 : 90), 'x');
      }
      document += TopicBytes(NumberedName("t%dab", topic), 9, text);
      // The word begins with b, so a scan that read the bytes between topics would count too many
      // for the phrase "b".
      if (random() % 3 == 0) document += "between\r\n";
    }
    for (const std::string_view phrase : kPhrases) {
      const help::SearchResults& results = Search(document, phrase);
      // Search has to come first, since it sets phrase_ for the reference reading.
      std::vector<std::string> expected = ReferencePlaces(document, phrase_);
      const auto kept = std::min<std::size_t>(expected.size(), help::kKeptMatches);
      EXPECT_EQ(results.match_count, static_cast<std::int64_t>(expected.size()))
          << "round " << round << " phrase " << phrase;
      // Cut only after the full count has been compared. The places can be checked just as far as
      // the scan keeps them.
      expected.resize(kept);
      EXPECT_EQ(Places(results), expected) << "round " << round << " phrase " << phrase;
    }
  }
}

TEST_F(TextSearchTest, TopicMarksSpanLineEnds) {
  help::fixture::SetTopicLines(*state_, {"the end of", "  line two",
                                         "\x13"
                                         "end\x13 of"});
  help::SearchPhrase phrase;
  phrase.Set("of line");
  std::vector<help::TopicMark> marks(4);
  ASSERT_EQ(help::FindInTopic(*state_, phrase, marks), 1);
  EXPECT_EQ(marks[0].start.line, 1);
  EXPECT_EQ(marks[0].start.column, 9);
  EXPECT_EQ(marks[0].end.line, 2);
  // The end is the last byte of the match, not the one after it: the e of "line" is at column 6,
  // behind two blanks.
  EXPECT_EQ(marks[0].end.column, 6);
  phrase.Set("end of");
  ASSERT_EQ(help::FindInTopic(*state_, phrase, marks), 2);
  EXPECT_EQ(marks[1].start.line, 3);
  // Column 1 of that line is the highlight marker, which counts as a column but is not part of the
  // match.
  EXPECT_EQ(marks[1].start.column, 2);
}

}  // namespace
