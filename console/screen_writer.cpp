// The screen writer: shows the shared video page through ncursesw, one
// doupdate per send: whenever the viewer waits for input, and during long
// work once the oldest unsent change is 33 ms old.
//
// The 80x25 screen stands at the top-left corner of the terminal, so a
// mouse report's cell is the page's cell with no offset; the rest of a
// larger terminal stays blank. A smaller terminal shows a request for
// 80x25 instead, the viewer goes on, and the whole page is drawn again
// once the terminal fits.
#include <ncurses.h>

#include <algorithm>
#include <cstdio>

#include "console/glyphs.h"
#include "console/terminal.h"
#include "console/video_page.h"

namespace console::terminal {
namespace {

constexpr char kTooSmallText[] = "Please make the terminal at least 80x25.";

// DECSCUSR shapes: blinking block and blinking underline, as the PC's.
constexpr int kBlockShape = 1, kUnderlineShape = 3;
// A shape starting this low in the cell reads as an underline.
constexpr int kUnderlineStart = 4;

// The palette's colours 0-7 in the terminal's order: VGA counts blue,
// green, red where ANSI counts red, green, blue.
constexpr short kTerminalColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                     COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

struct Screen {
  // Colour: one pair per foreground and background; without 16 colours
  // bright foregrounds are bold; without enough pairs, attributes only.
  bool colour = false;
  bool sixteen = false;
  int pair_offset = 0;
  const char* shape_string = nullptr;  // terminfo Ss, or null
  // The screen as last sent, to send only what changed.
  bool too_small = false;
  int sent_row = -1, sent_column = -1;
  int sent_visible = -1, sent_shape = -1;
};

Screen screen;

void SetUpColours() {
  Screen& t = screen;
  if (!has_colors() || start_color() == ERR) return;
  t.sixteen = COLORS >= 16;
  const int foregrounds = t.sixteen ? 16 : 8;
  const int combinations = foregrounds * 8;
  if (COLOR_PAIRS < combinations) return;
  // With a spare pair every combination gets its own. Without one, pair 0
  // must serve: it is told to be 7 on 0, and black on black takes that
  // combination's place.
  t.pair_offset = COLOR_PAIRS > combinations ? 1 : 0;
  if (t.pair_offset == 0) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  t.colour = true;
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < foregrounds; ++foreground) {
      const int index = foreground + foregrounds * background;
      const int pair = t.pair_offset == 1 ? index + 1 : index == 7 ? 0 : index == 0 ? 7 : index;
      if (pair == 0) continue;
      const short terminal_foreground =
          static_cast<short>(kTerminalColor[foreground & 7] + (foreground & 8));
      init_pair(static_cast<short>(pair), terminal_foreground, kTerminalColor[background]);
    }
  }
}

struct CellLook {
  attr_t attributes;
  short pair;
};

// An attribute byte (foreground + 16 x background, bit 7 blink) as the
// terminal can show it.
CellLook LookOf(std::uint8_t attribute) {
  const Screen& t = screen;
  int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  attr_t attributes = (attribute & 0x80) != 0 ? A_BLINK : A_NORMAL;
  if (!t.sixteen && foreground >= 8) {
    attributes |= A_BOLD;
    foreground -= 8;
  }
  if (!t.colour) {
    // Black and blue are the viewer's dark grounds; the others stand out.
    if (background >= 2) attributes |= A_REVERSE;
    return {attributes, 0};
  }
  const int foregrounds = t.sixteen ? 16 : 8;
  const int index = foreground + foregrounds * background;
  const int pair = t.pair_offset == 1 ? index + 1 : index == 7 ? 0 : index == 0 ? 7 : index;
  return {attributes, static_cast<short>(pair)};
}

