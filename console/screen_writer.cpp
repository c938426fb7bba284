// The screen writer. Costs are counted in bytes on the wire: every choice
// (a scroll or not, which cursor move, a repeat, an erase) takes the
// shortest form the terminfo entry offers, and nothing is sent for a cell
// the terminal already shows.
//
// A cell is known as one word: character, attribute byte after the blank
// rule below, and whether the pointer inverts it. kUnknown never equals a
// real cell, so a lost screen is simply painted whole.
#include "console/screen_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "console/console.h"
#include "console/glyphs.h"
#include "console/terminfo.h"

namespace console::writer {
namespace {

constexpr char kTooSmallText[] = "Please make the terminal at least 80x25.";
constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
constexpr std::uint32_t kInverted = 1u << 16;
constexpr std::uint32_t kBlank = 1u << 17;
constexpr std::size_t kCells = static_cast<std::size_t>(kRows * kColumns);

// The palette's colours 0-7 as the terminal counts them: VGA counts blue,
// green, red where ANSI counts red, green, blue.
constexpr int kAnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The VT100 line-drawing character of each piece, as terminfo's acsc
// names them.
constexpr char kPieceCharacter[] = {
    0,   'q', 'x', 'l', 'k', 'm', 'j', 't', 'u', 'v', 'w', 'n', 'a',
    '0', ',', '+', '-', '.', '`', '~', 'f', 'g', 'y', 'z', '{', '}',
};
static_assert(sizeof kPieceCharacter == static_cast<std::size_t>(LinePiece::kSterling) + 1);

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
  bool lost, too_small;
  // The terminal's cursor, 0-based; -1 when unknown (after a scroll, or a
  // write to the last column, which leaves it waiting to wrap).
  int row, column;
  bool look_known;
  Look look;
  int line_drawing;  // charset: -1 unknown, 0 text, 1 line drawing
  int visible, shape;

