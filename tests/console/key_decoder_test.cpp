// The key decoder: terminal byte sequences in, the viewer's keys and mouse
// reports out.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using console::InputEvent;
using console::KeyDecoder;

void Append(std::string& text, const std::string& more) {
  // A byte that completes nothing gives an empty description; skipping it here keeps stray blanks
  // out of the expected texts.
  if (more.empty()) return;
  if (!text.empty()) text.push_back(' ');
  text.append(more);
}

// Events as text: "c9" a character key, "c145a33" one that is the ALT key
// of scan code 33 where no line is edited, "x72" code 0 and a scan code,
// "m9,4,1" a mouse report (column, row, buttons); blank-separated.
std::string Describe(const InputEvent* events, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const InputEvent& event = events[i];
    char one[32];
    if (event.kind == InputEvent::Kind::kMouse) {
      std::snprintf(one, sizeof one, "m%d,%d,%d", event.mouse.column, event.mouse.row,
                    event.mouse.buttons);
    } else if (event.key.length == 2) {
      std::snprintf(one, sizeof one, "x%d", event.key.code[1]);
    } else if (event.key.code[1] != 0) {
      std::snprintf(one, sizeof one, "c%da%d", event.key.code[0], event.key.code[1]);
    } else {
      std::snprintf(one, sizeof one, "c%d", event.key.code[0]);
    }
    Append(text, one);
  }
  return text;
}

std::string FeedAll(KeyDecoder& decoder, std::string_view bytes) {
  std::string text;
  InputEvent events[KeyDecoder::kMaxEvents];
  for (const char c : bytes) {
    Append(text, Describe(events, decoder.Feed(static_cast<std::uint8_t>(c), 0, events)));
  }
  return text;
}

// All of `bytes`, then a pause in the input.
std::string Decode(std::string_view bytes) {
  // A new decoder for each call, so that held buttons, paste state and mode reports of one case
  // cannot reach the next.
  KeyDecoder decoder;
  std::string text = FeedAll(decoder, bytes);
  InputEvent events[KeyDecoder::kMaxEvents];
  // The pause brings out what the bytes alone leave open, such as a lone ESC, and its events are
  // joined to the rest.
  Append(text, Describe(events, decoder.Pause(events)));
  return text;
}

struct Case {
  const char* name;
  // Built from a plain literal, the view ends at the first NUL, so a case cannot contain a zero
  // byte.
  std::string_view bytes;
  const char* events;
};

void ExpectDecoded(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) EXPECT_EQ(Decode(c->bytes), c->events) << c->name;
}

TEST(KeyDecoderTest, PlainKeys) {
  const Case cases[] = {
      {"TAB", "\t", "c9"},
      {"ENTER from CR", "\r", "c13"},
      {"ENTER from LF", "\n", "c13"},
      {"BACKSPACE from ^H", "\x08", "c8"},
      {"BACKSPACE from DEL", "\x7f", "c8"},
      {"question mark", "?", "c63"},
      {"letters stay themselves", "aZ", "c97 c90"},
      {"other control bytes stay themselves", "\x03\x01", "c3 c1"},
  };
  ExpectDecoded(std::begin(cases), std::end(cases));
}

// Between the bracketed-paste marks a paste is text: control bytes are
// blanks, so a pasted line end runs nothing; after the end mark keys act.
TEST(KeyDecoderTest, ABracketedPasteIsText) {
  const Case cases[] = {
      {"line ends and TAB as blanks", "\x1b[200~ab\r\n?\tc\x1b[201~",
       "c97 c98 c32 c32 c63 c32 c99"},
      {"DEL dropped, UTF-8 kept", "\x1b[200~a\x7f\xc3\xa9\x1b[201~", "c97 c130a23"},
      {"keys again after the end mark", "\x1b[200~\r\x1b[201~\r", "c32 c13"},
      {"a cursor key inside still decodes", "\x1b[200~\x1b[A\x1b[201~", "x72"},
  };
  ExpectDecoded(std::begin(cases), std::end(cases));
}

