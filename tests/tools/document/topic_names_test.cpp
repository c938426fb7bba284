// The streamed topic names agree with the whole-document layout, however
// the document is cut into pieces, on well-formed and broken documents.
#include "tools/document/topic_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/document/document_layout.h"
#include "tools/files/file_io.h"

namespace {

// Cuts the document into consecutive pieces and feeds them to one reader, which has to carry its
// state over each cut. No call tells the reader that the document has ended, so a name counts only
// if it was reported during a Take.
std::vector<std::string> Streamed(std::string_view document, std::size_t piece) {
  std::vector<std::string> names;
  // The callback copies each name into a string of its own, so the list doesn't depend on how long
  // the reader's view stays valid.
  tools::TopicNameReader reader([&names](std::string_view name) { names.emplace_back(name); });
  for (std::size_t at = 0; at < document.size(); at += piece)
    reader.Take(document.substr(at, piece));
  return names;
}

// The layout's fault is not looked at: for a broken document the topics it lists are what the
// streamed names must match.
std::vector<std::string> Whole(std::string_view document) {
  std::vector<std::string> names;
  for (const tools::TopicLayout& topic : tools::ReadLayout(document).topics) {
    names.emplace_back(topic.name);
  }
  return names;
}

void ExpectSameNames(const std::string& document, const std::vector<std::string>& expected) {
  EXPECT_EQ(Whole(document), expected);
  // Pieces of one byte put a cut inside every two-byte code, and the last size hands over the
  // document whole. For an empty document that size is 0, which is harmless because the loop in
  // Streamed then never runs.
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{2}, std::size_t{7}, document.size()}) {
    EXPECT_EQ(Streamed(document, piece), expected) << "in pieces of " << piece;
  }
}

struct Case {
  const char* what;
  std::string document;
  std::vector<std::string> names;
};

TEST(TopicNames, FollowTheLayoutInPiecesOfAnySize) {
  const std::string title = "Title\r\n";
  // The literals break after \x10 because a hex escape takes in every hex digit that follows, so
  // an A or B would become part of it. The line-end cases turn on pairing: in 13 13 17 13 the
  // first two bytes pair up and 17 13 ends the topic, while in 13 13 13 17 the third 13 takes the
  // 17 with it.
  const Case cases[] = {
      {"two topics",
       title + "\x10"
               "A\x02\r\nx\r\ny\x11\r\n\x10"
               "B\x01\r\nz\x11\r\n",
       {"A", "B"}},
      {"a count of 13: the name ends at the second 13",
       title + "\x10"
               "AB\r\r\nx\x11\r\n\x10"
               "C\x01\r\nz\x11\r\n",
       {"AB", "C"}},
      {"a 16 in a topic's text is no heading",
       title + "\x10"
               "A\x01\r\nx\x10y\x11\r\n",
       {"A"}},
      {"17 17 is no end marker",
       title + "\x10"
               "A\x01\r\nx\x11\x11\x10"
               "B\x01\r\n\x11\r\n",
       {"A"}},
      {"a 17 right after a line end goes unread",
       title + "\x10"
               "A\x01\r\x11\x10"
               "B\x01\r\n\x11\r\n",
       {"A"}},
      {"two line ends before a 17: the 17 is read",
       title + "\x10"
               "A\x01\r\nx\r\r\x11\r\x10"
               "B\x01\r\n\x11\r\n",
       {"A", "B"}},
      {"three line ends before a 17: it goes unread",
       title + "\x10"
               "A\x01\r\nx\r\r\r\x11\x10"
               "B\x01\r\n\x11\r\n",
       {"A"}},
      {"a run of line ends from the text's start",
       title + "\x10"
               "A\x01\r\n\r\r\x11\r\x10"
               "B\x01\r\n\x11\r\n",
       {"A", "B"}},
      {"17 17 then an end marker",
       title + "\x10"
               "A\x01\r\n\x11\x11\x11\r\x10"
               "B\x01\r\n",
       {"A", "B"}},
      {"bytes between topics are skipped",
       title + "\x10"
               "A\x01\r\n\x11\r\njunk\x10"
               "B\x01\r\n",
       {"A", "B"}},
      {"the title's first byte is title text",
       "\r\r\n\x10"
       "A\x01\r\n",
       {"A"}},
      {"a document cut inside a heading line",
       title + "\x10"
               "A\x01\r\n\x11\r\n\x10"
               "B\x01\r",
       {"A"}},
      {"a heading with neither name nor count stops the reading",
       title + "\x10\r\nx\x11\r\n\x10"
               "B\x01\r\n",
       {}},
      {"no line end in the title", "Title", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSameNames(c.document, c.names);
  }
}

// The built-in manual, from the packed viewer.
TEST(TopicNames, OfTheManual) {
  std::string program, error;
  ASSERT_TRUE(tools::ReadFile(ZEDIRU_PROGRAM, program, error)) << error;
  // substr throws when its start lies past the end, so the size is checked first.
  ASSERT_GT(program.size(), static_cast<std::size_t>(format::kImageLimit));
  const std::string document = program.substr(format::kImageLimit);
  const std::vector<std::string> names = Whole(document);
  // Without this, two empty lists would agree and the test would pass having compared nothing.
  ASSERT_GT(names.size(), 10u);
  ExpectSameNames(document, names);
}

}  // namespace
