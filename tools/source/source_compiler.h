// The source language and its compiler: a UTF-8 text an author writes,
// turned into the bytes of a help document. docs/source-language.md is the
// author's description; in brief, line by line:
//
//   # comment            never reaches the document
//   @title TEXT          the title line (first, once)
//   @topic NAME          a heading; the text lines below are the topic's
//   @end                 (optional) ends the topic's text
//   @bytes TEXT          bytes between topics, exactly as written
//   @example ... @end example   lines shown as written, markup and all
//   @if terminal|web ... @end if   lines for the viewer or the site only
//   anything else        a text line: [link] {underscore link} *highlight*
//                        ~ rule, \ escapes, Unicode for code-page-437 glyphs
//
// Options in parentheses state what the compiler would otherwise compute:
// @title(end=N), @topic(count=N,end=N), @end(close=N|none,marker=none).
// With them and \xHH every document the layout reader accepts has a
// source, which is what the decompiler writes. tools/source/source_lexer.h turns
// the text of a line into bytes.
//
// The compiler reads back every topic it writes with the loader's reading,
// so what it writes is what the layout reader finds: a raw byte that would
// end a topic early, or swallow its end marker, is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/document/document_layout.h"
#include "tools/document/line_marks.h"
#include "tools/source/diagnostics.h"
#include "tools/source/source_lexer.h"
#include "tools/source/source_text.h"

namespace tools {

// Which reader a compile is for: the viewer, or the site that export
// --html writes. Lines in "@if web" reach only the second, lines in "@if
// terminal" only the first; a source without @if gives both one document.
enum class Side { kTerminal, kWeb };

// The other one, which a check compiles too when a source holds @if.
constexpr Side OtherSide(Side side) { return side == Side::kWeb ? Side::kTerminal : Side::kWeb; }

// Where each stretch of the compiled document came from, so that findings
// about the document name the source's line and column.
//
// A stretch a source line costs more than the document's own bytes, and a
// clean source never needs one. So the map a compiler hands out is worked
// out when it is first asked for a place, by compiling the source again
// with a map that records every stretch as it is written. A map keeps
// where in the source each stretch's bytes stand, not the bytes, which it
// reads again to place a finding: the lines are read a chunk at a time.
class SourceMap : public Locator {
 public:
  // kLive: filled as the compile goes, for a checker that takes the
  // document a piece at a time: it keeps the stretches of the piece being
  // written and those outside topics' text (the title, the headings, the
  // bytes between topics), and places anything else as kOnDemand does.
  // Memory stays a topic's, and a source with few findings is compiled
  // once more only when one of them stands in an earlier topic's text.
  enum class Filling { kOnDemand, kRecording, kLive };
  SourceMap(std::shared_ptr<const SourceText> source, Filling filling, Side side = Side::kTerminal)
      : source_(std::move(source)), filling_(filling), side_(side) {}
  SourceMap(SourceMap&&) = default;
  SourceMap& operator=(SourceMap&&) = default;

  // The bytes from document position `begin` on came from the `size`
  // bytes of the source at `content`, on source line `line`, from column
  // `column`; `in_text` says they belong to a topic's text. Kept by a
  // recording map, and as said above by a live one.
  void Add(std::size_t begin, std::size_t line, std::size_t column, SourceOffset content,
           std::size_t size, LexMode mode, bool in_text);
  // A live map: the piece written so far is gone; its text's stretches go.
  void DropText();

  // The values the source's @set lines gave, which place what @value wrote.
  void KeepVariables(Variables variables) {
    variables_ = std::move(variables);
    lexed_with_ = nullptr;
  }
  // A live map: the values the compile has now, which it owns.
  void LexWith(const Variables* variables) { lexed_with_ = variables; }
  // A live map: the compile has given `name` a value.
  void ValueSet(std::string_view name) { values_set_.emplace_back(name); }

  // Several pieces' stretches one after another, on their way from a
  // live map to a live map of the same source that places the pieces'
  // findings on another thread.
  struct Pieces;
  // Where a piece stands in Pieces.
  struct PieceSpan {
    std::size_t text = 0;       // its text's stretches
    std::size_t kept_from = 0;  // the kept stretches from this one on are
    std::size_t kept_at = 0, kept_count = 0;
    std::size_t values_at = 0, values_count = 0;  // the values given since the piece before
  };
  // Adds to `into` what this live map has added since the last piece was
  // taken: the stretches of the piece's text (given away, the list
  // swapped for one `into` had spare), those outside text from the last
  // one taken on (whose end may have come since), and the values given
  // since the last piece was taken, each name's last.
  PieceSpan TakePiece(Pieces& into);
  // Takes a piece another live map gave: places as that map did when it
  // gave the piece. Its text's stretches are swapped for this map's, which
  // `from` keeps to give again once cleared.
  void Adopt(Pieces& from, const PieceSpan& span);

  Place Locate(std::size_t position) const override;
  std::string Note(std::size_t) const override { return {}; }

 private:
  struct Stretch {
    std::size_t begin;
    std::size_t line;
    std::size_t column;
    std::size_t offset;  // of its content, in source file `file`
    std::size_t content_size;
    std::uint32_t file;  // 32 bits, beside the mode: a stretch a line adds up
    LexMode mode;
    std::size_t end = SIZE_MAX;  // a live map's kept stretch: where the next began
  };
  // The stretch of `stretches` that `position` falls in, or null.
  static const Stretch* Find(const std::vector<Stretch>& stretches, std::size_t position);
  Place PlaceIn(const Stretch& stretch, std::size_t position) const;

