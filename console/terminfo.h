// The terminal's capabilities, from terminfo (the tinfo library). The one
// place that includes its header, whose capability-name macros (`lines`,
// `columns`, `hangup`...) would otherwise clash with ordinary names.
// Internal to console/.
#pragma once

#include <cstddef>

namespace console::terminfo {

// Loads the entry for terminal type `type`; false when there is none.
// Writes nothing to the terminal.
[[nodiscard]] bool Load(const char* type);

// A string capability, or null when the terminal lacks it.
const char* String(const char* name);
// A numeric capability, or -1.
int Number(const char* name);
// Whether a boolean capability is set.
bool Flag(const char* name);

// A parameterised string capability with its parameters filled in, or
// null when `capability` is null. The result lives until the next call.
const char* Format(const char* capability, int first, int second = 0);

// Copies a capability's bytes as they go on the wire to `out` (at most
// `room`) and returns how many: terminfo padding ("$<5>") is for the
// terminal driver, not the terminal. A null capability copies nothing.
// Safe in a signal handler.
std::size_t Unpadded(const char* text, char* out, std::size_t room);

}  // namespace console::terminfo
