// Findings and their places.
#include "tools/source/diagnostics.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "tools/document/code_page.h"
#include "tools/source/source_text.h"

namespace tools {

namespace {

// Turns character columns into byte columns, reading the source once for
// findings that come in order of line.
class ByteColumns {
 public:
  // The reader begins at the source's first line and only moves forward, so each separate run of
  // places in line order needs a ByteColumns of its own.
  explicit ByteColumns(const SourceText& source) : lines_(source.Lines()) {}

  // Calls must come in non-decreasing order of line, since an earlier line cannot be read again.
  // On a line "é=x", character column 3 becomes byte column 4, because é takes two bytes.
  std::size_t Of(Place place) {
    while (!ended_ && lines_->Number() < place.line) ended_ = !lines_->Next(line_);
    // A place beyond the last line is measured against an empty line, which gives its column back
    // unchanged.
    if (ended_) line_ = {};
    std::size_t at = 0;
    for (std::size_t column = 1; column < place.column; ++column) {
      if (at >= line_.size()) {
        // On a 3-byte ASCII line, column 6 stops here with at = 3 and column = 4; adding 2 makes
        // the result 6.
        at += place.column - column;  // past the line's end, one byte a column
        break;
      }
      char32_t code_point = 0;
      const std::size_t length = static_cast<unsigned char>(line_[at]) < 0x80
                                     ? 1
                                     : DecodeUtf8(line_.substr(at), code_point);
      // A byte that does not decode counts as one character of one byte, so the walk always moves
      // on.
      at += length == 0 ? 1 : length;
    }
    return at + 1;
  }

