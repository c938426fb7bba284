// Topic lookup: the first heading marker followed by the wanted name, read
// in search windows of 16,000 bytes whose starts lie 15,900 bytes apart.
// Window k holds document positions 1 + 15,900k to 16,000 + 15,900k; the
// 100-byte overlap means a heading with a name of up to 100 bytes lies whole
// in the first window that reaches its last byte, so the result is that of
// searching the document in one piece. Position 0 (the title's first byte)
// is in no window.
#include "help/page/topic_lookup.h"

#include <array>
#include <cstring>
#include <span>

#include "console/console.h"
#include "help/state/screen_layout.h"
#include "help/state/texts.h"
#include "help/windows/message_windows.h"

namespace help {
namespace {

constexpr std::size_t kNoHeading = static_cast<std::size_t>(-1);

// The 0-based index in `window` of the first heading marker followed by the
// whole of `name`, or kNoHeading. Headings are rare in a document, so
// memchr for the marker does nearly all the scanning.
std::size_t FindHeading(std::span<const std::uint8_t> window, std::string_view name) {
  const std::size_t pattern_length = name.size() + 1;
  if (window.size() < pattern_length) return kNoHeading;
  const std::uint8_t* const begin = window.data();
  const std::uint8_t* const last = begin + (window.size() - pattern_length);
  for (const std::uint8_t* at = begin; at <= last; ++at) {
    at = static_cast<const std::uint8_t*>(
        std::memchr(at, format::kHeadingMarker, static_cast<std::size_t>(last - at) + 1));
    if (at == nullptr) return kNoHeading;
    if (std::memcmp(at + 1, name.data(), name.size()) == 0) {
      return static_cast<std::size_t>(at - begin);
    }
  }
  return kNoHeading;
}

// One buffer whatever the document's size; kept, so a search allocates nothing.
constinit std::array<std::uint8_t, format::kSearchWindowBytes> search_window{};

// Sets TopicOffset and ExpectedLines from the first heading of `name` in
// the document; false when there is none. A window that cannot be read is
// an error for the trap and holds no heading.
bool SearchDocument(ViewState& state, std::string_view name) {
  const auto name_length = static_cast<std::int64_t>(name.size());
  for (std::int64_t start = 1; format::kDocumentBase + start <= state.DocumentFile.Length();
       start += format::kSearchWindowStep) {
    console::FlushIfDue();
    std::size_t got = 0;
    const format::FileError read =
        state.DocumentFile.ReadBlock(format::kDocumentBase + start, search_window, got);
    if (read != format::FileError::kOk) {
      RecordError(state, ErrorNumberFor(read));
      continue;
    }
    const std::size_t hit = FindHeading({search_window.data(), got}, name);
    if (hit == kNoHeading) continue;

    const std::int64_t marker = start + static_cast<std::int64_t>(hit);
    state.TopicOffset = marker + name_length + 3;
    // The count byte may lie past this window's end. Reading it through the
    // file's block buffer also brings in the bytes the loader reads next.
    std::uint8_t count = 0;
    const format::FileError count_read =
        state.DocumentFile.ReadByte(format::kDocumentBase + marker + name_length + 1, count);
    if (count_read != format::FileError::kOk) {
      RecordError(state, ErrorNumberFor(count_read));
    } else {
      state.ExpectedLines = count;
    }
    return true;
  }
  return false;
}

void ShowSearching(ViewState& state) {
  DrawWindow(state, kMessageLeft, kMessageTop, kMessageRight, kMessageBottom, kSearchingColor, {});
  WindowPrintCentered(state, kSearchingText);
}

}  // namespace

void FindTopic(ViewState& state, std::string_view name, int& not_found) {
  ShowSearching(state);
  if (SearchDocument(state, name)) return;

  DrawWindow(state, kMessageLeft, kMessageTop, kMessageRight, kMessageBottom, kNotFoundColor, {});
  WindowPrintCentered(state, kNotFoundText);
  not_found = 1;
}

void FindTopicAt(ViewState& state, std::int64_t heading) {
  ShowSearching(state);
  format::HeadingLineReader line;
  for (std::int64_t position = heading + 1;; ++position) {
    std::uint8_t byte = 0;
    const format::FileError read =
        state.DocumentFile.ReadByte(format::kDocumentBase + position, byte);
    if (read != format::FileError::kOk) {
      RecordError(state, ErrorNumberFor(read));
      return;
    }
    switch (line.Next(byte)) {
      case format::HeadingLineReader::State::kReading:
        // Past the end only code 0 comes: no line end, so no heading there.
        if (format::kDocumentBase + position > state.DocumentFile.Length()) {
          RecordError(state, kIllegalFunctionCall);
          return;
        }
        continue;
      case format::HeadingLineReader::State::kBroken:
        RecordError(state, kIllegalFunctionCall);
        return;
      case format::HeadingLineReader::State::kDone:
        state.TopicOffset = heading + line.NameLength() + 3;
        state.ExpectedLines = line.Count();
        return;
    }
  }
}

}  // namespace help
