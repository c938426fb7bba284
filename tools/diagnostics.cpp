// Findings and their places.
#include "tools/diagnostics.h"

#include <algorithm>
#include <cstdio>

#include "tools/code_page.h"

namespace tools {

// Counts findings by severity, keeps the first kKept of them, and prints those in order of place.
// Report takes a byte position, has a Locator turn it into a line and column, and passes the
// result through Error or Warning to Add. Quote renders raw document bytes as printable text for
// messages.
void Diagnostics::Error(Place place, std::string message) {
  Add(Severity::kError, place, std::move(message));
}

void Diagnostics::Warning(Place place, std::string message) {
  Add(Severity::kWarning, place, std::move(message));
}

void Diagnostics::Add(Severity severity, Place place, std::string message) {
  // Counted even when the finding is then dropped, since Print subtracts the kept items from this
  // total.
  ++(severity == Severity::kError ? error_count_ : warning_count_);
  if (items_.size() >= kKept) return;
  items_.push_back({severity, place, std::move(message)});
}

void Diagnostics::Print(std::ostream& out, std::string_view file) const {
  std::vector<const Diagnostic*> sorted;
  sorted.reserve(items_.size());
  for (const Diagnostic& item : items_) sorted.push_back(&item);
  // Stable, so findings at the same place stay in the order they were added.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Diagnostic* a, const Diagnostic* b) {
    if (a->place.line != b->place.line) return a->place.line < b->place.line;
    return a->place.column < b->place.column;
  });
  for (const Diagnostic* item : sorted) {
    out << file << ':' << item->place.line << ':' << item->place.column << ": "
        << (item->severity == Severity::kError ? "error: " : "warning: ") << item->message << '\n';
  }
  const std::size_t total = error_count_ + warning_count_;
  if (total > items_.size()) {
    out << file << ": " << total - items_.size() << " more findings not shown\n";
  }
}

Place DocumentLocator::Locate(std::size_t position) const {
  // The line feeds are indexed on the first call only; later calls reuse them, so the document
  // must not change in between.
  if (!found_) {
    for (std::size_t at = document_.find('\n'); at != std::string_view::npos;
         at = document_.find('\n', at + 1)) {
      line_feeds_.push_back(at);
    }
    found_ = true;
  }
  const auto after = std::lower_bound(line_feeds_.begin(), line_feeds_.end(), position);
  const auto line = static_cast<std::size_t>(after - line_feeds_.begin());
  const std::size_t line_start = line == 0 ? 0 : line_feeds_[line - 1] + 1;
  return {line + 1, position - line_start + 1};
}

std::string DocumentLocator::Note(std::size_t position) const {
  return " (document position " + std::to_string(position) + ")";
}

void Report(Diagnostics& diagnostics, const Locator& locator, Severity severity,
            std::size_t position, std::string message) {
  // Past the findings kept only the count matters: skip the search for the place.
  const bool kept = diagnostics.Items().size() < Diagnostics::kKept;
  if (kept) message += locator.Note(position);
  const Place place = kept ? locator.Locate(position) : Place{};
  if (severity == Severity::kError) {
    diagnostics.Error(place, std::move(message));
  } else {
    diagnostics.Warning(place, std::move(message));
  }
}

// The limit counts input bytes, not the characters written. A backslash is itself escaped, as
// \x5C, so it can't be mistaken for the start of an escape.
std::string Quote(std::string_view bytes) {
  constexpr std::size_t kShown = 40;
  std::string text = "'";
  for (std::size_t at = 0; at < bytes.size() && at < kShown; ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte >= 32 && byte != '\\' && byte != 127) {
      AppendUtf8(GlyphOf(byte), text);
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    text += escaped;
  }
  if (bytes.size() > kShown) text += "...";
  return text + "'";
}

}  // namespace tools
