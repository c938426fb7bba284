// The viewer on the in-memory console, for the X terminal suite: what the
// screen should hold after a reader's steps, to set beside what a real
// terminal shows for the same steps.
//
//   memory_session PROGRAM TOPIC STEP...
//
// Starts as the packed viewer PROGRAM does, on TOPIC, takes the steps and
// prints the screen: 25 lines of 80 cells, each cell as four hex digits,
// its attribute then its code-page-437 byte, and a last line with the
// cursor's row and column, 0 0 when it is hidden. A step is a key (down, up,
// pgdn, pgup, tab, enter, backspace, esc, alt-f, alt-g, alt-l, alt-n,
// alt-r), idle (a pass with no key, as a search reads between its buffers
// while a real reader has not typed yet), text:WORD typed, or click:ROW,COLUMN with the left
// button.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "console/console.h"
#include "console/memory_console.h"
#include "help/main_loop.h"
#include "help/startup.h"
#include "help/state/view_state.h"
#include "mouse/memory_mouse.h"

namespace {

struct NamedKey {
  const char* name;
  console::Key key;
};

constexpr NamedKey kKeys[] = {
    {"down", console::ExtendedKey(console::kScanDown)},
    {"up", console::ExtendedKey(console::kScanUp)},
    {"pgdn", console::ExtendedKey(console::kScanPageDown)},
    {"pgup", console::ExtendedKey(console::kScanPageUp)},
    {"tab", console::CharacterKey(console::kTab)},
    {"enter", console::CharacterKey(console::kEnter)},
    {"backspace", console::CharacterKey(console::kBackspace)},
    {"esc", console::CharacterKey(console::kEscape)},
    {"alt-f", console::ExtendedKey(console::kScanAltF)},
    {"alt-g", console::ExtendedKey(console::kScanAltG)},
    {"alt-l", console::ExtendedKey(console::kScanAltL)},
    {"alt-n", console::ExtendedKey(console::kScanAltN)},
    {"alt-r", console::ExtendedKey(console::kScanAltR)},
};

// A key and the idle mouse state its pass polls.
void Type(console::Key key) {
  console::memory::PushKey(key);
  mouse::memory::PushState({});
}

// The mouse at a cell, in driver units of 8 to a cell.
void Mouse(int row, int column, std::uint16_t buttons) {
  mouse::memory::PushState({static_cast<std::uint16_t>((column - 1) * 8),
                            static_cast<std::uint16_t>((row - 1) * 8), buttons});
}

bool Step(std::string_view step) {
  // An empty key reads as none: a pass in which the reader has typed
  // nothing yet. A search reads keys between its buffers and polls no
  // mouse, so an idle step has no mouse state.
  if (step == "idle") {
    console::memory::PushKey(console::Key{});
    return true;
  }
  for (const NamedKey& named : kKeys) {
    if (step == named.name) {
      Type(named.key);
      return true;
    }
  }
  if (step.substr(0, 5) == "text:") {
    for (const char c : step.substr(5)) Type(console::CharacterKey(static_cast<std::uint8_t>(c)));
    return true;
  }
  int row = 0, column = 0;
  if (step.substr(0, 6) == "click:" && std::sscanf(step.data() + 6, "%d,%d", &row, &column) == 2) {
    // The click's pass has no key: without one, the key of the next step
    // would be read in the same pass.
    console::memory::PushKey(console::Key{});
    Mouse(row, column, 1);
    Mouse(row, column, 0);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: memory_session PROGRAM TOPIC STEP...\n");
    return 2;
  }
  console::memory::Reset();
  mouse::memory::Reset();
  // The start-up drops one waiting key, as the real one drops a key typed
  // before the screen was up.
  Type(console::CharacterKey(' '));
  for (int i = 3; i < argc; ++i) {
    if (!Step(argv[i])) {
      std::fprintf(stderr, "memory_session: no such step: %s\n", argv[i]);
      return 2;
    }
  }
  auto state = std::make_unique<help::ViewState>();
  help::StartViewer(*state, argv[1], argv[2]);
  help::MainLoop(*state);
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      std::printf("%02x%02x", console::memory::Attribute(row, column),
                  console::memory::Character(row, column));
    }
    std::printf("\n");
  }
  const console::memory::CursorState cursor = console::memory::Cursor();
  std::printf("%d %d\n", cursor.visible ? cursor.row : 0, cursor.visible ? cursor.column : 0);
  return 0;
}
