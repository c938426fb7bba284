// Waiting for the mouse: shared by the page and the windows over it, so a
// click means the same wherever it lands.
#pragma once

#include "help/view_state.h"

namespace help {

// Polls the mouse into MouseRow, MouseColumn, LeftButton and RightButton.
void PollMouseState(ViewState& state);

// Waits for the left button's release; MouseRow and MouseColumn then hold
// where it happened. False when no input can come any more.
[[nodiscard]] bool WaitForRelease(ViewState& state);

}  // namespace help
