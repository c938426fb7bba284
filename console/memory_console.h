// The in-memory console's test controls: scripted input, and the screen,
// cursor, colours and beeps read back. Only the tests include this header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace console::memory {

// Clears the page to blanks on 7 on 0, the cursor to 1,1 visible, colours
// 7 on 0, and empties the input script and the beep record.
void Reset();

// Queues a key, or a mouse report, at the end of the input script.
void PushKey(Key key);
void PushMouse(MouseReport report);
// Queues raw terminal bytes, decoded by the terminal's own key decoder.
void PushTerminalBytes(std::string_view bytes);
// Whether the terminal is said to report the mouse (default true).
void SetMouseAvailable(bool available);
// The terminal's rows (default 25): at 23 and 24 it shows the page from
// row 2 (see PageRowsAbove), and the mouse reports' rows are its own.
void SetLines(int lines);
// Row `row` (1-based) of the terminal as it shows the page at that size:
// 80 bytes, or empty past the rows it shows.
std::string ShownRow(int row);

// Row `row` (1-25) as 80 code-page-437 bytes.
std::string ScreenRow(int row);
// Bytes of row `row` from `column` for `length` cells.
std::string ScreenText(int row, int column, int length);
// The attribute byte of a cell: foreground + 16 * background, bit 7 blink.
std::uint8_t Attribute(int row, int column);
std::uint8_t Character(int row, int column);

struct CursorState {
  int row, column;
  bool visible;
  int start, stop;
};
CursorState Cursor();
int Foreground();
int Background();

struct BeepRecord {
  int hertz;
  float ticks;
};
const std::vector<BeepRecord>& Beeps();
// Total of the pauses asked for, in milliseconds.
long PausedMilliseconds();
// Keys and reports still queued.
std::size_t PendingInput();
// Whether the viewer last said a line is being edited, which asks for
// bracketed paste.
bool PasteMode();

struct Pointer {
  bool shown;
  int row, column;
};
Pointer PointerState();

}  // namespace console::memory
