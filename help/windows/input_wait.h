// Waiting for input: one loop for every wait of the viewer, and the waits
// for the mouse, shared by the page and the windows over it, so a click
// means the same wherever it lands.
#pragma once

#include "console/console.h"
#include "help/state/view_state.h"

namespace help {

// Tries `take` until it takes what it waits for, blocking in the console
// between tries, so a viewer at rest costs nothing. False when no input can
// come any more.
template <typename Take>
[[nodiscard]] bool WaitUntil(Take take) {
  while (!take()) {
    if (console::WaitInput() == console::Error::kHangup) return false;
  }
  return true;
}

// Polls the mouse into MouseRow, MouseColumn, LeftButton and RightButton.
void PollMouseState(ViewState& state);

// Waits for a key (into `key`, empty when none came) or a pressed left
// button, or right button when `right_button_acts`; both may be seen. The
// mouse's state is left in the view state. False when no input can come
// any more.
[[nodiscard]] bool WaitForKeyOrButton(ViewState& state, console::Key& key,
                                      bool right_button_acts = false);

// Waits for the left button's release; MouseRow and MouseColumn then hold
// where it happened. False when no input can come any more.
[[nodiscard]] bool WaitForRelease(ViewState& state);

}  // namespace help