 private:
  std::unique_ptr<SourceLines> lines_;
  std::string_view line_;
  bool ended_ = false;
};

const char* SeverityName(Severity severity) {
  return severity == Severity::kError ? "error" : "warning";
}

}  // namespace

void Diagnostics::Error(Place place, std::string message, std::string hint, Place other) {
  Add({Severity::kError, place, std::move(message), std::move(hint), other});
}

void Diagnostics::Warning(Place place, std::string message, std::string hint, Place other) {
  Add({Severity::kWarning, place, std::move(message), std::move(hint), other});
}

void Diagnostics::Cause(Place place, std::string message, std::string hint) {
  Add({Severity::kError, place, std::move(message), std::move(hint), kNowhere, true});
}

// Counts before looking at the limit, so the totals include findings that are dropped; Print works
// out from them how many were not shown.
void Diagnostics::Add(Diagnostic diagnostic) {
  ++(diagnostic.severity == Severity::kError ? error_count_ : warning_count_);
  if (Full()) return;
  items_.push_back(std::move(diagnostic));
}

// Moves items without going through Add, because the counts are added whole below and would
// otherwise be counted twice. With 9,999 kept here and 5 more in `other`, one is moved and the
// totals still grow by 5.
void Diagnostics::Append(Diagnostics&& other) {
  for (Diagnostic& item : other.items_) {
    if (Full()) break;
    items_.push_back(std::move(item));
  }
  error_count_ += other.error_count_;
  warning_count_ += other.warning_count_;
}

namespace {

bool Before(Place a, Place b) { return a.line != b.line ? a.line < b.line : a.column < b.column; }

}  // namespace

// Sorts pointers, so items_ keeps its order of discovery. Byte columns are read in up to three
// forward passes over the source: one for the other places, one for the causes and one for the
// remaining findings.
void Diagnostics::Print(std::ostream& out, std::string_view file,
                        const PrintOptions& options) const {
  std::vector<const Diagnostic*> sorted;
  sorted.reserve(items_.size());
  for (const Diagnostic& item : items_) sorted.push_back(&item);
  // Stable, so that findings of one place stay in the order they were made.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Diagnostic* a, const Diagnostic* b) {
    if (a->cause != b->cause) return a->cause;
    return Before(a->place, b->place);
  });
  // The columns of the places messages name, in bytes when asked: found
  // in one more pass, since they come in no order of line.
  std::vector<std::pair<Place, std::size_t>> others;
  for (const Diagnostic& item : items_) {
    if (item.other.line != 0) others.emplace_back(item.other, item.other.column);
  }
  // Both ByteColumns and the binary search in other_text rely on this order. Equal places may
  // stand here more than once; they get the same column, so finding the first is enough.
  std::sort(others.begin(), others.end(),
            [](const auto& a, const auto& b) { return Before(a.first, b.first); });
  std::optional<ByteColumns> byte_columns;
  if (options.byte_columns_of != nullptr && !others.empty()) {
    ByteColumns columns(*options.byte_columns_of);
    for (auto& [place, column] : others) column = columns.Of(place);
  }
  // `place` must be one of those gathered in `others`, since the search result is used without a
  // check for the end.
  const auto other_text = [&](Place place) {
    const auto found = std::lower_bound(
        others.begin(), others.end(), place,
        [](const std::pair<Place, std::size_t>& a, Place b) { return Before(a.first, b); });
    std::string_view other_file = file;
    std::size_t line = place.line;
    if (options.origins != nullptr) {
      const LineOrigins::Origin origin = options.origins->OriginOf(place.line);
      other_file = origin.file;
      line = origin.line;
    }
    return std::string(other_file) + ':' + std::to_string(line) + ':' +
           std::to_string(found->second);
  };
  if (options.byte_columns_of != nullptr) byte_columns.emplace(*options.byte_columns_of);
  const std::string json_file = options.format == DiagnosticFormat::kJson ? JsonString(file) : "";
  // Causes come first, out of the order of lines that byte columns are read in.
  std::optional<ByteColumns> cause_columns;
  for (const Diagnostic* item : sorted) {
    std::size_t column = item->place.column;
    if (byte_columns) {
      if (!item->cause) {
        column = byte_columns->Of(item->place);
      } else {
        if (!cause_columns) cause_columns.emplace(*options.byte_columns_of);
        column = cause_columns->Of(item->place);
      }
    }
    std::string_view item_file = file;
    std::size_t line = item->place.line;
    std::string message = item->message;
    if (item->other.line != 0) {
      if (const std::size_t at = message.find(kOtherPlace); at != std::string::npos) {
        message.replace(at, kOtherPlace.size(), other_text(item->other));
      }
    }
    if (options.origins != nullptr) {
      const LineOrigins::Origin origin = options.origins->OriginOf(line);
      item_file = origin.file;
      line = origin.line;
      // Chain needs the line in the combined text, so it is given the finding's own line; `line`
      // already holds the one in the origin file.
      if (const std::string chain = options.origins->Chain(item->place.line); !chain.empty()) {
        message += " (" + chain + ")";
      }
    }
    if (options.format == DiagnosticFormat::kJson) {
      out << "{\"file\":" << (options.origins != nullptr ? JsonString(item_file) : json_file)
          << ",\"line\":" << line << ",\"column\":" << column << ",\"severity\":\""
          << SeverityName(item->severity) << "\",\"message\":" << JsonString(message)
          << ",\"hint\":" << (item->hint.empty() ? "null" : JsonString(item->hint)) << "}\n";
      continue;
    }
    out << item_file << ':' << line << ':' << column << ": " << SeverityName(item->severity) << ": "
        << message;
    if (!item->hint.empty()) out << "; " << item->hint;
    out << '\n';
  }
  // With 10,250 findings counted and 10,000 kept, the closing line tells of 250 more.
  const std::size_t total = error_count_ + warning_count_;
  if (total <= items_.size()) return;
  const std::string more = std::to_string(total - items_.size()) + " more findings not shown";
  if (options.format == DiagnosticFormat::kHuman) {
    out << file << ": " << more << '\n';
    return;
  }
  out << "{\"file\":" << json_file << R"(,"line":null,"column":null,"severity":"note","message":)"
      << JsonString(more) << ",\"hint\":null}\n";
}

// In the human form `usage` is written as it stands, so it must bring its own line breaks.
void PrintFailure(std::ostream& out, DiagnosticFormat format, std::string_view file,
                  std::string_view message, std::string_view usage) {
  if (format == DiagnosticFormat::kHuman) {
    if (file.empty()) {
      out << "zedhelp: " << message << '\n';
    } else {
      out << file << ": error: " << message << '\n';
    }
    out << usage;
    return;
  }
  out << "{\"file\":" << (file.empty() ? "null" : JsonString(file))
      << R"(,"line":null,"column":null,"severity":"error","message":)" << JsonString(message)
      << ",\"hint\":null";
  if (!usage.empty()) out << ",\"usage\":" << JsonString(usage);
  out << "}\n";
}

