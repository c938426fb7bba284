// The topic index: which headings a document holds (as the loader would
// read them), their order, the bound on names, the ranked filter and TAB's
// completion.
#include "help/find/topic_index.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/help/fixture_document.h"
#include "tests/sanitized.h"

namespace {

using help::TopicIndex;
using help::fixture::TopicBytes;
using Rank = TopicIndex::Rank;
using NameList = std::vector<std::string>;

class TopicIndexTest : public ::testing::Test {
 protected:
  void Build(const std::string& document) {
    file_ = std::make_unique<help::fixture::FixtureDocument>(*state_, document);
    ASSERT_EQ(index_->Build(state_->DocumentFile), format::FileError::kOk);
  }
  std::vector<std::string> KeptNames() const {
    std::vector<std::string> names;
    for (int entry = 0; entry < index_->Kept(); ++entry) names.emplace_back(index_->Name(entry));
    return names;
  }
  std::vector<std::string> Matches(std::string_view typed) {
    index_->Filter(typed);
    std::vector<std::string> names;
    for (int match = 0; match < index_->MatchCount(); ++match) {
      names.emplace_back(index_->Name(index_->Match(match)));
    }
    return names;
  }

  // The process's data segment and private mappings, as RLIMIT_DATA counts them.
  static std::size_t DataBytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    std::size_t kilobytes = 0;
    char line[128];
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
      if (std::sscanf(line, "VmData: %zu kB", &kilobytes) == 1) break;
    }
    if (status != nullptr) std::fclose(status);
    return kilobytes << 10;
  }
  void TearDown() override { index_->Release(); }

  std::unique_ptr<help::ViewState> state_ = help::fixture::NewViewState();
  std::unique_ptr<help::fixture::FixtureDocument> file_;
  std::unique_ptr<TopicIndex> index_ = std::make_unique<TopicIndex>();
};

TEST_F(TopicIndexTest, TheHeadingsTheLoaderWouldRead) {
  const struct {
    const char* name;
    std::string document;
    NameList names;
  } cases[] = {
      {"sorted, case ignored",
       "T\r\n" + TopicBytes("beta", 1, "b") + TopicBytes("Alpha", 1, "a") +
           TopicBytes("GAMMA", 1, "g"),
       {"Alpha", "beta", "GAMMA"}},
      {"a name given twice, and one an earlier, longer name begins",
       "T\r\n" + TopicBytes("AB", 1, "x") + TopicBytes("A", 1, "y") + TopicBytes("A", 1, "z"),
       {"A", "A", "AB"}},
      {"a code 16 in a topic's text is no heading",
       "T\r\n" + TopicBytes("ONE", 1, "see \x10NOT\x01\r\n here"),
       {"ONE"}},
      {"nor after an unread 17 behind a line end",
       "T\r\n" + TopicBytes("ONE", 2, "a\r\x11\x10NOT\x01\r\nb"),
       {"ONE"}},
      {"nor after 17 17",
       "T\r\n" + TopicBytes("ONE", 1, "a\x11\x11\x10NOT\x01\r\nb") + TopicBytes("TWO", 1, "c"),
       {"ONE", "TWO"}},
      {"a 17 behind two line ends is read",
       "T\r\n" + TopicBytes("ONE", 2, "a\r\r\x11.\x10TWO\x01\r\nb"),
       {"ONE", "TWO"}},
      {"a heading line without a count byte", "T\r\n\x10HELP\r\ntext\x11\r\n", {"HEL"}},
      {"a count byte of 13", "T\r\n\x10HELP\r\r\ntext\x11\r\n", {"HELP"}},
      {"a heading line with no name is passed over",
       "T\r\n\x10\r\n\x11\r\n" + TopicBytes("B", 1, ""),
       {"B"}},
      {"the title's first byte is title text", "\x10NOT\x01\r\n" + TopicBytes("A", 1, ""), {"A"}},
      {"a topic with no end runs to the document's end",
       "T\r\n\x10ONE\x01\r\nand \x10NOT",
       {"ONE"}},
      {"the document ends in a heading line",
       "T\r\n" + TopicBytes("A", 1, "") +
           "\x10"
           "B",
       {"A"}},
      {"no topic", "Title only\r\n", {}},
      {"no line end after the title", "T", {}},
      {"nothing at all", "", {}},
  };
  for (const auto& c : cases) {
    Build(c.document);
    EXPECT_EQ(KeptNames(), c.names) << c.name;
    EXPECT_EQ(index_->Found(), static_cast<std::int64_t>(c.names.size())) << c.name;
  }
}

