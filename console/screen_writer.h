// The screen writer: turns what the terminal shows into what a frame asks
// for, in the fewest bytes the terminal's capabilities allow. Internal to
// console/; it reads terminfo (terminfo.h) and writes nothing itself: the
// bytes go to a sink, the terminal in the viewer and an emulator in tests.
//
// It keeps the screen as last sent, cell by cell (character, attribute,
// pointer), with "unknown" for cells the terminal may show otherwise, and
// the terminal's colours, charset and cursor as they stand after the last
// byte. A frame is sent as one scroll of rows the terminal already shows
// (when that saves more than it costs), then the cells that still differ.
#pragma once

#include <cstddef>
#include <cstdint>

namespace console::writer {

// What one frame shows. Rows and columns count from 1; a pointer row of 0
// shows no pointer.
struct Frame {
  const std::uint8_t* page = nullptr;  // the video page, kVideoPageBytes
  int pointer_row = 0, pointer_column = 0;
  bool cursor_visible = false;
  int cursor_row = 1, cursor_column = 1;
  // DECSCUSR shape, or -1 to leave it.
  int cursor_shape = -1;
};

// Where the bytes go; called once per frame unless a frame outgrows the
// writer's buffer.
using Sink = void (*)(const char* bytes, std::size_t length);

// Reads the capabilities of the terminal whose terminfo entry is loaded,
// for UTF-8 glyphs or the ASCII and line-drawing fallback, on a terminal
// of `lines` x `columns` cells. Everything the terminal shows is unknown
// until the next frame paints it whole.
void Configure(bool utf8, int lines, int columns);

// The terminal has a new size; the next frame paints it whole.
void Resize(int lines, int columns);

// The terminal's contents and modes are unknown (a resume, a reflow): the
// next frame clears it and paints it whole.
void Lost();

// Sends what turns the screen as last sent into `frame`. On a terminal
// smaller than 80x25 a request for that size is shown instead, once.
void Send(const Frame& frame, Sink sink);

// Whether the terminal's cursor shape can be set.
bool CursorShapes();

// The terminal has said its left and right margin mode (DECLRMM) is on:
// from the next frame a scroll may move only the columns between margins
// (DECSLRM), so that a line down sends the new line's text alone.
void UseLeftRightMargins();

}  // namespace console::writer
