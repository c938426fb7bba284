// The terminfo look-ups, through tinfo alone.
#include "console/terminfo.h"

#include <term.h>
#include <unistd.h>

#include <cstring>

namespace console::terminfo {

bool Load(const char* type) {
  // Each setupterm makes a new entry; the one before is no longer needed.
  if (cur_term != nullptr) del_curterm(cur_term);
  int status = 0;
  // With a status pointer given, setupterm reports a failure here instead of printing a message
  // and ending the process.
  return setupterm(type, STDOUT_FILENO, &status) == 0 && status == 1;
}

const char* String(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr answers -1 for a name that is no string capability and null for one the terminal
  // lacks; callers see null for both.
  return value == nullptr || value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

int Number(const char* name) {
  const int value = tigetnum(name);
  return value < 0 ? -1 : value;
}

bool Flag(const char* name) { return tigetflag(name) > 0; }

const char* Format(const char* capability, int first, int second) {
  if (capability == nullptr) return nullptr;
  return tiparm(capability, first, second);
}

std::size_t Unpadded(const char* text, char* out, std::size_t room) {
  std::size_t length = 0;
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        // The loop's own step then passes the '>', so "ab$<5>c" gives the 3 bytes "abc". A "$<"
        // that is never closed is copied as it stands.
        p = end;
        continue;
      }
    }
    if (length == room) break;
    out[length++] = *p;
  }
  return length;
}

}  // namespace console::terminfo
