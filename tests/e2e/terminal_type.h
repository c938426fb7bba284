// The terminal type the end-to-end suite runs under, and what its terminfo
// entry offers: CTest runs the suite once per type (ZEDIRU_E2E_TERM), and a
// test of something the type lacks (an alternate screen, the mouse) asks
// here instead of assuming xterm.
#pragma once

#include <string>

namespace e2e {

// ZEDIRU_E2E_TERM, or xterm-256color when it is unset or empty.
std::string TerminalType();

// Whether the type's entry has the string capability `name`.
bool TerminalHas(const char* name);

// Whether the viewer tracks the mouse on this type, as the console
// decides it.
bool TerminalHasMouse();

}  // namespace e2e
