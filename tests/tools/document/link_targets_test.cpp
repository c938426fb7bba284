// The link search of the exports lands where the viewer's own search
// does: the first code 16 followed by the name, in the first of its
// overlapping windows that holds both whole.
#include "tools/document/link_targets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The viewer's search, window by window: the document position of the
// code 16 it finds, or npos.
std::size_t ViewerSearch(std::string_view document, std::string_view name) {
  constexpr std::size_t kWindow = 16000, kStep = 15900;
  for (std::size_t start = 1; start < document.size(); start += kStep) {
    const std::string_view window = document.substr(start, kWindow);
    for (std::size_t at = 0; at + name.size() + 1 <= window.size(); ++at) {
      if (window[at] == '\x10' && window.substr(at + 1, name.size()) == name) return start + at;
    }
  }
  return std::string_view::npos;
}

// The topic `name` leads to by the viewer's search, as LinkTargets says.
int Expected(std::string_view document, const tools::DocumentLayout& layout,
             std::string_view name) {
  const std::size_t marker = ViewerSearch(document, name);
  for (std::size_t i = 0; i < layout.topics.size(); ++i) {
    if (layout.topics[i].heading == marker) return static_cast<int>(i);
  }
  return -1;
}

int TopicOf(const std::string& document, const std::string& name) {
  const tools::DocumentLayout layout = tools::ReadLayout(document);
  EXPECT_EQ(layout.fault, "");
  tools::LinkTargets targets;
  targets.Add(name);
  targets.Resolve(document, layout);
  return targets.TopicOf(name);
}

std::string Topic(const std::string& name, const std::string& text = "x") {
  return "\x10" + name + "\x01\r\n" + text + "\x11\r\n";
}

TEST(LinkTargets, LandWhereTheViewersSearchDoes) {
  const std::string kTitle = "T\r\n";
  struct Case {
    const char* what;
    std::string document;
    std::string name;
    int topic;
  } const kCases[] = {
      {"a name", kTitle + Topic("A") + Topic("HELP"), "HELP", 1},
      {"the first heading it begins", kTitle + Topic("ABC") + Topic("AB"), "AB", 0},
      {"no heading", kTitle + Topic("A"), "B", -1},
      {"a code 16 in a topic's text first", kTitle + Topic("A", "see \x10HELP") + Topic("HELP"),
       "HELP", -1},
      {"the empty name of a one-letter underscore link", kTitle + Topic("A") + Topic("B"), "", 0},
      {"a name that runs on into the count byte", kTitle + Topic("A"), "A\x01", 0},
      // A heading of a long name that straddles the first two windows
      // lies whole in neither, so the search goes on to the next one.
      {"a long name across the windows' overlap",
       kTitle + Topic("A", std::string(15838, 'x')) + Topic(std::string(200, 'N')) +
           Topic(std::string(200, 'N')),
       std::string(200, 'N'), 2},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(TopicOf(c.document, c.name), c.topic) << c.what;
    const tools::DocumentLayout layout = tools::ReadLayout(c.document);
    EXPECT_EQ(Expected(c.document, layout, c.name), c.topic) << c.what << " (the reference)";
  }
}

// Random documents of few letters, so that names begin, end and contain
// one another, searched for many names at once.
TEST(LinkTargets, AgreeWithTheViewersSearchOnRandomDocuments) {
  std::mt19937 random(2024);
  const auto pick = [&random](std::size_t size) {
    return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
  };
  // A byte past 127 too: the names are sorted as the search compares
  // them, byte by byte unsigned.
  const std::string letters = "A\xC9\x10";
  for (int round = 0; round < 60; ++round) {
    std::string document = "T\r\n";
    const std::size_t topics = 1 + pick(40);
    std::vector<std::string> names;
    for (std::size_t t = 0; t < topics; ++t) {
      std::string name;
      // Some names hold a code 16 too, so that one pattern ends inside
      // another.
      for (std::size_t n = pick(round % 3 == 0 ? 160 : 5); n > 0; --n) {
        name += letters[pick(round % 2 == 0 ? 2 : 3)];
      }
      std::string text;
      for (std::size_t n = pick(round % 3 == 0 ? 3000 : 20); n > 0; --n) {
        text += letters[pick(3)];
      }
      document += Topic(name, text);
      names.push_back(name);
    }
    const tools::DocumentLayout layout = tools::ReadLayout(document);
    if (!layout.fault.empty()) continue;
    // The topics' names, their prefixes and a few more.
    std::vector<std::string> wanted;
    for (const std::string& name : names) {
      wanted.push_back(name);
      wanted.push_back(name.substr(0, pick(name.size() + 1)));
      wanted.push_back(name + "A");
      const std::size_t inner = name.rfind('\x10');
      if (inner != std::string::npos) wanted.push_back(name.substr(inner + 1));
    }
    // Whole, and in pieces cut anywhere, so that a name may run on from
    // one piece into the next.
    tools::LinkTargets targets, pieces;
    for (const std::string& name : wanted) {
      targets.Add(name);
      pieces.Add(name);
    }
    targets.Resolve(document, layout);
    for (std::size_t at = 0; at < document.size();) {
      const std::size_t size = 1 + pick(round % 4 == 1 ? 3 : 400);
      pieces.ResolvePiece(std::string_view(document).substr(at, size), at, layout);
      at += size;
    }
    for (const std::string& name : wanted) {
      const int expected = Expected(document, layout, name);
      ASSERT_EQ(targets.TopicOf(name), expected)
          << "round " << round << ", name of " << name.size() << " bytes";
      ASSERT_EQ(pieces.TopicOf(name), expected)
          << "round " << round << ", name of " << name.size() << " bytes, in pieces";
    }
  }
}

// Names that begin one another, N to NN...N, each a heading after the
// shorter ones: a short chain of them is looked up in the sorted names, a
// long one in the automaton; both land where the viewer's search does.
TEST(LinkTargets, NamesThatBeginOneAnother) {
  for (const std::size_t deepest : {40, 100}) {
    std::string document = "T\r\n" + Topic("HELP", "see \x10NNNx");
    for (std::size_t length = 1; length <= deepest; ++length) {
      document += Topic(std::string(length, 'N'));
    }
    const tools::DocumentLayout layout = tools::ReadLayout(document);
    ASSERT_EQ(layout.fault, "");
    tools::LinkTargets targets;
    for (std::size_t length = 0; length <= deepest + 1; ++length) {
      targets.Add(std::string(length, 'N'));
    }
    targets.Resolve(document, layout);
    for (std::size_t length = 0; length <= deepest + 1; ++length) {
      const std::string name(length, 'N');
      const int expected = length == 0                       ? 0
                           : length <= 3 || length > deepest ? -1
                                                             : static_cast<int>(length);
      EXPECT_EQ(Expected(document, layout, name), expected) << "the reference, " << length;
      EXPECT_EQ(targets.TopicOf(name), expected) << deepest << " names, the name of " << length;
    }
  }
}

}  // namespace
