// The terminal console's rooms and the state they share. Internal to
// console/; the entry points of console.h are in terminal_console.cpp.
//
//   terminal_guard.cpp  the terminal's modes and the restore string, put
//                       back on every way out, signals included
//   screen_writer.cpp   the video page shown on the terminal
//   input_reader.cpp    the terminal's bytes decoded into the input queues
//
// The terminal is global state, so the console keeps it here, in one
// struct, as the page model keeps the page.
#pragma once

#include "console/key_decoder.h"

namespace console::terminal {

struct State {
  bool started = false;
  bool utf8 = false;
  bool mouse = false;

  // Page changes not yet sent, and when the oldest was made.
  bool unsent = false;
  long oldest_change_ms = 0;

  KeyDecoder decoder;
  long last_byte_ms = 0;
  bool hangup = false;
  int wake[2] = {-1, -1};  // written by the SIGWINCH handler
};

State& Get();

// The coarse clock in milliseconds: enough for a 33 ms frame and a 100 ms
// ESC wait, and cheap enough to read on every page change.
long NowMs();

// --- the guard (terminal_guard.cpp) ---

// Saves the terminal's modes; false when it has none.
[[nodiscard]] bool SaveModes();
// Builds the restore string from terminfo; call after setupterm.
void BuildRestoreString();
// Arms the restore: at exit and on the terminating signals.
void InstallGuard();
// Puts the saved modes and the restore string back, once; safe in a
// signal handler.
void RestoreTerminal();
// Takes the console's handlers away again.
void RemoveHandlers();
void SetHandler(int signal_number, void (*handler)(int), int flags);

// --- the screen writer (screen_writer.cpp) ---

// Opens the screen on terminal type `type`; false when terminfo has no
// usable entry for it. Writes nothing yet.
[[nodiscard]] bool OpenScreen(const char* type);
// Enters full-screen mode; only once the guard is armed.
void EnterScreen();
// Makes the screen ready for the first frame.
void SetUpScreen();
void Beep();
// Sends the page when it or the cursor differ from what was sent.
void SendIfNeeded();
void Send();
// A control string sent at once, outside a frame (mouse modes, bell).
void SendControl(const char* control);
// The terminal's size or contents are unknown: the next send paints all.
void ScreenLost();

// --- the input reader (input_reader.cpp) ---

// Waits up to `timeout_ms` (-1: as long as it takes) for input or a
// resize, then takes in what came.
void ReadTerminal(int timeout_ms);
// Sets the modes the viewer reads the keyboard in; false when refused.
[[nodiscard]] bool SetInputModes();
void OnResize(int);

}  // namespace console::terminal