chtype LinePieceOf(LinePiece piece) {
  switch (piece) {
    case LinePiece::kNone:
      break;
    case LinePiece::kHorizontal:
      return ACS_HLINE;
    case LinePiece::kVertical:
      return ACS_VLINE;
    case LinePiece::kTopLeft:
      return ACS_ULCORNER;
    case LinePiece::kTopRight:
      return ACS_URCORNER;
    case LinePiece::kBottomLeft:
      return ACS_LLCORNER;
    case LinePiece::kBottomRight:
      return ACS_LRCORNER;
    case LinePiece::kTeeRight:
      return ACS_LTEE;
    case LinePiece::kTeeLeft:
      return ACS_RTEE;
    case LinePiece::kTeeUp:
      return ACS_BTEE;
    case LinePiece::kTeeDown:
      return ACS_TTEE;
    case LinePiece::kCross:
      return ACS_PLUS;
    case LinePiece::kShade:
      return ACS_CKBOARD;
    case LinePiece::kBlock:
      return ACS_BLOCK;
    case LinePiece::kArrowLeft:
      return ACS_LARROW;
    case LinePiece::kArrowRight:
      return ACS_RARROW;
    case LinePiece::kArrowUp:
      return ACS_UARROW;
    case LinePiece::kArrowDown:
      return ACS_DARROW;
    case LinePiece::kDiamond:
      return ACS_DIAMOND;
    case LinePiece::kBullet:
      return ACS_BULLET;
    case LinePiece::kDegree:
      return ACS_DEGREE;
    case LinePiece::kPlusMinus:
      return ACS_PLMINUS;
    case LinePiece::kLessEqual:
      return ACS_LEQUAL;
    case LinePiece::kGreaterEqual:
      return ACS_GEQUAL;
    case LinePiece::kPi:
      return ACS_PI;
    case LinePiece::kSterling:
      return ACS_STERLING;
  }
  return 0;
}

// The attribute bytes of one row's cells as they are to be shown. A blank
// shows no foreground, so it takes that of the cell before it when
// both share a background: a cleared stretch after text in another
// foreground then costs no colour change. The pointer's cell keeps its own,
// as inverting it shows the foreground.
void ShownAttributes(const std::uint8_t* cells, int pointer_column,
                     std::uint8_t (&attributes)[kColumns]) {
  constexpr std::uint8_t kBackgroundBits = 0x70, kForegroundBits = 0x0f;
  for (int column = 0; column < kColumns; ++column) {
    std::uint8_t attribute = cells[column * 2 + 1];
    const std::uint8_t previous = column > 0 ? attributes[column - 1] : attribute;
    if (cells[column * 2] == ' ' && column != pointer_column &&
        (previous & kBackgroundBits) == (attribute & kBackgroundBits)) {
      attribute =
          static_cast<std::uint8_t>((attribute & ~kForegroundBits) | (previous & kForegroundBits));
    }
    attributes[column] = attribute;
  }
}

// Row `row` (0-based) of the page, with the pointer's cell inverted.
void DrawRow(int row) {
  const model::Model& m = model::Get();
  const std::uint8_t* cells = m.page.data() + row * kRowBytes;
  const int pointer_column =
      m.pointer_shown && m.pointer_row == row + 1 ? m.pointer_column - 1 : -1;
  std::uint8_t attributes[kColumns];
  ShownAttributes(cells, pointer_column, attributes);
  if (Get().utf8) {
    cchar_t line[kColumns];
    for (int column = 0; column < kColumns; ++column) {
      CellLook look = LookOf(attributes[column]);
      if (column == pointer_column) look.attributes ^= A_REVERSE;
      const wchar_t glyph[2] = {static_cast<wchar_t>(GlyphFor(cells[column * 2])), L'\0'};
      setcchar(&line[column], glyph, look.attributes, look.pair, nullptr);
    }
    // The n-forms neither wrap nor scroll, not even in the last cell.
    mvadd_wchnstr(row, 0, line, kColumns);
    return;
  }
  chtype line[kColumns];
  for (int column = 0; column < kColumns; ++column) {
    CellLook look = LookOf(attributes[column]);
    if (column == pointer_column) look.attributes ^= A_REVERSE;
    const FallbackGlyph fallback = FallbackFor(cells[column * 2]);
    const chtype glyph = fallback.piece != LinePiece::kNone
                             ? LinePieceOf(fallback.piece)
                             : static_cast<chtype>(static_cast<unsigned char>(fallback.ascii));
    line[column] = glyph | look.attributes | static_cast<chtype>(COLOR_PAIR(look.pair));
  }
  mvaddchnstr(row, 0, line, kColumns);
}

}  // namespace

// A control string ncurses has no call for (mouse modes, cursor shape).
// putp goes through stdio, not through ncurses' own buffer: flushing at
// once keeps it in its place before the next doupdate.
void SendControl(const char* control) {
  putp(control);
  std::fflush(stdout);
}

