// Expanding includes: one pass over each source's lines, copying them into
// the text and recording where each run of lines came from.
#include "tools/source_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tools/program_file.h"
#include "tools/source_lexer.h"

namespace tools {
namespace {

// Flattens a source and its nested includes into one text, and maps a line of that text back to
// its file. Expand starts a depth-first walk: Take copies lines and, at an include, calls Include,
// which checks and reads the file and calls Take on its bytes. On the way they record stretches,
// in order of their first line, and include sites linked to their parents; the lookups search the
// former and climb the latter. A source without the directive leaves both tables empty.
constexpr std::string_view kInclude = "@include";

// Whether `line` (or the start of one, with its line feed) is an @include.
bool IsInclude(std::string_view line) {
  if (line.substr(0, kInclude.size()) != kInclude) return false;
  // Something must end the word, so @includes is a line like any other; the \r lets a bare
  // @include in a CRLF file match.
  return line.size() == kInclude.size() || line[kInclude.size()] == ' ' ||
         line[kInclude.size()] == '\r' || line[kInclude.size()] == '\n';
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

// The file's path as the cycle check compares it.
std::string RealPath(const std::string& path) {
  std::error_code error;
  // Resolves links and dots so that two spellings of one file compare equal; unlike canonical, it
  // accepts a path that does not exist.
  const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
  return error ? path : real.string();
}

}  // namespace

void SourceFiles::Expand(const std::string& path, std::string_view source,
                         Diagnostics& diagnostics) {
  source_ = source;
  files_.assign(1, path);
  if (!HoldsDirective(WithoutByteOrderMark(source), {"include"})) return;
  whole_ = false;
  text_.reserve(source.size());
  open_.assign(1, RealPath(path));
  Take(0, WithoutByteOrderMark(source), kMain, diagnostics);
  open_.clear();
}

void SourceFiles::StartStretch(std::size_t file, std::size_t file_line, std::size_t site) {
  stretches_.push_back({lines_ + 1, file, file_line, site});
}

void SourceFiles::Take(std::size_t file, std::string_view text, std::size_t site,
                       Diagnostics& diagnostics) {
  StartStretch(file, 1, site);
  std::size_t number = 0;
  std::size_t offset = 0;
  while (offset < text.size()) {
    const std::size_t feed = std::min(text.find('\n', offset), text.size());
    std::string_view line = text.substr(offset, feed - offset);
    offset = feed + 1;
    ++number;
    if (!IsInclude(line)) {
      // The last line gets a feed even if its file had none; otherwise the including file's next
      // line would run on from it.
      text_.append(line).push_back('\n');
      ++lines_;
      continue;
    }
    // Kept as a comment, so that findings about it have a line to stand on.
    text_.append("#").append(line.substr(1)).push_back('\n');
    ++lines_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t name = kInclude.size();
    while (name < line.size() && line[name] == ' ') ++name;
    Include(file, number, line.substr(name), name + 1, site, diagnostics);
    // An empty included file leaves its own stretch and this one with the same first line; the
    // lookup takes the later, this one.
    StartStretch(file, number + 1, site);
  }
}

void SourceFiles::Include(std::size_t file, std::size_t line, std::string_view name,
                          std::size_t column, std::size_t site, Diagnostics& diagnostics) {
  const Place place{lines_, column};
  if (name.empty()) {
    diagnostics.Error({lines_, 1}, "@include names no file", "write @include FILE");
    return;
  }
  const std::filesystem::path folder = std::filesystem::path(files_[file]).parent_path();
  const std::string path = (folder / std::string(name)).string();
  // open_ counts the main source too, so 64 levels of includes pass and the 65th is refused.
  if (open_.size() > kDeepest) {
    diagnostics.Error(place, "includes nest more than " + std::to_string(kDeepest) + " deep");
    return;
  }
  const std::string real = RealPath(path);
  // Only files still being expanded count, so one file may be included twice in succession.
  if (std::find(open_.begin(), open_.end(), real) != open_.end()) {
    diagnostics.Error(place, "a cycle of includes: " + path + " is being included already");
    return;
  }
  std::string bytes, error;
  if (!ReadFile(path, bytes, error)) {
    diagnostics.Error(place, error);
    return;
  }
  if (KindOf(bytes) != InputKind::kSource) {
    diagnostics.Error(place, path + " is not a help source");
    return;
  }
  // Taken before the push, this is the index the new path gets.
  const std::size_t included = files_.size();
  files_.push_back(path);
  sites_.push_back({file, line, site});
  open_.push_back(real);
  Take(included, WithoutByteOrderMark(bytes), sites_.size() - 1, diagnostics);
  open_.pop_back();
}

LineOrigins::Origin SourceFiles::OriginOf(std::size_t line) const {
  const auto after = std::upper_bound(
      stretches_.begin(), stretches_.end(), line,
      [](std::size_t wanted, const Stretch& stretch) { return wanted < stretch.first_line; });
  if (after == stretches_.begin()) return {files_[0], line};
  const Stretch& stretch = *(after - 1);
  return {files_[stretch.file], stretch.file_line + (line - stretch.first_line)};
}

std::string SourceFiles::Chain(std::size_t line) const {
  const auto after = std::upper_bound(
      stretches_.begin(), stretches_.end(), line,
      [](std::size_t wanted, const Stretch& stretch) { return wanted < stretch.first_line; });
  if (after == stretches_.begin() || (after - 1)->site == kMain) return {};
  const Origin origin = OriginOf(line);
  return "in " + std::string(origin.file) + ":" + std::to_string(origin.line) +
         SiteChain((after - 1)->site);
}

std::string SourceFiles::SiteChain(std::size_t site) const {
  std::string chain;
  // Climbs from the innermost include outward; a parent is recorded before the sites within it, so
  // the walk ends at kMain.
  for (; site != kMain; site = sites_[site].parent) {
    chain +=
        ", included from " + files_[sites_[site].file] + ":" + std::to_string(sites_[site].line);
  }
  return chain;
}

}  // namespace tools
