// The screen writer's shared state, and which file does what with it.
// Internal to the writer; its entry points are in screen_writer.h.
//
//   screen_writer.cpp               the bytes under way, the
//                                   cells of a frame and the entry points
//   screen_writer_capabilities.cpp  what the writer reads from terminfo
//   screen_writer_looks.cpp         colours, attributes, glyphs and
//                                   cursor moves, each in its shortest form
//   screen_writer_scroll.cpp        the scroll that saves most, and the
//                                   trial of row order against grouping
//                                   the cells by look
//
// A cell is known as one word: character, attribute byte after the blank
// rule of Compose, and whether the pointer inverts it. kUnknown never
// equals a real cell, so a lost screen is simply painted whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "console/screen_writer.h"

namespace console::writer {

inline constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
inline constexpr std::uint32_t kInverted = 1u << 16;
inline constexpr std::uint32_t kBlank = 1u << 17;
inline constexpr std::size_t kCells = static_cast<std::size_t>(kRows * kColumns);

using Cells = std::array<std::uint32_t, kCells>;

// A formatted capability, kept for building sequences from.
struct Sequence {
  char text[32] = {};
  std::uint8_t length = 0;
};

struct Capabilities {
  const char *cup, *cuf, *cub, *cuu, *cud, *cuf1, *cub1, *cuu1, *cud1, *hpa, *vpa, *cr;
  const char *csr, *ind, *indn, *ri, *rin, *il, *il1, *dl, *dl1;
  const char *el, *rep, *clear, *enacs, *sgr0, *bold, *blink, *rev, *smacs, *rmacs;
  const char *civis, *cnorm, *shape, *rmam, *smam;
  bool bce, last_cell_scrolls;
  // Colours: none (attributes stand for them), 8 (bold for bright) or 16.
  int colours;
  // Every attribute and colour is an ESC [ ... m sequence: one sequence
  // carries any change, with 0 for a reset.
  bool combined;
  Sequence foreground[16], background[8];
  Sequence bold_on, blink_on, reverse_on;
  char line_drawing[128];  // VT100 character -> the terminal's, 0 if none
};

// The terminal colours and attributes of one cell.
struct Look {
  std::int8_t foreground, background;  // palette indices, -1 none
  bool bold, blink, reverse;
  bool operator==(const Look&) const = default;
};

// All zero until Configure: the writer's state costs no room in the
// program file.
struct Writer {
  Capabilities caps;
  bool utf8;
  int lines, columns;
  // The page rows the terminal shows: `rows` of them from page row
  // `first_row` (0-based), shown from the terminal's top row.
  int first_row, rows;
  bool lost, too_small;
  // The terminal's cursor, 0-based; -1 when unknown (after a scroll, or a
  // write to the last column, which leaves it waiting to wrap).
  int row, column;
  bool look_known;
  Look look;
  int line_drawing;  // charset: -1 unknown, 0 text, 1 line drawing
  int visible, shape;
  // The terminal's left and right margins (DECSLRM) can be set: its
  // margin mode (DECLRMM) is on.
  bool margins;

  Sink sink;
};

// The screen as sent and the bytes of the frame under way: large, and
// zero at the start, so that they cost no room in the program file.
struct Shadow {
  Cells sent;
  std::size_t length;
  char buffer[16384];
};

inline constinit Writer writer{};
inline constinit Shadow shadow{};

// --- output (screen_writer.cpp) ---

void Flush();
void Put(const char* bytes, std::size_t length);
void PutCapability(const char* text);
void Put(const Sequence& sequence);

// --- the capabilities (screen_writer_capabilities.cpp) ---

// Reads every capability the writer uses from the loaded terminfo entry.
void ReadCapabilities(Capabilities& caps);

// --- looks, glyphs and cursor moves (screen_writer_looks.cpp) ---

Look LookOf(std::uint32_t cell);
// Sends what turns the look in force into `look`, in one sequence where
// the terminal allows.
void SetLook(const Look& look);

// A cell's glyph as bytes, and whether it is in the line-drawing set.
struct Glyph {
  char bytes[4];
  std::uint8_t length;
  bool line_drawing;
};

// Sets the terminal's own background: a scroll or an erase that reaches
// past the screen fills with the background in force on a terminal with
// back-colour erase, and the cells out there must stay as they are.
void SetTerminalBackground();

Glyph GlyphOf(std::uint32_t cell);
void SetLineDrawing(bool on);

// A move under construction; length -1 when it cannot be made.
struct Move {
  char text[48];
  int length = -1;
};

Move Best(const Move& a, const Move& b);
Move FormattedMove(const char* capability, int first, int second = 0);
// `single` `count` times over.
Move Repeated(const char* single, int count);
// The shortest move along the row the cursor stands on.
Move Horizontal(int from, int to);
// Moves the cursor to 0-based `row`, `column` in the fewest bytes.
void MoveTo(int row, int column);

// --- the cells of a frame (screen_writer.cpp) ---

// Whether the terminal has cells beyond the screen's 80x25.
inline bool HasCellsOutside() { return writer.lines > kRows || writer.columns > kColumns; }

// The cells of the rows shown, the first of the frame's cells.
inline std::size_t ShownCells() { return static_cast<std::size_t>(writer.rows * kColumns); }

inline std::size_t Index(int row, int column) {
  return static_cast<std::size_t>(row * kColumns + column);
}

// The look of the cell at `column` of a row (see the blank rule there).
Look LookAt(const std::uint32_t* row_cells, int column);
// Whether writing the cell would scroll the screen: it stays unknown.
bool Unwritable(int row, int column);
// Writes one cell where the cursor stands, in `look`.
void PutCell(int row, int column, std::uint32_t cell, const Look& look);
// How many cells from `column` on hold the same cell in the frame.
int RunLength(const std::uint32_t* row_cells, int column);
// Sends up to `count` equal cells as a repeat where that is shorter;
// returns how many cells it sent (0 for none).
int PutRepeat(int row, int column, std::uint32_t cell, const Look& look, int count);
// Sends the cells of one row that differ from what was sent, in order.
void SendRow(int row, const std::uint32_t* row_cells);
// Shows or hides the cursor, in its shape and place.
void SendCursor(const Frame& frame);

// --- scrolling and the frame trial (screen_writer_scroll.cpp) ---

// Finds the scroll that saves the most bytes and sends it, moving the
// rows of what was sent to match; the rows it brings in are unknown.
void SendScroll(const Cells& cells);
// Sends the cells that still differ, and the cursor: in row order, or
// grouped by look where that is shorter.
void SendCells(const Cells& cells, const Frame& frame);

}  // namespace console::writer
