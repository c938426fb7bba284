// Hostile documents through the whole viewer on the in-memory console, from
// the start-up to ALT-X: empty or cut short, a topic that never ends, ten
// thousand topics, a count byte of 0, a line of a megabyte, every byte value
// in names and text, and a program file of 5 GB whose only topic lies past
// 4 GiB. Each must end in a defined way, with what the tables hold bounded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "help/main_loop.h"
#include "help/startup.h"
#include "help/state/screen_layout.h"
#include "help/state/texts.h"
#include "tests/help/fixture_document.h"
#include "tests/help/fixture_keys.h"
#include "tests/help/fixture_screen.h"

namespace {

using namespace std::string_literals;
using console::Key;
using help::fixture::kAltX;
using help::fixture::kDown;
using help::fixture::kEnter;
using help::fixture::kPageDown;
using help::fixture::kPageUp;
using help::fixture::kTab;
using help::fixture::kUp;
using help::fixture::TopicBytes;

const Key kAnyKey = console::CharacterKey('x');

using VideoPage = std::array<std::uint8_t, console::kVideoPageBytes>;

VideoPage ReadVideoPage() {
  VideoPage page;
  for (int offset = 0; offset < console::kVideoPageBytes; ++offset) {
    page[static_cast<std::size_t>(offset)] = console::VideoPeek(offset);
  }
  return page;
}

// Whether a cell lies in the topic window or in its shadow, two columns to
// the right and one row down: where the loader and the page may draw. The
// search windows lie inside it.
bool InTopicWindow(int row, int column) {
  using namespace help;
  const bool window = row >= kTopicWindowTop && row <= kTopicWindowBottom &&
                      column >= kTopicWindowLeft && column <= kTopicWindowRight;
  const bool right_shadow = row > kTopicWindowTop && row <= kTopicWindowBottom + 1 &&
                            column > kTopicWindowRight && column <= kTopicWindowRight + 2;
  const bool bottom_shadow = row == kTopicWindowBottom + 1 && column >= kTopicWindowLeft + 2 &&
                             column <= kTopicWindowRight + 2;
  return window || right_shadow || bottom_shadow;
}

// The cells outside the topic window that differ between two pages, as
// "row,column" each; empty when none does.
std::string ChangedOutsideTheTopicWindow(const VideoPage& before, const VideoPage& after) {
  std::string changed;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const auto cell = static_cast<std::size_t>((row - 1) * console::kRowBytes + (column - 1) * 2);
      if (InTopicWindow(row, column) ||
          (before[cell] == after[cell] && before[cell + 1] == after[cell + 1])) {
        continue;
      }
      changed += std::to_string(row) + "," + std::to_string(column) + " ";
    }
  }
  return changed;
}

// A program file of `size` bytes that holds `pieces` at their 0-based file
// offsets and nothing (a hole) elsewhere, so that it costs no disk.
class SparseProgramFile {
 public:
  struct Piece {
    std::int64_t offset;
    std::string bytes;
  };
  SparseProgramFile(std::int64_t size, const std::vector<Piece>& pieces) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool written = fd >= 0 && ::ftruncate(fd, size) == 0;
    for (const Piece& piece : pieces) {
      written = written && ::pwrite(fd, piece.bytes.data(), piece.bytes.size(), piece.offset) ==
                               static_cast<ssize_t>(piece.bytes.size());
    }
    if (fd < 0 || ::close(fd) != 0 || !written) ADD_FAILURE() << "cannot write " << path_;
  }
  ~SparseProgramFile() { std::remove(path_.c_str()); }
  SparseProgramFile(const SparseProgramFile&) = delete;
  SparseProgramFile& operator=(const SparseProgramFile&) = delete;

  const char* Path() const { return path_.c_str(); }

 private:
  std::string path_ =
      ::testing::TempDir() + "zediru_hostile_" + std::to_string(::getpid()) + ".exe";
};

// A document in a program file with the image's room before it.
SparseProgramFile::Piece Document(std::string bytes) {
  return {format::kImageLimit, std::move(bytes)};
}

