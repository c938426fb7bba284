// Message windows on the in-memory console: a window at any geometry the
// viewer's callers may use (on the screen with its shadow, at least one
// body row and three columns wide), any colour code and title, then coded
// texts of any bytes printed into it.
//
// A window paints only its own cells and its shadow's; coded text leaves
// a foreground the console has; a text with whole codes that neither
// break the line nor draw a rule fills exactly VisibleLength cells; the
// trap sees nothing but error 5.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/memory_console.h"
#include "help/state/view_state.h"
#include "help/windows/message_windows.h"
#include "mouse/memory_mouse.h"

namespace {

// What the screen holds before the window: no window draws this pair.
constexpr std::uint8_t kUnpaintedAttribute = 0x5D;

struct Geometry {
  int left, top, right, bottom;
};

bool InWindowOrShadow(const Geometry& g, int row, int column) {
  if (row >= g.top && row <= g.bottom && column >= g.left && column <= g.right) return true;
  if (row > g.top && row <= g.bottom && column > g.right && column <= g.right + 2) return true;
  return row == g.bottom + 1 && column >= g.left + 2 && column <= g.right + 2;
}

void ExpectOnlyWindowPainted(const Geometry& g) {
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      if (InWindowOrShadow(g, row, column)) continue;
      if (console::memory::Character(row, column) != ' ' ||
          console::memory::Attribute(row, column) != kUnpaintedAttribute) {
        std::abort();
      }
    }
  }
}

// Whether every "~" in `text` starts a whole code that PrintCoded keeps on
// the row: no line break, no rule.
bool HasOnlyInlineCodes(std::string_view text) {
  for (std::size_t code = text.find('~'); code != std::string_view::npos;
       code = text.find('~', code + 4)) {
    if (code + 4 > text.size()) return false;
    const char letter = text[code + 1];
    if (letter == 'R' || letter == 'r' || letter == 'L' || letter == 'l') return false;
  }
  return true;
}

// From the first cell, such a text ends where its visible length says.
void ExpectVisibleLengthFilled(std::string_view text) {
  if (!HasOnlyInlineCodes(text)) return;
  const float visible = help::VisibleLength(text);
  if (visible >= console::kRows * console::kColumns) return;  // the page would be full
  console::Locate(1, 1);
  help::PrintCoded(text);
  const int filled = (console::CursorRow() - 1) * console::kColumns + console::CursorColumn() - 1;
  if (static_cast<float>(filled) != visible) std::abort();
}

help::ViewState state;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  console::memory::Reset();
  mouse::memory::Reset();
  state.LastError = 0;

  Geometry g{};
  g.left = input.ConsumeIntegralInRange(1, console::kColumns - 5);
  g.right = input.ConsumeIntegralInRange(g.left + 3, console::kColumns - 2);
  g.top = input.ConsumeIntegralInRange(1, console::kRows - 2);
  g.bottom = input.ConsumeIntegralInRange(g.top + 1, console::kRows - 1);
  const int color = input.ConsumeIntegralInRange(0, 127);
  const std::string title = input.ConsumeRandomLengthString(200);

  console::SetColor(kUnpaintedAttribute & 15, kUnpaintedAttribute >> 4);
  console::ClearScreen();
  help::DrawWindow(state, static_cast<float>(g.left), static_cast<float>(g.top),
                   static_cast<float>(g.right), static_cast<float>(g.bottom),
                   static_cast<float>(color), title);
  ExpectOnlyWindowPainted(g);
  if (console::CursorRow() != 1 || console::CursorColumn() != 1 ||
      console::memory::Foreground() != 0 || console::memory::Background() != 7) {
    std::abort();
  }

  while (input.remaining_bytes() > 0) {
    const int operation = input.ConsumeIntegralInRange(0, 3);
    const std::string text = input.ConsumeRandomLengthString(300);
    switch (operation) {
      case 0:
        help::WindowPrint(state, text);
        break;
      case 1:
        help::WindowPrintCentered(state, text);
        break;
      case 2:
        help::PrintCoded(text);
        break;
      default:
        ExpectVisibleLengthFilled(text);
        break;
    }
    const int foreground = console::memory::Foreground();
    if (foreground < 0 || foreground > 31) std::abort();
    if (state.LastError != 0 && state.LastError != help::kIllegalFunctionCall) std::abort();
  }
  return 0;
}
