// The waits take nothing they do not act on: a key pressed while a button
// is held stays for whoever reads keys next.
#include "help/windows/input_wait.h"

#include "mouse/mouse.h"

namespace help {
namespace {

// While the button is held, a key that waits wakes the console's wait at
// once and is left for the next pass; a short pause then keeps the wait
// for the release from spinning.
constexpr int kHeldButtonPauseMs = 10;

}  // namespace

void PollMouseState(ViewState& state) {
  mouse::PollMouse(state.MouseRow, state.MouseColumn, state.LeftButton, state.RightButton);
}

bool WaitForKeyOrButton(ViewState& state, console::Key& key, bool right_button_acts) {
  return WaitUntil([&] {
    key = console::ReadKey();
    PollMouseState(state);
    return !key.Empty() || state.LeftButton != 0 || (right_button_acts && state.RightButton != 0);
  });
}

bool WaitForRelease(ViewState& state) {
  return WaitUntil([&state] {
    const std::int16_t row = state.MouseRow, column = state.MouseColumn;
    PollMouseState(state);
    if (state.LeftButton == 0) return true;
    // Held where it was: what woke the wait may be a key, which stays
    // queued for the next pass and would wake every wait at once.
    if (state.MouseRow == row && state.MouseColumn == column) {
      console::Pause(kHeldButtonPauseMs);
    }
    return false;
  });
}

}  // namespace help
