// Topic loader: lines and links as read through the end-marker machine,
// the progress bar, the table limits, and what a missing topic does.
#include "help/page/topic_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/memory_console.h"
#include "help/state/texts.h"
#include "mouse/memory_mouse.h"
#include "tests/help/fixture_document.h"

namespace {

using namespace std::string_literals;
using console::memory::ScreenRow;
using console::memory::ScreenText;
using help::fixture::FixtureDocument;
using help::fixture::TopicBytes;

struct Link {
  std::string name;
  int column, line;
  bool operator==(const Link&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Link& l) {
  return out << "{\"" << l.name << "\", " << l.column << ", " << l.line << "}";
}

class TopicLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console::memory::Reset();
    mouse::memory::Reset();
  }

  // Loads `name` as the start topic of `document`.
  bool Load(std::string_view document, std::string_view name) {
    file_ = std::make_unique<FixtureDocument>(*state_, document);
    return LoadAgain(name, 0);
  }
  // Loads `name` from the open document with the history `depth` deep.
  bool LoadAgain(std::string_view name, int depth) {
    state_->HistoryDepth = depth;
    state_->HistoryStack[static_cast<std::size_t>(depth)].Assign(name);
    state_->CurrentTopic.Assign(name);
    return help::LoadTopic(*state_, state_->CurrentTopic);
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 1; i <= state_->LineCount; ++i) {
      lines.emplace_back(state_->TopicLines.Line(i));
    }
    return lines;
  }
  std::vector<Link> Links() const {
    std::vector<Link> links;
    for (int i = 1; i <= state_->LinkCount; ++i) {
      const help::LinkEntry& entry = state_->LinkTable[static_cast<std::size_t>(i)];
      links.push_back({std::string(entry.name.View()), entry.column, entry.line});
    }
    return links;
  }
  // The length of the bar on the search window's text row.
  static int BarCells() {
    int cells = 0;
    while (22 + cells <= console::kColumns && console::memory::Character(13, 22 + cells) == 0xDB) {
      ++cells;
    }
    return cells;
  }

  std::unique_ptr<help::ViewState> state_ = help::fixture::NewViewState();
  std::unique_ptr<FixtureDocument> file_;
};

