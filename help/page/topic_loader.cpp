// Topic loader: reads the topic after its heading line byte by byte through
// the shared TopicScanner into TopicLines and LinkTable, with a progress
// bar on the search window's row, then draws the empty topic window.
//
// The tables have fixed room (500 lines, 50 links, 32,767 bytes a line).
// A topic with more lines or links is read to its end, and what does not
// fit is not stored; a line that would pass its room is an error for the
// trap, which ends the read at the next byte as every other failure does.
#include "help/page/topic_loader.h"

#include <algorithm>

#include "console/console.h"
#include "console/rounding.h"
#include "help/page/topic_lookup.h"
#include "help/state/screen_layout.h"
#include "help/windows/input_wait.h"
#include "help/windows/message_windows.h"
#include "mouse/mouse.h"

namespace help {
namespace {

// The mouse driver's "position and buttons" request, which does not show
// its cursor.
constexpr std::int16_t kMouseStateFunction = 3;

constexpr int kFullPercentage = 100;

// Throws away keys until one comes; false when no more input can come. The
// mouse driver is asked for its state between tries, so that the terminal's
// mouse reports reach it (a release is not lost) and no waiting report
// keeps the wait from blocking; the answer is not looked at.
bool WaitForKey() {
  return WaitUntil([] {
    if (!console::ReadKey().Empty()) return true;
    std::int16_t function = kMouseStateFunction, buttons = 0, x = 0, y = 0;
    mouse::CallMouseDriver(function, buttons, x, y);
    return false;
  });
}

// The bar after a line end: its whole length is drawn again from the bar's
// column each time the percentage rises. It never grows past the length of
// 100 %: a topic longer than its count byte says would otherwise run the
// bar off the search window's row, and since each redraw starts on the
// row where the last one ended, down over the backdrop and the status row,
// which nothing draws again.
class ProgressBar {
 public:
  explicit ProgressBar(int expected_lines) : expected_lines_(expected_lines) {}

  void Update(int line_count) {
    if (expected_lines_ <= 0) return;  // no count to measure against
    const int percentage = line_count * 100 / expected_lines_;
    if (percentage <= highest_) return;
    highest_ = percentage;
    // In double: the float quotient of 20 by the divisor rounds up to 7.0,
    // where 20 % must give 6 cells.
    const auto cells = static_cast<int>(
        console::RoundDown(static_cast<double>(std::min(percentage, kFullPercentage)) /
                           static_cast<double>(kProgressDivisor)));
    console::Locate(console::kKeep, kProgressColumn);
    console::SetColor(kProgressForeground);
    PrintRun(kProgressGlyph, cells);
  }

 private:
  int expected_lines_;
  int highest_ = 0;
};

// The link that just closed on the current line. Its name is the line from
// the link's column on; for an underscore link, a run of "_" one shorter
// than that (empty when the line is shorter still).
void RecordLink(ViewState& state, const format::TopicScanner& scanner) {
  if (state.LinkCount >= format::kMaxTopicLinks) return;
  const std::string_view line = state.TopicLines.Line(state.LineCount);
  const std::size_t column = scanner.ClosedLinkColumn();
  LinkEntry& entry = state.LinkTable[static_cast<std::size_t>(++state.LinkCount)];
  entry.column = static_cast<int>(column);
  entry.line = state.LineCount;
  entry.name.Clear();
  if (!scanner.ClosedLinkIsUnderscore()) {
    entry.name.Assign(Slice(line, column - 1));
    return;
  }
  for (std::size_t i = column; i < line.size(); ++i) {
    if (!entry.name.Append('_')) return;
  }
}

// Reads the topic from the byte after TopicOffset to its end. False when a
// failure stopped the read: the lines and links so far stay.
bool ReadTopic(ViewState& state) {
  state.LineCount = 1;
  state.TopicLines.BeginLine(1);
  format::TopicScanner scanner;
  ProgressBar bar(state.ExpectedLines);
  // Past the 500th line, bytes are read to the topic's end and dropped.
  bool lines_full = false;
  std::size_t dropped_line_length = 0;
  std::int64_t position = state.TopicOffset;

  for (;;) {
    ++position;
    std::uint8_t byte = 0;
    const format::FileError read =
        state.DocumentFile.ReadByte(format::kDocumentBase + position, byte);
    if (read != format::FileError::kOk) RecordError(state, ErrorNumberFor(read));
    if (state.LastError != 0) return false;

    const std::size_t line_length =
        lines_full ? dropped_line_length
                   : static_cast<std::size_t>(state.TopicLines.Length(state.LineCount));
    switch (scanner.Next(byte, line_length)) {
      case format::TopicStep::kStore:
        if (!lines_full) {
          if (!state.TopicLines.AppendTo(state.LineCount, static_cast<char>(byte))) {
            RecordError(state, kOutOfStringSpace);
          }
        } else if (dropped_line_length == format::kMaxLineLength) {
          // As a stored line would: past the file's end code 0 comes for
          // ever, and only a full line ends a topic that never closes.
          RecordError(state, kOutOfStringSpace);
        } else {
          ++dropped_line_length;
        }
        break;
      case format::TopicStep::kDrop:
        break;
      case format::TopicStep::kNewLine:
        ++position;  // the byte after the line end goes unread
        dropped_line_length = 0;
        if (state.LineCount == format::kMaxTopicLines) {
          lines_full = true;
        } else {
          state.TopicLines.BeginLine(++state.LineCount);
        }
        bar.Update(state.LineCount);
        break;
      case format::TopicStep::kLinkClosed:
        if (!lines_full) RecordLink(state, scanner);
        break;
      case format::TopicStep::kDone:
        return true;
    }
  }
}

void BeginLoad(ViewState& state) {
  state.LastError = 0;
  state.SelectedLink = 0;
  state.LinkCount = 0;
}

// The read from TopicOffset, its first link selected, and, when nothing
// failed, the topic window.
void ReadAndFrame(ViewState& state, std::string_view name) {
  const bool read = ReadTopic(state);
  state.SelectedLink = state.LinkCount > 0 ? 1 : 0;
  if (!read) return;
  DrawWindow(state, kTopicWindowLeft, kTopicWindowTop, kTopicWindowRight, kTopicWindowBottom,
             kTopicWindowColor, name);
  console::Locate(kTextTop, kTextLeft);
  console::SetColor(kTextForeground, kTextBackground);
}

}  // namespace

bool LoadTopic(ViewState& state, Name& name) {
  BeginLoad(state);
  int not_found = 0;
  FindTopic(state, name.View(), not_found);
  if (not_found == 1) {
    if (!WaitForKey()) return false;
    if (state.HistoryDepth <= 0) return false;  // the start topic itself is missing
    // The main loop pushed the missing name; drop it and read the topic shown
    // before, whose place TopicOffset still holds.
    name = state.HistoryStack[static_cast<std::size_t>(state.HistoryDepth - 1)];
    --state.HistoryDepth;
  }

  ReadAndFrame(state, name.View());
  return true;
}

void LoadTopicAt(ViewState& state, std::string_view name, std::int64_t heading) {
  BeginLoad(state);
  FindTopicAt(state, heading);
  ReadAndFrame(state, name);
}

}  // namespace help
