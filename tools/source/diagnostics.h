// What the tool reports about a source or a document: findings with a line
// and a column, kept in order of discovery and printed in order of place as
// "file:line:column: error: message; hint", or as one JSON object a line
// for editors and CI.
//
// A finding names a place in the text the author works on: a source line
// and column for a source, a document line (counted by code 10, as an
// editor shows the file) and column for a binary document. The Locator turns
// a document position into that place, so one checker serves both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

class SourceText;

enum class Severity { kWarning, kError };

struct Place {
  std::size_t line = 1;    // 1-based
  std::size_t column = 1;  // 1-based, in characters
};

// No place: a finding that names no other place has this as its `other`.
inline constexpr Place kNowhere{0, 0};

// Where a message names the other place a finding points at (an earlier
// definition, say): printed as FILE:LINE:COLUMN, the file and line the
// place comes from, as the finding's own place is.
inline constexpr std::string_view kOtherPlace = "\x1D";

struct Diagnostic {
  Severity severity = Severity::kError;
  Place place;
  std::string message;
  std::string hint;        // what to do about it; may be empty
  Place other = kNowhere;  // the place kOtherPlace in `message` stands for
  bool cause = false;      // printed before the others, which it may cause
};

enum class DiagnosticFormat { kHuman, kJson };

// Where the lines of a text that was put together from several files (a
// source and the sources it includes) came from: a finding on one names
// its file and line there, and the chain of includes that led to it.
class LineOrigins {
 public:
  struct Origin {
    std::string_view file;
    std::size_t line;
  };
  virtual ~LineOrigins() = default;
  virtual Origin OriginOf(std::size_t line) const = 0;
  // "in a.zhs:3, included from main.zhs:10"; empty for a line of the
  // source that includes the others.
  virtual std::string Chain(std::size_t line) const = 0;
};

struct PrintOptions {
  DiagnosticFormat format = DiagnosticFormat::kHuman;
  // Set to a source to give columns in bytes rather than characters: many
  // editors read a column as a byte offset. A binary document's columns
  // are bytes already.
  const SourceText* byte_columns_of = nullptr;
  // When given, the findings' lines are those of the text it describes,
  // and each finding names the file and line it came from.
  const LineOrigins* origins = nullptr;
};

class Diagnostics {
 public:
  // `other`, when given, is the place kOtherPlace in `message` names.
  void Error(Place place, std::string message, std::string hint = {}, Place other = kNowhere);
  void Warning(Place place, std::string message, std::string hint = {}, Place other = kNowhere);
  // An error that keeps part of the input from being read (an include
  // that cannot be): printed before the others, which may follow from it.
  void Cause(Place place, std::string message, std::string hint = {});

  std::size_t ErrorCount() const { return error_count_; }
  std::size_t WarningCount() const { return warning_count_; }
  // The findings kept, in order of discovery. Past kKept findings only
  // the counts go on, so a file that is wrong on every line stays bounded.
  const std::vector<Diagnostic>& Items() const { return items_; }

  // Adds `other`'s findings after these, as if they had been made here.
  void Append(Diagnostics&& other);

  // True once no more findings are kept: a caller may skip building one.
  bool Full() const { return items_.size() >= kKept; }

  // Writes the findings sorted by place, one a line, each led by `file`;
  // in the human form a closing line when some were not kept.
  void Print(std::ostream& out, std::string_view file, const PrintOptions& options = {}) const;

  static constexpr std::size_t kKept = 10000;

 private:
  void Add(Diagnostic diagnostic);
  std::vector<Diagnostic> items_;
  std::size_t error_count_ = 0;
  std::size_t warning_count_ = 0;
};

// Where document position `position` stands for the author, and a note
// to add to a message about it (empty when the place says it all).
class Locator {
 public:
  virtual ~Locator() = default;
  virtual Place Locate(std::size_t position) const = 0;
  virtual std::string Note(std::size_t position) const = 0;
};

// The locator of a binary document: lines counted by code 10, columns in
// bytes, and the document position in the note.
class DocumentLocator : public Locator {
 public:
  explicit DocumentLocator(std::string_view document) : document_(document) {}
  Place Locate(std::size_t position) const override;
  std::string Note(std::size_t position) const override;

 private:
  std::string_view document_;
  // Positions of every code 10, found on the first Locate: a clean
  // document needs none.
  mutable std::vector<std::size_t> line_feeds_;
  mutable bool found_ = false;
};

// A finding at a document position, placed by `locator`; with `other`,
// a document position that kOtherPlace in `message` names.
void Report(Diagnostics& diagnostics, const Locator& locator, Severity severity,
            std::size_t position, std::string message, std::string hint = {},
            std::size_t other = SIZE_MAX);

// A failure that is no finding in a file's text (a file that cannot be
// read, bad usage), in `format`: "FILE: error: MESSAGE", or "zedhelp:
// MESSAGE" when `file` is empty, followed by `usage` when given; or one
// JSON object of a finding's keys, its line and column null, with `usage`
// as a key of its own, so that a JSON stream holds nothing else.
void PrintFailure(std::ostream& out, DiagnosticFormat format, std::string_view file,
                  std::string_view message, std::string_view usage = {});

// The longest name a "did you mean" hint compares.
inline constexpr std::size_t kComparedLength = 100;

// How far apart two names of up to kComparedLength bytes are in edits of
// one character (insert, delete, replace, swap two neighbours), stopping
// once past `most` (and giving most + 1 for longer names). Rows on the
// stack: it runs once for every name a hint looks at.
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t most);

// `number` with a comma between thousands, as messages write counts.
std::string Thousands(std::size_t number);

// "3 errors, 1 warning": the closing count of the human form.
std::string CountLine(std::size_t errors, std::size_t warnings);

// `text` as a JSON string, quotes included. Bytes that are not UTF-8 (a
// file name may hold any) become U+FFFD, so the result is always valid.
std::string JsonString(std::string_view text);

// "'name'" in UTF-8, control bytes shown as \xHH, cut
// after 40 bytes: names in messages may hold any byte.
std::string Quote(std::string_view bytes);

}  // namespace tools
