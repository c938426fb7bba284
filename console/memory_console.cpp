// The in-memory console: the shared model with scripted input and a record
// of bells and pauses, for tests. Nothing is ever sent anywhere.
#include "console/memory_console.h"

#include <algorithm>
#include <vector>

#include "console/video_page.h"

namespace console {
namespace {

// Keeps what the scripted console needs beyond the shared model. Pushed keys, reports and decoded
// bytes go into the model's queues, where WaitInput looks for them, and the read-back functions
// look at video memory, the model or this record. One static instance holds it, so settings and
// records last until memory::Reset.
struct Script {
  bool mouse_available = true;
  std::vector<memory::BeepRecord> beeps;
  long paused_ms = 0;
  int lines = kRows;
  KeyDecoder decoder;
};

Script& TheScript() {
  static Script script;
  return script;
}

}  // namespace

namespace model {
void PageChanged() {}
void PumpInput() {}
}  // namespace model

// The script is left alone, so a line count or mouse setting made beforehand still holds.
// rows_above is set after the reset, so the reset cannot undo it.
Error Start() {
  model::Reset();
  model::Get().rows_above = PageRowsAbove(TheScript().lines);
  return Error::kOk;
}

void Stop() {}

bool MouseAvailable() { return TheScript().mouse_available; }

// Never blocks: with the queue empty nothing more can come, so the caller gets a hangup instead of
// waiting for ever.
Error WaitInput() { return model::InputWaiting() ? Error::kOk : Error::kHangup; }

void FlushIfDue() {}

void Beep(int hertz, float ticks) { TheScript().beeps.push_back({hertz, ticks}); }

void Pause(int milliseconds) { TheScript().paused_ms += milliseconds; }

void SetLineEditing(bool editing) { model::Get().line_editing = editing; }

namespace memory {

void Reset() {
  model::Reset();
  // A new decoder also forgets held mouse buttons, an open paste and mode reports.
  TheScript() = Script{};
}

void PushKey(Key key) {
  InputEvent event;
  event.key = key;
  model::Queue(event);
}

void PushMouse(MouseReport report) {
  InputEvent event;
  event.kind = InputEvent::Kind::kMouse;
  event.mouse = report;
  model::Queue(event);
}

void PushTerminalBytes(std::string_view bytes) {
  InputEvent events[KeyDecoder::kMaxEvents];
  KeyDecoder& decoder = TheScript().decoder;
  for (const char c : bytes) {
    // Time 0 will do, since the decoder uses it only for Deadline, which is not asked here.
    const int n = decoder.Feed(static_cast<std::uint8_t>(c), 0, events);
    for (int i = 0; i < n; ++i) model::Queue(events[i]);
  }
  // Each call ends as if input had paused: a trailing ESC becomes key 27, and a sequence split
  // over two calls is not joined.
  const int n = decoder.Pause(events);
  for (int i = 0; i < n; ++i) model::Queue(events[i]);
}

void SetMouseAvailable(bool available) { TheScript().mouse_available = available; }

void SetLines(int lines) {
  TheScript().lines = lines;
  model::Get().rows_above = PageRowsAbove(lines);
}

std::string ShownRow(int row) {
  const int lines = TheScript().lines;
  if (row < 1 || row > std::min(lines, kRows) || lines < kLeastRows) return {};
  // At 23 lines, row 1 is page row 2.
  return ScreenRow(row + PageRowsAbove(lines));
}

std::string ScreenText(int row, int column, int length) {
  std::string text;
  // Stops at the last column: column 78 with length 5 gives three bytes.
  for (int c = column; c < column + length && c <= kColumns; ++c) {
    text.push_back(static_cast<char>(Character(row, c)));
  }
  return text;
}

std::string ScreenRow(int row) { return ScreenText(row, 1, kColumns); }

std::uint8_t Character(int row, int column) {
  return VideoPeek((row - 1) * kRowBytes + (column - 1) * 2);
}

std::uint8_t Attribute(int row, int column) {
  // A cell is its character, then its attribute: row 2, column 3 has them at kRowBytes + 4 and +
  // 5.
  return VideoPeek((row - 1) * kRowBytes + (column - 1) * 2 + 1);
}

CursorState Cursor() {
  const model::Model& m = model::Get();
  return {m.row, m.column, m.cursor_visible, m.cursor_start, m.cursor_stop};
}

int Foreground() { return model::Get().foreground; }
int Background() { return model::Get().background; }

const std::vector<BeepRecord>& Beeps() { return TheScript().beeps; }
long PausedMilliseconds() { return TheScript().paused_ms; }
bool PasteMode() { return model::Get().line_editing; }

// A wheel notch counts as three, one for each key.
std::size_t PendingInput() { return model::Get().key_count + model::Get().report_count; }

Pointer PointerState() {
  const model::Model& m = model::Get();
  return {m.pointer_shown, m.pointer_row, m.pointer_column};
}

}  // namespace memory
}  // namespace console
