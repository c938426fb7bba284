// A source in a file and the sources it includes, read as one text a
// chunk at a time. Each `@include FILE` line stays in the text as a
// comment (its @ made #, so columns hold) and is followed by FILE's lines;
// FILE is a path relative to the folder of the source that names it. The
// pass that reports records where each line came from, so that a finding
// names the file and line it stands on, and the chain of includes that
// led there.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/source/diagnostics.h"
#include "tools/source/source_text.h"

namespace tools {

class SourceFiles : public SourceText, public LineOrigins {
 public:
  // The source in file `path`, which is opened by each pass: a pass that
  // cannot open it has no lines.
  explicit SourceFiles(std::string path);

  // An include that names no file, cannot be read, would include a source
  // that is being included already (under any name), nests past
  // kDeepest, or comes after kMostIncludes others, is an error at its
  // @include line, told by the pass given `diagnostics`; the text goes on
  // without it.
  std::unique_ptr<SourceLines> Lines(Diagnostics* diagnostics = nullptr) const override;
  std::size_t SizeHint() const override { return size_hint_; }
  std::string Read(SourceOffset where, std::size_t size) const override;

  Origin OriginOf(std::size_t line) const override;
  std::string Chain(std::size_t line) const override;

  // Why a pass ended before the end of a file it was reading; empty when
  // none did. What it gave is then not the whole source.
  const std::string& ReadError() const { return read_error_; }

 private:
  friend class FileLines;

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
  // files open at once few.
  static constexpr std::size_t kDeepest = 64;
  // At most this many files included in all, each time a file is named.
  static constexpr std::size_t kMostIncludes = 10000;

  std::string SiteChain(std::size_t site) const;
  // The number of file `path` among files_, which it joins when new.
  std::size_t FileNumber(const std::string& path) const;

  std::size_t size_hint_ = 0;
  // Passes run on more than one thread: a check places findings on its own.
  mutable std::mutex mutex_;
  // The files any pass has read, the source first, and their numbers.
  mutable std::vector<std::string> files_;
  mutable std::unordered_map<std::string, std::size_t> numbers_;
  // Recorded by the pass that reports, which runs on one thread.
  mutable std::vector<Stretch> stretches_;
  mutable std::vector<Site> sites_;
  mutable std::string read_error_;
};

}  // namespace tools
