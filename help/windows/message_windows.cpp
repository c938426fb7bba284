// Message windows: a framed box with a blank margin inside its frame, a
// shadow two columns right and one row down, and an optional title set
// into the top border; the current window (WindowLeft...WindowLine) and the
// coded text printed into it.
//
// Window geometry arrives as single-precision numbers holding whole values;
// every position computed from them rounds to the nearest integer, ties to
// even, and the colour code's background is the code / 16 rounded down.
#include "help/windows/message_windows.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "console/rounding.h"
#include "help/state/screen_layout.h"
#include "mouse/mouse.h"

namespace help {
namespace {

// A code is "~", a letter and two more characters.
constexpr std::size_t kCodeLength = 4;
// The foreground colours there are: 0-15, and 16-31 for the same blinking.
constexpr int kMaxForeground = 31;
// What a window leaves set, so the next print into it starts on black.
constexpr int kAfterWindowForeground = 0, kAfterWindowBackground = 7;

int Nearest(float value) { return static_cast<int>(console::RoundNearestEven(value)); }

int BackgroundOf(float color) { return static_cast<int>(console::RoundDown(color / 16)); }

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The two characters after "~C" read as a decimal number as far as they
// form one; none, or the end of the text, is 0.
int CodeNumber(std::string_view digits) {
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Carries out one code: up to four characters from a "~".
void RunCode(std::string_view code) {
  const char letter = code.size() > 1 ? UpperAscii(code[1]) : '\0';
  const std::string_view argument = Slice(code, 2);
  switch (letter) {
    case 'C': {
      const int foreground = CodeNumber(argument);
      if (foreground <= kMaxForeground) console::SetColor(foreground);
      return;
    }
    case 'R':
      console::PrintLine({});
      return;
    case 'L':
      // A rule as wide as the topic's text area.
      if (!argument.empty()) PrintRun(static_cast<std::uint8_t>(argument[0]), kTextWidth);
      return;
    default:
      return;
  }
}

// A frame row from column `left`: margin, edge, `inner` fill cells, edge,
// margin, in the colours set. Rows off the screen are not drawn.
bool DrawFrameRow(int row, int left, std::uint8_t edge_left, std::uint8_t fill,
                  std::uint8_t edge_right, int inner) {
  if (row < 1 || row > console::kRows) return false;
  console::Locate(row, left);
  PrintRun(' ', 1);
  PrintRun(edge_left, 1);
  PrintRun(fill, inner);
  PrintRun(edge_right, 1);
  PrintRun(' ', 1);
  return true;
}

void DrawShadowCells() {
  console::SetColor(kShadowForeground, kShadowBackground);
  PrintRun(kShadowGlyph, 2);
  console::PrintLine({});
}

// " title " from the column that centres it; a title too wide for the
// window starts at its left column, and the piece is cut at its right one.
void DrawTitle(float left, float right, int top, int foreground, std::string_view title) {
  const float centred = (right - left) / 2 - static_cast<float>(title.size()) / 2 + left;
  const int first = std::max(Nearest(centred), Nearest(left));
  const auto room = static_cast<std::size_t>(std::max(Nearest(right) - first + 1, 0));
  if (room == 0 || top < 1 || top > console::kRows) return;
  console::Locate(top, first);
  console::SetColor(kTitleForeground, foreground);
  PrintRun(' ', 1);
  console::PrintText(Slice(title, 0, room - 1));
  if (room >= title.size() + 2) PrintRun(' ', 1);
  console::PrintLine({});
}

// Steps shared by every print into the window: the next row, just inside
// the left border, on the window's background with the foreground kept.
void BeginWindowRow(ViewState& state) {
  mouse::HideMouse();
  state.WindowLine += 1;
  console::Locate(Nearest(state.WindowTop + state.WindowLine), Nearest(state.WindowLeft + 2));
  console::SetColor(console::kKeep, BackgroundOf(state.WindowColor));
}

}  // namespace

void PrintRun(std::uint8_t glyph, int count) {
  std::array<char, console::kColumns> run;
  run.fill(static_cast<char>(glyph));
  // The page never scrolls, so no run can fill more than the whole screen.
  count = std::min(count, console::kRows * console::kColumns);
  while (count > 0) {
    const int piece = std::min(count, console::kColumns);
    console::PrintText({run.data(), static_cast<std::size_t>(piece)});
    count -= piece;
  }
}

void DrawWindow(ViewState& state, float left, float top, float right, float bottom, float color,
                std::string_view title) {
  mouse::HideMouse();
  state.WindowLeft = left;
  state.WindowTop = top;
  state.WindowRight = right;
  state.WindowColor = color;
  state.WindowLine = 0;

  const int l = Nearest(left), t = Nearest(top), r = Nearest(right), b = Nearest(bottom);
  const int background = BackgroundOf(color);
  const int foreground = Nearest(color) - 16 * background;
  const int inner = r - l - 3;

  console::SetColor(foreground, background);
  if (DrawFrameRow(t, l, kFrameTopLeft, kFrameHorizontal, kFrameTopRight, inner)) {
    console::PrintLine({});
  }
  if (!title.empty()) {
    DrawTitle(left, right, t, foreground, title);
    console::SetColor(foreground, background);
  }
  for (int row = t + 1; row < b; ++row) {
    console::SetColor(foreground, background);
    if (DrawFrameRow(row, l, kFrameVertical, ' ', kFrameVertical, inner)) DrawShadowCells();
  }
  console::SetColor(foreground, background);
  if (DrawFrameRow(b, l, kFrameBottomLeft, kFrameHorizontal, kFrameBottomRight, inner)) {
    DrawShadowCells();
  }
  if (b + 1 <= console::kRows) {
    console::SetColor(kShadowForeground, kShadowBackground);
    console::Locate(b + 1, l + 2);
    PrintRun(kShadowGlyph, r - l + 1);
  }

  console::SetColor(kAfterWindowForeground, kAfterWindowBackground);
  console::Locate(1, 1);
  mouse::ShowMouse();
}

void WindowPrint(ViewState& state, std::string_view text) {
  BeginWindowRow(state);
  PrintCoded(text);
}

void WindowPrintCentered(ViewState& state, std::string_view text) {
  const float room = (state.WindowRight - state.WindowLeft - 2) / 2;
  const auto indent = static_cast<int>(console::RoundDown(room - VisibleLength(text) / 2));
  if (indent < 0) {
    // The indent cannot be built: the trap takes it, and the row stays blank.
    RecordError(state, kIllegalFunctionCall);
    WindowPrint(state, {});
    return;
  }
  BeginWindowRow(state);
  PrintRun(' ', indent);
  PrintCoded(text);
}

void PrintCoded(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t code = text.find('~', i);
    if (code == std::string_view::npos) {
      console::PrintText(Slice(text, i));
      return;
    }
    console::PrintText(Slice(text, i, code - i));
    RunCode(Slice(text, code, kCodeLength));
    i = code + kCodeLength;
  }
}

float VisibleLength(std::string_view text) {
  // Each code takes its four characters, or what is left of them at the
  // text's end, so the length is always what PrintCoded fills.
  std::size_t code_characters = 0;
  for (std::size_t code = text.find('~'); code != std::string_view::npos;
       code = text.find('~', code + kCodeLength)) {
    code_characters += std::min(kCodeLength, text.size() - code);
  }
  return static_cast<float>(text.size() - code_characters);
}

}  // namespace help
