// The checker reads topics as the viewer's loader does: lines, link
// entries and where a topic ends, on fixtures of a few literal bytes; and
// what it reports when that reading goes wrong.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/command_line.h"
#include "tools/document/document_layout.h"

namespace {

struct Reading {
  std::vector<std::string> lines;
  std::vector<std::string> links;  // "name@column:line"
  bool ended = false;
};

// Reads byte by byte, or with `runs` plain runs in one step.
Reading Read(const std::string& text, bool runs = false) {
  // A title line and a heading, then the topic's bytes.
  const std::string document =
      "T\r\n\x10"
      "A\x01\r\n" +
      text;
  tools::TopicReader reader(document, 8);
  Reading reading;
  reading.lines.emplace_back();
  while (runs ? reader.NextRun() : reader.Next()) {
    if (reader.Step() == format::TopicStep::kNewLine) reading.lines.emplace_back();
    if (reader.Step() == format::TopicStep::kLinkClosed) {
      std::string_view name;
      EXPECT_TRUE(reader.LinkName(name));
      reading.links.push_back(std::string(name) + "@" + std::to_string(reader.LinkColumn()) + ":" +
                              std::to_string(reader.LineNumber()));
    }
    if (reader.Step() == format::TopicStep::kStore) {
      reading.lines.back() += document.substr(reader.Position(), reader.RunLength());
    }
    EXPECT_EQ(reader.LineLength(), reading.lines.back().size());
  }
  reading.ended = reader.Ended();
  return reading;
}

TEST(TopicReading, AgreesWithTheLoader) {
  const struct {
    std::string what, text;
    std::vector<std::string> lines, links;
    bool ended;
  } cases[] = {
      {"end marker right after the heading", "\x11\r\n", {""}, {}, true},
      {"17 17 vanishes and reading goes on",
       "ab\x11\x11"
       "cd\x11\r",
       {"abcd"},
       {},
       true},
      {"17 then another byte ends the topic", "ab\x11Xcd", {"ab"}, {}, true},
      {"a missing end marker reads to the end", "ab\r\ncd", {"ab", "cd"}, {}, false},
      {"the byte after 13 is skipped unread", "ab\rXcd\x11\r", {"ab", "cd"}, {}, true},
      {"a link entry",
       "abcd\x14"
       "HELLO\x14"
       "ef\x11\r",
       {"abcdHELLOef"},
       {"HELLO@5:1"},
       true},
      {"an underscore link",
       "\x12"
       "ABCDE\x12\x11\r",
       {"ABCDE"},
       {"____@1:1"},
       true},
      {"the closing marker decides the kind",
       "\x14"
       "ab\x12 \x12"
       "cd\x14\x11\r",
       {"ab cd"},
       {"_@1:1", "cd@4:1"},
       true},
      {"highlights count in a link's column",
       "\x13h\x13 \x14L\x14\x11\r",
       {"\x13h\x13 L"},
       {"L@5:1"},
       true},
      {"a rule stays in the line", "ab~cd\x11\r", {"ab~cd"}, {}, true},
      {"a pair over a line end",
       "ab\x14"
       "c\r\nd\x14\x11\r",
       {"abc", "d"},
       {"@3:2"},
       true},
  };
  for (const auto& c : cases) {
    for (const bool runs : {false, true}) {
      const Reading reading = Read(c.text, runs);
      EXPECT_EQ(reading.lines, c.lines) << c.what << (runs ? ", in runs" : "");
      EXPECT_EQ(reading.links, c.links) << c.what << (runs ? ", in runs" : "");
      EXPECT_EQ(reading.ended, c.ended) << c.what << (runs ? ", in runs" : "");
    }
  }
}

std::string CheckBinary(const std::string& document) {
  tools::Diagnostics diagnostics;
  tools::CheckBinary(document, diagnostics);
  std::ostringstream out;
  diagnostics.Print(out, "d");
  return out.str();
}

TEST(TopicReading, BinaryCheckReportsWhatTheLoaderWouldMeet) {
  const struct {
    std::string what, document, findings;
  } cases[] = {
      {"a clean document", "T\r\n\x10HELP\x01\r\nx\x11\r\n", ""},
      {"missing end marker", "T\r\n\x10HELP\x01\r\nx",
       "d:2:1: error: topic 'HELP' has no end marker: the loader reads on past the document's end "
       "(document position 3)\n"},
      {"17 then another byte ends the topic where the loader does",
       "T\r\n\x10HELP\x01\r\nab\x11XHELP is gone\x11\r\n", ""},
      {"count byte 0", std::string("T\r\n\x10HELP") + '\0' + "\r\nx\x11\r\n",
       "d:2:6: error: count byte 0: the loader's progress bar divides by it (document position "
       "8)\n"},
      {"first heading with count byte 13",
       "T\r\n\x10HELP\r\r\n" + std::string(12, '\n') + "\x11\r\n",
       "d:2:6: error: the first heading's count byte is 13: the start-up ends the topic's name "
       "there (document position 8)\n"},
      {"a document cut off in a heading",
       "T\r\n\x10HELP\x01\r\nx\x11\r\n\x10"
       "B",
       "d:4:1: error: the document ends inside a heading line (document position 15)\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckBinary(c.document), c.findings) << c.what;
  }
}

// A reader that lets the document go keeps its names in NameCopies: each
// copy must stay whole where it was made while later names fill blocks,
// cross a block's end, or take blocks of their own.
TEST(TopicReading, NameCopiesStayWholeAcrossBlocks) {
  const std::size_t sizes[] = {0, 1, 60, 65000, 535, 1, 65536, 16385, 16384, 70000, 3, 65533, 4};
  tools::NameCopies copies;
  std::vector<std::string> names;
  std::vector<std::string_view> kept;
  std::string scratch;  // overwritten each time: a copy must not point here
  for (std::size_t at = 0; at < std::size(sizes); ++at) {
    scratch.assign(sizes[at], static_cast<char>('a' + at));
    if (!scratch.empty()) scratch.back() = '#';
    names.push_back(scratch);
    kept.push_back(copies.Keep(scratch));
  }
  for (std::size_t at = 0; at < names.size(); ++at) {
    EXPECT_EQ(kept[at], names[at]) << "name " << at << " of " << sizes[at] << " bytes";
  }
}

}  // namespace
