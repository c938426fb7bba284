// A list window: a framed message window over the page, with a title, an
// optional editable line, rows of items and a selection. The go-to window
// and the search results are list windows.
//
// The caller owns the items and hands the window a function for one row's
// text; the window draws, moves the selection and scrolls by itself, and
// returns to the caller only for what the caller must decide: the line
// changed, an item was chosen, the window was closed, the viewer is to
// end, or a key the window does not use came.
//
// Layout, rows from the window's top T: the title in the top border; with
// a line, the line on T + 1 and a rule on T + 2; then up to kListMaxRows
// item rows; the note, when there is one, in the bottom border. The window
// is centred on the rows above the status row, its height fitted to the
// rows asked for.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/console.h"
#include "help/state/screen_layout.h"
#include "help/state/view_state.h"
#include "help/windows/line_editor.h"

namespace help {

// One item's row: code-page-437 text (cut to the row), with the bytes
// [mark_begin, mark_end) shown marked; no mark when they are equal.
struct ListRow {
  std::string_view text;
  std::size_t mark_begin = 0;
  std::size_t mark_end = 0;
};

// The row of item `index` (0-based, below the count). The text must stay
// valid until the next call.
using ListRowFunction = ListRow (*)(const void* items, int index);

struct ListWindow {
  std::string_view title;
  std::string_view note;        // on the bottom border; empty for none
  LineEditor* line = nullptr;   // the editable line, or none
  const void* items = nullptr;  // handed to `row` as it is
  ListRowFunction row = nullptr;
  int item_count = 0;
  int rows = kListMaxRows;  // item rows the window has, 0 to kListMaxRows
  int selected = 0;         // 0-based; 0 when there are no items
  int first_shown = 0;      // the item on the first row
};

enum class ListEvent {
  kEdited,  // the line's text changed: filter again, set item_count, redraw
  kChosen,  // ENTER, or a click on an item (then `selected` is that item)
  kClosed,  // ESC, or a click outside the window
  kExit,    // ALT-X: the viewer is to end as from the page
  kEnded,   // no more input can come
  kKey,     // another key, in `key`: the caller's to use or drop
};

// Draws the whole window (frame, shadow, title, line, rows, note). With a
// line the console cursor shows on it and the line is edited (a paste is
// text; see console::SetLineEditing); without, it is hidden and a paste is
// keys.
void DrawListWindow(ViewState& state, const ListWindow& window);

// Sets `selected` to `item` (clamped to the items) and scrolls so that it
// shows.
void SelectListItem(ListWindow& window, int item);

// Waits for input and acts on it until something is for the caller: moves
// of the selection (Up, Down, PgUp, PgDn, the wheel; Home and End when
// there is no line) and edits that only move the line's cursor are drawn
// here; a refused character beeps. With a line and no item rows, Up and
// Down go to the line's history. `key` is the key that ended the wait.
ListEvent TakeListInput(ViewState& state, ListWindow& window, console::Key& key);

// The short tone of a list window for a key that can do nothing there (a
// character the line refuses, ENTER with nothing listed...).
void BeepRefusal();

// Puts the viewer's hidden cursor back and ends the line's editing; call
// when the window goes.
void EndListWindow();

}  // namespace help
