// The go-to window (ALT-G): an editable line over the list of every topic
// in the document, filtered and ranked as the reader types.
#pragma once

#include <cstdint>
#include <string_view>

#include "help/state/view_state.h"

namespace help {

struct GotoChoice {
  enum class Outcome {
    kChosen,  // name and heading say which topic
    kClosed,  // the page is drawn again as it was
    kExit,    // ALT-X: the viewer is to end as from the page
    kEnded,   // no more input can come
  };
  Outcome outcome = Outcome::kClosed;
  std::string_view name;  // valid until the window is opened again
  std::int64_t heading = 0;
};

// Reads the document's headings, shows the window and runs it until the
// reader goes to a topic or leaves. TAB completes the beginning that the
// listed names beginning with the typed text share; ENTER or a click goes;
// ESC or a click outside closes.
GotoChoice RunGotoWindow(ViewState& state);

}  // namespace help