TEST_F(TopicLoaderTest, LinesAndLinks) {
  const struct {
    const char* what;
    std::string_view text;
    std::vector<std::string> lines;
    std::vector<Link> links;
  } cases[] = {
      {"an end marker right after the heading", "", {""}, {}},
      {"two lines", "x\r\ny", {"x", "y"}, {}},
      {"two end markers in a row vanish",
       "ab\x11\x11"
       "cd",
       {"abcd"},
       {}},
      {"an end marker and another byte end the topic", "a\x11xyz\r\nmore", {"a"}, {}},
      {"the byte after a line end is skipped unread", "a\rXb", {"a", "b"}, {}},
      {"a link",
       "abcd\x14"
       "efghi\x14jk",
       {"abcdefghijk"},
       {{"efghi", 5, 1}}},
      {"a link after highlight markers",
       "\x13"
       "ab\x13\x14link\x14",
       {"\x13"
        "ab\x13link"},
       {{"link", 5, 1}}},
      {"an underscore link",
       "\x12"
       "abcde\x12",
       {"abcde"},
       {{"____", 1, 1}}},
      {"empty link pairs of both kinds", "\x12\x12z\x14\x14", {"z"}, {{"", 1, 1}, {"", 2, 1}}},
      {"the closing marker decides the kind",
       "\x14"
       "ab\x12\x12"
       "cd\x14",
       {"abcd"},
       {{"_", 1, 1}, {"cd", 3, 1}}},
      {"a line end inside a link pair",
       "ab\x14"
       "cd\r\nxyz\x14",
       {"abcd", "xyz"},
       {{"z", 3, 2}}},
      {"a closing line shorter than the opening column",
       "abcd\x14"
       "e\r\nx\x14\x12"
       "e\r\nx\x12",
       {"abcde", "xe", "x"},
       {{"", 5, 2}, {"", 2, 3}}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Load("TITLE\r\n" + TopicBytes("T", 2, c.text), "T")) << c.what;
    EXPECT_EQ(Lines(), c.lines) << c.what;
    EXPECT_EQ(Links(), c.links) << c.what;
    EXPECT_EQ(state_->SelectedLink, c.links.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(state_->LastError, 0) << c.what;
  }
}

TEST_F(TopicLoaderTest, DrawsTheTopicWindowTitledWithTheName) {
  state_->LastError = help::kFileNotFound;  // left by the start-up
  ASSERT_TRUE(Load("TITL\r\n" + TopicBytes("HELP", 2, "a\r\nb"), "HELP"));
  EXPECT_EQ(state_->LastError, 0);
  EXPECT_EQ(state_->TopicOffset, 13);
  EXPECT_EQ(ScreenText(2, 38, 6), " HELP ");
  EXPECT_EQ(ScreenText(13, 2, 3), " \xB3 ");  // the window covers the bar
  EXPECT_EQ(console::memory::Cursor().row, 3);
  EXPECT_EQ(console::memory::Cursor().column, 4);
  EXPECT_EQ(console::memory::Foreground(), 7);
  EXPECT_EQ(console::memory::Background(), 1);
}

// A topic cut off by the file's end grows its last line with code 0 until
// the line is full; that failure ends the read before the topic window is
// drawn, so the bar as of the last line end stays on the screen.
TEST_F(TopicLoaderTest, ProgressBarLengthsForATenLineTopic) {
  const int cells[] = {6, 10, 13, 17, 20, 24, 27, 31, 34};
  for (int line_ends = 1; line_ends <= 9; ++line_ends) {
    console::memory::Reset();
    std::string document = "T\r\n\x10TEN\x0A\r\n";
    for (int i = 0; i < line_ends; ++i) document += "x\r\n";
    EXPECT_TRUE(Load(document, "TEN"));
    EXPECT_EQ(state_->LastError, help::kOutOfStringSpace) << line_ends;
    EXPECT_EQ(state_->LineCount, line_ends + 1);
    EXPECT_EQ(state_->TopicLines.Length(line_ends + 1), format::kMaxLineLength);
    EXPECT_EQ(BarCells(), cells[line_ends - 1]) << line_ends;
    EXPECT_EQ(console::memory::Attribute(13, 22), 0x31);  // 1 on the search window's 3
  }
}

TEST_F(TopicLoaderTest, CountByteZeroDrawsNoBar) {
  EXPECT_TRUE(Load("T\r\n\x10ZERO\x00\r\nx\r\nx\r\n"s, "ZERO"));
  EXPECT_EQ(state_->LineCount, 3);
  EXPECT_EQ(ScreenText(13, 22, 25), std::string(13, ' ') + "Searching...");
}

// A topic longer than its count byte says draws the bar of 100 % and no
// more: the screen is that of a topic whose count byte is right. The
// topics have no end marker, so the read stops at the file's end before
// the topic window covers the bar.
TEST_F(TopicLoaderTest, AnOverlongTopicDrawsTheFullBarAndNoMore) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "x\r\n";
  const auto screen_for = [&](char count_byte) {
    console::memory::Reset();
    EXPECT_TRUE(Load("T\r\n\x10MANY"s + count_byte + "\r\n" + text, "MANY"));
    std::vector<std::string> rows;
    for (int row = 1; row <= console::kRows; ++row) rows.push_back(console::memory::ScreenRow(row));
    return rows;
  };
  const std::vector<std::string> right = screen_for(41);
  EXPECT_EQ(BarCells(), 34);
  for (const char count_byte : {'\x01', '\x14'}) {
    EXPECT_EQ(screen_for(count_byte), right) << int{count_byte};
  }
}

TEST_F(TopicLoaderTest, LinesAndLinksPastTheTablesAreReadAndDropped) {
  std::string many_lines;
  for (int i = 1; i <= 501; ++i) many_lines.append("L").append(std::to_string(i)).append("\r\n");
  many_lines +=
      "\x14"
      "late\x14";
  ASSERT_TRUE(Load("T\r\n" + TopicBytes("LINES", 255, many_lines), "LINES"));
  EXPECT_EQ(state_->LineCount, format::kMaxTopicLines);
  EXPECT_EQ(state_->TopicLines.Line(500), "L500");
  EXPECT_EQ(state_->LinkCount, 0);
  EXPECT_EQ(ScreenText(2, 37, 7), " LINES ");  // read to the end, then drawn

  std::string many_links;
  for (int i = 0; i < 51; ++i)
    many_links +=
        "\x14"
        "a\x14";
  ASSERT_TRUE(Load("T\r\n" + TopicBytes("LINKS", 1, many_links), "LINKS"));
  EXPECT_EQ(state_->LinkCount, format::kMaxTopicLinks);
  EXPECT_EQ(Links().back(), (Link{"a", 50, 1}));
  EXPECT_EQ(state_->TopicLines.Line(1), std::string(51, 'a'));
  EXPECT_EQ(ScreenText(2, 37, 7), " LINKS ");
}

