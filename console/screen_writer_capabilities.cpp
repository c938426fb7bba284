// What the screen writer reads from the terminal's terminfo entry: the
// moves, scrolls and erases it may choose from, the colours in the
// terminal's own order and the line-drawing set.
#include <cstring>

#include "console/glyphs.h"
#include "console/screen_writer_state.h"
#include "console/terminfo.h"

namespace console::writer {
namespace {

// The palette's colours 0-7 as the terminal counts them: VGA counts blue,
// green, red where ANSI counts red, green, blue.
constexpr int kAnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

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

}  // namespace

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

}  // namespace console::writer
