// The screen writer. Costs are counted in bytes on the wire: every choice
// (a scroll or not, which cursor move, a repeat, an erase) takes the
// shortest form the terminfo entry offers, and nothing is sent for a cell
// the terminal already shows. This file holds the writer's state, the
// bytes under way and the cells of a frame; screen_writer_state.h names
// the others.
#include "console/screen_writer.h"

#include <algorithm>
#include <cstring>

#include "console/glyphs.h"
#include "console/screen_writer_state.h"
#include "console/terminfo.h"

namespace console::writer {

void Flush() {
  if (shadow.length > 0 && writer.sink != nullptr) writer.sink(shadow.buffer, shadow.length);
  shadow.length = 0;
}

void Put(const char* bytes, std::size_t length) {
  if (shadow.length + length > sizeof shadow.buffer) Flush();
  std::memcpy(shadow.buffer + shadow.length, bytes, length);
  shadow.length += length;
}

void PutCapability(const char* text) {
  char bytes[128];
  Put(bytes, terminfo::Unpadded(text, bytes, sizeof bytes));
}

void Put(const Sequence& sequence) { Put(sequence.text, sequence.length); }

namespace {

constexpr char kTooSmallText[] = "Please make the terminal at least 80x23.";

// The frame's cells as composed for the send.
constinit Cells composed{};

// The cells of the frame as they are to be shown. A blank shows no
// foreground (nor the bold that stands for a bright one): it is kept
// without one, equal to any blank on its background, and is sent in
// whatever foreground is in force, so a stretch of blanks costs no colour
// change but that of its background. The pointer's cell keeps its own,
// as inverting it shows the foreground.
void Compose(const Frame& frame, Cells& cells) {
  const Writer& w = writer;
  for (int row = 0; row < w.rows; ++row) {
    const std::uint8_t* source = frame.page + (row + w.first_row) * kRowBytes;
    const int pointer = frame.pointer_row == row + w.first_row + 1 ? frame.pointer_column - 1 : -1;
    for (int column = 0; column < kColumns; ++column) {
      const std::uint8_t character = source[column * 2];
      const std::uint8_t attribute = source[column * 2 + 1];
      if (column != pointer && GlyphFor(character) == U' ') {
        cells[Index(row, column)] = character | std::uint32_t{attribute & 0xF0u} << 8 | kBlank;
        continue;
      }
      cells[Index(row, column)] =
          character | std::uint32_t{attribute} << 8 | (column == pointer ? kInverted : 0);
    }
  }
}

// Erases from `column` to the end of the row when the rest of the row is
// blanks of one look. Only where the erase fills with the current
// background (bce), and where the row ends with the page.
bool PutErase(int row, int column, const std::uint32_t* row_cells) {
  Writer& w = writer;
  if (w.caps.el == nullptr || !w.caps.bce || w.columns != kColumns) return false;
  const std::uint32_t blank = row_cells[column];
  if ((blank & 0xFF) != ' ' || (blank & kInverted) != 0) return false;
  int changed = 0;
  for (int c = column; c < kColumns; ++c) {
    if (row_cells[c] != blank) return false;
    if (shadow.sent[Index(row, c)] != blank) ++changed;
  }
  if (changed < 4) return false;
  SetLook(LookOf(blank));
  PutCapability(w.caps.el);
  for (int c = column; c < kColumns; ++c) shadow.sent[Index(row, c)] = blank;
  return true;
}

// Whether the cells from the cursor to `column` can be written again
// more cheaply than the cursor moves over them: all known, in the look
// and charset in force, one byte each.
bool CheaperToRewrite(int row, int column, const std::uint32_t* row_cells) {
  const Writer& w = writer;
  if (w.row != row || w.column < 0 || w.column >= column || !w.look_known) return false;
  const int gap = column - w.column;
  if (gap > 4) return false;
  Move move = FormattedMove(w.caps.cup, row, column);
  move = Best(move, Horizontal(w.column, column));
  if (move.length <= gap) return false;
  for (int c = w.column; c < column; ++c) {
    const Glyph glyph = GlyphOf(row_cells[c]);
    if (glyph.length != 1 || !(LookOf(row_cells[c]) == w.look) ||
        (w.line_drawing != (glyph.line_drawing ? 1 : 0) && w.caps.smacs != nullptr)) {
      return false;
    }
  }
  return true;
}

// --- the frame ---

void Forget() {
  Writer& w = writer;
  shadow.sent.fill(kUnknown);
  w.row = w.column = -1;
  w.look_known = false;
  w.line_drawing = -1;
  w.visible = w.shape = -1;
}

// Clears the terminal in its own colours, the cursor at the top left.
void Clear() {
  Writer& w = writer;
  if (w.caps.enacs != nullptr) PutCapability(w.caps.enacs);
  PutCapability(w.caps.sgr0 != nullptr ? w.caps.sgr0 : "\033[m");
  PutCapability(w.caps.clear);
  Forget();
}

void SendTooSmall() {
  Writer& w = writer;
  Clear();
  MoveTo(0, 0);
  Put(kTooSmallText,
      std::min(std::strlen(kTooSmallText), static_cast<std::size_t>(std::max(w.columns, 0))));
  w.row = w.column = -1;
}

}  // namespace

// The look of the cell at `column` of a row. A blank run takes the
// foreground of the cell after it when that shares its background (the gap
// before a border), so that neither needs a colour change of its own.
Look LookAt(const std::uint32_t* row_cells, int column) {
  const std::uint32_t cell = row_cells[column];
  if ((cell & kBlank) == 0) return LookOf(cell);
  constexpr std::uint32_t kGround = 0xF000u;  // blink and background
  for (int next = column + 1; next < kColumns; ++next) {
    const std::uint32_t after = row_cells[next];
    if ((after & kGround) != (cell & kGround) || (after & kInverted) != 0) break;
    if ((after & kBlank) != 0) continue;
    Look look = LookOf(cell);
    const Look shown = LookOf(after);
    look.foreground = shown.foreground;
    look.bold = shown.bold;
    return look;
  }
  return LookOf(cell);
}

// Whether writing the cell would scroll the screen (the last cell of a
// terminal that wraps at once, with no way to stop it): it stays unknown.
bool Unwritable(int row, int column) {
  const Writer& w = writer;
  return row == w.lines - 1 && column == w.columns - 1 && w.caps.last_cell_scrolls &&
         (w.caps.rmam == nullptr || w.caps.smam == nullptr);
}

// Writes one cell where the cursor stands, in `look`.
void PutCell(int row, int column, std::uint32_t cell, const Look& look) {
  Writer& w = writer;
  if (Unwritable(row, column)) return;
  const bool last_cell = row == w.lines - 1 && column == w.columns - 1;
  const Glyph glyph = GlyphOf(cell);
  SetLook(look);
  if (w.caps.smacs != nullptr) SetLineDrawing(glyph.line_drawing);
  if (last_cell && w.caps.last_cell_scrolls) PutCapability(w.caps.rmam);
  Put(glyph.bytes, glyph.length);
  if (last_cell && w.caps.last_cell_scrolls) PutCapability(w.caps.smam);
  shadow.sent[Index(row, column)] = cell;
  // After the last column the cursor waits to wrap: where it is then
  // differs between terminals.
  if (column + 1 >= w.columns) {
    w.row = w.column = -1;
  } else {
    w.column = column + 1;
  }
}

// How many cells from `column` on hold `cell` in the frame.
int RunLength(const std::uint32_t* row_cells, int column) {
  int end = column + 1;
  while (end < kColumns && row_cells[end] == row_cells[column]) ++end;
  return end - column;
}

// Sends up to `count` equal cells as one glyph and a repeat, when the
// terminal has one and it is shorter; returns how many cells it sent (0
// for none). A repeat stops two cells short of the terminal's edge: some
// emulators (libvterm 0.1.4) then put the next character one cell too far.
// Only a one-byte glyph is repeated: terminals that claim the capability
// (tmux 3.3 under an xterm TERM among them) repeat no UTF-8 character, and
// the frame's rules and borders would vanish.
int PutRepeat(int row, int column, std::uint32_t cell, const Look& look, int count) {
  Writer& w = writer;
  count = std::min(count, w.columns - 2 - column);
  if (w.caps.rep == nullptr || count < 2) return 0;
  const Glyph glyph = GlyphOf(cell);
  if (glyph.line_drawing || glyph.length != 1) return 0;
  const Move repeat = FormattedMove(w.caps.rep, 'x', count);
  if (repeat.length - 1 >= glyph.length * (count - 1)) return 0;
  SetLook(look);
  if (w.caps.smacs != nullptr) SetLineDrawing(false);
  Put(glyph.bytes, glyph.length);
  Put(repeat.text + 1, static_cast<std::size_t>(repeat.length - 1));
  for (int i = 0; i < count; ++i) shadow.sent[Index(row, column + i)] = cell;
  w.column = column + count;
  return count;
}

void SendRow(int row, const std::uint32_t* row_cells) {
  Writer& w = writer;
  int column = 0;
  while (column < kColumns) {
    if (row_cells[column] == shadow.sent[Index(row, column)]) {
      ++column;
      continue;
    }
    if (CheaperToRewrite(row, column, row_cells)) {
      for (int c = w.column; c < column; ++c) PutCell(row, c, row_cells[c], LookAt(row_cells, c));
    } else {
      MoveTo(row, column);
    }
    if (PutErase(row, column, row_cells)) return;
    const int run = RunLength(row_cells, column);
    const int repeated = PutRepeat(row, column, row_cells[column], LookAt(row_cells, column), run);
    if (repeated > 0) {
      column += repeated;
      continue;
    }
    PutCell(row, column, row_cells[column], LookAt(row_cells, column));
    ++column;
  }
}

void SendCursor(const Frame& frame) {
  Writer& w = writer;
  // A cursor on a row the terminal leaves out is not shown.
  const int row = frame.cursor_row - 1 - w.first_row;
  const int visible = frame.cursor_visible && row >= 0 && row < w.rows ? 1 : 0;
  if (visible == 1 && frame.cursor_shape >= 0 && frame.cursor_shape != w.shape &&
      w.caps.shape != nullptr) {
    PutCapability(terminfo::Format(w.caps.shape, frame.cursor_shape));
    w.shape = frame.cursor_shape;
  }
  if (visible != w.visible) {
    PutCapability(visible == 1 ? w.caps.cnorm : w.caps.civis);
    w.visible = visible;
  }
  // A hidden cursor stays where the last write left it: moving it would
  // cost bytes in every frame and show nothing.
  if (visible == 1) MoveTo(row, frame.cursor_column - 1);
}

void Configure(bool utf8, int lines, int columns) {
  writer = Writer{};
  ReadCapabilities(writer.caps);
  writer.utf8 = utf8;
  writer.too_small = false;
  Resize(lines, columns);
}

void Resize(int lines, int columns) {
  writer.lines = lines;
  writer.columns = columns;
  writer.first_row = PageRowsAbove(lines);
  writer.rows = std::min(lines, kRows);
  Lost();
}

void Lost() {
  writer.lost = true;
  Forget();
}

bool CursorShapes() { return writer.caps.shape != nullptr; }

void UseLeftRightMargins() { writer.margins = true; }

void Send(const Frame& frame, Sink sink) {
  Writer& w = writer;
  w.sink = sink;
  if (w.lines < kLeastRows || w.columns < kColumns) {
    if (!w.too_small) SendTooSmall();
    w.too_small = true;
    w.lost = true;
    Flush();
    return;
  }
  w.too_small = false;
  if (w.lost) {
    Clear();
    w.lost = false;
  }
  Compose(frame, composed);
  SendScroll(composed);
  SendCells(composed, frame);
  Flush();
}

}  // namespace console::writer
