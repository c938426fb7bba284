// Decodes the bytes a terminal sends into the keys the viewer knows and
// mouse reports. Pure: no terminal and no clock of its own; the caller
// gives each byte's time and says when input has paused, so that a lone
// ESC can be told from the start of a sequence.
//
// What comes out:
// - ASCII bytes as character keys, with LF as ENTER (13) and DEL as
//   BACKSPACE (8).
// - Up, down, left, right, Home, End, Delete, PgUp, PgDn and Shift-TAB in
//   their CSI and SS3 forms (xterm, rxvt, the Linux console, screen/tmux)
//   as code 0 and the PC scan code; keypad ENTER (SS3 M) as 13. With a
//   modifier (ESC [ 1 ; 5 C) they are consumed.
// - ALT with a letter, sent as an ESC prefix, with the 8th bit set (raw,
//   or UTF-8 encoded as U+0080-U+00FF), or in the CSI u and modifyOtherKeys
//   forms (ESC [ 120 ; 3 u, ESC [ 27 ; 3 ; 120 ~), as code 0 and the
//   letter's PC scan code: ALT-X is 0,45 and ALT-P 0,25 in every form.
//   A UTF-8 encoded letter that has a code-page-437 byte (æ, ç, é) is
//   that character, carrying its ALT key's scan code in code[1] for the
//   console to give where no line is edited; it is the ALT key at once
//   when the terminal has answered that it sends ALT with the 8th bit: a
//   mode report (DECRPM) saying xterm's metaSendsEscape (mode 1036) is
//   reset. The console sets that mode, and asks, where it can.
// - The report for mode 69 (left and right margins) is kept for the
//   console (LeftRightMargins); other reports are consumed. While the
//   answers to the console's queries are awaited (AwaitAnswers), a
//   sequence begun waits up to kAnswerPatienceMs for each further byte, so
//   that an answer split by a slow link is still one answer; the
//   device-attributes answer (CSI ... c), asked for last, ends the wait,
//   as does a sequence left unfinished for that long.
// - UTF-8 characters whose glyph is a code-page-437 byte of 128-255 as that
//   byte; any other character as code 0 and kScanUnknownCharacter, which
//   the page ignores and an editable line refuses with a beep.
// - SGR (1006) and X10 mouse reports as MouseReport, 0-based; a wheel notch
//   as three up- or down-arrow keys.
// - Between the bracketed-paste marks ESC [ 200 ~ and ESC [ 201 ~, control
//   bytes (line ends, TAB) as blanks and DEL not at all: a paste is text.
// Every other sequence is consumed whole, up to its final byte; a broken
// one is dropped and the byte that broke it decoded afresh.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace console {

struct InputEvent {
  enum class Kind : std::uint8_t { kKey, kMouse } kind = Kind::kKey;
  Key key;
  MouseReport mouse;
};

class KeyDecoder {
 public:
  // The most events one byte can complete (a wheel notch gives three keys).
  static constexpr int kMaxEvents = 3;

  // How long held bytes wait for the next: a lone ESC is told from a
  // sequence within this on any link but a slow one...
  static constexpr long kEscapePatienceMs = 100;
  // ...and while the terminal's answers are awaited, this long.
  static constexpr long kAnswerPatienceMs = 1000;

  // Takes one byte, come at `now_ms` (any clock in milliseconds); writes
  // the events it completes to `events` (room for kMaxEvents) and returns
  // how many.
  int Feed(std::uint8_t byte, long now_ms, InputEvent* events);

  // No byte came for a while: a pending lone ESC becomes key 27, and an
  // unfinished sequence is dropped whole. Returns the events written.
  int Pause(InputEvent* events);

  // Whether bytes of an unfinished sequence are held, and the time from
  // which, with no byte come meanwhile, it is time to Pause.
  bool Pending() const { return length_ > 0; }
  long Deadline() const;

  // The caller has asked the terminal for reports: they and a
  // device-attributes answer are to come.
  void AwaitAnswers() { awaiting_ = true; }

  // Whether the terminal has answered that its left and right margin mode
  // is set (DECRPM for mode 69, DECLRMM).
  bool LeftRightMargins() const { return margins_; }

 private:
  int Begin(std::uint8_t byte, InputEvent* events);
  int FeedEscape(std::uint8_t byte, InputEvent* events);
  int FeedCsi(std::uint8_t byte, InputEvent* events);
  int FeedUtf8(std::uint8_t byte, InputEvent* events);
  int FinishCsi(InputEvent* events);
  int Mouse(int button, int column, int row, bool release, InputEvent* events);
  void ReadModeReport(std::string_view parameters);
  void Hold(std::uint8_t byte);
  int Restart(std::uint8_t byte, InputEvent* events);

  static constexpr int kMaxSequence = 32;
  std::uint8_t sequence_[kMaxSequence] = {};
  int length_ = 0;
  // Past kMaxSequence: the rest of the sequence is skipped, not kept.
  bool overlong_ = false;
  // Mouse buttons held as of the last report (MouseReport bits): SGR and
  // X10 reports name the button that changed, not all that are down.
  std::uint8_t buttons_ = 0;
  // The terminal sends ALT with the 8th bit, as its mode report says.
  bool eight_bit_meta_ = false;
  bool margins_ = false;
  bool pasting_ = false;   // inside the marks of a bracketed paste
  bool awaiting_ = false;  // answers to the console's queries may come
  long last_byte_ms_ = 0;
};

}  // namespace console
