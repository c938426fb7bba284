// Key decoding. Minimal until the full decoder lands: each byte is a key.
#include "console/key_decoder.h"

namespace console {

int KeyDecoder::Feed(std::uint8_t byte, InputEvent* events) {
  events[0] = InputEvent{};
  events[0].key = CharacterKey(byte);
  return 1;
}

int KeyDecoder::Pause(InputEvent*) { return 0; }

}  // namespace console
