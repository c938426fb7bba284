// KindOf reads as few lines as the rule takes, from bytes in memory or a
// file, so that telling a large document from a source costs its first
// lines only.
#include "tools/files/input_kind.h"

#include <algorithm>

#include "format/document_format.h"
#include "tools/files/file_io.h"

namespace tools {
namespace {

// KindOf's rule over the lines `next` gives, a byte-order mark left out:
// what gives a source away is a directive line before the first code 16
// (a source may hold a stray one, which the compiler reports at its
// place), and an ELF file's first line holds its magic. Lines are read
// only until that is told.
template <typename NextLine>
InputKind KindOfLines(NextLine&& next) {
  std::string_view line;
  for (bool first = true; next(line); first = false) {
    if (first && line.starts_with(kElfMagic)) return InputKind::kProgram;
    const std::size_t heading = line.find(static_cast<char>(format::kHeadingMarker));
    const std::string_view before = line.substr(0, heading);
    if (before.starts_with("@title") || before.starts_with("@topic")) return InputKind::kSource;
    if (heading != std::string_view::npos) return InputKind::kDocument;
  }
  return InputKind::kSource;
}

}  // namespace

InputKind KindOf(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return KindOfLines([&bytes](std::string_view& line) {
    if (bytes.empty()) return false;
    const std::size_t feed = std::min(bytes.find('\n'), bytes.size());
    line = bytes.substr(0, feed);
    bytes.remove_prefix(std::min(feed + 1, bytes.size()));
    return true;
  });
}

bool KindOfFile(const std::string& path, InputKind& kind, std::string& error) {
  // Its first bytes tell: a line is not held past the viewer's limit.
  LineFile file(static_cast<std::size_t>(format::kMaxLineLength));
  if (!file.Open(path, error)) return false;
  kind = KindOfLines([&file](std::string_view& line) { return file.Next(line); });
  error = file.Error();
  return error.empty();
}

}  // namespace tools
