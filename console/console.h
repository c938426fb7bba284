// The console: an 80x25 text screen kept as a 4,000-byte video page (160
// bytes a row, character then attribute), a cursor, the current colours, the
// keyboard and the bell.
//
// Two implementations stand behind this header, chosen at link time: the
// terminal one (terminal_console.cpp) shows the video page on a real terminal
// and decodes its input; the in-memory one (memory_console.cpp, see
// memory_console.h) takes scripted input and lets tests read the page back.
// Both share the page model (video_page.cpp) and the key decoder.
//
// Rows and columns count from 1. Characters are code-page-437 bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "format/look.h"

namespace console {

inline constexpr int kRows = 25;
inline constexpr int kColumns = format::kScreenColumns;
inline constexpr int kRowBytes = 160;
inline constexpr int kVideoPageBytes = kRows * kRowBytes;
// A terminal of fewer rows shows the page from row 2, so that the page's
// top row (the backdrop's) is left out at 24 rows, and the status row as
// well at 23. The mouse's rows are mapped to match. Below 23 rows, or 80
// columns, the terminal is asked to grow.
inline constexpr int kLeastRows = 23;
inline constexpr int PageRowsAbove(int lines) { return lines < kRows ? 1 : 0; }

// An argument of Locate or SetColor that keeps its current value.
inline constexpr int kKeep = -1;

enum class Error {
  kOk = 0,
  kNotATerminal,    // standard input or output is not a terminal
  kNoTerminalType,  // TERM unset, unknown, or too limited ("dumb")
  kTerminalSetup,   // the terminal refused full-screen mode
  kHangup,          // the terminal went away, or scripted input ran out
};

// A short English text for an error code; never null.
const char* ErrorText(Error error);

// Enters full-screen mode and clears the video page to blanks on colour 7
// on 0. The terminal is restored by Stop() and on every way out of the
// process, fatal signals included.
[[nodiscard]] Error Start();

// Sends what is left, then restores the terminal as Start() found it. Safe
// to call more than once, and without Start().
void Stop();

// Moves the cursor and sets its visibility and shape (scan lines 0-31).
// Any argument may be kKeep. A shape whose start lies below its stop hides
// the cursor; 7 to 8 shows an underline.
void Locate(int row = kKeep, int column = kKeep, int visible = kKeep, int start = kKeep,
            int stop = kKeep);

// Sets the foreground (0-31; 16-31 blink) and background (0-7) for the text
// that follows. Either may be kKeep.
void SetColor(int foreground, int background = kKeep);

// Writes each byte as one cell at the cursor in the current colours. After
// column 80 the cursor goes on at column 1 of the next row; past the last
// cell of row 25 the rest is dropped: the page never scrolls.
void PrintText(std::string_view text);

// PrintText, then the cursor goes to column 1 of the next row (it stays on
// row 25 when it is there).
void PrintLine(std::string_view text);

// The cursor's column, 1-80.
int CursorColumn();
// The cursor's row, 1-25.
int CursorRow();

// Blanks every cell in the current colours; the cursor goes to row 1,
// column 1.
void ClearScreen();

// A key as the keyboard gives it: nothing, one character, or code 0 and a
// scan code. A character's code[1] is no part of it (the decoder keeps an
// 8-bit letter's ALT scan code there until ReadKey).
struct Key {
  std::uint8_t length = 0;
  std::uint8_t code[2] = {0, 0};

  bool Empty() const { return length == 0; }
  bool IsCharacter(std::uint8_t c) const { return length == 1 && code[0] == c; }
  bool IsExtended(std::uint8_t scan) const {
    return length == 2 && code[0] == 0 && code[1] == scan;
  }
  std::string_view Text() const { return {reinterpret_cast<const char*>(code), length}; }
};

inline constexpr Key CharacterKey(std::uint8_t c) { return Key{1, {c, 0}}; }
inline constexpr Key ExtendedKey(std::uint8_t scan) { return Key{2, {0, scan}}; }

// Character codes and scan codes the viewer acts on.
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kEscape = 27;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPageUp = 73;
inline constexpr std::uint8_t kScanPageDown = 81;
inline constexpr std::uint8_t kScanShiftTab = 15;
inline constexpr std::uint8_t kScanAltX = 45;
inline constexpr std::uint8_t kScanAltP = 25;
// The editing keys of the viewer's editable lines.
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDelete = 83;
inline constexpr std::uint8_t kCtrlU = 21;  // clear the line
inline constexpr std::uint8_t kCtrlW = 23;  // drop the word before the cursor
// The viewer's own commands beyond the PC keys: find, next and previous
// match, the list again, go to a topic.
inline constexpr std::uint8_t kScanAltF = 33;
inline constexpr std::uint8_t kScanAltN = 49;
inline constexpr std::uint8_t kScanAltR = 19;
inline constexpr std::uint8_t kScanAltL = 38;
inline constexpr std::uint8_t kScanAltG = 34;
// Not a PC scan code: a character typed on the terminal that code page 437
// has no byte for, so that an editable line can refuse it aloud.
inline constexpr std::uint8_t kScanUnknownCharacter = 255;

// Returns at once with the next waiting key, or an empty key. Never blocks.
Key ReadKey();

// Says whether a line is being edited, where typed keys are text. There
// the terminal is asked to mark what the reader pastes (bracketed paste):
// a marked paste comes as character keys, its line ends and other control
// bytes as blanks, so that it is text and never a command; and a letter
// with the 8th bit set (æ, ç) is the character, unless the terminal has
// said it sends ALT so. Elsewhere a paste is keys as typed, and such a
// letter is its ALT key in every terminal: multiplexers pass ALT on so.
void SetLineEditing(bool editing);

// A mouse report as the terminal sends it: the 0-based cell under the
// pointer and the buttons held (bit 0 left, bit 1 right, bit 2 middle).
struct MouseReport {
  std::int16_t column = 0;
  std::int16_t row = 0;
  std::uint8_t buttons = 0;
};

// Whether the terminal reports the mouse at all.
bool MouseAvailable();

// Takes the oldest waiting mouse report into `report`; false (report
// untouched) when none waits. Reports come in the order the terminal sent
// them, so a press and its release stay two reports.
[[nodiscard]] bool TakeMouseReport(MouseReport& report);

// Shows the mouse pointer as an inverted cell at a 1-based row and column,
// or hides it. It overlays the page and is never part of it.
void ShowPointer(int row, int column);
void HidePointer();

// Blocks until a key or a mouse report waits, sending the screen first.
// Returns kHangup when no more input can come (the terminal closed, or a
// script ran out); otherwise kOk.
[[nodiscard]] Error WaitInput();

// Sends the screen now if it has not been sent for about 1/30 s, so that
// long work shows its progress. Cheap enough to call often.
void FlushIfDue();

// Sounds the bell; a tick is 1/18.2 s.
void Beep(int hertz, float ticks);

// A short real pause (the screen is sent first).
void Pause(int milliseconds);

// Reads or writes one byte of the video page (offset 0-3999; others are
// ignored, a peek then gives 0). A write shows at the next send.
std::uint8_t VideoPeek(int offset);
void VideoPoke(int offset, std::uint8_t value);

}  // namespace console
