// Terminal input into the key decoder: any bytes, in bursts some time
// apart, as reads from a terminal arrive, with the reader's pause taken
// when a burst comes after the decoder's deadline, and now and then the
// console's queries sent. Whatever comes in, every event is a key the
// viewer can be given or a mouse report on a cell, one byte completes at
// most kMaxEvents of them, the deadline lies within the longest patience
// of the last byte, and a pause leaves nothing pending.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/key_decoder.h"

namespace {

using console::InputEvent;
using console::Key;
using console::KeyDecoder;

// The PC keyboard's scan codes of the letter keys: the rows Q-P, A-L, Z-M.
bool IsLetterScan(std::uint8_t scan) {
  return (scan >= 16 && scan <= 25) || (scan >= 30 && scan <= 38) || (scan >= 44 && scan <= 50);
}

bool IsKnownKey(const Key& key) {
  if (key.length == 1) {
    // Line feed and DEL never reach the viewer as themselves; a letter
    // with the 8th bit may carry its ALT key's scan code.
    return key.code[0] != 10 && key.code[0] != 127 &&
           (key.code[1] == 0 || (key.code[0] >= 128 && IsLetterScan(key.code[1])));
  }
  if (key.length != 2 || key.code[0] != 0) return false;
  const std::uint8_t scan = key.code[1];
  const std::uint8_t known[] = {console::kScanUp,
                                console::kScanDown,
                                console::kScanPageUp,
                                console::kScanPageDown,
                                console::kScanShiftTab,
                                console::kScanLeft,
                                console::kScanRight,
                                console::kScanHome,
                                console::kScanEnd,
                                console::kScanDelete,
                                console::kScanUnknownCharacter};
  for (const std::uint8_t k : known) {
    if (scan == k) return true;
  }
  return IsLetterScan(scan);
}

bool IsCellReport(const console::MouseReport& report) {
  return report.column >= 0 && report.row >= 0 && (report.buttons & ~7) == 0;
}

void CheckEvents(const InputEvent* events, int count, int most) {
  if (count < 0 || count > most) std::abort();
  for (int i = 0; i < count; ++i) {
    const InputEvent& event = events[i];
    const bool known =
        event.kind == InputEvent::Kind::kKey ? IsKnownKey(event.key) : IsCellReport(event.mouse);
    if (!known) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  KeyDecoder decoder;
  InputEvent events[KeyDecoder::kMaxEvents];
  long now_ms = 0;
  while (input.remaining_bytes() > 0) {
    if (input.ConsumeBool()) decoder.AwaitAnswers();
    now_ms += input.ConsumeIntegralInRange<long>(0, 2 * KeyDecoder::kAnswerPatienceMs);
    // A pause completes at most the one key held back.
    if (decoder.Pending() && now_ms >= decoder.Deadline()) {
      CheckEvents(events, decoder.Pause(events), 1);
      if (decoder.Pending()) std::abort();
    }
    const std::string burst = input.ConsumeRandomLengthString();
    for (const char byte : burst) {
      CheckEvents(events, decoder.Feed(static_cast<std::uint8_t>(byte), now_ms, events),
                  KeyDecoder::kMaxEvents);
    }
    if (decoder.Pending() && (decoder.Deadline() <= now_ms ||
                              decoder.Deadline() > now_ms + KeyDecoder::kAnswerPatienceMs)) {
      std::abort();
    }
  }
  CheckEvents(events, decoder.Pause(events), 1);
  if (decoder.Pending()) std::abort();
  return 0;
}