TEST(KeyDecoderTest, CursorKeysInEveryTerminalsForm) {
  // The expected numbers are PC scan codes in decimal: 72 and 80 for up and down, 73 and 81 for
  // PgUp and PgDn, 15 for Shift-TAB.
  const Case cases[] = {
      {"up, CSI", "\x1b[A", "x72"},
      {"down, CSI", "\x1b[B", "x80"},
      {"up, SS3 (application mode)", "\x1bOA", "x72"},
      {"down, SS3", "\x1bOB", "x80"},
      {"up with a default parameter", "\x1b[1A", "x72"},
      {"PgUp", "\x1b[5~", "x73"},
      {"PgDn", "\x1b[6~", "x81"},
      {"Shift-TAB", "\x1b[Z", "x15"},
      {"keypad ENTER", "\x1bOM", "c13"},
      {"two in a row", "\x1b[B\x1b[6~", "x80 x81"},
  };
  ExpectDecoded(std::begin(cases), std::end(cases));
}

TEST(KeyDecoderTest, EditingKeysInEveryTerminalsForm) {
  // A lone parameter of 1 is the default and leaves the key as it is, but a second parameter names
  // a modifier: "1C" is right, while "1;5C" gives nothing instead of passing for a plain right.
  const Case cases[] = {
      {"left, CSI", "\x1b[D", "x75"},
      {"right, CSI", "\x1b[C", "x77"},
      {"left, SS3", "\x1bOD", "x75"},
      {"right, SS3", "\x1bOC", "x77"},
      {"right with a default parameter", "\x1b[1C", "x77"},
      {"Home, CSI H", "\x1b[H", "x71"},
      {"Home, SS3 H", "\x1bOH", "x71"},
      {"Home, Linux console and screen", "\x1b[1~", "x71"},
      {"Home, rxvt", "\x1b[7~", "x71"},
      {"End, CSI F", "\x1b[F", "x79"},
      {"End, SS3 F", "\x1bOF", "x79"},
      {"End, Linux console and screen", "\x1b[4~", "x79"},
      {"End, rxvt", "\x1b[8~", "x79"},
      {"Delete", "\x1b[3~", "x83"},
      {"home then a key", "\x1b[Hq", "x71 c113"},
      {"ctrl-right is consumed", "\x1b[1;5C", ""},
      {"shift-Delete is consumed", "\x1b[3;2~", ""},
      {"Insert is consumed", "\x1b[2~", ""},
  };
  ExpectDecoded(std::begin(cases), std::end(cases));
}

TEST(KeyDecoderTest, SequencesWithoutUseAreConsumedWhole) {
  // What is dropped must go up to its final byte, or its tail would turn up as typed text. In the
  // Linux console's F1 the second '[' does not end the sequence, otherwise the A would come out as
  // c65. A control byte that cuts a sequence short is still delivered as a key.
  const Case cases[] = {
      {"ctrl-up", "\x1b[1;5A", ""},
      {"F5", "\x1b[15~", ""},
      {"Linux console F1", "\x1b[[A", ""},
      {"focus in", "\x1b[I", ""},
      {"bracketed paste start", "\x1b[200~", ""},
      {"device attributes reply", "\x1b[?1;2c", ""},
      {"SS3 F1", "\x1bOP", ""},
      {"overlong, then a key", "\033[1111111111111111111111111111111111111111;22Aq", "c113"},
      {"overlong SGR report", "\033[<0;99999999999999999999999999999;1M", ""},
      {"cut by a control byte, which counts", "\x1b[12\r", "c13"},
      {"cut by another ESC sequence", "\x1b[12\x1b[A", "x72"},
      {"SS3 cut by a control byte", "\x1bO\t", "c9"},
      {"X10 report cut by a control byte", "\x1b[M\x01", "c1"},
  };
  ExpectDecoded(std::begin(cases), std::end(cases));
}

