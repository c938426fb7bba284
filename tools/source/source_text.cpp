// Sources in memory, and the pass that gathers their directives.
#include "tools/source/source_text.h"

#include <algorithm>

namespace tools {
namespace {

// Reads a text in memory as a series of lines, handing out views into it, and gathers those that
// begin with @. Each pass gets a reader of its own, whose one cursor stands at a line's start or
// past the end between calls, whichever way it is advanced. Offsets count from after the
// byte-order mark, both in placing a byte and in reading it again.
class LinesInMemory final : public SourceLines {
 public:
  explicit LinesInMemory(std::string_view text) : text_(text) {}

  bool Next(std::string_view& line) override {
    if (at_ >= text_.size()) return false;
    const std::size_t feed = std::min(text_.find('\n', at_), text_.size());
    line = text_.substr(at_, feed - at_);
    cut_ = line.size() > kLongestLine;
    if (cut_) line = line.substr(0, kLongestLine);
    // Steps from the feed found before the cut, so the rest of an overlong line is skipped.
    at_ = feed + 1;
    ++number_;
    return true;
  }

  bool NextDirective(std::string_view& line) override {
    for (std::size_t at = text_.find('@', at_); at != std::string_view::npos;
         at = text_.find('@', at + 1)) {
      // An @ inside a line, as in a@b, is passed over; the first test also keeps at - 1 from being
      // taken at offset 0.
      if (at == at_ || text_[at - 1] == '\n') {
        at_ = at;
        return Next(line);
      }
    }
    at_ = text_.size();
    return false;
  }

  SourceOffset Where(const char* byte) const override {
    return {0, static_cast<std::size_t>(byte - text_.data())};
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;  // where the next line begins
};

}  // namespace

namespace {

std::string_view WithoutByteOrderMark(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

}  // namespace

SourceInMemory::SourceInMemory(std::string_view text) : text_(WithoutByteOrderMark(text)) {}

std::shared_ptr<const SourceText> SourceInMemory::Holding(std::string text) {
  auto source = std::make_shared<SourceInMemory>(std::string_view());
  source->held_ = std::move(text);
  // The view is taken after the move, since a short string's characters can live inside the string
  // object itself.
  source->text_ = WithoutByteOrderMark(source->held_);
  return source;
}

std::unique_ptr<SourceLines> SourceInMemory::Lines(Diagnostics*) const {
  return std::make_unique<LinesInMemory>(text_);
}

std::string SourceInMemory::Read(SourceOffset where, std::size_t size) const {
  // substr throws for a start past the end; clamped, it gives an empty string.
  return std::string(text_.substr(std::min(where.offset, text_.size()), size));
}

std::string DirectiveLines(const SourceText& source) {
  std::string directives;
  const std::unique_ptr<SourceLines> lines = source.Lines();
  std::string_view line;
  while (lines->NextDirective(line)) directives.append(line).push_back('\n');
  return directives;
}

}  // namespace tools