TEST_F(TopicIndexTest, EachNameKeepsTheHeadingsOwnPlace) {
  const std::string title = "T\r\n";
  const std::string first = TopicBytes("A", 1, "first");
  const std::string longer = TopicBytes("AB", 1, "x");
  Build(title + first + longer + TopicBytes("A", 1, "second"));
  ASSERT_EQ(KeptNames(), (NameList{"A", "A", "AB"}));
  EXPECT_EQ(index_->Heading(0), static_cast<std::int64_t>(title.size()));
  EXPECT_EQ(index_->Heading(1),
            static_cast<std::int64_t>(title.size() + first.size() + longer.size()));
  EXPECT_EQ(index_->Heading(2), static_cast<std::int64_t>(title.size() + first.size()));
}

// The scan reads 64 KiB at a time: a heading, a run of line ends and a 17
// that straddle a buffer's end are read as in one piece.
TEST_F(TopicIndexTest, PiecesAcrossTheBuffersEnd) {
  constexpr std::size_t kBuffer = 1 << 16;
  const std::string head = "T\r\n\x10ONE\x01\r\n";
  const struct {
    const char* name;
    std::size_t split;  // where in the piece the buffer ends
    std::string piece;  // after text that fills the first buffer up to it
    NameList names;
  } cases[] = {
      {"a heading", 3, "\x11\r\x10TWO\x01\r\nx\x11\r\n", {"ONE", "TWO"}},
      {"a long name",
       100,
       "\x11\r\x10" + std::string(300, 'N') + "\x01\r\n\x11\r\n",
       {std::string(255, 'N'), "ONE"}},
      {"an odd run of line ends before a 17", 2, "\r\r\r\x11\x10NOT\x01\r\n", {"ONE"}},
      {"an even run of line ends before a 17", 2, "\r\r\x11.\x10TWO\x01\r\n", {"ONE", "TWO"}},
      {"a 17 and the byte it ends with", 1, "\x11\x11\x10NOT\x01\r\n", {"ONE"}},
  };
  for (const auto& c : cases) {
    std::string document = head;
    document.resize(kBuffer - c.split, 'a');
    document += c.piece;
    Build(document);
    EXPECT_EQ(KeptNames(), c.names) << c.name;
  }
}

TEST_F(TopicIndexTest, TenThousandTopics) {
  std::string document = "T\r\n";
  for (int topic = 9999; topic >= 0; --topic) {
    document += TopicBytes("Topic " + std::to_string(topic), 1, "text");
  }
  Build(document);
  ASSERT_EQ(index_->Kept(), 10000);
  const NameList names = KeptNames();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(Matches("topic 9999"), (NameList{"Topic 9999"}));
  // Words that begin with it, then names that hold it, then the rest.
  const NameList matches = Matches("999");
  ASSERT_GT(matches.size(), 12u);
  EXPECT_EQ(matches[0], "Topic 999");
  EXPECT_EQ(matches[10], "Topic 9999");
  EXPECT_EQ(matches[11], "Topic 1999");
  EXPECT_EQ(matches[19], "Topic 9099");
}

// More names than 2^17, and more than 4 MiB of them: the rooms grow, and
// every name is kept, sorted and found.
constexpr int kManyTopics = 140000;
constexpr std::string_view kLongStem = "A topic of a document of many long names, number ";

TEST_F(TopicIndexTest, EveryNameOfALargeDocumentIsKept) {
  Build("T\r\n" + help::fixture::NumberedTopics(kLongStem, kManyTopics));
  ASSERT_EQ(index_->Kept(), kManyTopics);
  EXPECT_EQ(index_->Found(), kManyTopics);
  const NameList names = KeptNames();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  const std::string last = std::string(kLongStem) + std::to_string(kManyTopics - 1);
  EXPECT_EQ(Matches("139999"), (NameList{last}));

  // Built again in the room it has, a small document lists its own names only.
  Build("T\r\n" + TopicBytes("B", 1, "") + TopicBytes("A", 1, ""));
  EXPECT_EQ(KeptNames(), (NameList{"A", "B"}));
  EXPECT_EQ(Matches(""), (NameList{"A", "B"}));
}