TEST(KeyDecoderTest, AltInEveryFormAndBothLetterCases) {
  // Meta sets the eighth bit: x is 78h, so F8h. D8h, D0h and F0h can also open a UTF-8 character,
  // so they are settled only by a pause or by a byte that cannot continue one, such as q. The
  // UTF-8 forms here need no mode report; none of the four characters is in code page 437. ESC is
  // written in octal before a because \x1ba would take the a as a hex digit.
  const Case cases[] = {
      {"ESC x", "\x1bx", "x45"},
      {"ESC X", "\x1bX", "x45"},
      {"ESC p", "\x1bp", "x25"},
      {"ESC P", "\x1bP", "x25"},
      {"8-bit meta x", "\xf8", "x45"},
      {"8-bit meta X, then a pause", "\xd8", "x45"},
      {"8-bit meta X, then a key", "\xd8q", "x45 c113"},
      {"8-bit meta p, then a pause", "\xf0", "x25"},
      {"8-bit meta P, then a pause", "\xd0", "x25"},
      {"meta x as UTF-8 (U+00F8)", "\xc3\xb8", "x45"},
      {"meta X as UTF-8 (U+00D8)", "\xc3\x98", "x45"},
      {"meta p as UTF-8 (U+00F0)", "\xc3\xb0", "x25"},
      {"meta P as UTF-8 (U+00D0)", "\xc3\x90", "x25"},
      {"other letters give their scan code", "\033a\033q", "x30 x16"},
      {"ALT with a digit is consumed", "\0331", ""},
      {"ESC ESC sequence: a lone ESC, then the key", "\x1b\x1b[A", "c27 x72"},
  };
  ExpectDecoded(std::begin(cases), std::end(cases));
}

// Every ALT command of the viewer in every form a terminal sends ALT in.
// The UTF-8 encoded form is ALT only once the terminal has said, in its
// mode report, that it does not send ALT as an ESC prefix.
TEST(KeyDecoderTest, EveryAltCommandInEveryForm) {
  constexpr std::string_view kEightBitMeta = "\x1b[?1036;2$y";
  const struct {
    char letter;
    int scan;
  } commands[] = {{'f', 33}, {'g', 34}, {'n', 49}, {'r', 19}, {'l', 38}, {'p', 25}, {'x', 45}};
  for (const auto& command : commands) {
    const auto eight_bit = static_cast<unsigned char>(0x80 | command.letter);
    const char utf8[] = {static_cast<char>(0xC0 | eight_bit >> 6),
                         static_cast<char>(0x80 | (eight_bit & 0x3F)), 0};
    const std::string code = std::to_string(command.letter);
    const std::string shifted = std::to_string(command.letter - 32);
    // Built by appending: GCC 12 sees a false overlap in a literal plus a
    // string.
    const auto joined = [](std::initializer_list<std::string_view> parts) {
      std::string text;
      for (const std::string_view part : parts) text.append(part);
      return text;
    };
    const char upper = static_cast<char>(command.letter - 32);
    const std::string forms[][2] = {
        {"ESC prefix", joined({"\x1b", {&command.letter, 1}})},
        {"ESC prefix, Shift", joined({"\x1b", {&upper, 1}})},
        {"raw 8th bit", std::string(1, static_cast<char>(eight_bit))},
        {"UTF-8 encoded 8th bit", joined({kEightBitMeta, utf8})},
        {"CSI u", joined({"\x1b[", code, ";3u"})},
        {"CSI u, Shift", joined({"\x1b[", shifted, ";4u"})},
        {"modifyOtherKeys", joined({"\x1b[27;3;", code, "~"})},
    };
    const std::string scan = joined({"x", std::to_string(command.scan)});
    for (const auto& form : forms) {
      EXPECT_EQ(Decode(form[1]), scan) << "ALT-" << command.letter << ", " << form[0];
    }
  }
  const Case cases[] = {
      // æ is ALT-F sent with the 8th bit, and a letter of code page 437.
      {"æ where ALT comes as an ESC prefix", "\xc3\xa6", "c145a33"},
      {"æ once metaSendsEscape is reported set", "\x1b[?1036;1$y\xc3\xa6", "c145a33"},
      {"æ once metaSendsEscape is reported reset", "\x1b[?1036;2$y\xc3\xa6", "x33"},
      {"æ once it is reported permanently reset", "\x1b[?1036;4$y\xc3\xa6", "x33"},
      {"æ when the mode is unknown", "\x1b[?1036;0$y\xc3\xa6", "c145a33"},
      {"ç where ALT comes as an ESC prefix", "\xc3\xa7", "c135a34"},
      {"the report of another mode", "\x1b[?1034;2$y\xc3\xa6", "c145a33"},
      {"a broken report", "\x1b[?1036;22$y\xc3\xa6", "c145a33"},
      {"ALT with a digit in CSI u", "\x1b[49;3u", ""},
      {"Ctrl-ALT in CSI u", "\x1b[102;7u", ""},
      {"Ctrl in modifyOtherKeys", "\x1b[27;5;102~", ""},
      {"no modifier in CSI u", "\x1b[102u", ""},
      {"a character past ASCII in CSI u", "\x1b[230;3u", ""},
  };
  ExpectDecoded(std::begin(cases), std::end(cases));
}

