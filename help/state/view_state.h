// The view state: everything the viewer's parts share, in one struct that
// main owns and passes by reference. Names are the viewer's own
// (CurrentTopic, TopLine, LinkTable...), so each is found by grep.
//
// Every table has a fixed capacity; the viewer allocates nothing once it
// runs. Every member starts at zero, so the viewer's one ViewState is
// constant-initialised in zeroed static storage and a page of its tables
// is touched only when a topic fills it. Texts are code-page-437 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "format/document_format.h"

namespace help {

// The part of `text` from `at` for at most `length` bytes; empty when `at`
// lies past its end. It stands in for substr, whose out-of-range throw is
// the only thing that would tie the viewer to the C++ runtime library.
constexpr std::string_view Slice(std::string_view text, std::size_t at,
                                 std::size_t length = std::string_view::npos) {
  if (at >= text.size()) return {};
  const std::size_t rest = text.size() - at;
  return {text.data() + at, length < rest ? length : rest};
}

// A text of at most Capacity bytes. Append fails, changing nothing, when
// the result would not fit.
template <std::size_t Capacity>
class FixedText {
 public:
  FixedText() = default;
  FixedText(const FixedText& other) { Assign(other.View()); }
  FixedText& operator=(const FixedText& other) {
    if (this != &other) Assign(other.View());
    return *this;
  }

  std::string_view View() const { return {bytes_.data(), size_}; }
  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  void Clear() { size_ = 0; }

  // Copies `text`, cut to the capacity.
  void Assign(std::string_view text) {
    size_ = text.size() < Capacity ? text.size() : Capacity;
    // An empty view may have no data at all, which memcpy must not see.
    if (size_ > 0) std::memcpy(bytes_.data(), text.data(), size_);
  }
  [[nodiscard]] bool Append(std::string_view text) {
    if (text.size() > Capacity - size_) return false;
    if (text.empty()) return true;
    std::memcpy(bytes_.data() + size_, text.data(), text.size());
    size_ += text.size();
    return true;
  }
  [[nodiscard]] bool Append(char c) { return Append(std::string_view(&c, 1)); }
  void DropLast() {
    if (size_ > 0) --size_;
  }

  bool operator==(std::string_view text) const { return View() == text; }

 private:
  std::array<char, Capacity> bytes_{};
  std::size_t size_ = 0;
};

// A topic name (a link's text, the command tail, an entry of the history).
using Name = FixedText<format::kMaxLineLength>;

// The lines of one topic, 1 to LineCount, kept end to end in one arena:
// only the last line ever grows, so each line is a start and a length.
class TopicText {
 public:
  std::string_view Line(int number) const {
    return {bytes_.data() + start_[static_cast<std::size_t>(number)],
            length_[static_cast<std::size_t>(number)]};
  }
  int Length(int number) const { return length_[static_cast<std::size_t>(number)]; }
  // Makes line `number` (1 to kMaxTopicLines) empty, starting after the
  // line before it.
  void BeginLine(int number);
  // Appends one byte to line `number`, which must be the last begun; false
  // when the line is at kMaxLineLength.
  [[nodiscard]] bool AppendTo(int number, char byte);

 private:
  static constexpr std::size_t kArenaBytes =
      static_cast<std::size_t>(format::kMaxTopicLines) * format::kMaxLineLength;
  std::array<char, kArenaBytes> bytes_{};
  std::array<std::uint32_t, format::kMaxTopicLines + 1> start_{};
  std::array<std::uint16_t, format::kMaxTopicLines + 1> length_{};
};

struct LinkEntry {
  Name name;       // the target topic, also the text shown
  int column = 0;  // 1-based, within the stored line
  int line = 0;    // topic line of the closing marker
};

// Error numbers the error trap stores in LastError.
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOutOfStringSpace = 14,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kBadFileNumber = 52,
  kDeviceUnavailable = 68,
};

struct ViewState {
  // Start-up.
  Name StartTopic;
  FixedText<format::kMaxLineLength> StatusLine;
  format::ProgramFile DocumentFile;

  // Navigation.
  Name CurrentTopic;
  std::array<Name, 21> HistoryStack;
  int HistoryDepth = 0;  // the main loop starts it at -1
  int TopLine = 0;
  int SelectedLink = 0;
  int LinkCount = 0;

  // The topic on show.
  std::int64_t TopicOffset = 0;
  int ExpectedLines = 0;
  TopicText TopicLines;
  int LineCount = 0;
  std::array<LinkEntry, format::kMaxTopicLinks + 1> LinkTable;  // entry 0 unused

  // The current message window. Single precision, colour and row alike:
  // the window arithmetic must round as single-precision numbers do, or
  // borders and centred titles land one cell off.
  float WindowLeft = 0, WindowTop = 0, WindowRight = 0, WindowColor = 0, WindowLine = 0;

  // The mouse as of the last poll.
  std::int16_t MouseRow = 0, MouseColumn = 0, LeftButton = 0, RightButton = 0;

  // The error trap's record: 0, or the number of the last caught failure.
  int LastError = 0;
};

// The error trap: records a failure of file, device, text or screen work.
// The caller abandons the failing step and goes on with the next one.
void RecordError(ViewState& state, int error_number);

// The error number for a failure of the document file.
int ErrorNumberFor(format::FileError error);

}  // namespace help
