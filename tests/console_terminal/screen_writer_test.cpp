// The screen writer against a real terminal emulator (libvterm): for each
// pair of frames, the bytes it writes for the second, replayed after those
// of the first, give exactly the second page; and so for long random runs
// of page changes, scrolls and pointer moves under several terminal types.
#include "console/screen_writer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "console/console.h"
#include "console/glyphs.h"
#include "console/terminfo.h"

namespace {

using console::kColumns;
using console::kRowBytes;
using console::kRows;
using Page = std::array<std::uint8_t, console::kVideoPageBytes>;

// The terminal's colour index of each palette colour.
constexpr int kAnsiIndex[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

std::string sent;
void Collect(const char* bytes, std::size_t length) { sent.append(bytes, length); }

Page Blank(std::uint8_t attribute = 0x07) {
  Page page{};
  for (std::size_t offset = 0; offset < page.size(); offset += 2) {
    page[offset] = ' ';
    page[offset + 1] = attribute;
  }
  return page;
}

void Put(Page& page, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (const char c : text) {
    const auto offset = static_cast<std::size_t>((row - 1) * kRowBytes + (column - 1) * 2);
    page[offset] = static_cast<std::uint8_t>(c);
    page[offset + 1] = attribute;
    ++column;
  }
}

// A horizontal border between two corners, 74 cells.
std::string Border(char left, char right) {
  std::string border(74, '\xC4');
  border.front() = left;
  border.back() = right;
  return border;
}

// A frame as the viewer draws one: backdrop, a window with its border and
// scroll bar, the lines from `top` on and the thumb on `thumb_row`.
Page ViewerPage(int top, int thumb_row) {
  Page page = Blank(0x08);
  for (int row = 1; row <= 24; ++row) Put(page, row, 1, std::string(80, '\xB1'), 0x08);
  for (int row = 2; row <= 23; ++row) Put(page, row, 3, std::string(74, ' '), 0x17);
  Put(page, 2, 3, Border('\xDA', '\xBF'), 0x1F);
  Put(page, 23, 3, Border('\xC0', '\xD9'), 0x1F);
  for (int row = 3; row <= 22; ++row) {
    Put(page, row, 3, "\xB3", 0x1F);
    // Lines unlike each other, as a topic's are.
    const int line = top + row - 3;
    const std::string text =
        std::to_string(line) + " " +
        std::string(static_cast<std::size_t>(line * 17 % 60), static_cast<char>('a' + line % 26));
    Put(page, row, 4, text, 0x17);
    Put(page, row, 76, row == 3 ? "\x18" : row == 22 ? "\x19" : "\xB1", 0x13);
    Put(page, row, 78, "\xB0\xB0", 0x08);
  }
  Put(page, thumb_row, 76, "\xDB", 0x13);
  Put(page, 25, 1, "Topic" + std::string(75, ' '), 0x30);
  return page;
}

class ScreenWriterTest : public ::testing::Test {
 protected:
  // Loads `type` and a fresh emulator of `lines` x `columns`.
  void Open(const char* type, bool utf8 = true, int lines = kRows, int columns = kColumns) {
    type_ = type;
    utf8_ = utf8;
    ASSERT_TRUE(console::terminfo::Load(type)) << type;
    if (vterm_ != nullptr) vterm_free(vterm_);
    vterm_ = vterm_new(lines, columns);
    vterm_set_utf8(vterm_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    console::writer::Configure(utf8, lines, columns);
    colours_ = console::terminfo::Number("colors");
  }
  ~ScreenWriterTest() override {
    if (vterm_ != nullptr) vterm_free(vterm_);
  }

  void Resize(int lines, int columns) {
    vterm_set_size(vterm_, lines, columns);
    console::writer::Resize(lines, columns);
  }

  // Sends `page` and replays the bytes; the number of bytes sent.
  std::size_t Show(const Page& page, int pointer_row = 0, int pointer_column = 0) {
    console::writer::Frame frame;
    frame.page = page.data();
    frame.pointer_row = pointer_row;
    frame.pointer_column = pointer_column;
    sent.clear();
    console::writer::Send(frame, Collect);
    vterm_input_write(vterm_, sent.data(), sent.size());
    return sent.size();
  }

  // Every cell of the emulator's screen shows `page`: its glyph, and on a
  // 16-colour terminal its colours (a blank's foreground shows nothing).
  // A terminal of 23 or 24 rows shows the page from its second row.
  void ExpectShows(const Page& page, int pointer_row = 0, int pointer_column = 0) {
    int lines = 0, columns = 0;
    vterm_get_size(vterm_, &lines, &columns);
    const int above = console::PageRowsAbove(lines);
    int wrong = 0;
    for (int row = 0; row < std::min(lines, kRows) && wrong < 5; ++row) {
      for (int column = 0; column < kColumns && wrong < 5; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        const int page_row = row + above;
        const std::uint8_t byte = page[static_cast<std::size_t>(page_row * kRowBytes + column * 2)];
        const std::uint8_t attribute =
            page[static_cast<std::size_t>(page_row * kRowBytes + column * 2 + 1)];
        const bool pointer = page_row + 1 == pointer_row && column + 1 == pointer_column;
        const char32_t shown = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
        bool right = utf8_ ? shown == console::GlyphFor(byte) : shown >= U' ' && shown != 0x7F;
        if (colours_ >= 16) {
          const bool blank = byte == ' ' || byte == 0;
          right = right && (cell.attrs.reverse != 0) == pointer &&
                  (cell.attrs.blink != 0) == ((attribute & 0x80) != 0) &&
                  VTERM_COLOR_IS_INDEXED(&cell.bg) &&
                  cell.bg.indexed.idx == kAnsiIndex[(attribute >> 4) & 7] &&
                  (blank || (VTERM_COLOR_IS_INDEXED(&cell.fg) &&
                             cell.fg.indexed.idx == kAnsiIndex[attribute & 15]));
        }
        if (!right) {
          ++wrong;
          ADD_FAILURE() << type_ << ": row " << page_row + 1 << ", column " << column + 1
                        << " shows U+" << std::hex << static_cast<unsigned>(shown) << " for byte "
                        << static_cast<int>(byte) << " attribute " << static_cast<int>(attribute);
        }
      }
    }
  }

  // Margin mode on, as the console sets it, and the writer told.
  void UseMargins() {
    vterm_input_write(vterm_, "\033[?69h", 6);
    console::writer::UseLeftRightMargins();
  }

  // Every DECSLRM sent has its left margin left of its right one: xterm
  // ignores any other, and then scrolls the whole width.
  static void ExpectMarginsXtermTakes() {
    for (std::size_t at = sent.find("\033["); at != std::string::npos;
         at = sent.find("\033[", at + 1)) {
      int left = 0, right = 0, length = 0;
      if (std::sscanf(sent.c_str() + at, "\033[%d;%ds%n", &left, &right, &length) == 2 &&
          length > 0) {
        EXPECT_LT(left, right) << testing::PrintToString(sent.substr(at, 12));
      }
    }
  }

  // Every cell beyond the screen's 80x25 is blank in the default colours.
  void ExpectOutsideUntouched() {
    int lines = 0, columns = 0;
    vterm_get_size(vterm_, &lines, &columns);
    int wrong = 0;
    for (int row = 0; row < lines && wrong < 5; ++row) {
      for (int column = row < kRows ? kColumns : 0; column < columns && wrong < 5; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        if ((cell.chars[0] == 0 || cell.chars[0] == ' ') && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) &&
            cell.attrs.reverse == 0) {
          continue;
        }
        ++wrong;
        ADD_FAILURE() << type_ << ": row " << row + 1 << ", column " << column + 1
                      << " outside the screen changed";
      }
    }
  }

  const char* type_ = "";
  bool utf8_ = true;
  int colours_ = 0;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

TEST_F(ScreenWriterTest, EachFrameShowsExactlyItsPage) {
  struct Case {
    const char* name;
    Page before, after;
    int pointer_before[2], pointer_after[2];
    bool utf8;
  };
  Page run = Blank();
  Put(run, 12, 1, std::string(80, 'x'), 0x07);
  Page recoloured = run;
  Put(recoloured, 12, 30, std::string(10, 'x'), 0x1E);
  Page last_cell = ViewerPage(1, 4);
  Put(last_cell, 25, 80, "Z", 0x4F);
  Page edge = Blank();
  Put(edge, 15, 1, std::string(79, ' ') + "Z", 0x17);
  Put(edge, 16, 1, std::string(78, 'x') + "YZ", 0x1E);
  const Case cases[] = {
      {"a scroll with a changed thumb", ViewerPage(1, 4), ViewerPage(2, 5), {0, 0}, {0, 0}, true},
      {"a scroll back", ViewerPage(2, 5), ViewerPage(1, 4), {0, 0}, {0, 0}, true},
      {"a colour change inside a run", run, recoloured, {0, 0}, {0, 0}, true},
      {"the last cell of the screen", ViewerPage(1, 4), last_cell, {0, 0}, {0, 0}, true},
      {"runs up to the last column", Blank(), edge, {0, 0}, {0, 0}, true},
      {"a cell under the pointer", ViewerPage(1, 4), ViewerPage(1, 4), {10, 10}, {10, 11}, true},
      {"line drawing without UTF-8", ViewerPage(1, 4), ViewerPage(2, 5), {0, 0}, {0, 0}, false},
  };
  for (const char* type : {"xterm-256color", "xterm", "screen-256color", "linux", "vt220"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << type << ": " << c.name);
      Open(type, c.utf8);
      Show(c.before, c.pointer_before[0], c.pointer_before[1]);
      ExpectShows(c.before, c.pointer_before[0], c.pointer_before[1]);
      Show(c.after, c.pointer_after[0], c.pointer_after[1]);
      ExpectShows(c.after, c.pointer_after[0], c.pointer_after[1]);
    }
  }
}

TEST_F(ScreenWriterTest, AScrollSendsTheNewLineAndTheScrollBarOnly) {
  Open("xterm-256color");
  Show(ViewerPage(1, 4));
  const std::size_t bytes = Show(ViewerPage(2, 5));
  ExpectShows(ViewerPage(2, 5));
  // One new row of about 80 cells in five colours, three scroll bar cells
  // and the scroll itself; far less than the 20 rows that moved.
  EXPECT_LT(bytes, 200u) << sent;
  // Nothing at all when nothing changed.
  EXPECT_EQ(Show(ViewerPage(2, 5)), 0u) << sent;
}

// With left and right margins only the text columns scroll: the frame,
// the arrows and the shadow stay, and a line down sends the new line's
// text and the thumb. On a larger terminal, too, nothing outside changes.
TEST_F(ScreenWriterTest, BetweenMarginsALineDownSendsTheNewTextAlone) {
  struct Size {
    int lines, columns;
  };
  for (const Size size : {Size{kRows, kColumns}, Size{30, 100}}) {
    SCOPED_TRACE(testing::Message() << size.columns << "x" << size.lines);
    Open("xterm-256color", true, size.lines, size.columns);
    Show(ViewerPage(1, 4));
    std::size_t without = 0;
    for (int top = 2; top <= 6; ++top) without += Show(ViewerPage(top, 3 + top));
    UseMargins();
    std::size_t with = 0;
    for (int top = 7; top <= 11; ++top) {
      with += Show(ViewerPage(top, 3 + top));
      ExpectShows(ViewerPage(top, 3 + top));
      ExpectOutsideUntouched();
    }
    for (int top = 10; top >= 5; --top) {
      Show(ViewerPage(top, 3 + top));
      ExpectShows(ViewerPage(top, 3 + top));
      ExpectOutsideUntouched();
    }
    EXPECT_LT(with * 4, without * 3) << sent;
  }
}

// A run of one letter goes out as a repeat, a run of a box-drawing glyph
// as its UTF-8 bytes: terminals that claim the capability need not repeat
// a character of more than one byte.
TEST_F(ScreenWriterTest, ARepeatNamesOnlyAOneByteGlyph) {
  Open("xterm-256color");
  Show(Blank());
  Page letters = Blank();
  Put(letters, 5, 1, std::string(40, 'x'), 0x07);
  Show(letters);
  ExpectShows(letters);
  EXPECT_NE(sent.find('b'), std::string::npos) << sent;
  Page rule = Blank();
  Put(rule, 5, 1, std::string(40, '\xCD'), 0x07);
  Show(rule);
  ExpectShows(rule);
  EXPECT_EQ(sent.find('b'), std::string::npos) << sent;
}

// A small frame is tried in row order and grouped by look, and the shorter
// goes out. Cells of two looks scattered down two columns cost two colour
// changes grouped, where row order changes colour at every cell (206
// bytes grouped, 276 in row order); two rows of eight looks, the second in
// the reverse order of the first, cost one move in row order, where
// grouping jumps between the rows for every look (139 in row order, 187
// grouped).
TEST_F(ScreenWriterTest, ASmallFrameGoesOutInTheShorterOrder) {
  struct Case {
    const char* name;
    Page after;
    std::size_t at_most;
  };
  Page scattered = Blank();
  for (int row = 2; row <= 24; row += 2) {
    Put(scattered, row, 40, "x", row % 4 == 0 ? 0x1E : 0x4F);
    Put(scattered, row + 1, 60, "y", row % 4 == 0 ? 0x4F : 0x1E);
  }
  Page mirrored = Blank();
  for (int background = 0; background < 8; ++background) {
    const auto attribute = static_cast<std::uint8_t>(background << 4 | 0x0F);
    Put(mirrored, 5, 10 + background * 3, "abc", attribute);
    Put(mirrored, 6, 31 - background * 3, "abc", attribute);
  }
  const Case cases[] = {
      {"two looks scattered down two columns", scattered, 240},
      {"eight looks in two mirrored rows", mirrored, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open("xterm-256color");
    Show(Blank());
    const std::size_t bytes = Show(c.after);
    ExpectShows(c.after);
    EXPECT_LE(bytes, c.at_most) << sent;
  }
}

// On a terminal larger than the screen, nothing beyond column 80 or below
// row 25 ever changes: libvterm erases and scrolls in the current
// background, as a terminal with back-colour erase does, so a scroll over
// the whole width in the text's colour would paint the cells outside.
TEST_F(ScreenWriterTest, NothingOutsideTheScreenChangesOnALargerTerminal) {
  for (const char* type : {"xterm-256color", "xterm", "linux", "vt220"}) {
    SCOPED_TRACE(type);
    Open(type, true, 30, 100);
    for (int top = 1; top <= 8 && !HasFailure(); ++top) {
      Show(ViewerPage(top, 3 + top));
      ExpectShows(ViewerPage(top, 3 + top));
      ExpectOutsideUntouched();
    }
    for (int top = 8; top >= 1 && !HasFailure(); top -= 3) {
      Show(ViewerPage(top, 3 + top));
      ExpectShows(ViewerPage(top, 3 + top));
      ExpectOutsideUntouched();
    }
  }
}

TEST_F(ScreenWriterTest, AResizeBetweenFramesPaintsTheScreenWhole) {
  Open("xterm-256color");
  Show(ViewerPage(1, 4));
  Resize(20, 60);
  Show(ViewerPage(2, 5));
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{0, 0}, &cell);
  EXPECT_EQ(cell.chars[0], static_cast<uint32_t>('P')) << "no request for 80x23: " << sent;
  Resize(30, 100);
  Show(ViewerPage(2, 5));
  ExpectShows(ViewerPage(2, 5));
}

// From 80x23 up the page is shown (from its second row below 25 rows);
// a terminal smaller in either way gets the request for the least size.
TEST_F(ScreenWriterTest, TheLeastSizeIs80x23) {
  const struct {
    int lines, columns;
    bool fits;
  } cases[] = {{25, 80, true}, {24, 80, true}, {23, 80, true}, {22, 80, false}, {23, 79, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << "x" << c.lines);
    Open("xterm-256color", true, c.lines, c.columns);
    Show(ViewerPage(1, 4));
    Show(ViewerPage(2, 5));
    if (c.fits) {
      ExpectShows(ViewerPage(2, 5));
      continue;
    }
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{0, 0}, &cell);
    EXPECT_EQ(cell.chars[0], static_cast<uint32_t>('P')) << sent;
    EXPECT_EQ(sent, "") << "the request goes out once";
  }
}

// Random runs of the changes the viewer makes: scrolls of the text area,
// new lines, recoloured stretches, single cells and a moving pointer.
// On a larger terminal, too, where nothing outside the screen may change,
// and with left and right margins.
TEST_F(ScreenWriterTest, RandomChangesAlwaysShowThePage) {
  struct Size {
    int lines, columns;
    bool margins;
  };
  // 24 and 23 rows show the page without its top row, and 23 without its
  // status row: no byte may reach a row past the terminal's bottom.
  for (const Size size :
       {Size{kRows, kColumns, false}, Size{30, 100, false}, Size{kRows, kColumns, true},
        Size{30, 100, true}, Size{24, kColumns, false}, Size{23, kColumns, false},
        Size{24, kColumns, true}, Size{23, kColumns, true}}) {
    for (const char* type : {"xterm-256color", "xterm", "screen-256color", "linux", "vt220"}) {
      SCOPED_TRACE(testing::Message() << type << " at " << size.columns << "x" << size.lines
                                      << (size.margins ? ", with margins" : ""));
      Open(type, true, size.lines, size.columns);
      if (size.margins) UseMargins();
      std::mt19937 random(20261224);
      Page page = ViewerPage(1, 4);
      int pointer_row = 0, pointer_column = 0;
      for (int step = 0; step < 300 && !HasFailure(); ++step) {
        const int kind = static_cast<int>(random() % 5);
        if (kind == 0) {
          // Rows first..last move by shift, as the viewer scrolls its text.
          const int first = 1 + static_cast<int>(random() % 24);
          const int last = std::min(25, first + static_cast<int>(random() % 24));
          const int shift = static_cast<int>(random() % 7) - 3;
          const Page before = page;
          for (int row = first; row <= last; ++row) {
            const int target = row + shift;
            if (target < 1 || target > kRows) continue;
            std::copy_n(before.begin() + (row - 1) * kRowBytes, kRowBytes,
                        page.begin() + (target - 1) * kRowBytes);
          }
        } else if (kind == 1) {
          const int row = 1 + static_cast<int>(random() % 25);
          Put(page, row, 1, "new line " + std::to_string(step),
              static_cast<std::uint8_t>(random()));
        } else if (kind == 2) {
          const int row = 1 + static_cast<int>(random() % 25);
          const int column = 1 + static_cast<int>(random() % 80);
          const int length = 1 + static_cast<int>(random() % (81 - column));
          const auto character = static_cast<char>(random() % 3 == 0 ? ' ' : random());
          Put(page, row, column, std::string(static_cast<std::size_t>(length), character),
              static_cast<std::uint8_t>(random()));
        } else if (kind == 3) {
          const auto offset = static_cast<std::size_t>(random() % page.size());
          page[offset] = static_cast<std::uint8_t>(random());
        } else {
          pointer_row = static_cast<int>(random() % 26);
          pointer_column = 1 + static_cast<int>(random() % 80);
        }
        SCOPED_TRACE(testing::Message() << "step " << step << ", kind " << kind);
        Show(page, pointer_row, pointer_column);
        ExpectShows(page, pointer_row, pointer_column);
        ExpectOutsideUntouched();
        ExpectMarginsXtermTakes();
      }
    }
  }
}

}  // namespace
