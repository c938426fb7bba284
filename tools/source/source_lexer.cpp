// The lexer of source text: markup characters, escapes and UTF-8 turned
// into document bytes, one content at a time. Printable ASCII that is its
// own byte (most of any source) is copied in runs.
#include "tools/source/source_lexer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "format/document_format.h"
#include "tools/document/byte_runs.h"
#include "tools/document/code_page.h"

namespace tools {
namespace {

using format::kEndMarker;
using format::kLineEnd;

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

std::string CodePointText(char32_t code_point) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code_point));
  return text;
}

// What a document code is called, for the bytes whose glyph the viewer
// never shows because the byte means something; nullptr for the others.
constexpr const char* CodeName(int byte) {
  switch (byte) {
    case kLineEnd:
      return "the line end";
    case kEndMarker:
      return "the end marker";
    case format::kUnderscoreLinkMarker:
      return "the underscore-link marker";
    case format::kHighlightMarker:
      return "the highlight marker";
    case format::kLinkMarker:
      return "the link marker";
    default:
      return nullptr;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code a markup character of a text line stands for; -1 for others.
constexpr int MarkupCode(char c) {
  switch (c) {
    case '[':
    case ']':
      return format::kLinkMarker;
    case '{':
    case '}':
      return format::kUnderscoreLinkMarker;
    case '*':
      return format::kHighlightMarker;
    case '~':
      return format::kRuleMarker;
    default:
      return -1;
  }
}

constexpr std::string_view kEscapedAsThemselves = "\\[]{}*#@";

// For each mode, whether a source byte is printable ASCII that is its own
// byte: most of a source is, and is copied in runs.
constexpr std::array<ByteSet, 3> kPlainByteSets = [] {
  std::array<ByteSet, 3> plain{};
  for (int byte = 0x20; byte < 0x7F; ++byte) {
    const char c = static_cast<char>(byte);
    const auto index = static_cast<std::size_t>(byte);
    // @ may begin @value{NAME}.
    plain[static_cast<std::size_t>(LexMode::kPlain)][index] = c != '\\' && c != '@';
    plain[static_cast<std::size_t>(LexMode::kText)][index] =
        c != '\\' && c != '@' && MarkupCode(c) < 0;
    // The tilde takes a step of its own, for the compiler to find.
    plain[static_cast<std::size_t>(LexMode::kVerbatim)][index] = c != '~';
  }
  return plain;
}();
constexpr std::array<RunBytes, 3> kPlainBytes = {
    RunBytes(kPlainByteSets[0]), RunBytes(kPlainByteSets[1]), RunBytes(kPlainByteSets[2])};

// The bytes whose glyph a source writes as the character it is: those of
// no document code.
constexpr ByteSet kOrdinaryGlyphs = [] {
  ByteSet ordinary{};
  for (int byte = 0; byte < 256; ++byte) {
    ordinary[static_cast<std::size_t>(byte)] = CodeName(byte) == nullptr;
  }
  return ordinary;
}();

// The byte of the multi-byte character at `at`, with its length in
// `length`, when it is a well-formed two- or three-byte UTF-8 form of an
// ordinary glyph; -1 for any other, which takes the lexer's full step and
// its finding. Every glyph lies below U+0800 or is a three-byte form, so
// only those two are decoded here, without DecodeUtf8's general checks.
inline int OrdinaryGlyph(std::string_view content, std::size_t at, std::size_t& length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(content.data()) + at;
  const std::size_t left = content.size() - at;
  const unsigned lead = bytes[0];
  const auto continues = [bytes](std::size_t index) { return (bytes[index] & 0xC0u) == 0x80u; };
  char32_t code_point = 0;
  if (lead - 0xC2u < 0xE0u - 0xC2u) {  // C0 and C1 begin only overlong forms
    if (left < 2 || !continues(1)) return -1;
    code_point = (lead & 0x1Fu) << 6 | (bytes[1] & 0x3Fu);
    length = 2;
  } else if (lead - 0xE0u < 0x10u) {
    if (left < 3 || !continues(1) || !continues(2)) return -1;
    code_point = (lead & 0x0Fu) << 12 | (bytes[1] & 0x3Fu) << 6 | (bytes[2] & 0x3Fu);
    // An overlong form is not UTF-8; surrogates lie past the last glyph.
    static_assert(kLastGlyph < 0xD800);
    if (code_point < 0x800) return -1;
    length = 3;
  } else {
    return -1;
  }
  const int byte = ByteOf(code_point);
  return byte >= 0 && kOrdinaryGlyphs[static_cast<std::size_t>(byte)] ? byte : -1;
}

// Copies the multi-byte characters of ordinary glyphs from `at` on (box
// drawing, accents: most of what is not ASCII), which need no step of the
// lexer. They gather on the stack and go to `bytes` in one append, not
// one a character. Returns where the copy stopped, `column` moved past it.
std::size_t CopyGlyphs(std::string_view content, std::size_t at, std::string& bytes,
                       std::size_t& column) {
  std::array<char, 256> glyphs;
  std::size_t held = 0;
  std::size_t length = 0;
  for (int byte = 0; at < content.size() && (byte = OrdinaryGlyph(content, at, length)) >= 0;
       at += length) {
    if (held == glyphs.size()) {
      bytes.append(glyphs.data(), held);
      held = 0;
    }
    glyphs[held++] = static_cast<char>(byte);
    ++column;
  }
  bytes.append(glyphs.data(), held);
  return at;
}

}  // namespace

bool HoldsDirective(std::string_view source, std::initializer_list<std::string_view> words) {
  for (std::size_t at = source.find('@'); at != std::string_view::npos;
       at = source.find('@', at + 1)) {
    if (at > 0 && source[at - 1] != '\n') continue;
    for (const std::string_view word : words) {
      if (source.substr(at + 1, word.size()) != word) continue;
      const std::size_t after = at + 1 + word.size();
      if (after == source.size() || source[after] == ' ' || source[after] == '(' ||
          source[after] == '\r' || source[after] == '\n') {
        return true;
      }
    }
  }
  return false;
}

bool IsValueName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

std::string TildeHint(char after) {
  if (after == '/') return "write $HOME/ for ~/";
  return "write the word it stands for (about, home, not)";
}

std::size_t CountCharacters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

namespace {

// What one step of the lexer takes: a run of plain bytes, one character or
// escape, or a fault. Faults write nothing.
enum class Kind {
  kRun,             // `length` bytes copied as they are
  kByte,            // one byte, `byte`
  kNothing,         // \&
  kBadHex,          // \x without two hex digits
  kEscapedTilde,    // \~
  kFinalBackslash,  // a backslash at the content's end
  kUnknownEscape,   // \ and `byte`
  kControl,         // control character `byte`
  kBadUtf8,         // a byte that begins no UTF-8 character
  kNoGlyph,         // `code_point` has no code-page-437 form
  kCodeGlyph,       // `code_point` is the glyph of code `byte`
  kValue,           // @value{NAME}: the bytes of `value`
  kUnknownValue,    // @value{NAME} of a name no @set gave: `name`
};

struct Lexeme {
  Kind kind;
  std::size_t length;   // source bytes taken
  std::size_t columns;  // source columns taken
  int byte = 0;
  char32_t code_point = 0;
  const std::string* value = nullptr;
  std::string_view name = {};
  std::size_t Bytes() const {
    if (kind == Kind::kValue) return value->size();
    return kind == Kind::kRun ? length : kind == Kind::kByte ? 1 : 0;
  }
};

constexpr std::string_view kValueOpen = "@value{";

[[gnu::always_inline]] inline Lexeme NextLexeme(std::string_view content, LexMode mode,
                                                std::size_t at, const Variables* variables) {
  const RunBytes& plain = kPlainBytes[static_cast<std::size_t>(mode)];
  const char c = content[at];
  const auto lead = static_cast<unsigned char>(c);
  if (plain[lead]) {
    const std::size_t length = plain.EndOfRun(content, at + 1) - at;
    return {Kind::kRun, length, length};
  }
  if (c == '@' && mode != LexMode::kVerbatim &&
      content.substr(at, kValueOpen.size()) == kValueOpen) {
    const std::size_t close = content.find('}', at + kValueOpen.size());
    const std::string_view name =
        close == std::string_view::npos
            ? std::string_view()
            : content.substr(at + kValueOpen.size(), close - at - kValueOpen.size());
    if (IsValueName(name)) {
      const std::size_t length = close + 1 - at;
      const auto found = variables == nullptr ? Variables::const_iterator{} : variables->find(name);
      if (variables == nullptr || found == variables->end()) {
        Lexeme unknown{Kind::kUnknownValue, length, length};
        unknown.name = name;
        return unknown;
      }
      Lexeme value{Kind::kValue, length, length};
      value.value = mode == LexMode::kText ? &found->second.text : &found->second.plain;
      return value;
    }
  }
  if (c == '\\' && mode != LexMode::kVerbatim) {
    const char next = at + 1 < content.size() ? content[at + 1] : '\0';
    if (next == '\0') return {Kind::kFinalBackslash, 1, 1};
    if (kEscapedAsThemselves.find(next) != std::string_view::npos) {
      return {Kind::kByte, 2, 2, static_cast<unsigned char>(next)};
    }
    if (next == '&') return {Kind::kNothing, 2, 2};
    if (next == 'x' && at + 3 < content.size() && HexDigit(content[at + 2]) >= 0 &&
        HexDigit(content[at + 3]) >= 0) {
      return {Kind::kByte, 4, 4, HexDigit(content[at + 2]) * 16 + HexDigit(content[at + 3])};
    }
    if (next == 'x') return {Kind::kBadHex, 2, 2};
    if (next == '~') {
      return {Kind::kEscapedTilde, 2, 2, at + 2 < content.size() ? content[at + 2] : ' '};
    }
    return {Kind::kUnknownEscape, 2, 2, static_cast<unsigned char>(next)};
  }
  if (lead < 0x80) {
    if (lead < 0x20 || lead == 0x7F) return {Kind::kControl, 1, 1, lead};
    return {Kind::kByte, 1, 1, mode == LexMode::kText && MarkupCode(c) >= 0 ? MarkupCode(c) : lead};
  }
  char32_t code_point = 0;
  const std::size_t length = DecodeUtf8(content.substr(at), code_point);
  if (length == 0) return {Kind::kBadUtf8, 1, 1};
  const int byte = ByteOf(code_point);
  if (byte < 0) return {Kind::kNoGlyph, length, 1, 0, code_point};
  if (CodeName(byte) != nullptr) return {Kind::kCodeGlyph, length, 1, byte, code_point};
  return {Kind::kByte, length, 1, byte, code_point};
}

// The name of the @value{NAME} at `at` in `content`.
std::string_view ValueName(std::string_view content, std::size_t at) {
  const std::size_t begin = at + kValueOpen.size();
  return content.substr(begin, content.find('}', begin) - begin);
}

std::string Quoted(char32_t code_point) {
  std::string glyph = "'";
  AppendUtf8(code_point, glyph);
  return glyph + "'";
}

// "did you mean 'NAME'?" for a value's name that no @set gave.
std::string ValueHint(std::string_view name, const Variables* variables) {
  std::size_t closest = name.size() < 4 ? 1 : 2;
  const std::string* best = nullptr;
  if (variables != nullptr) {
    for (const auto& [known, value] : *variables) {
      const std::size_t distance = EditDistance(name, known, closest);
      if (distance <= closest) {
        closest = distance;
        best = &known;
      }
    }
  }
  return best == nullptr ? "give it a value first with @set " + std::string(name) + " VALUE"
                         : "did you mean '" + *best + "'?";
}

// What to write for a character code page 437 lacks: the form import
// writes for it (' for ’, -- for —), when there is one.
std::string PlainFormHint(char32_t code_point) {
  std::string scratch;
  const std::string_view nearest = NearestOf(code_point, scratch);
  if (nearest.empty()) return "leave it out: it takes no room";
  if (nearest == "?") return {};
  return "write " + std::string(nearest) + " in its place";
}

// The finding a fault gives, with its hint.
std::pair<std::string, std::string> FaultText(const Lexeme& lexeme, const Variables* variables) {
  switch (lexeme.kind) {
    case Kind::kUnknownValue:
      return {"@value{" + std::string(lexeme.name) + "}: no @set before gives it a value",
              ValueHint(lexeme.name, variables)};
    case Kind::kBadHex:
      return {"\\x takes two hex digits", {}};
    case Kind::kEscapedTilde:
      return {"a tilde cannot be shown: its byte is the rule marker",
              TildeHint(static_cast<char>(lexeme.byte))};
    case Kind::kFinalBackslash:
      return {"a backslash ends the line: write \\\\ for a backslash", {}};
    case Kind::kUnknownEscape:
      return {std::string("unknown escape \\") + static_cast<char>(lexeme.byte), {}};
    case Kind::kControl:
      if (lexeme.byte == '\t') return {"a tab has no code-page-437 form: use spaces", {}};
      return {"control character " + CodePointText(static_cast<char32_t>(lexeme.byte)) +
                  ": write \\x" + Hex(static_cast<unsigned>(lexeme.byte)) + " for the raw byte",
              {}};
    case Kind::kBadUtf8:
      return {"the source is not valid UTF-8 here", {}};
    case Kind::kNoGlyph:
      return {Quoted(lexeme.code_point) + " (" + CodePointText(lexeme.code_point) +
                  ") has no code-page-437 form",
              PlainFormHint(lexeme.code_point)};
    case Kind::kCodeGlyph:
      return {Quoted(lexeme.code_point) + " is byte " + std::to_string(lexeme.byte) + ", " +
                  CodeName(lexeme.byte) + ", which the viewer never shows: write \\x" +
                  Hex(static_cast<unsigned>(lexeme.byte)) + " for the raw byte",
              {}};
    default:
      return {};
  }
}

}  // namespace

namespace {

// Reports a bracket of a text line without its partner there. Past the
// findings kept only the count goes on.
void UnpairedBracket(Diagnostics* diagnostics, Place place, char bracket) {
  if (diagnostics == nullptr) return;
  if (diagnostics->Full()) {
    diagnostics->Error({}, {});
    return;
  }
  switch (bracket) {
    case '[':
      diagnostics->Error(place, "this [ has no ] on its line",
                         "a link stays on one line; write \\[ for a literal bracket");
      return;
    case '{':
      diagnostics->Error(place, "this { has no } on its line",
                         "an underscore link stays on one line; write \\{ for a literal brace");
      return;
    case ']':
      diagnostics->Error(place, "this ] closes no [ on its line",
                         "write \\] for a literal bracket");
      return;
    default:
      diagnostics->Error(place, "this } closes no { on its line", "write \\} for a literal brace");
  }
}

}  // namespace

bool LexContent(std::string_view content, LexMode mode, std::size_t line, std::size_t column,
                std::string& bytes, Diagnostics* diagnostics, const Variables* variables,
                BracketPairing* pairing, LexLimit* limit) {
  bool wrote_codes = false;
  const std::size_t first_byte = bytes.size();
  const RunBytes& plain = kPlainBytes[static_cast<std::size_t>(mode)];
  // The bracket open on the line: its byte in `bytes`, character and column.
  constexpr std::size_t kNone = std::string::npos;
  std::size_t open = kNone, open_column = 0;
  char open_bracket = 0;
  bool first_bracket = true;
  std::size_t at = 0;
  while (at < content.size()) {
    // Most of a line is plain text and ordinary glyphs: copied without a
    // step of their own.
    const auto lead = static_cast<unsigned char>(content[at]);
    if (plain[lead]) {
      const std::size_t end = plain.EndOfRun(content, at + 1);
      bytes.append(content, at, end - at);
      column += end - at;
      at = end;
      continue;
    }
    if (lead >= 0xC2) {
      const std::size_t end = CopyGlyphs(content, at, bytes, column);
      if (end > at) {
        at = end;
        continue;
      }
    }
    const Lexeme lexeme = NextLexeme(content, mode, at, variables);
    if (lexeme.kind == Kind::kValue) {
      const std::size_t size = lexeme.value->size();
      const bool too_long =
          limit != nullptr && (limit->passed || bytes.size() - first_byte + size > limit->longest);
      const bool spent = limit != nullptr && limit->budget != nullptr && size > limit->budget->left;
      if (too_long || spent) {
        if (diagnostics != nullptr && !limit->passed && !(spent && limit->budget->told)) {
          const std::string value = "@value{" + std::string(ValueName(content, at)) + "}";
          if (too_long) {
            diagnostics->Error({line, column},
                               value + " would take this past " + Thousands(limit->longest) +
                                   " bytes, the most a value, a name or a line holds: it and "
                                   "the values after it are left out");
          } else {
            diagnostics->Error({line, column},
                               value + " would take what @value writes past " +
                                   Thousands(kMostValueBytes) +
                                   " bytes in all, the most a source may have it write: it and "
                                   "every @value after it are left out");
            limit->budget->told = true;
          }
        }
        // Once the budget is spent, no later value is written either.
        if (spent) limit->budget->left = 0;
        limit->passed = true;
      } else {
        bytes += *lexeme.value;
        if (limit != nullptr && limit->budget != nullptr) limit->budget->left -= size;
        wrote_codes = wrote_codes || lexeme.value->find_first_of("\r\x11") != std::string::npos;
      }
    } else if (lexeme.kind == Kind::kByte) {
      const char c = content[at];
      const bool bracket = pairing != nullptr && lexeme.length == 1 &&
                           (c == '[' || c == ']' || c == '{' || c == '}');
      if (!bracket) {
        bytes += static_cast<char>(lexeme.byte);
        wrote_codes = wrote_codes || lexeme.byte == kLineEnd || lexeme.byte == kEndMarker;
      } else if (c == '[' || c == '{') {
        // An opener while one is open: the earlier one has no partner, and
        // is written as the character it is, so the links after it pair
        // as written.
        if (open != kNone) {
          UnpairedBracket(diagnostics, {line, open_column}, open_bracket);
          bytes[open] = open_bracket;
        }
        open = bytes.size();
        open_column = column;
        open_bracket = c;
        bytes += static_cast<char>(lexeme.byte);
      } else if (open != kNone) {
        open = kNone;
        bytes += static_cast<char>(lexeme.byte);
      } else {
        bytes += c;
        // The rest of a link begun on the line before: that line's error said it.
        if (!(first_bracket && pairing->open_at_end)) {
          UnpairedBracket(diagnostics, {line, column}, c);
        }
      }
      first_bracket = first_bracket && !bracket;
    } else if (lexeme.kind != Kind::kNothing && diagnostics != nullptr) {
      // Past the findings kept only the count goes on, so that a source
      // wrong in every byte (a file of zeros) builds no message for them.
      if (diagnostics->Full()) {
        diagnostics->Error({}, {});
      } else {
        auto [message, hint] = FaultText(lexeme, variables);
        diagnostics->Error({line, column}, std::move(message), std::move(hint));
      }
    }
    at += lexeme.length;
    column += lexeme.columns;
  }
  if (pairing != nullptr) {
    pairing->open_at_end = open != kNone;
    if (open != kNone) {
      UnpairedBracket(diagnostics, {line, open_column}, open_bracket);
      bytes[open] = open_bracket;
    }
  }
  return wrote_codes;
}

std::size_t ColumnOfByte(std::string_view content, LexMode mode, std::size_t index, LexPoint& point,
                         std::vector<LexPoint>* marks, const Variables* variables) {
  while (point.at < content.size()) {
    const Lexeme lexeme = NextLexeme(content, mode, point.at, variables);
    std::size_t written = lexeme.Bytes();
    // As LexContent left them out, past the longest line.
    if (lexeme.kind == Kind::kValue &&
        (point.values_passed || point.bytes + written > kLongestLine)) {
      point.values_passed = point.values_passed || written > 0;
      written = 0;
    }
    if (point.bytes + written > index) {
      // A value's bytes all stand at its @value.
      return lexeme.kind == Kind::kValue ? point.column : point.column + (index - point.bytes);
    }
    point.at += lexeme.length;
    point.column += lexeme.columns;
    point.bytes += written;
    if (marks != nullptr && point.at >= marks->back().at + kLexMarkSpacing) marks->push_back(point);
  }
  return point.column;
}

}  // namespace tools
