// Page renderer: topic lines in the text area, one link's highlight, and
// moving rows of the text area inside the video page.
#pragma once

#include "help/state/view_state.h"

namespace help {

// Draws topic lines first_line to first_line + further_lines (not past
// LineCount), the first on text-area row window_row (1-20).
void DrawPage(const ViewState& state, int first_line, int further_lines, int window_row);

// The looks a link is drawn in.
enum class LinkLook { kPlain, kSelected };

// Where link `link` (1 to LinkCount) shows: its screen row, the screen
// column of its first cell and how many cells its name covers. A link is
// drawn over its own text, so the highlight markers of its line before it
// and in its name take no cell, as they take none in the line. Row 0 when
// there is no such link or its line is out of the text area.
struct LinkCells {
  int row = 0, column = 0, width = 0;
};
LinkCells ShownLinkCells(const ViewState& state, int link);

// Draws link `link` in `look`, its name cut at the text area's right edge;
// nothing where ShownLinkCells finds no row for it.
void HighlightLink(const ViewState& state, int link, LinkLook look);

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