TEST_F(TopicLoaderTest, MissingTopicFallsBackToThePreviousOne) {
  const std::string document = "T\r\n" + TopicBytes("A", 1, "in a") + "\r\n" +
                               TopicBytes("B", 1, "in b") + "\r\n" + TopicBytes("C", 2, "c1\r\nc2");
  ASSERT_TRUE(Load(document, "C"));
  const std::int64_t offset_of_c = state_->TopicOffset;
  state_->HistoryStack[0].Assign("A");
  state_->HistoryStack[1].Assign("B");
  state_->HistoryStack[2].Assign("C");

  console::memory::PushKey(console::CharacterKey('q'));
  EXPECT_TRUE(LoadAgain("MISSING", 3));
  EXPECT_EQ(state_->CurrentTopic, "C");
  EXPECT_EQ(state_->HistoryDepth, 2);
  EXPECT_EQ(state_->TopicOffset, offset_of_c);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"c1", "c2"}));
  EXPECT_EQ(ScreenText(2, 39, 3), " C ");
  EXPECT_EQ(console::memory::PendingInput(), 0u);
}

TEST_F(TopicLoaderTest, MissingStartTopicEndsAfterAKey) {
  const std::string document = "T\r\n" + TopicBytes("A", 1, "in a");
  console::memory::PushKey(console::ExtendedKey(console::kScanDown));
  EXPECT_FALSE(Load(document, "NONE"));
  EXPECT_EQ(ScreenText(13, 29, 24), help::kNotFoundText);  // the message stays
  EXPECT_EQ(console::memory::PendingInput(), 0u);
}

TEST_F(TopicLoaderTest, NoKeyCanComeAnyMore) {
  const std::string document = "T\r\n" + TopicBytes("A", 1, "in a");
  EXPECT_FALSE(Load(document, "NONE"));
  ASSERT_TRUE(LoadAgain("A", 0));
  EXPECT_FALSE(LoadAgain("NONE", 1));
}

// A heading whose place a scan found is read as it stands, where the name
// search would take an earlier heading: a longer name that begins with the
// wanted one, or the same name given before.
TEST_F(TopicLoaderTest, AHeadingAtAKnownPlaceIsReadAsItStands) {
  const std::string title = "T\r\n";
  const std::string longer = TopicBytes("AB", 1, "in AB");
  const std::string shorter = TopicBytes("A", 2, "in A\r\ntwo");
  const std::string twice = TopicBytes("A", 1, "the second A");
  const std::string document = title + longer + shorter + twice;
  const struct {
    const char* name;
    std::string_view topic;
    std::size_t heading;
    std::vector<std::string> lines;
  } cases[] = {
      {"a name that a longer one begins", "A", title.size() + longer.size(), {"in A", "two"}},
      {"a name given twice", "A", title.size() + longer.size() + shorter.size(), {"the second A"}},
      {"the first topic", "AB", title.size(), {"in AB"}},
  };
  for (const auto& c : cases) {
    SetUp();
    file_ = std::make_unique<FixtureDocument>(*state_, document);
    state_->LastError = help::kFileNotFound;
    help::LoadTopicAt(*state_, c.topic, static_cast<std::int64_t>(c.heading));
    EXPECT_EQ(state_->LastError, 0) << c.name;
    EXPECT_EQ(state_->TopicOffset, static_cast<std::int64_t>(c.heading + c.topic.size() + 3))
        << c.name;
    EXPECT_EQ(state_->ExpectedLines, static_cast<int>(c.lines.size())) << c.name;
    EXPECT_EQ(Lines(), c.lines) << c.name;
    std::string title_piece(" ");
    title_piece.append(c.topic).append(" ");  // appended: GCC 12 sees a false overlap in +
    EXPECT_NE(ScreenRow(2).find(title_piece), std::string::npos) << c.name;
  }
  // A place past the document's end holds no heading line: the trap has
  // it, and the read stops before drawing.
  SetUp();
  file_ = std::make_unique<FixtureDocument>(*state_, document);
  help::LoadTopicAt(*state_, "A", static_cast<std::int64_t>(document.size() + 10));
  EXPECT_NE(state_->LastError, 0);
  EXPECT_EQ(ScreenText(13, 35, 12), "Searching...");

  // The name search, for contrast, takes the longer name's heading.
  ASSERT_TRUE(LoadAgain("A", 0));
  EXPECT_EQ(state_->TopicOffset, static_cast<std::int64_t>(title.size() + 4));
}

}  // namespace
