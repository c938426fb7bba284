// A source and the sources it includes, as the one text the compiler
// reads. Each `@include FILE` line stays in the text as a comment (its @
// made #, so columns hold) and is followed by FILE's lines; FILE is a path
// relative to the folder of the source that names it. The lines keep their
// origin, so that a finding names the file and line it stands on, and the
// chain of includes that led there.
//
// A source without an @include line is its own text: nothing is copied.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/diagnostics.h"

namespace tools {

class SourceFiles : public LineOrigins {
 public:
  // Takes `source`, read from `path`, and every source it includes, in
  // order. An include that names no file, cannot be read, would include a
  // source that is being included already, or nests past kDeepest, is an
  // error in `diagnostics` at its @include line; the text goes on without
  // it. `source` must outlive this object.
  void Expand(const std::string& path, std::string_view source, Diagnostics& diagnostics);

  // The whole text.
  std::string_view Text() const { return whole_ ? source_ : std::string_view(text_); }

  Origin OriginOf(std::size_t line) const override;
  std::string Chain(std::size_t line) const override;

 private:
  // A stretch of the text's lines that come from one file in a row.
  struct Stretch {
    std::size_t first_line;  // in the text, 1-based
    std::size_t file;        // into files_
    std::size_t file_line;   // its first line in that file
    std::size_t site;        // the include it came in by, into sites_; kMain for none
  };
  // An @include line: in which file, at which line, and how that file came.
  struct Site {
    std::size_t file;
    std::size_t line;
    std::size_t parent;
  };
  static constexpr std::size_t kMain = static_cast<std::size_t>(-1);
  // At most this deep, so that a chain of includes stays readable and the
  // expansion's stack bounded.
  static constexpr std::size_t kDeepest = 64;

  void Take(std::size_t file, std::string_view text, std::size_t site, Diagnostics& diagnostics);
  void Include(std::size_t file, std::size_t line, std::string_view name, std::size_t column,
               std::size_t site, Diagnostics& diagnostics);
  void StartStretch(std::size_t file, std::size_t file_line, std::size_t site);
  std::string SiteChain(std::size_t site) const;

  std::string_view source_;
  bool whole_ = true;
  std::string text_;
  std::size_t lines_ = 0;  // in text_ so far
  std::vector<std::string> files_;
  std::vector<std::string> open_;  // the files being expanded, outermost first, by real path
  std::vector<Stretch> stretches_;
  std::vector<Site> sites_;
};

}  // namespace tools