// The answer to whether the terminal's left and right margin mode is on:
// only "set" and "set for good" say it is.
TEST(KeyDecoderTest, AMarginModeReportIsKeptAndConsumed) {
  const struct {
    std::string_view report;
    bool margins;
  } cases[] = {
      {"\x1b[?69;1$y", true},  {"\x1b[?69;2$y", false}, {"\x1b[?69;3$y", true},
      {"\x1b[?69;4$y", false}, {"\x1b[?69;0$y", false}, {"\x1b[?6;2$y", false},
      {"\x1b[69;2$y", false},  {"\x1b[?69;2y", false},
  };
  for (const auto& c : cases) {
    // The margin answer stays in the decoder, so each report gets a new one; otherwise an earlier
    // "set" could show through. Decode would not do here, as its decoder is gone before it can be
    // asked.
    KeyDecoder decoder;
    EXPECT_EQ(FeedAll(decoder, c.report), "") << c.report;
    EXPECT_EQ(decoder.LeftRightMargins(), c.margins) << c.report;
  }
}

TEST(KeyDecoderTest, Utf8Input) {
  // E2h 96h 92h is U+2592, the shade at byte 177. E2h 97h 98h is U+25D8, the picture of byte 8,
  // which would act as BACKSPACE if passed on as that byte. An incomplete character is dropped,
  // but the key that cut it off is kept.
  const Case cases[] = {
      {"a code-page-437 letter", "\xc3\xbc", "c129"},
      {"a code-page-437 shade", "\xe2\x96\x92", "c177"},
      // A typed picture must not become the control key it stands for.
      {"a picture of a control byte is unknown", "\xe2\x97\x98", "x255"},
      {"a character outside code page 437", "\xe2\x82\xac", "x255"},
      {"four bytes", "\xf0\x9f\x98\x80", "x255"},
      {"cut off by a key", "\xe2\x96q", "c113"},
      {"cut off by a pause", "\xe2\x96", ""},
  };
  ExpectDecoded(std::begin(cases), std::end(cases));
}

TEST(KeyDecoderTest, MouseReports) {
  // SGR cells count from 1, so 10;5 becomes 9,4. Its button codes 0, 1 and 2 are left, middle and
  // right, reported as the bits 1, 4 and 2; adding 16 means Ctrl and 32 means motion, so 35 is
  // motion with no button. X10 adds 32 to every number: 2Ah is 42 - 32 = 10, hence column 9, and
  // '#' is 3, a release that does not say which button.
  const Case cases[] = {
      {"SGR left press and release, 0-based cell", "\x1b[<0;10;5M\x1b[<0;10;5m", "m9,4,1 m9,4,0"},
      {"SGR right press", "\x1b[<2;1;1M", "m0,0,2"},
      {"SGR middle press", "\x1b[<1;80;25M", "m79,24,4"},
      {"SGR ctrl-click is a click", "\x1b[<16;3;3M", "m2,2,1"},
      {"SGR drag keeps the button", "\x1b[<0;3;3M\x1b[<32;4;3M", "m2,2,1 m3,2,1"},
      {"SGR motion with no button", "\x1b[<35;7;8M", "m6,7,0"},
      {"SGR two buttons held, one let go", "\x1b[<0;1;1M\x1b[<2;1;1M\x1b[<0;1;1m",
       "m0,0,1 m0,0,3 m0,0,2"},
      {"X10 press and release", "\x1b[M \x2a\x25\x1b[M#\x2a\x25", "m9,4,1 m9,4,0"},
      {"X10 beyond column 95", "\x1b[M \xa0!", "m127,0,1"},
      {"SGR with two numbers only", "\x1b[<0;1M", ""},
      {"SGR extra button", "\x1b[<128;1;1M", ""},
  };
  ExpectDecoded(std::begin(cases), std::end(cases));
}

