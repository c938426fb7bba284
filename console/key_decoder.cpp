// The key decoder: a small state machine over the bytes of one sequence.
// sequence_ holds the sequence so far (its first byte tells ESC sequences
// from UTF-8 characters); a sequence ends with its final byte, or is broken
// by a byte that cannot belong to it.
#include "console/key_decoder.h"

#include <algorithm>
#include <string_view>

#include "console/glyphs.h"

namespace console {
namespace {

constexpr std::uint8_t kCsi = '[';
constexpr std::uint8_t kSs3 = 'O';
constexpr std::uint8_t kDelete = 127;
constexpr std::uint8_t kLineFeed = 10;

// The scan codes of ALT with the letters a to z, as the PC keyboard gives
// them.
constexpr std::uint8_t kAltLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Lines one wheel notch scrolls, as in most terminal programs.
constexpr int kWheelKeys = 3;

// The wheel and the extra buttons (8-11) of xterm's button codes.
constexpr int kWheelFlag = 64;
constexpr int kExtraButtonFlag = 128;
// MouseReport bits of xterm's buttons 0-2; 3 means "none held".
constexpr std::uint8_t kButtonBit[4] = {1, 4, 2, 0};

// Bytes of a CSI sequence: parameters and intermediates, then one final.
bool IsCsiMiddle(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinal(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool IsContinuation(std::uint8_t byte) { return byte >= 0x80 && byte <= 0xBF; }
// Leads of well-formed UTF-8 sequences of two to four bytes.
bool IsUtf8Lead(std::uint8_t byte) { return byte >= 0xC2 && byte <= 0xF4; }

int Emit(Key key, InputEvent* events) {
  events[0] = InputEvent{};
  events[0].key = key;
  return 1;
}

// ALT with `c`: the letter's scan code; ALT with anything else is not a
// key the PC gives, and is consumed.
int AltKey(unsigned c, InputEvent* events) {
  const unsigned lower = (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (lower < 'a' || lower > 'z') return 0;
  return Emit(ExtendedKey(kAltLetterScan[lower - 'a']), events);
}

// A decoded UTF-8 character. U+0080-U+00FF is what a UTF-8 terminal sends
// for an 8-bit meta key (ALT-x is U+00F8, ALT-f U+00E6): where the terminal
// is known to send ALT so, or the letter has no code-page-437 byte, it is
// the ALT key; otherwise (æ, ç, é) it is the character with the ALT key's
// scan code beside it, for the console to choose between.
int CharacterOf(char32_t code_point, bool eight_bit_meta, InputEvent* events) {
  const bool meta_form = code_point >= 0x80 && code_point <= 0xFF;
  const int alt = meta_form ? AltKey(code_point & 0x7F, events) : 0;
  const int byte = UpperByteForGlyph(code_point);
  if (alt == 1 && (eight_bit_meta || byte < 0)) return 1;
  if (byte >= 0) {
    const std::uint8_t scan = alt == 1 ? events[0].key.code[1] : 0;
    return Emit(Key{1, {static_cast<std::uint8_t>(byte), scan}}, events);
  }
  return meta_form ? 0 : Emit(ExtendedKey(kScanUnknownCharacter), events);
}

// A key with modifiers in the form CSI u (CSI code ; modifiers u) or
// xterm's modifyOtherKeys (CSI 27 ; modifiers ; code ~), where the
// modifiers are 1 plus a bit mask of Shift 1, ALT 2, Ctrl 4. ALT with a
// letter, Shift or not, is its ALT key; any other is consumed.
int ModifiedKey(int code, int modifiers, InputEvent* events) {
  constexpr int kAltBit = 2, kCtrlBit = 4;
  const int held = modifiers - 1;
  if (held < 0 || (held & kAltBit) == 0 || (held & kCtrlBit) != 0 || code > 0x7F) return 0;
  return AltKey(static_cast<std::uint8_t>(code), events);
}

// The final byte of an unmodified cursor key, in its CSI or SS3 form; 0
// for none.
std::uint8_t CursorKeyScan(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return kScanUp;
    case 'B':
      return kScanDown;
    case 'C':
      return kScanRight;
    case 'D':
      return kScanLeft;
    case 'H':
      return kScanHome;
    case 'F':
      return kScanEnd;
    default:
      return 0;
  }
}

// The keys of the "ESC [ n ~" form. Home and End come as 1 and 4 from the
// Linux console and screen, as 7 and 8 from rxvt.
std::uint8_t TildeKeyScan(std::string_view parameter) {
  if (parameter == "1" || parameter == "7") return kScanHome;
  if (parameter == "4" || parameter == "8") return kScanEnd;
  if (parameter == "3") return kScanDelete;
  if (parameter == "5") return kScanPageUp;
  if (parameter == "6") return kScanPageDown;
  return 0;
}

int ScanKey(std::uint8_t scan, InputEvent* events) {
  return scan == 0 ? 0 : Emit(ExtendedKey(scan), events);
}

// Reads up to three decimal numbers separated by ';'. False for anything
// else; numbers are capped so that no report can overflow.
bool ParseNumbers(std::string_view text, int (&numbers)[3], int& count) {
  count = 0;
  int value = 0;
  bool digits = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      value = std::min(value * 10 + (c - '0'), 99999);
      digits = true;
      continue;
    }
    if (c != ';' || !digits || count == 2) return false;
    numbers[count++] = value;
    value = 0;
    digits = false;
  }
  if (!digits) return false;
  numbers[count++] = value;
  return true;
}

std::int16_t ToCell(int value) { return static_cast<std::int16_t>(std::clamp(value, 0, 32767)); }

}  // namespace

int KeyDecoder::Feed(std::uint8_t byte, long now_ms, InputEvent* events) {
  last_byte_ms_ = now_ms;
  if (length_ == 0) return Begin(byte, events);
  if (sequence_[0] == kEscape) return FeedEscape(byte, events);
  return FeedUtf8(byte, events);
}

long KeyDecoder::Deadline() const {
  const bool answer = awaiting_ && sequence_[0] == kEscape;
  return last_byte_ms_ + (answer ? kAnswerPatienceMs : kEscapePatienceMs);
}

int KeyDecoder::Pause(InputEvent* events) {
  int count = 0;
  // A sequence that waited the answers' patience out was no answer, and
  // a terminal that lets one so wait answers nothing more.
  if (length_ > 0 && sequence_[0] == kEscape) awaiting_ = false;
  if (length_ > 0 && !overlong_) {
    if (sequence_[0] != kEscape) {
      // A lone lead byte was never UTF-8: it is an 8-bit meta key.
      if (length_ == 1) count = AltKey(sequence_[0] & 0x7F, events);
    } else if (length_ == 1) {
      count = Emit(CharacterKey(kEscape), events);
    } else if (length_ == 2 && sequence_[1] == kSs3) {
      count = AltKey(kSs3, events);  // ESC O with nothing after is ALT-O
    }
  }
  length_ = 0;
  overlong_ = false;
  return count;
}

void KeyDecoder::Hold(std::uint8_t byte) {
  if (length_ == kMaxSequence) {
    overlong_ = true;
    return;
  }
  sequence_[length_++] = byte;
}

int KeyDecoder::Restart(std::uint8_t byte, InputEvent* events) {
  length_ = 0;
  overlong_ = false;
  return Begin(byte, events);
}

int KeyDecoder::Begin(std::uint8_t byte, InputEvent* events) {
  if (byte == kEscape || IsUtf8Lead(byte)) {
    Hold(byte);
    return 0;
  }
  if (pasting_ && (byte < 0x20 || byte == kDelete)) {
    return byte == kDelete ? 0 : Emit(CharacterKey(' '), events);
  }
  if (byte == kLineFeed) return Emit(CharacterKey(kEnter), events);
  if (byte == kDelete) return Emit(CharacterKey(kBackspace), events);
  if (byte < 0x80) return Emit(CharacterKey(byte), events);
  // No UTF-8 sequence starts so: a raw 8-bit meta key.
  return AltKey(byte & 0x7F, events);
}

int KeyDecoder::FeedEscape(std::uint8_t byte, InputEvent* events) {
  if (length_ == 1) {
    // ESC ESC: the first is a key of its own, the second may start a
    // sequence (ALT with an arrow comes so).
    if (byte == kEscape) return Emit(CharacterKey(kEscape), events);
    if (byte == kCsi || byte == kSs3) {
      Hold(byte);
      return 0;
    }
    length_ = 0;
    if (byte < 0x80) return AltKey(byte, events);
    const int count = Emit(CharacterKey(kEscape), events);
    return count + Begin(byte, events + count);
  }
  if (sequence_[1] == kCsi) return FeedCsi(byte, events);

  // SS3: the application-mode cursor keys and keypad ENTER.
  if (IsCsiMiddle(byte)) {
    Hold(byte);
    return 0;
  }
  if (!IsFinal(byte)) return Restart(byte, events);
  const bool plain = length_ == 2 && !overlong_;
  length_ = 0;
  overlong_ = false;
  if (!plain) return 0;
  if (byte == 'M') return Emit(CharacterKey(kEnter), events);
  return ScanKey(CursorKeyScan(byte), events);
}

int KeyDecoder::FeedCsi(std::uint8_t byte, InputEvent* events) {
  // X10 mouse: ESC [ M and three raw bytes, each a value plus 32.
  if (length_ >= 3 && sequence_[2] == 'M') {
    if (byte < 0x20) return Restart(byte, events);
    Hold(byte);
    if (length_ < 6) return 0;
    length_ = 0;
    return Mouse(sequence_[3] - 32, sequence_[4] - 33, sequence_[5] - 33, false, events);
  }
  // The Linux console's F1-F5: ESC [ [ and a letter.
  if (length_ == 3 && sequence_[2] == kCsi) {
    if (!IsFinal(byte)) return Restart(byte, events);
    length_ = 0;
    return 0;
  }
  if (IsCsiMiddle(byte)) {
    Hold(byte);
    return 0;
  }
  if (!IsFinal(byte)) return Restart(byte, events);
  // The device-attributes answer, the last one asked for.
  if (byte == 'c') awaiting_ = false;
  Hold(byte);
  if (length_ == 3 && (byte == 'M' || byte == kCsi)) return 0;
  return FinishCsi(events);
}

int KeyDecoder::FinishCsi(InputEvent* events) {
  const bool overlong = overlong_;
  const std::uint8_t final_byte = sequence_[length_ - 1];
  const std::string_view parameters(reinterpret_cast<const char*>(sequence_ + 2),
                                    static_cast<std::size_t>(length_ - 3));
  length_ = 0;
  overlong_ = false;
  if (overlong) return 0;

  if (!parameters.empty() && parameters[0] == '<') {
    if (final_byte != 'M' && final_byte != 'm') return 0;
    int numbers[3] = {};
    int count = 0;
    const std::string_view after_mark(parameters.data() + 1, parameters.size() - 1);
    if (!ParseNumbers(after_mark, numbers, count) || count != 3) return 0;
    return Mouse(numbers[0], numbers[1] - 1, numbers[2] - 1, final_byte == 'm', events);
  }
  if (final_byte == '~' && (parameters == "200" || parameters == "201")) {
    pasting_ = parameters == "200";
    return 0;
  }
  if (final_byte == 'y') {
    ReadModeReport(parameters);
    return 0;
  }
  int numbers[3] = {};
  int count = 0;
  const bool numeric = ParseNumbers(parameters, numbers, count);
  if (final_byte == 'u' && numeric && count == 2)
    return ModifiedKey(numbers[0], numbers[1], events);
  if (final_byte == '~' && numeric && count == 3 && numbers[0] == 27) {
    return ModifiedKey(numbers[2], numbers[1], events);
  }
  if (final_byte == '~') return ScanKey(TildeKeyScan(parameters), events);
  if (!parameters.empty() && parameters != "1") return 0;
  if (final_byte == 'Z') return Emit(ExtendedKey(kScanShiftTab), events);
  return ScanKey(CursorKeyScan(final_byte), events);
}

void KeyDecoder::ReadModeReport(std::string_view parameters) {
  // DECRPM: ? mode ; state $, where 1 and 3 mean set, 2 and 4 reset (3 and
  // 4 for good) and 0 a mode the terminal does not know.
  int numbers[3] = {};
  int count = 0;
  if (parameters.size() < 4 || parameters[0] != '?' || parameters.back() != '$' ||
      !ParseNumbers(parameters.substr(1, parameters.size() - 2), numbers, count) || count != 2) {
    return;
  }
  const int state = numbers[1];
  if (numbers[0] == 1036 && state >= 1 && state <= 4) eight_bit_meta_ = state % 2 == 0;
  if (numbers[0] == 69 && state % 2 == 1) margins_ = true;
}

int KeyDecoder::Mouse(int button, int column, int row, bool release, InputEvent* events) {
  if ((button & kWheelFlag) != 0) {
    const int direction = button & 3;
    if (release || (button & kExtraButtonFlag) != 0 || direction > 1) return 0;
    const Key key = ExtendedKey(direction == 0 ? kScanUp : kScanDown);
    for (int i = 0; i < kWheelKeys; ++i) Emit(key, events + i);
    return kWheelKeys;
  }
  if ((button & kExtraButtonFlag) != 0) return 0;
  // Modifier and motion bits (4, 8, 16, 32) say nothing about which
  // buttons are down.
  const std::uint8_t bit = kButtonBit[button & 3];
  if (bit == 0) {
    buttons_ = 0;  // an X10 release, or motion with no button held
  } else if (release) {
    buttons_ = static_cast<std::uint8_t>(buttons_ & ~bit);
  } else {
    buttons_ = static_cast<std::uint8_t>(buttons_ | bit);
  }
  events[0] = InputEvent{};
  events[0].kind = InputEvent::Kind::kMouse;
  events[0].mouse = MouseReport{ToCell(column), ToCell(row), buttons_};
  return 1;
}

int KeyDecoder::FeedUtf8(std::uint8_t byte, InputEvent* events) {
  const std::uint8_t lead = sequence_[0];
  if (!IsContinuation(byte)) {
    // A lead on its own was an 8-bit meta key; a cut-off character is
    // dropped. Either way the new byte starts afresh.
    const bool lone = length_ == 1;
    length_ = 0;
    const int count = lone ? AltKey(lead & 0x7F, events) : 0;
    return count + Begin(byte, events + count);
  }
  Hold(byte);
  const int needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (length_ < needed) return 0;
  length_ = 0;
  char32_t code_point = lead & (needed == 2 ? 0x1Fu : needed == 3 ? 0x0Fu : 0x07u);
  for (int i = 1; i < needed; ++i) code_point = (code_point << 6) | (sequence_[i] & 0x3Fu);
  return CharacterOf(code_point, eight_bit_meta_, events);
}

}  // namespace console