Place DocumentLocator::Locate(std::size_t position) const {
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

// Finding a place can be costly, as a SourceMap may compile the source again for it. Once Full,
// the finding still goes to Error or Warning to be counted, with a placeholder place that Add
// discards.
void Report(Diagnostics& diagnostics, const Locator& locator, Severity severity,
            std::size_t position, std::string message, std::string hint, std::size_t other) {
  // Past the findings kept only the count matters: skip the search for the place.
  const bool kept = !diagnostics.Full();
  if (kept) message += locator.Note(position);
  const Place place = kept ? locator.Locate(position) : Place{};
  const Place other_place = kept && other != SIZE_MAX ? locator.Locate(other) : kNowhere;
  if (severity == Severity::kError) {
    diagnostics.Error(place, std::move(message), std::move(hint), other_place);
  } else {
    diagnostics.Warning(place, std::move(message), std::move(hint), other_place);
  }
}

std::string Thousands(std::size_t number) {
  std::string digits = std::to_string(number);
  // Works from the right, so the places still to come do not shift: 1234567 becomes 1234,567 and
  // then 1,234,567. `at` is signed so that stepping below zero ends the loop.
  for (auto at = static_cast<long>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  }
  return digits;
}

// Fills the table of distances between beginnings of `a` and `b` row by row, keeping three rows. A
// result above `most` means only "too far" and can exceed most + 1: "xyabcd" and "abcdzw" with
// `most` 2 give 4.
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t most) {
  if (a.size() > b.size() + most || b.size() > a.size() + most) return most + 1;
  // Keeps every index within the fixed rows, which hold kComparedLength + 1 cells.
  if (a.size() > kComparedLength || b.size() > kComparedLength) return most + 1;
  using Row = std::array<std::size_t, kComparedLength + 1>;
  // `before`, `row` and `current` are the rows for i - 2, i - 1 and i characters of `a`; the swap
  // case reaches back two rows.
  Row before{}, row{}, current{};
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    std::size_t best = current[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t replace = row[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({row[j] + 1, current[j - 1] + 1, replace});
      // Two swapped neighbours cost one edit: "tilte" and "title" meet this at i = 4, j = 4, where
      // before[2] + 1 gives 1 instead of the 2 that replacing both would cost.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
      best = std::min(best, current[j]);
    }
    // Later rows build on this one without getting smaller than its least cell. That holds for
    // swaps too, since a replacement from the same earlier cell already reaches this row at no
    // greater cost.
    if (best > most) return most + 1;
    // The oldest row ends up in `current`, where the next round overwrites each cell it uses.
    std::swap(before, row);
    std::swap(row, current);
  }
  return row[b.size()];
}

std::string CountLine(std::size_t errors, std::size_t warnings) {
  const auto count = [](std::size_t number, const char* noun) {
    return std::to_string(number) + ' ' + noun + (number == 1 ? "" : "s");
  };
  return count(errors, "error") + ", " + count(warnings, "warning");
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80) {
      char32_t code_point = 0;
      const std::size_t length = DecodeUtf8(text.substr(at), code_point);
      if (length == 0) {
        // One replacement for each undecodable byte, then on by one byte, so valid text after it
        // is kept.
        json += "\\ufffd";
        ++at;
      } else {
        json.append(text, at, length);
        at += length;
      }
      continue;
    }
    ++at;
    if (byte == '"' || byte == '\\') {
      json += '\\';
      json += static_cast<char>(byte);
    } else if (byte == '\n') {
      json += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      json += escaped;
    } else {
      json += static_cast<char>(byte);
    }
  }
  return json + '"';
}

// A backslash is shown as \x5C, so that a \x in the result always begins an escape. The cut counts
// bytes of the input, not what is shown: 41 bytes give the first 40 and "...".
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
