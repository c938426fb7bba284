// The screen frame: the backdrop on rows 1-24 and the status row 25.
#pragma once

#include "help/state/view_state.h"

namespace help {

// Draws the backdrop and StatusLine on the status row. Leaves the colours
// 0 on 3, the cursor at 1,1 and the mouse cursor hidden.
void DrawFrame(const ViewState& state);

}  // namespace help
