// A help source as the compiler reads it: its lines one after another, in
// as many passes as the work takes. A source in memory is read in place;
// one in files (tools/source/source_files.h) a chunk at a time, so that a pass
// never holds more of it than a chunk and the line being read.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "format/document_format.h"

namespace tools {

// The longest line a source may hold, in bytes, and the longest a value,
// a name or a line may grow to as it is compiled: the viewer's own limit.
inline constexpr auto kLongestLine = static_cast<std::size_t>(format::kMaxLineLength);

class Diagnostics;

// Where a byte of a source stands: in which of its files (0 the one that
// includes the others), at which byte of the file.
struct SourceOffset {
  std::size_t file = 0;
  std::size_t offset = 0;
};

// One pass over a source's lines. A byte-order mark at the start is left out.
class SourceLines {
 public:
  virtual ~SourceLines() = default;
  // The next line, without its line feed; false after the last. The view
  // lasts until the next call.
  virtual bool Next(std::string_view& line) = 0;
  // The next line that begins with @, passing over the others unread:
  // what a skim of the directives takes. Number() is not kept by it.
  virtual bool NextDirective(std::string_view& line) = 0;
  // The number of the line Next gave last, from 1.
  std::size_t Number() const { return number_; }
  // Where `byte`, in the line given last, stands.
  virtual SourceOffset Where(const char* byte) const = 0;
  // Whether the line Next gave last was longer than kLongestLine bytes
  // and is given cut there, the rest passed over unstored; and whether
  // the rest of its file is left unread after it, since it ran on past
  // any length worth reading.
  bool Cut() const { return cut_; }
  bool LeftUnread() const { return left_unread_; }

 protected:
  std::size_t number_ = 0;
  bool cut_ = false;
  bool left_unread_ = false;
};

class SourceText {
 public:
  virtual ~SourceText() = default;
  // A pass from the first line. With `diagnostics`, a pass read with Next
  // reports there what keeps lines from being read (an include that
  // cannot be), which the other passes leave untold.
  virtual std::unique_ptr<SourceLines> Lines(Diagnostics* diagnostics = nullptr) const = 0;
  // About how many bytes its lines hold, to make room for what they give.
  virtual std::size_t SizeHint() const = 0;
  // The `size` bytes at `where`, read again; fewer where the file has
  // since changed or gone. What places a finding reads, so that no pass
  // need keep the lines it has given.
  virtual std::string Read(SourceOffset where, std::size_t size) const = 0;
};

// A source held in memory, as given: an @include line is a line like any other.
class SourceInMemory : public SourceText {
 public:
  // `text` must outlive it.
  explicit SourceInMemory(std::string_view text);
  // One that holds `text` itself.
  static std::shared_ptr<const SourceText> Holding(std::string text);

  std::unique_ptr<SourceLines> Lines(Diagnostics* diagnostics = nullptr) const override;
  std::size_t SizeHint() const override { return text_.size(); }
  std::string Read(SourceOffset where, std::size_t size) const override;

 private:
  std::string held_;
  std::string_view text_;
};

// The lines of `source` that begin with @, each with its line feed: as a
// skim of the directives reads them, in one pass, without the text lines.
std::string DirectiveLines(const SourceText& source);

}  // namespace tools