TEST(KeyDecoderTest, AWheelNotchIsThreeArrowKeys) {
  // Wheel codes start at 64, with 0 added for up and 1 for down; 81 is 64 + 16 + 1, down with
  // Ctrl. In X10 form '`' is 96 - 32 = 64. All three keys come out of the one byte that completes
  // the report, so a caller's array must hold several events for a single Feed.
  const Case cases[] = {
      {"SGR wheel up", "\x1b[<64;10;10M", "x72 x72 x72"},
      {"SGR wheel down", "\x1b[<65;10;10M", "x80 x80 x80"},
      {"SGR wheel with ctrl", "\x1b[<81;10;10M", "x80 x80 x80"},
      {"X10 wheel up", "\x1b[M`!!", "x72 x72 x72"},
      {"X10 wheel down", "\x1b[Ma!!", "x80 x80 x80"},
      {"no wheel release", "\x1b[<64;10;10m", ""},
      {"sideways wheel", "\x1b[<66;10;10M", ""},
  };
  ExpectDecoded(std::begin(cases), std::end(cases));
}

TEST(KeyDecoderTest, ALoneEscIsKnownOnlyAtAPause) {
  KeyDecoder decoder;
  InputEvent events[KeyDecoder::kMaxEvents];
  EXPECT_EQ(FeedAll(decoder, "\x1b"), "");
  // Pending tells the caller that a pause would still settle something, here whether the ESC
  // stands alone or opens a sequence.
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(Describe(events, decoder.Pause(events)), "c27");
  EXPECT_FALSE(decoder.Pending());
  // After the pause the next byte starts afresh: no ALT-X.
  EXPECT_EQ(FeedAll(decoder, "x"), "c120");

  // A sequence needs no pause to complete...
  EXPECT_EQ(FeedAll(decoder, "\x1b[A"), "x72");
  EXPECT_FALSE(decoder.Pending());
  // ...and one cut by a pause is dropped; what follows is plain text.
  EXPECT_EQ(FeedAll(decoder, "\x1b["), "");
  EXPECT_EQ(Describe(events, decoder.Pause(events)), "");
  // Had the opening survived the pause, this A would have completed the cursor key and given x72.
  EXPECT_EQ(FeedAll(decoder, "A"), "c65");

  // ESC O also opens the SS3 keys, so it counts as ALT-O only when a pause follows. The local
  // decoder is not touched by Decode, and a pause with nothing pending gives no event.
  EXPECT_EQ(Decode("\x1bO"), "x24");  // ALT-O
  EXPECT_EQ(Describe(events, decoder.Pause(events)), "");
}

// Bytes as they come over a link: each piece at its time in milliseconds.
// As the console's reader does, a piece that comes after the decoder's
// deadline finds the pause taken first, and so does the end, `end_ms`.
struct Piece {
  long at_ms;
  std::string_view bytes;
};

struct TimedCase {
  const char* name;
  bool awaiting;  // the console has just asked the terminal for reports
  std::vector<Piece> pieces;
  long end_ms;
  const char* events;
};

std::string DecodeTimed(const TimedCase& c) {
  KeyDecoder decoder;
  if (c.awaiting) decoder.AwaitAnswers();
  std::string text;
  InputEvent events[KeyDecoder::kMaxEvents];
  const auto pause_by = [&](long now_ms) {
    if (decoder.Pending() && now_ms >= decoder.Deadline()) {
      Append(text, Describe(events, decoder.Pause(events)));
    }
  };
  for (const Piece& piece : c.pieces) {
    pause_by(piece.at_ms);
    for (const char byte : piece.bytes) {
      Append(text,
             Describe(events, decoder.Feed(static_cast<std::uint8_t>(byte), piece.at_ms, events)));
    }
  }
  pause_by(c.end_ms);
  return text;
}

