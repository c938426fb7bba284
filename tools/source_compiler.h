// The source language and its compiler: a UTF-8 text an author writes,
// turned into the bytes of a help document. docs/source-language.md is the
// author's description; in brief, line by line:
//
//   # comment            never reaches the document
//   @title TEXT          the title line (first, once)
//   @topic NAME          a heading; the text lines below are the topic's
//   @end                 (optional) ends the topic's text
//   @bytes TEXT          bytes between topics, exactly as written
//   anything else        a text line: [link] {underscore link} *highlight*
//                        ~ rule, \ escapes, Unicode for code-page-437 glyphs
//
// Options in parentheses state what the compiler would otherwise compute:
// @title(end=N), @topic(count=N,end=N), @end(close=N|none,marker=none).
// With them and \xHH every document the layout reader accepts has a
// source, which is what the decompiler writes. tools/source_lexer.h turns
// the text of a line into bytes.
//
// The compiler reads back every topic it writes with the loader's reading,
// so what it writes is what the layout reader finds: a raw byte that would
// end a topic early, or swallow its end marker, is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/diagnostics.h"
#include "tools/document_layout.h"
#include "tools/source_lexer.h"

namespace tools {

// Where each stretch of the compiled document came from, so that findings
// about the document name the source's line and column.
//
// A stretch a source line costs more than the document's own bytes, and a
// clean source never needs one. So the map a compiler hands out is worked
// out when it is first asked for a place, by compiling the source again
// with a map that records every stretch as it is written.
class SourceMap : public Locator {
 public:
  enum class Filling { kOnDemand, kRecording };
  SourceMap(std::string_view source, Filling filling) : source_(source), filling_(filling) {}

  // The bytes from document position `begin` on came from `content` (a
  // piece of the source) on source line `line`, from column `column`.
  // Kept only by a recording map.
  void Add(std::size_t begin, std::size_t line, std::size_t column, std::string_view content,
           LexMode mode);

  // The values the source's @set lines gave, which place what @value wrote.
  void KeepVariables(Variables variables) { variables_ = std::move(variables); }

  Place Locate(std::size_t position) const override;
  std::string Note(std::size_t) const override { return {}; }

 private:
  struct Stretch {
    std::size_t begin;
    std::size_t line;
    std::size_t column;
    std::size_t content_offset;  // into the source
    std::size_t content_size;
    LexMode mode;
  };
  std::string_view source_;
  mutable Filling filling_;
  mutable std::vector<Stretch> stretches_;
  // Where the last Locate left the lexer in the stretch it walked, and the
  // marks it left there on the way.
  mutable std::size_t walked_stretch_ = SIZE_MAX;
  mutable LexPoint walk_;
  mutable std::vector<LexPoint> marks_;
  mutable Variables variables_;
};

struct Compiled {
  std::string document;
  SourceMap map;
  // How the compiler laid `document` out as it wrote it: once no error was
  // found, what ReadLayout(document) gives, without reading it again. Its
  // names are left empty, since a move may take them elsewhere.
  DocumentLayout written;
  std::string names;  // the topics' names one after another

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

// Compiles `source`. Findings go to `diagnostics`; the document is whole
// only when no error was found. `map` refers into `source`, which must
// outlive it. With `pieces`, the document goes there as it is written, the
// title up to the first heading, then each topic up to the next heading,
// and is not kept: memory stays a topic's, and `document` stays empty.
Compiled CompileSource(std::string_view source, Diagnostics& diagnostics,
                       const PieceSink* pieces = nullptr);

// The topics' names, in order, that CompileSource(source) gives when it
// finds no error, read from the directive lines alone: the text lines are
// not lexed, so the layout's positions and counts are not the document's,
// and no findings are made.
Compiled SkimSource(std::string_view source);

}  // namespace tools