// Memory that runs out keeps the names read first, sorted and usable, and
// counts the rest. Tried in a child whose data may grow by 2 MiB only.
TEST_F(TopicIndexTest, ShortOfMemoryTheFirstNamesAreKept) {
  if (tests::kSanitized) GTEST_SKIP() << "the sanitizers' own memory does not fit the limit";
  const std::string document = "T\r\n" + help::fixture::NumberedTopics(kLongStem, kManyTopics);
  file_ = std::make_unique<help::fixture::FixtureDocument>(*state_, document);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{};
    getrlimit(RLIMIT_DATA, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, DataBytes() + (std::size_t{2} << 20));
    if (setrlimit(RLIMIT_DATA, &limit) != 0) _exit(10);
    if (index_->Build(state_->DocumentFile) != format::FileError::kOk) _exit(11);
    if (index_->Kept() == 0 || index_->Kept() >= kManyTopics) _exit(12);
    if (index_->Found() != kManyTopics) _exit(13);
    // The first name read, number 0, is kept and found.
    index_->Filter(std::string(kLongStem) + "0");
    if (index_->MatchCount() == 0 ||
        index_->Name(index_->Match(0)) != std::string(kLongStem) + "0") {
      _exit(14);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TopicIndexTest, MatchesBestFirst) {
  std::string document = "T\r\n";
  for (const char* name : {"Printing", "PRINT", "Print a topic", "Reprint", "How to print", "Paint",
                           "Keys", "\x90t\x82"}) {  // "Été"
    document += TopicBytes(name, 1, "");
  }
  Build(document);
  const struct {
    std::string_view typed;
    NameList matches;
  } cases[] = {
      {"print", {"PRINT", "Print a topic", "Printing", "How to print", "Reprint"}},
      {"PRINT", {"PRINT", "Print a topic", "Printing", "How to print", "Reprint"}},
      {"pt", {"How to print", "Paint", "PRINT", "Print a topic", "Printing", "Reprint"}},
      {"to", {"How to print", "Print a topic"}},
      {"\x82t\x82", {"\x90t\x82"}},  // "été" finds "Été"
      {"xyz", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Matches(c.typed), c.matches) << c.typed;
  EXPECT_EQ(Matches("").size(), 8u);
}

TEST(TopicIndexRankTest, Ranks) {
  const struct {
    std::string_view name, typed;
    Rank rank;
    std::size_t at;  // where the typed text stands, to be marked
  } cases[] = {
      {"help", "help", Rank::kExact, 0},
      {"HELP", "help", Rank::kExact, 0},
      {"helping", "help", Rank::kBeginning, 0},
      {"get help", "help", Rank::kWord, 4},
      {"get-help", "help", Rank::kWord, 4},
      {"nothelp", "help", Rank::kInside, 3},
      {"nothelp, help", "help", Rank::kWord, 9},  // a word that begins with it wins
      {"h-e-l-p", "help", Rank::kInOrder, 0},
      {"hel", "help", Rank::kNone, 0},
      {"phle", "help", Rank::kNone, 0},
      {"caf\x82 au lait", "\x82", Rank::kInside, 3},  // an accented letter is part of a word
  };
  for (const auto& c : cases) {
    std::size_t at = 99;
    EXPECT_EQ(TopicIndex::RankOf(c.name, c.typed, at), c.rank) << c.name << " / " << c.typed;
    if (c.rank != Rank::kNone && c.rank != Rank::kInOrder) {
      EXPECT_EQ(at, c.at) << c.name << " / " << c.typed;
    }
  }
}

TEST_F(TopicIndexTest, TabCompletesTheCommonBeginning) {
  std::string document = "T\r\n";
  for (const char* name : {"Loader", "LOADING", "Slow", "Topic loader", "Topic loading"}) {
    document += TopicBytes(name, 1, "");
  }
  Build(document);
  const struct {
    std::string_view typed;
    std::string_view completion;
  } cases[] = {
      {"lo", "Load"},  // of the names that begin with it, in the first one's letters
      {"loadi", "LOADING"}, {"topic", "Topic load"}, {"load", ""},  // nothing longer to add
      {"oad", ""},      // none begins with it, and all the matches share nothing
      {"pic", ""},      // none begins with it: "Topic load" would replace the typed text
      {"loading", ""},  // nothing longer to add
      {"xyz", ""},
  };
  for (const auto& c : cases) {
    index_->Filter(c.typed);
    EXPECT_EQ(index_->Completion(), c.completion) << c.typed;
  }
}

}  // namespace
