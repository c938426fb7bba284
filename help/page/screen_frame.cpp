// The screen frame: the backdrop over rows 1-24 and the status row, drawn
// once before the first topic. No other element of the layout lies on row
// 25, so the status row is never drawn again.
#include "help/page/screen_frame.h"

#include "console/console.h"
#include "help/state/screen_layout.h"
#include "help/windows/message_windows.h"
#include "mouse/mouse.h"

namespace help {

void DrawFrame(const ViewState& state) {
  mouse::HideMouse();
  console::Locate(1, 1);
  console::SetColor(kBackdropForeground, kBackdropBackground);
  // Each full row leaves the cursor at the start of the next one.
  for (int row = 1; row <= kBackdropRows; ++row) PrintRun(kBackdropGlyph, console::kColumns);
  console::Locate(kStatusRow, 1);
  console::SetColor(kStatusForeground, kStatusBackground);
  PrintRun(' ', console::kColumns);
  console::Locate(console::kKeep, 1);
  console::PrintText(state.StatusLine.View());
  console::Locate(1, 1);
}

}  // namespace help
