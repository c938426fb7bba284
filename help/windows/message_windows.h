// Message windows: framed boxes with a shadow and an optional title, and
// coded text printed into them ("~Cnn" foreground, "~R.." line break,
// "~Lc." a run of 72 c).
#pragma once

#include <cstdint>
#include <string_view>

#include "help/state/view_state.h"

namespace help {

// Draws the window and makes it the current message window. Its edges and
// colour are single precision, as the window arithmetic rounds. Leaves the
// colours 0 on 7, the cursor at 1,1 and the mouse cursor shown.
void DrawWindow(ViewState& state, float left, float top, float right, float bottom, float color,
                std::string_view title);

// Prints coded text on the next row of the current window, from just
// inside its left border.
void WindowPrint(ViewState& state, std::string_view text);

// As WindowPrint, centred by the text's visible length. An indent that
// would be negative is error 5 for the trap, and the row stays blank.
void WindowPrintCentered(ViewState& state, std::string_view text);

// Writes coded text at the cursor in the current colours.
void PrintCoded(std::string_view text);

// Writes `count` copies of `glyph` at the cursor in the current colours;
// nothing when count < 1. What would pass the screen's last cell is cut.
void PrintRun(std::uint8_t glyph, int count);

// The number of cells PrintCoded fills for `text`: its length less four
// for each code.
float VisibleLength(std::string_view text);

}  // namespace help
