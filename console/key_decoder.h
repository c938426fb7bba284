// Decodes the bytes a terminal sends into the keys the viewer knows and
// mouse reports. Pure: no terminal, no clock; the caller says when input
// has paused, so that a lone ESC can be told from the start of a sequence.
#pragma once

#include <cstdint>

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

  // Takes one byte; writes the events it completes to `events` (room for
  // kMaxEvents) and returns how many.
  int Feed(std::uint8_t byte, InputEvent* events);

  // No byte came for a while: a pending lone ESC becomes key 27, and an
  // unfinished sequence is dropped whole. Returns the events written.
  int Pause(InputEvent* events);

  // Whether bytes of an unfinished sequence are held.
  bool Pending() const { return length_ > 0; }

 private:
  static constexpr int kMaxSequence = 32;
  std::uint8_t sequence_[kMaxSequence] = {};
  int length_ = 0;
  bool overlong_ = false;
};

}  // namespace console