class HostileDocumentTest : public help::fixture::ScreenTest {
 protected:
  // Starts the viewer on the program file at `path` with the command tail
  // `tail`, types `keys` and runs it until it ends; its exit status. The
  // start-up drops one key typed before it, so the script begins with one.
  int Run(const char* path, std::string_view tail, const std::vector<Key>& keys) {
    console::memory::PushKey(kAnyKey);
    for (const Key& key : keys) console::memory::PushKey(key);
    help::StartViewer(*state_, path, tail);
    frame_ = ReadVideoPage();
    return help::MainLoop(*state_);
  }
  int Run(std::int64_t size, const std::vector<SparseProgramFile::Piece>& pieces,
          std::string_view tail, const std::vector<Key>& keys) {
    const SparseProgramFile program(size, pieces);
    return Run(program.Path(), tail, keys);
  }
  int Run(const std::string& document, std::string_view tail, const std::vector<Key>& keys) {
    return Run(format::kImageLimit + static_cast<std::int64_t>(document.size()),
               {Document(document)}, tail, keys);
  }

  bool Shows(std::string_view text) const {
    for (int row = 1; row <= console::kRows; ++row) {
      if (console::memory::ScreenRow(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  VideoPage frame_{};  // the screen as the start-up left it
};

// Nothing to show: the search fails, and the key that takes the message
// ends the viewer. ALT-X stays unread.
TEST_F(HostileDocumentTest, WithoutATopicTheFirstKeyEnds) {
  const struct {
    const char* what;
    std::int64_t size;
    std::string bytes;  // from file offset 0
  } cases[] = {
      {"empty document", format::kImageLimit, ""},
      {"shorter than DocumentBase", 1000, "\177ELF"},
      {"only a title", format::kImageLimit + 7,
       std::string(format::kImageLimit, '\0') + "Title\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    state_ = help::fixture::NewViewState();
    EXPECT_EQ(Run(c.size, {{0, c.bytes}}, "", {kAnyKey, kAltX}), 1);
    EXPECT_TRUE(Shows(help::kNotFoundText));
    EXPECT_EQ(console::memory::PendingInput(), 1u);
  }
}

// A topic with no end marker runs to the file's end, where it reads code 0
// until its last line is full: the read ends there, the lines it had stay,
// and the viewer shows them until no more input comes.
TEST_F(HostileDocumentTest, ATopicWithoutAnEndMarkerStopsAtTheFileEnd) {
  std::string many_lines;
  for (int line = 1; line <= 600; ++line) many_lines += "line " + std::to_string(line) + "\r\n";
  const struct {
    const char* what;
    std::string text;
    int line_count;
    std::string last_line_start;
  } cases[] = {
      {"two lines", "first\r\nlast", 2, "last\0\0"s},
      {"a line end as the last byte", "first\r", 2, "\0\0"s},
      // Past the line table every byte is dropped; code 0 past the file's
      // end must still end the read.
      {"more lines than the table holds", many_lines, format::kMaxTopicLines, "line 500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    state_ = help::fixture::NewViewState();
    EXPECT_EQ(Run("Title\r\n\x10START\x02\r\n" + c.text, "", {}), 1);
    EXPECT_EQ(state_->LineCount, c.line_count);
    const std::string_view last = state_->TopicLines.Line(c.line_count);
    EXPECT_EQ(last.substr(0, c.last_line_start.size()), c.last_line_start);
    EXPECT_EQ(console::memory::ScreenText(3, 4, 5), c.line_count == 2 ? "first" : "line ");
  }
}

// A line longer than a line holds is cut where it is full; that ends the
// read, and the page shows what was read.
TEST_F(HostileDocumentTest, AMegabyteLineIsCutAtTheLineRoom) {
  const std::string line(1 << 20, 'a');
  EXPECT_EQ(Run("Title\r\n" + TopicBytes("START", 1, line), "", {}), 1);
  EXPECT_EQ(state_->LineCount, 1);
  EXPECT_EQ(state_->TopicLines.Length(1), format::kMaxLineLength);
  EXPECT_EQ(state_->LastError, help::kOutOfStringSpace);
  EXPECT_EQ(console::memory::ScreenText(3, 4, 72), std::string(72, 'a'));
}

// Topics a well-made document would not hold, which are still whole
// topics: each is found, loaded and shown, and its link followed.
TEST_F(HostileDocumentTest, OddButWholeTopicsAreShownAndTheirLinksFollowed) {
  // Every byte but the line end in a name; every byte the topic scanner
  // leaves alone in a text and in a link's name.
  std::string every_name, every_text;
  for (int byte = 0; byte < 256; ++byte) {
    const auto c = static_cast<char>(byte);
    if (byte != format::kLineEnd) every_name += c;
    if (!format::IsScannerCode(static_cast<std::uint8_t>(byte))) every_text += c;
  }
  std::string ten_thousand = "Title\r\n";
  for (int topic = 0; topic < 10000; ++topic) {
    char name[8];
    std::snprintf(name, sizeof name, "T%04d", topic);
    ten_thousand += TopicBytes(name, 1, topic == 9999 ? "\x14T0000\x14" : name);
  }
  const struct {
    const char* what;
    std::string document;
    std::string start;
    std::string first_line;   // of the start topic, as stored
    std::string followed;     // the link's target
    std::string target_line;  // its first line
  } cases[] = {
      {"count byte 0",
       "Title\r\n" + TopicBytes("START", 0, "\x14NEXT\x14") + TopicBytes("NEXT", 0, "next"),
       "START", "NEXT", "NEXT", "next"},
      {"the last of 10,000 topics", ten_thousand, "T9999", "T0000", "T0000", "T0000"},
      {"every byte value in names and text",
       "Title\r\n" + TopicBytes(every_name, 1, every_text + "\x14" + every_text + "\x14") +
           TopicBytes(every_text, 1, "reached"),
       every_name, every_text + every_text, every_text, "reached"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    state_ = help::fixture::NewViewState();
    EXPECT_EQ(Run(c.document, c.start, {kEnter, kAltX}), 0);
    EXPECT_EQ(state_->HistoryStack[0], c.start);
    EXPECT_EQ(state_->CurrentTopic, c.followed);
    EXPECT_EQ(state_->HistoryDepth, 1);
    EXPECT_EQ(state_->TopicLines.Line(1), c.target_line);
    EXPECT_EQ(state_->LastError, 0);
  }
}

// Nothing a topic holds draws outside the topic window: not a progress bar
// of a topic longer than its count byte says, not a link that reaches past
// the text area. What the frame drew there stays, after the load and after
// every key (the viewer ends where the keys run out).
TEST_F(HostileDocumentTest, NothingIsDrawnOutsideTheTopicWindow) {
  std::string long_topic;
  for (int line = 1; line < 460; ++line) long_topic += "line " + std::to_string(line) + "\r\n";
  const std::string far_link = std::string(69, 'a') + "\x14" + std::string(20, 'L') + "\x14";
  std::string links = far_link;
  for (int line = 0; line < 24; ++line) links += "\r\nfiller\x14NEAR\x14";
  links += "\r\n" + far_link;
  const struct {
    const char* what;
    std::string topic;
  } cases[] = {
      {"460 lines with count byte 255", TopicBytes("START", 255, long_topic + "last")},
      {"6 lines with count byte 1", TopicBytes("START", 1, "1\r\n2\r\n3\r\n4\r\n5\r\n6")},
      {"links from column 70 of 20 characters", TopicBytes("START", 26, links)},
  };
  const std::vector<Key> keys = {kTab, kDown, kPageDown, kPageUp, kUp, kTab};
  for (const auto& c : cases) {
    for (std::size_t typed = 0; typed <= keys.size(); ++typed) {
      SCOPED_TRACE(std::string(c.what) + ", keys typed: " + std::to_string(typed));
      SetUp();
      state_ = help::fixture::NewViewState();
      EXPECT_EQ(Run("Title\r\n" + c.topic, "", {keys.begin(), keys.begin() + typed}), 1);
      EXPECT_EQ(ChangedOutsideTheTopicWindow(frame_, ReadVideoPage()), "");
    }
  }
}

// 5 GB of program file, nearly all of it a hole: the start-up reads the
// title and passes over the gigabytes of the first "heading" line; the
// search finds the only topic past 4 GiB, and the loader reads it there.
TEST_F(HostileDocumentTest, AFiveGigabyteProgramFileWithItsOnlyTopicPastFourGiB) {
  constexpr std::int64_t kSize = 5LL << 30;
  const std::string topic = TopicBytes("ONLY", 1, "The only topic.");
  const std::int64_t heading = kSize - static_cast<std::int64_t>(topic.size());
  EXPECT_EQ(Run(kSize, {Document("Title\r\n"), {heading, topic}}, "ONLY", {}), 1);
  EXPECT_EQ(console::memory::ScreenText(25, 1, 5), "Title");
  EXPECT_EQ(state_->TopicOffset, heading - format::kImageLimit + 7);
  EXPECT_GT(state_->TopicOffset, 1LL << 32);
  EXPECT_EQ(state_->LineCount, 1);
  EXPECT_EQ(console::memory::ScreenText(3, 4, 15), "The only topic.");
}

}  // namespace