bool OpenScreen(const char* type) {
  if (newterm(type, stdout, stdin) == nullptr) return false;
  const char* shape = tigetstr("Ss");
  screen = Screen{};
  screen.shape_string =
      shape != nullptr && shape != reinterpret_cast<const char*>(-1) ? shape : nullptr;
  return true;
}

void EnterScreen() {
  // ncurses flushes after every cursor move until its screen has once
  // been suspended and resumed (and meanwhile sends putp strings through
  // stdio); going through that once now, before anything is drawn, makes
  // every later doupdate a single write.
  endwin();
  doupdate();
}

void SetUpScreen() {
  noecho();
  nonl();
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  // Let ncurses move rows with the terminal's own scrolling where it can.
  idlok(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  // A frame goes out whole: no breaking off when a key is typed meanwhile.
  typeahead(-1);
  SetUpColours();
  screen.sent_row = screen.sent_column = screen.sent_visible = screen.sent_shape = -1;
}

void Beep() { beep(); }

void ScreenLost() {
  // The terminal may have reflowed what it showed: paint all of it anew.
  clearok(curscr, TRUE);
  // After a suspend the terminal shows its cursor whatever ncurses thinks.
  curs_set(1);
  screen.sent_visible = screen.sent_shape = -1;
  screen.too_small = false;
  model::Get().row_changed.fill(true);
  erase();
}

namespace {

bool Fits() { return LINES >= kRows && COLS >= kColumns; }

int CursorVisible() {
  const model::Model& m = model::Get();
  return m.cursor_visible && m.cursor_start <= m.cursor_stop ? 1 : 0;
}

// The shape to send, or -1 when the terminal cannot change it (or need not:
// a hidden cursor has none).
int CursorShape() {
  if (screen.shape_string == nullptr || CursorVisible() == 0) return -1;
  return model::Get().cursor_start >= kUnderlineStart ? kUnderlineShape : kBlockShape;
}

bool SendNeeded() {
  const Screen& t = screen;
  const model::Model& m = model::Get();
  if (!Get().started) return false;
  if (std::any_of(m.row_changed.begin(), m.row_changed.end(),
                  [](bool changed) { return changed; })) {
    return true;
  }
  const int shape = CursorShape();
  const int visible = CursorVisible();
  return visible != t.sent_visible ||
         (visible == 1 && (m.row != t.sent_row || m.column != t.sent_column)) ||
         (shape >= 0 && shape != t.sent_shape);
}

void SendCursor() {
  Screen& t = screen;
  const model::Model& m = model::Get();
  const int visible = CursorVisible();
  const int shape = CursorShape();
  if (shape >= 0 && shape != t.sent_shape) {
    SendControl(tiparm(t.shape_string, shape));
    t.sent_shape = shape;
  }
  if (visible != t.sent_visible) {
    curs_set(visible);
    t.sent_visible = visible;
  }
  // A hidden cursor stays where the last write left it: moving it would
  // cost bytes in every frame and show nothing.
  leaveok(stdscr, visible == 0 ? TRUE : FALSE);
  if (visible == 0) {
    t.sent_row = t.sent_column = -1;
    return;
  }
  move(m.row - 1, m.column - 1);
  t.sent_row = m.row;
  t.sent_column = m.column;
}

}  // namespace

void Send() {
  Screen& t = screen;
  model::Model& m = model::Get();
  Get().unsent = false;
  if (!Fits()) {
    if (!t.too_small) {
      t.too_small = true;
      erase();
      mvaddnstr(0, 0, kTooSmallText, COLS);
      wnoutrefresh(stdscr);
      doupdate();
    }
    return;
  }
  if (t.too_small) {
    t.too_small = false;
    erase();
    m.row_changed.fill(true);
  }
  for (int row = 0; row < kRows; ++row) {
    if (!m.row_changed[static_cast<std::size_t>(row)]) continue;
    DrawRow(row);
    m.row_changed[static_cast<std::size_t>(row)] = false;
  }
  SendCursor();
  wnoutrefresh(stdscr);
  doupdate();
}

void SendIfNeeded() {
  if (SendNeeded()) Send();
}

}  // namespace console::terminal
