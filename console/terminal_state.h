// The terminal console's shared state, and which file does what with it.
// Internal to console/; the entry points of console.h are in terminal_console.cpp.
//
//   terminal_guard.cpp  the terminal's modes and the restore string, put
//                       back on every way out, signals included
//   screen_writer*.cpp  the video page shown on the terminal, in the
//                       fewest bytes (screen_writer.h)
//   input_reader.cpp    the terminal's bytes decoded into the input queues
//
// The terminal is global state, so the console keeps it here, in one
// struct, as the page model keeps the page.
#pragma once

#include <cstddef>

#include "console/key_decoder.h"

namespace console::terminal {

struct State {
  bool started = false;
  bool utf8 = false;
  bool mouse = false;
  bool paste_marked = false;  // bracketed paste asked for

  // Page changes not yet sent, and when the oldest was made.
  bool unsent = false;
  long oldest_change_ms = 0;

  KeyDecoder decoder;
  int suspend_character = -1;  // the terminal's, or -1
  bool hangup = false;
  // The screen writer has been told of the terminal's left and right
  // margins.
  bool margins = false;
  int wake[2] = {-1, -1};  // written by the SIGWINCH handler
};

State& Get();

// The coarse clock in milliseconds: enough for a 33 ms frame and a 100 ms
// ESC wait, and cheap enough to read on every page change.
long NowMs();

// --- the guard (terminal_guard.cpp) ---

// xterm button-event tracking, any-motion tracking (so the pointer can
// follow the mouse) and SGR coordinates, which have no 223-column limit.
inline constexpr char kMouseOn[] = "\033[?1002h\033[?1003h\033[?1006h";
inline constexpr char kMouseOff[] = "\033[?1006l\033[?1003l\033[?1002l";
// For a terminal with xterm's modes: metaSendsEscape (mode 1036) saved,
// set and asked after, ALT as an ESC prefix where xterm's default of the
// 8th bit would make ALT-F arrive as a typed æ; and left and right margin
// mode (69, DECLRMM) set and asked after, for the screen writer to scroll
// in. An xterm that plays a VT100, as by default, knows mode 69 but keeps
// it reset: only a report that it is set counts. The key decoder reads
// the answers (DECRPM); nothing waits for them, but the decoder holds a
// sequence begun longer until the device attributes, asked for last and
// answered by nearly every terminal, have come. At the end 1036 is put
// back as it was and 69 off.
inline constexpr char kXtermModesOn[] =
    "\033[?1036s\033[?1036h\033[?1036$p\033[?69h\033[?69$p\033[c";
inline constexpr char kXtermModesBack[] = "\033[?1036r\033[?69l";

// Saves the terminal's modes and file status flags; false when it has no
// modes.
[[nodiscard]] bool SaveModes();
// Writes all of `bytes` to the terminal, waiting in poll whenever it takes
// no more for now; false when the terminal has gone. Safe in a signal
// handler.
bool WriteAll(const char* bytes, std::size_t length);
// Builds the restore string, and the string that enters the screen, from
// terminfo; call once it is loaded.
void BuildRestoreString(int lines);
// Enters full-screen mode: alternate screen, mouse tracking.
void EnterTerminal();
// Arms the restore (at exit and on the terminating signals) and makes the
// terminal blocking for the viewer's run.
void InstallGuard();
// Puts the saved modes and the restore string back, once; safe in a
// signal handler.
void RestoreTerminal();
// Lets Ctrl-Z and SIGTSTP suspend the viewer: the terminal is restored
// first, and on SIGCONT the screen is entered again in the modes in force
// now, and painted whole. Call once the modes are set.
void ArmSuspend();
// Takes the console's handlers away again.
void RemoveHandlers();
void SetHandler(int signal_number, void (*handler)(int), int flags);

// --- sending the screen (terminal_console.cpp, through screen_writer.h) ---

// Sends the page when it or the cursor differ from what was sent.
void SendIfNeeded();
void Send();
// Reads the terminal's size again; the next send paints the screen whole.
void RepaintWhole();

// --- the input reader (input_reader.cpp) ---

// Waits up to `timeout_ms` (-1: as long as it takes) for input or a
// resize, then takes in what came.
void ReadTerminal(int timeout_ms);
// Sets the modes the viewer reads the keyboard in; false when refused.
[[nodiscard]] bool SetInputModes();
void OnResize(int);

}  // namespace console::terminal
