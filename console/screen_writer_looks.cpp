// Colours, attributes, glyphs and cursor moves, each sent in the
// shortest form the terminal's capabilities allow.
#include <cstring>

#include "console/glyphs.h"
#include "console/screen_writer_state.h"
#include "console/terminfo.h"
#include "format/utf8.h"

namespace console::writer {
namespace {

// The VT100 line-drawing character of each piece, as terminfo's acsc
// names them.
constexpr char kPieceCharacter[] = {
    0,   'q', 'x', 'l', 'k', 'm', 'j', 't', 'u', 'v', 'w', 'n', 'a',
    '0', ',', '+', '-', '.', '`', '~', 'f', 'g', 'y', 'z', '{', '}',
};
// The table is indexed by LinePiece, so a piece added after kSterling without a character here
// stops the build instead of reading past the end.
static_assert(sizeof kPieceCharacter == static_cast<std::size_t>(LinePiece::kSterling) + 1);
// Appends the parameters of an ESC [ ... m sequence and a separator.
void AddParameters(char* out, std::size_t& length, const Sequence& sequence) {
  // Skips the leading ESC [ and the final m, so ESC [ 3 4 m adds "34" and then the separator.
  for (int i = 2; i < sequence.length - 1; ++i) out[length++] = sequence.text[i];
  out[length++] = ';';
}

// A length of 0 is a move that needs no bytes; a negative length marks one that cannot be made,
// and Best tells the two apart.
Move Empty() {
  Move move;
  move.length = 0;
  return move;
}

// Both halves must exist and fit together in one Move; otherwise the result stays impossible and
// Best passes it over.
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
  // vpa is absolute and takes the target row itself, where the relative forms take the distance:
  // from row 5 to 8 they get 3 and vpa gets 8.
  return Best(relative, FormattedMove(caps.vpa, to));
}

}  // namespace

// The low byte of a cell is its character, the next its attribute, with flags above. Attribute
// 0x1E is foreground 14 on background 1; with 8 colours it becomes bold with foreground 6. Without
// colours both stay -1, which SetLook does not send.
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
  // Toggled rather than set, so an inverted cell on a ground already shown in reverse comes out
  // normal.
  if ((cell & kInverted) != 0) look.reverse = !look.reverse;
  // Taking the foreground and bold in force avoids a colour change for a blank cell. The result
  // therefore depends on the writer's current look and can differ once SetLook has run.
  if ((cell & kBlank) != 0 && writer.look_known) {
    look.foreground = writer.look.foreground;
    look.bold = writer.look.bold;
  }
  return look;
}

// Attributes are added singly but dropped only by a reset, which also loses the colours, so
// everything wanted is then sent again. Where setaf and setab give the 30 and 40 series, going
// from bold to plain 7 on 1 sends ESC [0;37;44m.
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
    // The looks differ or a reset is due, so at least one separator was added; the last one gives
    // way to the closing m.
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

Glyph GlyphOf(std::uint32_t cell) {
  const auto byte = static_cast<std::uint8_t>(cell);
  Glyph glyph{};
  if (writer.utf8) {
    const char32_t c = GlyphFor(byte);
    // Every glyph of the code page lies in the Basic Multilingual Plane;
    // saying so spares the image the encoder's four-byte form.
    if (c >= 0x10000) __builtin_unreachable();
    glyph.length = static_cast<std::uint8_t>(format::EncodeUtf8(c, glyph.bytes));
    return glyph;
  }
  const FallbackGlyph fallback = FallbackFor(byte);
  // The entry is 0 where the terminal names no character for the piece, and throughout when smacs
  // or rmacs is absent; the ASCII fallback is then used.
  const char drawn = writer.caps.line_drawing[static_cast<unsigned char>(
      kPieceCharacter[static_cast<std::size_t>(fallback.piece)])];
  glyph.length = 1;
  glyph.line_drawing = fallback.piece != LinePiece::kNone && drawn != 0;
  glyph.bytes[0] = glyph.line_drawing ? drawn : fallback.ascii;
  return glyph;
}

// SendScroll calls this before a full-width scroll on a larger terminal, so that the lines brought
// in are not filled with a palette colour outside the screen.
void SetTerminalBackground() {
  Writer& w = writer;
  // Some terminals fill in reverse video, too.
  if (w.caps.combined && w.caps.colours > 0 && w.look_known && !w.look.reverse) {
    // The terminal's own background is none of the palette's, so the next
    // look sets its background again whatever it is.
    if (w.look.background < 0) return;
    constexpr char kDefaultBackground[] = "\033[49m";
    Put(kDefaultBackground, sizeof kDefaultBackground - 1);
    w.look.background = -1;
    return;
  }
  PutCapability(w.caps.sgr0 != nullptr ? w.caps.sgr0 : "\033[m");
  // After a full reset nothing of the old look holds, so the next SetLook starts from a reset and
  // sends all it needs.
  w.look_known = false;
  w.line_drawing = -1;
}

void SetLineDrawing(bool on) {
  Writer& w = writer;
  // The unknown state, -1, matches neither value, so the set is sent again after a reset.
  if (w.line_drawing == (on ? 1 : 0)) return;
  PutCapability(on ? w.caps.smacs : w.caps.rmacs);
  w.line_drawing = on ? 1 : 0;
}

// A tie goes to the first argument, and the result is impossible only when both are.
Move Best(const Move& a, const Move& b) {
  if (a.length < 0) return b;
  if (b.length < 0) return a;
  return b.length < a.length ? b : a;
}

Move FormattedMove(const char* capability, int first, int second) {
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
  // Checked before copying, so the loop cannot overrun the text: a 3-byte sequence repeated 4
  // times needs 12 bytes.
  if (length == 0 || length * static_cast<std::size_t>(count) > sizeof move.text) return move;
  move.length = 0;
  for (int i = 0; i < count; ++i) {
    std::memcpy(move.text + move.length, bytes, length);
    move.length += static_cast<int>(length);
  }
  return move;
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
  // A return to column 0 and a move right can beat moving back, as from column 70 to 2. The inner
  // call starts at 0 and so never comes back to this branch.
  if (caps.cr != nullptr) back = Best(back, Joined(Repeated(caps.cr, 1), Horizontal(0, to)));
  return back;
}

void MoveTo(int row, int column) {
  Writer& w = writer;
  if (w.row == row && w.column == column) return;
  Move move = FormattedMove(w.caps.cup, row, column);
  // After a scroll the position is -1, and relative moves have no starting point; cup alone is
  // used then.
  if (w.row >= 0 && w.column >= 0) {
    move = Best(move, Joined(Vertical(w.row, row), Horizontal(w.column, column)));
  }
  Put(move.text, static_cast<std::size_t>(move.length));
  w.row = row;
  w.column = column;
}

}  // namespace console::writer
