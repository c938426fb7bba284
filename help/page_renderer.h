// Page renderer: topic lines in the text area, one link's highlight, and
// moving rows of the text area inside the video page.
#pragma once

#include "help/view_state.h"

namespace help {

// Draws topic lines first_line to first_line + further_lines (not past
// LineCount), the first on text-area row window_row (1-20).
void DrawPage(const ViewState& state, int first_line, int further_lines, int window_row);

// Draws link SelectedLink selected (plain == 0) or plain, its name cut at
// the text area's right edge; nothing when no link is selected or its line
// is out of the text area.
void HighlightLink(const ViewState& state, int plain);

// Draws the topic window and the page from TopLine again, as a load left
// them: what a window drawn over the page leaves when it goes. The scroll
// bar, the buttons and the links are the main loop's next pass.
void RedrawTopic(ViewState& state);

// The scroll bar, the back, help and exit buttons, and every link (the
// selected one in its look) over the page.
void DrawFurniture(ViewState& state);

// Whether the topic on show is "HELP", which has no help button.
bool ShowingHelp(const ViewState& state);

// Moves the text-area cells of screen rows first_row to last_row by
// `shift` rows. All cells are read before any is written.
void ScrollWindow(int first_row, int last_row, int shift);

}  // namespace help
