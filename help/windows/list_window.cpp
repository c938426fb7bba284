// The list window: geometry from the rows asked for, drawing through the
// message-window drawing, and the wait that moves the selection itself.
//
// An item row is a blank, the item's text cut to the row and blanks to the
// frame, in the item colours, or the selected colours for the selection;
// the frame's right edge beside the first and last rows shows an arrow
// while items lie hidden above or below.
#include "help/windows/list_window.h"

#include <algorithm>

#include "help/windows/input_wait.h"
#include "help/windows/message_windows.h"
#include "mouse/mouse.h"

namespace help {
namespace {

// One short tone for a key that can do nothing.
constexpr int kRefuseHertz = 800;
constexpr float kRefuseTicks = 1;

// Cells of an item row: a blank before the text, the rest for the text.
constexpr int kRowTextWidth = kListWidth - 1;
constexpr int kInnerLeft = kListLeft + 2;
constexpr int kEdgeColumn = kListRight - 1;

struct Geometry {
  int top;
  int bottom;
  int line_row;  // 0 without a line
  int first_item_row;
  int rows;
};

Geometry GeometryOf(const ListWindow& window) {
  Geometry g{};
  g.rows = std::clamp(window.rows, 0, kListMaxRows);
  // The line, and the rule under it when rows follow.
  const int line_rows = window.line == nullptr ? 0 : (g.rows > 0 ? 2 : 1);
  const int body = std::max(line_rows + g.rows, 1);
  // The window and its shadow row take body + 3 rows, centred on the rows
  // above the status row; an odd row left over goes below it.
  g.top = (kListAreaRows - 1 - body) / 2;
  g.bottom = g.top + body + 1;
  g.line_row = window.line == nullptr ? 0 : g.top + 1;
  g.first_item_row = g.top + 1 + line_rows;
  return g;
}

void SetWindowColors() {
  const int background = kListColor / 16;
  console::SetColor(kListColor - 16 * background, background);
}

// A piece of `text` in the colours given; `length` cells from `at`.
void PrintPiece(std::string_view text, std::size_t at, std::size_t length, int foreground,
                int background) {
  console::SetColor(foreground, background);
  console::PrintText(Slice(text, at, length));
}

void DrawRow(const ListWindow& window, int row, int item) {
  const bool selected = item == window.selected;
  const int foreground = selected ? kListSelectedForeground : kListItemForeground;
  const int background = selected ? kListSelectedBackground : kListItemBackground;
  console::Locate(row, kInnerLeft);
  console::SetColor(foreground, background);
  if (item >= window.item_count || window.row == nullptr) {
    PrintRun(' ', kListWidth);
    return;
  }
  const ListRow content = window.row(window.items, item);
  const std::string_view text = Slice(content.text, 0, kRowTextWidth);
  const std::size_t mark_end = std::min(content.mark_end, text.size());
  const std::size_t mark_begin = std::min(content.mark_begin, mark_end);
  PrintRun(' ', 1);
  PrintPiece(text, 0, mark_begin, foreground, background);
  PrintPiece(text, mark_begin, mark_end - mark_begin, kListMarkForeground,
             selected ? background : kListMarkBackground);
  PrintPiece(text, mark_end, text.size() - mark_end, foreground, background);
  PrintRun(' ', kRowTextWidth - static_cast<int>(text.size()));
}

// The line drawn last, so the console's cursor is left on it and shown;
// without a line the cursor is hidden.
void PlaceCursor(const ListWindow& window, const Geometry& g) {
  if (window.line == nullptr) {
    console::Locate(console::kKeep, console::kKeep, 1, kViewerCursorStart, kViewerCursorStop);
    return;
  }
  console::SetColor(kListFieldForeground, kListFieldBackground);
  window.line->Draw(g.line_row, kInnerLeft);
  console::Locate(console::kKeep, console::kKeep, 1, kStartupCursorStart, kStartupCursorStop);
}

void DrawRows(const ListWindow& window, const Geometry& g) {
  mouse::HideMouse();
  for (int r = 0; r < g.rows; ++r) {
    const int row = g.first_item_row + r;
    DrawRow(window, row, window.first_shown + r);
    SetWindowColors();
    console::Locate(row, kEdgeColumn);
    std::uint8_t edge = kFrameVertical;
    if (r == 0 && window.first_shown > 0) edge = kListMoreAboveGlyph;
    if (r == g.rows - 1 && window.first_shown + g.rows < window.item_count) {
      edge = kListMoreBelowGlyph;
    }
    PrintRun(edge, 1);
  }
  PlaceCursor(window, g);
  mouse::ShowMouse();
}

void DrawRule(int row) {
  SetWindowColors();
  console::Locate(row, kListLeft + 1);
  PrintRun(kFrameTeeRight, 1);
  PrintRun(kFrameHorizontal, kListWidth);
  PrintRun(kFrameTeeLeft, 1);
}

void DrawNote(int row, std::string_view note) {
  const std::string_view shown = Slice(note, 0, static_cast<std::size_t>(kListWidth - 2));
  const int column =
      kListLeft + (kListRight - kListLeft + 1) / 2 - (static_cast<int>(shown.size()) + 2) / 2;
  SetWindowColors();
  console::Locate(row, column);
  PrintRun(' ', 1);
  console::PrintText(shown);
  PrintRun(' ', 1);
}

// The selection's step for a key, into `step`; false for a key that does
// not move it. Home and End belong to the line when there is one.
bool SelectionStep(const ListWindow& window, const Geometry& g, console::Key key, int& step) {
  if (g.rows == 0) return false;
  const int far = window.item_count;
  if (key.IsExtended(console::kScanUp)) {
    step = -1;
  } else if (key.IsExtended(console::kScanDown)) {
    step = 1;
  } else if (key.IsExtended(console::kScanPageUp)) {
    step = -g.rows;
  } else if (key.IsExtended(console::kScanPageDown)) {
    step = g.rows;
  } else if (window.line == nullptr && key.IsExtended(console::kScanHome)) {
    step = -far;
  } else if (window.line == nullptr && key.IsExtended(console::kScanEnd)) {
    step = far;
  } else {
    return false;
  }
  return true;
}

// Acts on a key; true with `event` set when the caller must have it.
bool TakeKey(ListWindow& window, const Geometry& g, console::Key key, ListEvent& event) {
  if (int step = 0; SelectionStep(window, g, key, step)) {
    SelectListItem(window, window.selected + step);
    DrawRows(window, g);
    return false;
  }
  if (window.line != nullptr) {
    switch (window.line->Take(key)) {
      case LineEditor::Edit::kChanged:
        event = ListEvent::kEdited;
        return true;
      case LineEditor::Edit::kMoved:
        PlaceCursor(window, g);
        return false;
      case LineEditor::Edit::kRefused:
        BeepRefusal();
        return false;
      case LineEditor::Edit::kUnchanged:
        return false;
      case LineEditor::Edit::kIgnored:
        break;
    }
  }
  if (key.IsCharacter(console::kEnter)) {
    event = ListEvent::kChosen;
  } else if (key.IsCharacter(console::kEscape)) {
    event = ListEvent::kClosed;
  } else if (key.IsExtended(console::kScanAltX)) {
    event = ListEvent::kExit;
  } else {
    event = ListEvent::kKey;
  }
  return true;
}

// A click, at its release: on an item it chooses it, outside the window
// (its shadow included) it closes it; elsewhere it does nothing.
bool TakeClick(const ViewState& state, ListWindow& window, const Geometry& g, ListEvent& event) {
  const int row = state.MouseRow, column = state.MouseColumn;
  if (row < g.top || row > g.bottom || column < kListLeft || column > kListRight) {
    event = ListEvent::kClosed;
    return true;
  }
  const int item = window.first_shown + row - g.first_item_row;
  if (row < g.first_item_row || row >= g.first_item_row + g.rows || item >= window.item_count ||
      column < kInnerLeft || column > kListRight - 2) {
    return false;
  }
  window.selected = item;
  DrawRows(window, g);
  event = ListEvent::kChosen;
  return true;
}

}  // namespace

void DrawListWindow(ViewState& state, const ListWindow& window) {
  const Geometry g = GeometryOf(window);
  DrawWindow(state, kListLeft, static_cast<float>(g.top), kListRight, static_cast<float>(g.bottom),
             kListColor, window.title);
  if (window.line != nullptr && g.rows > 0) DrawRule(g.line_row + 1);
  if (!window.note.empty()) DrawNote(g.bottom, window.note);
  DrawRows(window, g);
  // A paste into the line is text; anywhere else it is keys, as typed,
  // and a letter with the 8th bit is an ALT key.
  console::SetLineEditing(window.line != nullptr);
}

void SelectListItem(ListWindow& window, int item) {
  const int rows = std::clamp(window.rows, 0, kListMaxRows);
  if (window.item_count <= 0) {
    window.selected = window.first_shown = 0;
    return;
  }
  window.selected = std::clamp(item, 0, window.item_count - 1);
  if (window.selected < window.first_shown) window.first_shown = window.selected;
  if (window.selected >= window.first_shown + rows) {
    window.first_shown = window.selected - std::max(rows, 1) + 1;
  }
  window.first_shown = std::clamp(window.first_shown, 0, std::max(window.item_count - rows, 0));
}

ListEvent TakeListInput(ViewState& state, ListWindow& window, console::Key& key) {
  const Geometry g = GeometryOf(window);
  for (;;) {
    if (!WaitForKeyOrButton(state, key)) return ListEvent::kEnded;
    ListEvent event = ListEvent::kKey;
    if (!key.Empty()) {
      if (TakeKey(window, g, key, event)) return event;
      continue;
    }
    if (!WaitForRelease(state)) return ListEvent::kEnded;
    if (TakeClick(state, window, g, event)) return event;
  }
}

void BeepRefusal() { console::Beep(kRefuseHertz, kRefuseTicks); }

void EndListWindow() {
  console::SetLineEditing(false);
  console::Locate(console::kKeep, console::kKeep, 1, kViewerCursorStart, kViewerCursorStop);
}

}  // namespace help
