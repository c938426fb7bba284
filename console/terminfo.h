// The terminal's capabilities, from terminfo (the tinfo library). The one
// place that includes its header, whose capability-name macros (`lines`,
// `columns`, `hangup`...) would otherwise clash with ordinary names.
// Internal to console/.
#pragma once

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

}  // namespace console::terminfo
