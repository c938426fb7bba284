// The main loop: one pass per topic shown, one inner pass per user event.
#pragma once

#include "help/state/view_state.h"

namespace help {

// Runs the viewer from StartTopic until it ends. Returns the exit status:
// 0 after ALT-X or the exit button, 1 when the start topic is missing or
// no more input can come.
int MainLoop(ViewState& state);

}  // namespace help
