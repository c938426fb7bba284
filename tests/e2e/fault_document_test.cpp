// Hostile documents on a real terminal: a program file of 5 GB, nearly all
// hole, whose only topic lies past 4 GiB; a topic with no end marker; and
// every byte value in a title, a topic's name and its text, none of which
// may reach the terminal as a control character.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "console/glyphs.h"
#include "e2e/fault_checks.h"
#include "e2e/pty_screen.h"
#include "e2e/test_program.h"

namespace {

using namespace std::string_literals;
using e2e::PtyScreen;
using e2e::TopicBytes;

// Neither a C0 or C1 control nor DEL.
bool Printable(char32_t c) { return c >= U' ' && (c < U'\x7f' || c >= U'\xa0'); }

// Reading gigabytes takes seconds, many more under the sanitizers or on a
// busy machine (17 s at a load of 20 on 15 CPUs).
constexpr std::chrono::milliseconds kBigDeadline = std::chrono::seconds(100);

// The start-up passes over the gigabytes of the first "heading" line in
// blocks, and the search finds the topic past 4 GiB.
TEST(FaultDocumentTest, AFiveGigabyteProgramFileWithItsOnlyTopicAtTheEnd) {
  const e2e::TestProgram program("Title\r\n");
  e2e::fault::GrowWithHole(program.Path(), 5LL << 30, TopicBytes("ONLY", "The only topic."));
  {
    SCOPED_TRACE("the topic named on the command line");
    PtyScreen screen;
    ASSERT_TRUE(screen.Start({program.Path(), "ONLY"}));
    ASSERT_TRUE(screen.WaitForText("The only topic.", kBigDeadline)) << screen.Dump();
    EXPECT_TRUE(screen.Row(25).find("Title") == 0) << screen.Dump();
    e2e::fault::ExpectAltXEnds(screen);
  }
  {
    SCOPED_TRACE("the first topic, which is the hole");
    PtyScreen screen;
    ASSERT_TRUE(screen.Start({program.Path()}));
    ASSERT_TRUE(screen.WaitForText("Search string not found.", kBigDeadline)) << screen.Dump();
    screen.Send("q");
    int status = 0;
    ASSERT_TRUE(screen.WaitExit(status)) << screen.Dump();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    e2e::fault::ExpectTerminalRestored(screen);
  }
}

// Its last line runs on into the code 0 past the file's end until it is
// full, which ends the read: the lines read are shown, and the viewer
// goes on.
TEST(FaultDocumentTest, ATopicWithoutAnEndMarker) {
  const e2e::TestProgram program("Title\r\n\x10START\x02\r\nfirst line\r\nsecond line");
  PtyScreen screen;
  ASSERT_TRUE(screen.Start({program.Path()}));
  ASSERT_TRUE(screen.WaitForText("second line")) << screen.Dump();
  EXPECT_NE(screen.Row(3).find("first line"), std::string::npos) << screen.Dump();
  e2e::fault::ExpectAltXEnds(screen);
}

// A topic of 460 lines whose count byte says 255: the progress bar passes
// 100 % by far, and must still leave the status row and the backdrop's
// edges as the frame drew them.
TEST(FaultDocumentTest, ATopicLongerThanItsCountByteLeavesTheFrameWhole) {
  std::string text;
  for (int line = 1; line < 460; ++line) text += "line " + std::to_string(line) + "\r\n";
  const e2e::TestProgram program("Title\r\n" +
                                 help::fixture::TopicBytes("LONG", 255, text + "end"));
  PtyScreen screen;
  ASSERT_TRUE(screen.Start({program.Path()}));
  ASSERT_TRUE(screen.WaitForText("line 20")) << screen.Dump();
  // Once the scrolled page shows, all that came before it has been read.
  screen.Send(e2e::fault::kDown);
  ASSERT_TRUE(screen.WaitForText("line 21")) << screen.Dump();
  std::string status = "Title";
  status.resize(61, ' ');
  EXPECT_EQ(screen.Row(25), status + "\u2502 Press ? for Help ") << screen.Dump();
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(screen.CellAt(row, 1).character, U'\u2592') << "row " << row;
    EXPECT_EQ(screen.CellAt(row, 80).character, U'\u2592') << "row " << row;
  }
  e2e::fault::ExpectAltXEnds(screen);
}

// A title, a topic name and text lines holding control bytes, the
// terminal's escape and CSI among them. Each byte shows as one cell of its
// glyph (something printable without UTF-8), and nothing else moves.
TEST(FaultDocumentTest, EveryByteValueShowsAsOneCell) {
  const std::string name = "\x01\x1b[2J\x07\x7f\x9b\x10";
  // The text's bytes: all but those the loader acts on, the highlight
  // marker (no cell) and the rule marker (a rule to the end).
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) {
    if (format::IsScannerCode(static_cast<std::uint8_t>(byte)) ||
        byte == format::kHighlightMarker || byte == format::kRuleMarker) {
      continue;
    }
    bytes += static_cast<char>(byte);
  }
  constexpr std::size_t kPerLine = 64;
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += kPerLine) {
    if (at > 0) text += "\r\n";
    text += bytes.substr(at, kPerLine);
  }
  const std::string title = "T\x1b]0;x\x07\x9b"s + "5n\x00\x08\x0c"s;
  const e2e::TestProgram program(title + "\r\n" + TopicBytes(name, text + "\r\nlast"));

  for (const char* language : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(language);
    const bool utf8 = std::string(language) == "C.UTF-8";
    PtyScreen screen;
    ASSERT_TRUE(screen.Start({program.Path()}, {std::string("LANG=") + language}));
    // The whole screen: its last row comes last.
    ASSERT_TRUE(screen.WaitFor([](const PtyScreen& s) {
      return s.Contains("last") && s.Row(25).find("Press ? for Help") != std::string::npos;
    })) << screen.Dump();
    const auto expect_cell = [&](int row, int column, char byte) {
      const char32_t shown = screen.CellAt(row, column).character;
      if (utf8) {
        EXPECT_EQ(shown, console::GlyphFor(static_cast<std::uint8_t>(byte)))
            << "row " << row << ", column " << column;
      } else {
        EXPECT_TRUE(Printable(shown)) << "row " << row << ", column " << column;
      }
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      expect_cell(3 + static_cast<int>(i / kPerLine), 4 + static_cast<int>(i % kPerLine), bytes[i]);
    }
    for (std::size_t i = 0; i < title.size(); ++i) {
      expect_cell(25, 1 + static_cast<int>(i), title[i]);
    }
    // The topic window's title, on row 2.
    std::u32string name_glyphs;
    for (const char byte : name) name_glyphs += console::GlyphFor(static_cast<std::uint8_t>(byte));
    if (utf8) {
      EXPECT_NE(screen.Row(2).find(e2e::Utf8(name_glyphs)), std::string::npos) << screen.Dump();
    } else {
      for (int column = 1; column <= 80; ++column) {
        EXPECT_TRUE(Printable(screen.CellAt(2, column).character)) << "row 2, column " << column;
      }
    }
    e2e::fault::ExpectAltXEnds(screen);
  }
}

}  // namespace
