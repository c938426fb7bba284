// Mouse services: the driver interface the viewer calls, on a small stand-in
// for the machine it expects (a real-mode interrupt table, a mouse driver on
// interrupt 33h, the video-mode query on interrupt 10h).
//
// With no driver every service is without effect and a poll reports both
// buttons up, so callers need no flag for it. The services keep no state:
// each call tests for the driver afresh.
//
// Two stand-ins sit behind mouse_machine.h, chosen at link time: the
// terminal's (terminal_mouse.cpp), fed by the console's mouse reports, and
// an in-memory one for tests (memory_mouse.cpp, see memory_mouse.h).
#pragma once

#include <cstdint>

namespace mouse {

// Tests for a driver; when one is installed, issues interrupt 33h with
// function, bx, cx, dx as AX, BX, CX, DX and writes the returned registers
// back. With no driver all four are left as they were.
void CallMouseDriver(std::int16_t& function, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx);

// Function 1, show the cursor. Show requests do not pile up.
void ShowMouse();
// Function 2, hide the cursor.
void HideMouse();
// Function 0, reset the driver; the answer is not used.
void ResetMouse();

// Shows the cursor, then reads position and buttons and converts the
// position for the screen mode: in the viewer's text mode the 1-based row
// and column of the cell under the cursor. left and right are -1 for
// pressed, 0 for not. All four are overwritten on every call.
void PollMouse(std::int16_t& row, std::int16_t& column, std::int16_t& left, std::int16_t& right);

// Interrupt 10h function 0Fh: columns = character columns, mode = the
// viewer's screen mode number (0 for the 80-column colour text mode).
void GetScreenMode(std::int16_t& mode, std::int16_t& columns);

// Functions 7 and 8, the cursor's horizontal and vertical range, with the
// values converted for the screen mode first.
void SetMouseRange(std::int16_t& top, std::int16_t& left, std::int16_t& bottom,
                   std::int16_t& right);

}  // namespace mouse
