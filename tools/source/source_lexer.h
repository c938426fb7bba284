// The lexer of the source language: how the text of a line turns into the
// bytes of a help document. In text lines [ ] { } * ~ stand for the
// document's link, underscore-link, highlight and rule codes; \ escapes
// them and writes raw bytes (\xHH); other characters are UTF-8, each
// becoming its code-page-437 byte.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/source/diagnostics.h"
#include "tools/source/source_text.h"

namespace tools {

// How the characters of a piece of source turn into bytes: in text lines
// the markup characters [ ] { } * ~ stand for the document's codes; in the
// title, names and @bytes every character is itself; in an example's lines
// so are \ and @, which neither escape nor give a value.
enum class LexMode { kText, kPlain, kVerbatim };

// The names @set gives values, each with its value lexed in both modes;
// @value{NAME} in a text line, a name or the title stands for it.
struct Variable {
  std::string text;   // the value as a text line's content gives it
  std::string plain;  // as a name's or the title's content gives it
};
using Variables = std::map<std::string, Variable, std::less<>>;

// Whether `name` may name a value: letters, digits, - and _.
bool IsValueName(std::string_view name);

// Whether a line of `source` is one of the directives `words` ("@word",
// then a blank, an option's parenthesis or the line's end), in one pass.
// Fast on any source: an @ is rare in text.
bool HoldsDirective(std::string_view source, std::initializer_list<std::string_view> words);

// What to write instead of a tilde, which no document can show (its byte
// is the rule marker), when `after` follows it: $HOME/ for ~/.
std::string TildeHint(char after);

// The characters of UTF-8 `text`: a source's columns count them.
std::size_t CountCharacters(std::string_view text);

// The bytes of `content` in `mode`, as the compiler takes them, appended to
// `bytes`; errors go to `diagnostics`, when given, placed at `line`, with
// `column` the column of the content's first character. @value{NAME}
// gives the value of NAME in `variables`. Returns whether a code 13 or 17
// was written, which only \xHH can write (in a value too).
//
// With `pairing`, `content` is a whole text line whose link brackets must
// pair on it: a [ or { without its partner there, or a ] or } that closes
// nothing, is reported and written as the character it is, so that the one
// error is the only finding (as a marker it would pair with the next one
// and shift every link after it). A bracket is one byte either way.
//
// With `limit`, @value stops adding bytes once they would take what the
// content writes past `limit->longest`: the @value that would is
// reported, and it and every @value after it write nothing, `passed` set.
// Without @value a content writes at most a byte for each of its own.
struct BracketPairing {
  bool open_at_end = false;  // the line before ended inside a link
};
// What @value may write in all, over a compile's text lines, and again
// over its directive lines: a value can be used on every line, and no
// source should make the tool write or hold more than this through them.
inline constexpr std::size_t kMostValueBytes = std::size_t{16} << 20;
struct ValueBudget {
  std::size_t left = kMostValueBytes;
  bool told = false;  // the @value that spent it was reported
};
// With `budget`, a @value whose bytes the budget no longer holds is
// reported, the first time, and it and every later @value write nothing.
struct LexLimit {
  std::size_t longest = kLongestLine;
  bool passed = false;
  ValueBudget* budget = nullptr;
};
bool LexContent(std::string_view content, LexMode mode, std::size_t line, std::size_t column,
                std::string& bytes, Diagnostics* diagnostics, const Variables* variables = nullptr,
                BracketPairing* pairing = nullptr, LexLimit* limit = nullptr);

// A point between two steps of the lexer in a content: its offset, its
// column, and the bytes written before it.
struct LexPoint {
  std::size_t at = 0;
  std::size_t column = 1;
  std::size_t bytes = 0;
  bool values_passed = false;  // a @value passed the longest line: the later ones wrote nothing
};

// How far apart, in source bytes, ColumnOfByte leaves its marks.
inline constexpr std::size_t kLexMarkSpacing = 4096;

// The column of the byte at `index` of what `content` gives in `mode`;
// past its bytes, the column after its end. The walk starts at `point`,
// which must stand at or before that byte, and leaves it at the step that
// writes it, so that a later call for a byte at or after it goes on from
// there instead of from the content's start. With `marks`, whose last
// point is at or before `point`, a point is added each kLexMarkSpacing
// source bytes walked, for a later call to start near an earlier byte.
std::size_t ColumnOfByte(std::string_view content, LexMode mode, std::size_t index, LexPoint& point,
                         std::vector<LexPoint>* marks = nullptr,
                         const Variables* variables = nullptr);

}  // namespace tools
