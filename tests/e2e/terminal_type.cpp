// Apart from the rest of the harness: terminfo's header defines macros
// (`lines`, `columns`) that clash with ordinary names.
#include "e2e/terminal_type.h"

#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace e2e {

std::string TerminalType() {
  const char* type = std::getenv("ZEDIRU_E2E_TERM");
  return type != nullptr && *type != '\0' ? type : "xterm-256color";
}

bool TerminalHas(const char* name) {
  // One entry for the whole run: each setupterm makes a new one.
  static const bool loaded = [] {
    int status = 0;
    return setupterm(TerminalType().c_str(), STDERR_FILENO, &status) == 0;
  }();
  if (!loaded) return false;
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

bool TerminalHasMouse() {
  return TerminalHas("kmous") || TerminalType().find("xterm") != std::string::npos;
}

}  // namespace e2e
