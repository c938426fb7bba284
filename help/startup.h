// Start-up: the command tail, the usage text, the document's title and
// first topic, the frame, and the hand-over to the main loop.
#pragma once

#include <string_view>

#include "help/state/view_state.h"

namespace help {

// The command tail from the program's arguments: joined by single blanks,
// leading blanks skipped, cut at the first code 13 or 0, a-z upper-cased.
Name CommandTail(int argc, const char* const* argv);

// Reads the title and the first topic's name from the program file at
// `program_path`, builds StatusLine and StartTopic (replaced by a
// non-empty `command_tail`), and opens DocumentFile. Failures go to the
// error trap; the start-up goes on with what it read.
void ReadDocumentHead(ViewState& state, const char* program_path, std::string_view command_tail);

// The start-up once the console is up, up to the hand-over: the text
// cursor, the first mouse poll, the program-name probe, ReadDocumentHead
// on `program_path`, the frame, and one waiting key dropped (only one:
// further keys stay for the main loop).
void StartViewer(ViewState& state, const char* program_path, std::string_view command_tail);

// The whole start-up, then the main loop. Returns the process's exit
// status: 0 after the usage text, the version or ALT-X (2 when the first
// two could not be written), 1 when the start topic is
// missing or the terminal went away, 2 when the terminal cannot be used.
// When the program file could not be opened, one line on standard error
// says why, after the terminal is restored.
int RunViewer(ViewState& state, int argc, const char* const* argv);

}  // namespace help