  std::shared_ptr<const SourceText> source_;
  mutable Filling filling_;
  Side side_;                                 // what a compile of its own to place a finding is for
  mutable std::vector<Stretch> stretches_;    // a live map's: the piece's text
  std::vector<Stretch> kept_;                 // a live map's: outside text
  mutable std::unique_ptr<SourceMap> whole_;  // a live map's, for what it no longer holds
  // The stretch the last Locate walked (its start, and where its content
  // stands), and that content read again.
  struct Walked {
    std::size_t begin = SIZE_MAX;
    std::size_t file = SIZE_MAX;
    std::size_t offset = SIZE_MAX;
    bool operator==(const Walked&) const = default;
  };
  mutable Walked walked_;
  mutable std::string walked_content_;
  // Where the last Locate left the lexer in the stretch it walked, and the
  // marks it left there on the way.
  mutable LexPoint walk_;
  mutable std::vector<LexPoint> marks_;
  mutable Variables variables_;
  const Variables* lexed_with_ = nullptr;
  std::vector<std::string> values_set_;  // the names given values since the last piece
  std::size_t kept_taken_ = 0;           // kept_ stretches a piece has taken
  std::size_t kept_dropped_ = 0;         // kept stretches gone before kept_'s first

 public:
  struct Pieces {
    // One list a piece: a topic's text often has thousands of stretches,
    // which are handed on, not copied.
    std::vector<std::vector<Stretch>> texts;
    std::vector<std::vector<Stretch>> spare;  // cleared, for TakePiece
    std::vector<Stretch> kept;
    // The names given values, with those values, piece after piece: the
    // map that places findings takes them in order, and is never copied.
    std::vector<std::pair<std::string, Variable>> values;
    std::size_t bytes = 0;  // what the stretches take
    void Clear() {
      // A large list is let go: kept, any list could come to hold as much.
      constexpr std::size_t kSpareMost = 1024;
      for (std::vector<Stretch>& text : texts) {
        if (text.capacity() > kSpareMost) continue;
        text.clear();
        spare.push_back(std::move(text));
      }
      texts.clear();
      kept.clear();
      values.clear();
      bytes = 0;
    }
  };
};

struct Compiled {
  std::string document;
  SourceMap map;
  // How the compiler laid `document` out as it wrote it: once no error was
  // found, what ReadLayout(document) gives, without reading it again. Its
  // names are left empty, since a move may take them elsewhere.
  DocumentLayout written;
  std::string names;  // the topics' names one after another
  // Whether the loader reads `document` as `written` says, errors and all:
  // false after an error in bytes it reads otherwise (a code 13 in a
  // name, a 17 that ends a topic early), which a check must read again.
  bool read_as_written = true;
  // The examples' lines and the navigation lines, which the site shows
  // otherwise than text.
  LineMarks marks;

  // `written`, its names pointing into `names`.
  DocumentLayout Layout() const;
  // The same, leaving `written` empty: a large layout is not copied.
  DocumentLayout TakeLayout();
};

// Takes the document a piece at a time: `piece` starts at document
// position `base`, right after the piece before. `written` is the layout
// so far, whole for the topics that begin before the piece's end, its
// names left empty.
using PieceSink =
    std::function<void(std::string_view piece, std::size_t base, const DocumentLayout& written)>;

// What a compile can expect to make, from a skim or a compile before: its layout and names are
// sized once, since grown as they fill they stand twice for a moment and
// keep up to as much room again unused.
struct CompileSizes {
  std::size_t topics = 0;
  std::size_t name_bytes = 0;
};

// Compiles `source`. Findings go to `diagnostics`; the document is whole
// only when no error was found. With `pieces`, the document goes there as
// it is written, the title up to the first heading, then each topic up to
// the next heading, and is not kept: memory stays a topic's, and
// `document` stays empty.
// `side` says which lines of @if blocks are read.
Compiled CompileSource(std::shared_ptr<const SourceText> source, Diagnostics& diagnostics,
                       const PieceSink* pieces = nullptr, Side side = Side::kTerminal,
                       CompileSizes expected = {});
// The same for a source in memory, which must outlive the result's map.
Compiled CompileSource(std::string_view source, Diagnostics& diagnostics,
                       const PieceSink* pieces = nullptr, Side side = Side::kTerminal);

// The same, filling `live` (a kLive map of `source`) as the document is
// written, so that `pieces` can place findings in the piece it is given.
// `directives` are DirectiveLines(*source), read once for the skim too.
Compiled CompileSource(std::shared_ptr<const SourceText> source, const std::string& directives,
                       Diagnostics& diagnostics, const PieceSink& pieces, SourceMap& live,
                       Side side = Side::kTerminal, CompileSizes expected = {});

// The topics' names, in order, that CompileSource gives when it finds no
// error, from a source's directive lines alone (DirectiveLines): the
// layout's positions and counts are not the document's, and no findings
// are made.
Compiled SkimSource(std::string_view directives, Side side = Side::kTerminal);

}  // namespace tools