  Sink sink;
};

// The screen as sent and the bytes of the frame under way: large, and
// zero at the start, so that they cost no room in the program file.
struct Shadow {
  std::array<std::uint32_t, kCells> sent;
  std::size_t length;
  char buffer[16384];
};

Writer writer;
Shadow shadow;

// --- output ---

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

Sequence Formatted(const char* capability, int first, int second = 0) {
  Sequence sequence;
  if (capability == nullptr) return sequence;
  sequence.length = static_cast<std::uint8_t>(terminfo::Unpadded(
      terminfo::Format(capability, first, second), sequence.text, sizeof sequence.text));
  return sequence;
}

Sequence Plain(const char* capability) {
  Sequence sequence;
  sequence.length = static_cast<std::uint8_t>(
      terminfo::Unpadded(capability, sequence.text, sizeof sequence.text));
  return sequence;
}

void Put(const Sequence& sequence) { Put(sequence.text, sequence.length); }

// --- set-up ---

// Whether a sequence is ESC [ parameters m, so that it can join others.
bool IsCombinable(const Sequence& sequence) {
  if (sequence.length < 3 || sequence.text[0] != '\033' || sequence.text[1] != '[' ||
      sequence.text[sequence.length - 1] != 'm') {
    return false;
  }
  for (int i = 2; i < sequence.length - 1; ++i) {
    const char c = sequence.text[i];
    if ((c < '0' || c > '9') && c != ';' && c != ':') return false;
  }
  return true;
}

void ReadColours(Capabilities& caps) {
  const char* setaf = terminfo::String("setaf");
  const char* setab = terminfo::String("setab");
  const char* setf = terminfo::String("setf");
  const char* setb = terminfo::String("setb");
  const int colours = terminfo::Number("colors");
  const bool ansi = setaf != nullptr && setab != nullptr;
  caps.colours = 0;
  if (colours < 8 || (!ansi && (setf == nullptr || setb == nullptr))) return;
  caps.colours = colours >= 16 ? 16 : 8;
  // A direct-colour terminal takes numbers of 8 and above as RGB values,
  // which would make the bright colours nearly black: it gets the
  // sixteen indexed colours in their ECMA-48 form (90-97) instead.
  const bool direct = terminfo::Flag("RGB") || colours > 256;
  for (int colour = 0; colour < caps.colours; ++colour) {
    const int ansi_colour = kAnsiOrder[colour & 7] + (colour & 8);
    Sequence& foreground = caps.foreground[colour];
    if (direct && colour >= 8) {
      const char bright[] = {'\033', '[', '9', static_cast<char>('0' + ansi_colour - 8), 'm'};
      std::memcpy(foreground.text, bright, sizeof bright);
      foreground.length = sizeof bright;
    } else {
      // setf and setb count in the palette's own order.
      foreground = ansi ? Formatted(setaf, ansi_colour) : Formatted(setf, colour);
    }
    if (colour < 8) {
      caps.background[colour] = ansi ? Formatted(setab, ansi_colour) : Formatted(setb, colour);
    }
  }
}

void ReadLineDrawing(Capabilities& caps) {
  std::memset(caps.line_drawing, 0, sizeof caps.line_drawing);
  const char* pairs = terminfo::String("acsc");
  if (pairs == nullptr || caps.smacs == nullptr || caps.rmacs == nullptr) return;
  for (const char* p = pairs; p[0] != '\0' && p[1] != '\0'; p += 2) {
    const auto vt100 = static_cast<unsigned char>(p[0]);
    if (vt100 < sizeof caps.line_drawing) caps.line_drawing[vt100] = p[1];
  }
}

void ReadCapabilities(Capabilities& caps) {
  using terminfo::String;
  caps.cup = String("cup");
  caps.cuf = String("cuf");
  caps.cub = String("cub");
  caps.cuu = String("cuu");
  caps.cud = String("cud");
  caps.cuf1 = String("cuf1");
  caps.cub1 = String("cub1");
  caps.cuu1 = String("cuu1");
  caps.cud1 = String("cud1");
  caps.hpa = String("hpa");
  caps.vpa = String("vpa");
  caps.cr = String("cr");
  caps.csr = String("csr");
  caps.ind = String("ind");
  caps.indn = String("indn");
  caps.ri = String("ri");
  caps.rin = String("rin");
  caps.il = String("il");
  caps.il1 = String("il1");
  caps.dl = String("dl");
  caps.dl1 = String("dl1");
  caps.el = String("el");
  caps.rep = String("rep");
  caps.clear = String("clear");
  caps.enacs = String("enacs");
  caps.sgr0 = String("sgr0");
  caps.bold = String("bold");
  caps.blink = String("blink");
  caps.rev = String("rev");
  caps.smacs = String("smacs");
  caps.rmacs = String("rmacs");
  caps.civis = String("civis");
  caps.cnorm = String("cnorm");
  caps.shape = String("Ss");
  caps.rmam = String("rmam");
  caps.smam = String("smam");
  caps.bce = terminfo::Flag("bce");
  // Without the wrap delay, a write to the last cell scrolls the screen.
  caps.last_cell_scrolls = terminfo::Flag("am") && !terminfo::Flag("xenl");
  // A repeat must name its character first: any other form is not used.
  const char* repeat = terminfo::Format(caps.rep, 'x', 2);
  if (repeat == nullptr || repeat[0] != 'x') caps.rep = nullptr;
  ReadColours(caps);
  ReadLineDrawing(caps);
  caps.bold_on = Plain(caps.bold);
  caps.blink_on = Plain(caps.blink);
  caps.reverse_on = Plain(caps.rev);
  caps.combined = true;
  for (const Sequence* sequence : {&caps.bold_on, &caps.blink_on, &caps.reverse_on}) {
    if (sequence->length > 0 && !IsCombinable(*sequence)) caps.combined = false;
  }
  for (int colour = 0; colour < caps.colours; ++colour) {
    if (!IsCombinable(caps.foreground[colour])) caps.combined = false;
    if (colour < 8 && !IsCombinable(caps.background[colour])) caps.combined = false;
  }
}

// --- looks and glyphs ---

Look LookOf(std::uint32_t cell) {
  const auto attribute = static_cast<std::uint8_t>(cell >> 8);
  const Capabilities& caps = writer.caps;
  Look look{-1, -1, false, false, false};
  int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  look.blink = (attribute & 0x80) != 0;
  if (caps.colours < 16 && foreground >= 8) {
    look.bold = true;
    foreground -= 8;
  }
  if (caps.colours == 0) {
    // Black and blue are the viewer's dark grounds; the others stand out.
    look.reverse = background >= 2;
  } else {
    look.foreground = static_cast<std::int8_t>(foreground);
    look.background = static_cast<std::int8_t>(background);
  }
  if ((cell & kInverted) != 0) look.reverse = !look.reverse;
  if ((cell & kBlank) != 0 && writer.look_known) {
    look.foreground = writer.look.foreground;
    look.bold = writer.look.bold;
  }
  return look;
}

// Appends the parameters of an ESC [ ... m sequence and a separator.
void AddParameters(char* out, std::size_t& length, const Sequence& sequence) {
  for (int i = 2; i < sequence.length - 1; ++i) out[length++] = sequence.text[i];
  out[length++] = ';';
}

void SetLook(const Look& look) {
  Writer& w = writer;
  if (w.look_known && w.look == look) return;
  const Capabilities& caps = w.caps;
  const bool reset = !w.look_known || (w.look.bold && !look.bold) ||
                     (w.look.blink && !look.blink) || (w.look.reverse && !look.reverse);
  const bool bold = look.bold && (reset || !w.look.bold);
  const bool blink = look.blink && (reset || !w.look.blink);
  const bool reverse = look.reverse && (reset || !w.look.reverse);
  const bool foreground = look.foreground >= 0 && (reset || look.foreground != w.look.foreground);
  const bool background = look.background >= 0 && (reset || look.background != w.look.background);
  if (caps.combined) {
    char sequence[96] = {'\033', '['};
    std::size_t length = 2;
    if (reset) {
      sequence[length++] = '0';
      sequence[length++] = ';';
    }
    if (bold) AddParameters(sequence, length, caps.bold_on);
    if (blink) AddParameters(sequence, length, caps.blink_on);
    if (reverse) AddParameters(sequence, length, caps.reverse_on);
    if (foreground) AddParameters(sequence, length, caps.foreground[look.foreground]);
    if (background) AddParameters(sequence, length, caps.background[look.background]);
    sequence[length - 1] = 'm';
    Put(sequence, length);
  } else {
    if (reset) {
      PutCapability(caps.sgr0);
      // sgr0 often leaves the line-drawing set as well.
      w.line_drawing = -1;
    }
    if (bold) Put(caps.bold_on);
    if (blink) Put(caps.blink_on);
    if (reverse) Put(caps.reverse_on);
    if (foreground) Put(caps.foreground[look.foreground]);
    if (background) Put(caps.background[look.background]);
  }
  w.look = look;
  w.look_known = true;
}

// A cell's glyph as bytes, and whether it is in the line-drawing set.
struct Glyph {
  char bytes[4];
  std::uint8_t length;
  bool line_drawing;
};

Glyph GlyphOf(std::uint32_t cell) {
  const auto byte = static_cast<std::uint8_t>(cell);
  Glyph glyph{};
  if (writer.utf8) {
    const char32_t c = GlyphFor(byte);
    if (c < 0x80) {
      glyph.bytes[0] = static_cast<char>(c);
      glyph.length = 1;
    } else if (c < 0x800) {
      glyph.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
      glyph.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
      glyph.length = 2;
    } else {
      glyph.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
      glyph.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      glyph.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
      glyph.length = 3;
    }
    return glyph;
  }
  const FallbackGlyph fallback = FallbackFor(byte);
  const char drawn = writer.caps.line_drawing[static_cast<unsigned char>(
      kPieceCharacter[static_cast<std::size_t>(fallback.piece)])];
  glyph.length = 1;
  glyph.line_drawing = fallback.piece != LinePiece::kNone && drawn != 0;
  glyph.bytes[0] = glyph.line_drawing ? drawn : fallback.ascii;
  return glyph;
}

void SetLineDrawing(bool on) {
  Writer& w = writer;
  if (w.line_drawing == (on ? 1 : 0)) return;
  PutCapability(on ? w.caps.smacs : w.caps.rmacs);
  w.line_drawing = on ? 1 : 0;
}

// --- cursor moves ---

// A move under construction; length -1 when it cannot be made.
struct Move {
  char text[48];
  int length = -1;
};

Move Best(const Move& a, const Move& b) {
  if (a.length < 0) return b;
  if (b.length < 0) return a;
  return b.length < a.length ? b : a;
}

Move Empty() {
  Move move;
  move.length = 0;
  return move;
}

Move FormattedMove(const char* capability, int first, int second = 0) {
  Move move;
  if (capability == nullptr) return move;
  move.length = static_cast<int>(
      terminfo::Unpadded(terminfo::Format(capability, first, second), move.text, sizeof move.text));
  return move;
}

Move Repeated(const char* single, int count) {
  Move move;
  if (single == nullptr) return move;
  char bytes[16];
  const std::size_t length = terminfo::Unpadded(single, bytes, sizeof bytes);
  if (length == 0 || length * static_cast<std::size_t>(count) > sizeof move.text) return move;
  move.length = 0;
  for (int i = 0; i < count; ++i) {
    std::memcpy(move.text + move.length, bytes, length);
    move.length += static_cast<int>(length);
  }
  return move;
}

Move Joined(const Move& a, const Move& b) {
  Move move;
  if (a.length < 0 || b.length < 0 ||
      static_cast<std::size_t>(a.length + b.length) > sizeof move.text) {
    return move;
  }
  std::memcpy(move.text, a.text, static_cast<std::size_t>(a.length));
  std::memcpy(move.text + a.length, b.text, static_cast<std::size_t>(b.length));
  move.length = a.length + b.length;
  return move;
}

Move Vertical(int from, int to) {
  const Capabilities& caps = writer.caps;
  if (from == to) return Empty();
  const int count = to > from ? to - from : from - to;
  const Move relative = to > from
                            ? Best(FormattedMove(caps.cud, count), Repeated(caps.cud1, count))
                            : Best(FormattedMove(caps.cuu, count), Repeated(caps.cuu1, count));
  return Best(relative, FormattedMove(caps.vpa, to));
}

Move Horizontal(int from, int to) {
  const Capabilities& caps = writer.caps;
  if (from == to) return Empty();
  if (to > from) {
    return Best(Best(FormattedMove(caps.cuf, to - from), Repeated(caps.cuf1, to - from)),
                FormattedMove(caps.hpa, to));
  }
  Move back = Best(Best(FormattedMove(caps.cub, from - to), Repeated(caps.cub1, from - to)),
                   FormattedMove(caps.hpa, to));
  if (caps.cr != nullptr) back = Best(back, Joined(Repeated(caps.cr, 1), Horizontal(0, to)));
  return back;
}

void MoveTo(int row, int column) {
  Writer& w = writer;
  if (w.row == row && w.column == column) return;
  Move move = FormattedMove(w.caps.cup, row, column);
  if (w.row >= 0 && w.column >= 0) {
    move = Best(move, Joined(Vertical(w.row, row), Horizontal(w.column, column)));
  }
  Put(move.text, static_cast<std::size_t>(move.length));
  w.row = row;
  w.column = column;
}

// --- cells ---

std::size_t Index(int row, int column) { return static_cast<std::size_t>(row * kColumns + column); }

// The cells of the frame as they are to be shown. A blank shows no
// foreground (nor the bold that stands for a bright one): it is kept
// without one, equal to any blank on its background, and is sent in
// whatever foreground is in force, so a stretch of blanks costs no colour
// change but that of its background. The pointer's cell keeps its own,
// as inverting it shows the foreground.
void Compose(const Frame& frame, std::array<std::uint32_t, kCells>& cells) {
  for (int row = 0; row < kRows; ++row) {
    const std::uint8_t* source = frame.page + row * kRowBytes;
    const int pointer = frame.pointer_row == row + 1 ? frame.pointer_column - 1 : -1;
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

// Writes one cell where the cursor stands.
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

// Sends the cells that differ grouped by look: all those the look in
// force can show, wherever they are, then those of the next look. Fewer
// colour changes for more cursor moves: worth it for a frame of scattered
// cells, as a scroll bar's after a scroll, and so tried beside row order.
void SendByLook(const std::array<std::uint32_t, kCells>& cells) {
  Writer& w = writer;
  // Each pass writes at least one cell, so the passes are bounded.
  for (std::size_t pass = 0; pass < kCells; ++pass) {
    int first = -1;
    bool wrote = false;
    for (int index = 0; index < static_cast<int>(kCells); ++index) {
      const std::uint32_t cell = cells[static_cast<std::size_t>(index)];
      const int row = index / kColumns, column = index % kColumns;
      if (cell == shadow.sent[static_cast<std::size_t>(index)] || Unwritable(row, column)) continue;
      const Look look = LookOf(cell);
      if (!w.look_known || !(look == w.look)) {
        if (first < 0) first = index;
        continue;
      }
      MoveTo(row, column);
      wrote = true;
      const int run = RunLength(&cells[Index(row, 0)], column);
      const int repeated = PutRepeat(row, column, cell, look, run);
      if (repeated > 0) {
        index += repeated - 1;
        continue;
      }
      PutCell(row, column, cell, look);
    }
    if (first < 0) return;
    if (!wrote) SetLook(LookAt(&cells[Index(first / kColumns, 0)], first % kColumns));
  }
}

// --- scrolling ---

std::uint64_t RowHash(const std::uint32_t* cells) {
  std::uint64_t hash = 14695981039346656037ull;
  for (int column = 0; column < kColumns; ++column)
    hash = (hash ^ cells[column]) * 1099511628211ull;
  return hash;
}

int EqualCells(const std::uint32_t* a, const std::uint32_t* b) {
  int equal = 0;
  for (int column = 0; column < kColumns; ++column) equal += a[column] == b[column] ? 1 : 0;
  return equal;
}

// One scroll: the frame's rows first..last show the sent rows `shift`
// below them (above, when negative).
struct Scroll {
  int first = 0, last = -1, shift = 0;
  int gain = 0;  // cells that need no sending after it
};

// The rows that gain most from `shift`: the best run of consecutive rows.
Scroll BestRun(const std::array<std::uint32_t, kCells>& cells, int shift) {
  Scroll best;
  best.shift = shift;
  int sum = 0, start = 0;
  for (int row = 0; row < kRows; ++row) {
    const int source = row + shift;
    if (source < 0 || source >= kRows) {
      sum = 0;
      start = row + 1;
      continue;
    }
    const std::uint32_t* wanted = &cells[Index(row, 0)];
    sum += EqualCells(wanted, &shadow.sent[Index(source, 0)]) -
           EqualCells(wanted, &shadow.sent[Index(row, 0)]);
    if (sum <= 0) {
      sum = 0;
      start = row + 1;
      continue;
    }
    if (sum > best.gain) {
      best.gain = sum;
      best.first = start;
      best.last = row;
    }
  }
  return best;
}

// The bytes of a scroll, through a scroll region or through deleting and
// inserting lines, whichever is shorter; length -1 when neither exists.
struct ScrollBytes {
  char text[160];
  int length = -1;
};

void Add(ScrollBytes& bytes, const Move& move) {
  if (bytes.length < 0 || move.length < 0 ||
      static_cast<std::size_t>(bytes.length + move.length) > sizeof bytes.text) {
    bytes.length = -1;
    return;
  }
  std::memcpy(bytes.text + bytes.length, move.text, static_cast<std::size_t>(move.length));
  bytes.length += move.length;
}

// Lines are inserted, deleted and scrolled whole: any column will do.
Move ToRow(int row) {
  const Capabilities& caps = writer.caps;
  return Best(FormattedMove(caps.vpa, row), FormattedMove(caps.cup, row, 0));
}

Move Lines(const char* many, const char* one, int count) {
  return Best(FormattedMove(many, count), Repeated(one, count));
}

ScrollBytes ScrollSequence(const Scroll& scroll) {
  const Capabilities& caps = writer.caps;
  const int count = scroll.shift > 0 ? scroll.shift : -scroll.shift;
  // The region holds the rows that move and those they leave.
  const int top = scroll.shift > 0 ? scroll.first : scroll.first + scroll.shift;
  const int bottom = scroll.shift > 0 ? scroll.last + scroll.shift : scroll.last;
  ScrollBytes region;
  if (caps.csr != nullptr) {
    region.length = 0;
    Add(region, FormattedMove(caps.csr, top, bottom));
    if (scroll.shift > 0) {
      Add(region, ToRow(bottom));
      Add(region, Lines(caps.indn, caps.ind, count));
    } else {
      Add(region, ToRow(top));
      Add(region, Lines(caps.rin, caps.ri, count));
    }
    Add(region, FormattedMove(caps.csr, 0, writer.lines - 1));
  }
  ScrollBytes lines;
  lines.length = 0;
  if (scroll.shift > 0) {
    Add(lines, ToRow(top));
    Add(lines, Lines(caps.dl, caps.dl1, count));
    if (bottom < kRows - 1) {
      Add(lines, ToRow(bottom - count + 1));
      Add(lines, Lines(caps.il, caps.il1, count));
    }
  } else {
    if (bottom < kRows - 1) {
      Add(lines, ToRow(bottom - count + 1));
      Add(lines, Lines(caps.dl, caps.dl1, count));
    }
    Add(lines, ToRow(top));
    Add(lines, Lines(caps.il, caps.il1, count));
  }
  if (region.length < 0) return lines;
  if (lines.length < 0) return region;
  return lines.length < region.length ? lines : region;
}

// Finds the scroll that saves the most bytes and sends it, moving the
// rows of what was sent to match; the rows it brings in are unknown.
void SendScroll(const std::array<std::uint32_t, kCells>& cells) {
  Writer& w = writer;
  std::array<std::uint64_t, kRows> wanted{}, shown{};
  for (int row = 0; row < kRows; ++row) {
    wanted[static_cast<std::size_t>(row)] = RowHash(&cells[Index(row, 0)]);
    shown[static_cast<std::size_t>(row)] = RowHash(&shadow.sent[Index(row, 0)]);
  }
  // Only a shift that brings some whole row into place is worth weighing.
  std::array<bool, 2 * kRows> tried{};
  Scroll best;
  ScrollBytes best_bytes;
  for (int row = 0; row < kRows; ++row) {
    const std::uint64_t hash = wanted[static_cast<std::size_t>(row)];
    if (hash == shown[static_cast<std::size_t>(row)]) continue;
    for (int source = 0; source < kRows; ++source) {
      const int shift = source - row;
      if (shift == 0 || hash != shown[static_cast<std::size_t>(source)] ||
          tried[static_cast<std::size_t>(shift + kRows)]) {
        continue;
      }
      tried[static_cast<std::size_t>(shift + kRows)] = true;
      Scroll scroll = BestRun(cells, shift);
      if (scroll.last < scroll.first) continue;
      // The rows the scroll brings in lose what they showed.
      const int count = shift > 0 ? shift : -shift;
      const int brought_in = shift > 0 ? scroll.last + 1 : scroll.first - count;
      for (int lost = brought_in; lost < brought_in + count; ++lost) {
        scroll.gain -= EqualCells(&cells[Index(lost, 0)], &shadow.sent[Index(lost, 0)]);
      }
      const ScrollBytes bytes = ScrollSequence(scroll);
      if (bytes.length < 0 || scroll.gain - bytes.length <= best.gain - best_bytes.length) continue;
      if (scroll.gain <= bytes.length) continue;
      best = scroll;
      best_bytes = bytes;
    }
  }
  if (best.last < best.first || best_bytes.length < 0) return;
  Put(best_bytes.text, static_cast<std::size_t>(best_bytes.length));
  w.row = w.column = -1;
  const int count = best.shift > 0 ? best.shift : -best.shift;
  const int top = best.shift > 0 ? best.first : best.first + best.shift;
  const int bottom = best.shift > 0 ? best.last + best.shift : best.last;
  auto row_of = [&](int row) {
    return shadow.sent.begin() + static_cast<std::ptrdiff_t>(Index(row, 0));
  };
  if (best.shift > 0) {
    std::copy(row_of(top + count), row_of(bottom + 1), row_of(top));
    std::fill(row_of(bottom - count + 1), row_of(bottom + 1), kUnknown);
  } else {
    std::copy_backward(row_of(top), row_of(bottom - count + 1), row_of(bottom + 1));
    std::fill(row_of(top), row_of(top + count), kUnknown);
  }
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

void SendCursor(const Frame& frame) {
  Writer& w = writer;
  const int visible = frame.cursor_visible ? 1 : 0;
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
  if (visible == 1) MoveTo(frame.cursor_row - 1, frame.cursor_column - 1);
}

void SendRows(const std::array<std::uint32_t, kCells>& cells) {
  for (int row = 0; row < kRows; ++row) SendRow(row, &cells[Index(row, 0)]);
}

// Sends the cells in row order, or grouped by look where that is shorter.
// A few scattered cells are tried both ways from the same state; a large
// change goes in row order alone, so that a trial never outgrows the
// buffer.
void SendCells(const std::array<std::uint32_t, kCells>& cells, const Frame& frame) {
  constexpr int kMostTried = 200;
  int changed = 0;
  for (std::size_t index = 0; index < kCells; ++index) {
    changed += cells[index] != shadow.sent[index] ? 1 : 0;
  }
  if (changed == 0 || changed > kMostTried || shadow.length > sizeof shadow.buffer / 2) {
    SendRows(cells);
    SendCursor(frame);
    return;
  }
  static std::array<std::uint32_t, kCells> sent_before;
  static Writer writer_before;
  sent_before = shadow.sent;
  writer_before = writer;
  const std::size_t start = shadow.length;
  SendRows(cells);
  SendCursor(frame);
  const std::size_t by_rows = shadow.length - start;
  shadow.sent = sent_before;
  writer = writer_before;
  shadow.length = start;
  SendByLook(cells);
  SendCursor(frame);
  if (shadow.length - start < by_rows) return;
  shadow.sent = sent_before;
  writer = writer_before;
  shadow.length = start;
  SendRows(cells);
  SendCursor(frame);
}

}  // namespace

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
  Lost();
}

void Lost() {
  writer.lost = true;
  Forget();
}

bool CursorShapes() { return writer.caps.shape != nullptr; }

void Send(const Frame& frame, Sink sink) {
  Writer& w = writer;
  w.sink = sink;
  if (w.lines < kRows || w.columns < kColumns) {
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
  static std::array<std::uint32_t, kCells> cells;
  Compose(frame, cells);
  SendScroll(cells);
  SendCells(cells, frame);
  Flush();
}

}  // namespace console::writer