// The answers to the console's queries, however a slow link splits them,
// are never keys; the device-attributes answer ends the long wait, and a
// terminal that answers nothing makes only one lone ESC wait it out.
TEST(KeyDecoderTest, AnswersSplitBySlowLinksAreNotKeys) {
  constexpr std::string_view kAttributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
  const TimedCase cases[] = {
      {"ESC, the rest 300 ms on, then ALT-F with the 8th bit",
       true,
       {{0, "\x1b"}, {300, "[?1036;2$y\x1b[?69;2$y"}, {310, kAttributes}, {400, "\xc3\xa6"}},
       2000,
       "x33"},
      {"split inside its numbers, 900 ms apart",
       true,
       {{0, "\x1b[?10"}, {900, "36;2$y\x1b[?1;2c"}},
       2000,
       ""},
      {"ESC and [ apart, then the rest",
       true,
       {{0, "\x1b"}, {600, "["}, {1500, "?1;2c"}},
       3000,
       ""},
      {"a 50 ms split was one answer before any wait",
       false,
       {{0, "\x1b"}, {50, "[?1;2c"}},
       200,
       ""},
      {"not awaited, a 300 ms split is keys",
       false,
       {{0, "\x1b"}, {300, "[?1"}},
       400,
       "c27 c91 c63 c49"},
      {"a gap of the whole bound ends the wait",
       true,
       {{0, "\x1b"}, {1000, "[A"}},
       1100,
       "c27 c91 c65"},
      {"after the device attributes a lone ESC waits 100 ms",
       true,
       {{0, kAttributes}, {10, "\x1b"}, {110, "q"}},
       200,
       "c27 c113"},
      {"...and not 99", true, {{0, "\x1b[?1;2c"}, {10, "\x1b"}}, 109, ""},
      {"a lone ESC typed before the answers is kept",
       true,
       {{0, "\x1b"}, {500, "\x1b[?1036;2$y\x1b[?1;2c"}},
       600,
       "c27"},
      {"keys typed before the answers",
       true,
       {{0, "q\x1b[A"}, {200, "\x1b[?1;2c"}},
       300,
       "c113 x72"},
      {"no answer: a lone ESC waits the bound", true, {{0, "\x1b"}}, 999, ""},
      {"no answer: a lone ESC at the bound", true, {{0, "\x1b"}}, 1000, "c27"},
      {"no answer: the next lone ESC waits 100 ms",
       true,
       {{0, "\x1b"}, {1000, "\x1b"}},
       1100,
       "c27 c27"},
      {"a raw 8-bit letter keeps its 100 ms", true, {{0, "\xe6"}}, 100, "x33"},
  };
  for (const TimedCase& c : cases) EXPECT_EQ(DecodeTimed(c), c.events) << c.name;
}

TEST(KeyDecoderTest, MouseButtonsSurviveInterleavedKeys) {
  KeyDecoder decoder;
  // The drag's code does not change which buttons are held: bit 1 set by the press is still there
  // after the key between them.
  EXPECT_EQ(FeedAll(decoder, "\x1b[<0;2;2Ma\x1b[<32;3;2M"), "m1,1,1 c97 m2,1,1");
  // The release clears the bit, so the motion after it reports 0. Two reports in a row without a
  // button are what the terminal's mouse driver takes as proof that motion is reported.
  EXPECT_EQ(FeedAll(decoder, "\x1b[<0;3;2m\x1b[<35;4;2M"), "m2,1,0 m3,1,0");
}

TEST(KeyDecoderTest, EveryByteAfterAnyPrefixIsBounded) {
  // Whatever follows the starts of sequences, one byte gives at most
  // kMaxEvents events and the decoder is idle after a pause.
  const std::string_view prefixes[] = {"",       "\x1b",     "\x1b[",   "\x1bO",
                                       "\x1b[<", "\x1b[M",   "\x1b[M ", "\x1b[[",
                                       "\xc3",   "\xe2\x96", "\x1b[5;", "\xf0\x9f"};
  for (const std::string_view prefix : prefixes) {
    for (int byte = 0; byte < 256; ++byte) {
      KeyDecoder decoder;
      InputEvent events[KeyDecoder::kMaxEvents];
      FeedAll(decoder, prefix);
      const int count = decoder.Feed(static_cast<std::uint8_t>(byte), 0, events);
      EXPECT_LE(count, KeyDecoder::kMaxEvents);
      decoder.Pause(events);
      EXPECT_FALSE(decoder.Pending());
    }
  }
}

}  // namespace
