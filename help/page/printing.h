// Printing: the whole topic on the printer, with emphasis and rules.
#pragma once

#include "help/state/view_state.h"

namespace help {

// Sends lines 1 to LineCount to the printer (the system's print spooler,
// "lp" on PATH, run without a shell): highlight markers become ESC "E" /
// ESC "F", rules "-" to column 75, at most 75 characters a line, CR LF
// after every line. A spooler that is missing, cannot start or fails is a
// device error for the trap; nothing is shown and the screen is untouched.
void PrintTopic(ViewState& state);

}  // namespace help
