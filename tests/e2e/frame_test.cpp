// The viewer's frame on a real terminal: the backdrop and the status row
// with the document's title, then ALT-X leaves with the terminal as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "console/glyphs.h"
#include "e2e/pty_screen.h"

namespace {

using e2e::Colour;
using e2e::PtyScreen;

// Where the help document starts in the program file, counted from 0.
constexpr long kDocumentOffset = 65563;
constexpr std::size_t kTitleWidth = 61;
constexpr char kHint[] = "\xB3 Press ? for Help";

// Terminal colour indexes of the palette colours the frame uses.
constexpr int kBlack = 0, kCyan = 6, kDarkGrey = 8;

// The document's title: its first byte whatever it is, then up to the
// first CR or the end of the file.
std::string ReadTitle(const char* path) {
  std::string title;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return title;
  if (std::fseek(file, kDocumentOffset, SEEK_SET) == 0) {
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
      if (c == '\r' && !title.empty()) break;
      title.push_back(static_cast<char>(c));
    }
  }
  std::fclose(file);
  return title;
}

// Row 25 as code-page-437 bytes: the title padded to 61 columns and the
// hint, or a longer title alone; blanks to column 80.
std::string StatusRow(std::string title) {
  if (title.size() <= kTitleWidth) {
    title.resize(kTitleWidth, ' ');
    title += kHint;
  }
  title.resize(80, ' ');
  return title;
}

std::string Directory(const std::string& path) { return path.substr(0, path.rfind('/')); }

bool IsIndexed(const Colour& colour, int index) {
  return colour.kind == Colour::Kind::kIndexed && colour.index == index;
}

TEST(FrameTest, BackdropAndStatusRowThenAltXRestoresTheTerminal) {
  const std::string title = ReadTitle(ZEDIRU_PROGRAM);
  ASSERT_FALSE(title.empty()) << "no document in " << ZEDIRU_PROGRAM;
  const std::string status = StatusRow(title);

  PtyScreen screen;
  // The colours asked for are those of a 256-colour xterm.
  ASSERT_TRUE(screen.Start({ZEDIRU_PROGRAM}, {"TERM=xterm-256color"}, Directory(ZEDIRU_PROGRAM)));
  ASSERT_TRUE(screen.WaitForText("Press ? for Help")) << screen.Dump();

  for (int column = 1; column <= 80; ++column) {
    SCOPED_TRACE(testing::Message() << "row 25, column " << column);
    const e2e::Cell cell = screen.CellAt(25, column);
    const auto byte = static_cast<std::uint8_t>(status[static_cast<std::size_t>(column - 1)]);
    EXPECT_EQ(cell.character, console::GlyphFor(byte));
    EXPECT_TRUE(IsIndexed(cell.foreground, kBlack));
    EXPECT_TRUE(IsIndexed(cell.background, kCyan));
  }
  // Row 1 and column 1 stay backdrop whatever topic or message is shown.
  const auto expect_backdrop = [&](int row, int column) {
    SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
    const e2e::Cell cell = screen.CellAt(row, column);
    EXPECT_EQ(cell.character, U'▒');
    EXPECT_TRUE(IsIndexed(cell.foreground, kDarkGrey));
    EXPECT_TRUE(IsIndexed(cell.background, kBlack));
  };
  for (int column = 1; column <= 80; ++column) expect_backdrop(1, column);
  for (int row = 2; row <= 24; ++row) expect_backdrop(row, 1);

  screen.Send("\x1bx");
  int exit_status = -1;
  ASSERT_TRUE(screen.WaitExit(exit_status)) << screen.Dump();
  EXPECT_TRUE(WIFEXITED(exit_status) && WEXITSTATUS(exit_status) == 0) << exit_status;
  termios now{};
  ASSERT_TRUE(screen.ModesNow(now));
  EXPECT_TRUE(e2e::SameModes(screen.ModesBefore(), now));
  EXPECT_TRUE(
      screen.WaitFor([](const PtyScreen& s) { return !s.AltScreen() && s.CursorVisible(); }));
}

}  // namespace
