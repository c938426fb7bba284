// The console operations on the shared model. The page is the truth: the
// terminal implementation only ever shows it, and tests read it back.
#include "console/video_page.h"

#include <algorithm>

namespace console {
namespace model {

namespace {
// Static storage leaves this all zero, and rows and columns count from 1, so Reset must run before
// any cell is written: row 0 would give an offset before the page.
constinit Model the_model{};
}

Model& Get() { return the_model; }

// Assigning a fresh Model also empties both queues and zeroes line_editing and rows_above, so
// values for those must be set after this call, not before.
void Reset() {
  the_model = Model{};
  the_model.row = the_model.column = 1;
  the_model.cursor_visible = true;
  the_model.cursor_start = 7;
  the_model.cursor_stop = 8;
  the_model.foreground = 7;
  the_model.pointer_row = the_model.pointer_column = 1;
  // A cell is two bytes, character then attribute; 0x07 is what CurrentAttribute gives for the
  // start colours, 7 on 0.
  for (int offset = 0; offset < kVideoPageBytes; offset += 2) {
    the_model.page[static_cast<std::size_t>(offset)] = ' ';
    the_model.page[static_cast<std::size_t>(offset) + 1] = 0x07;
  }
  the_model.row_changed.fill(true);
}

void Queue(const InputEvent& event) {
  Model& m = the_model;
  if (event.kind == InputEvent::Kind::kKey) {
    if (m.key_count == kKeyQueueCapacity) return;
    // The queues are rings: with key_head 250 and 10 keys held, the new key goes to slot 260 % 256
    // = 4.
    m.keys[(m.key_head + m.key_count) % kKeyQueueCapacity] = event.key;
    ++m.key_count;
    return;
  }
  if (m.report_count > 0) {
    MouseReport& newest = m.reports[(m.report_head + m.report_count - 1) % kMouseQueueCapacity];
    // Motion with the same buttons adds nothing a poll could see but the
    // newest position.
    if (newest.buttons == event.mouse.buttons || m.report_count == kMouseQueueCapacity) {
      newest = event.mouse;
      return;
    }
  }
  // There is room here, since a full queue was merged into its newest report above.
  m.reports[(m.report_head + m.report_count) % kMouseQueueCapacity] = event.mouse;
  ++m.report_count;
}

// Looks only at what is already queued; it does not call PumpInput.
bool InputWaiting() { return the_model.key_count > 0 || the_model.report_count > 0; }

}  // namespace model

namespace {

// Packs the colours into one byte: blink in bit 7, background in bits 4 to 6, foreground in bits 0
// to 3. Foreground 31 on background 1 gives 0x80 | 0x10 | 0x0F = 0x9F.
std::uint8_t CurrentAttribute() {
  const model::Model& m = model::Get();
  const int blink = m.foreground >= 16 ? 0x80 : 0;
  return static_cast<std::uint8_t>(blink | ((m.background & 7) << 4) | (m.foreground & 15));
}

// Writes one cell; true when it now differs from what it held. Only a row
// that really changed is sent again: the viewer redraws its scroll bar and
// links on every key, mostly with the cells they already hold.
bool PutCell(std::uint8_t character) {
  model::Model& m = model::Get();
  if (m.past_end) return false;
  const auto offset = static_cast<std::size_t>((m.row - 1) * kRowBytes + (m.column - 1) * 2);
  const std::uint8_t attribute = CurrentAttribute();
  const bool changed = m.page[offset] != character || m.page[offset + 1] != attribute;
  if (changed) {
    m.page[offset] = character;
    m.page[offset + 1] = attribute;
    m.row_changed[static_cast<std::size_t>(m.row - 1)] = true;
  }
  // The cursor moves on even when the cell was left as it was.
  if (m.column < kColumns) {
    ++m.column;
  } else if (m.row < kRows) {
    m.column = 1;
    ++m.row;
  } else {
    m.past_end = true;  // the page never scrolls
  }
  return changed;
}

}  // namespace

void Locate(int row, int column, int visible, int start, int stop) {
  model::Model& m = model::Get();
  if (row != kKeep) m.row = std::clamp(row, 1, kRows);
  if (column != kKeep) m.column = std::clamp(column, 1, kColumns);
  // Naming either coordinate lets text be written again after the last cell was filled, even if
  // the position is the same.
  if (row != kKeep || column != kKeep) m.past_end = false;
  if (visible != kKeep) m.cursor_visible = visible != 0;
  if (start != kKeep) m.cursor_start = start & 31;
  if (stop != kKeep) m.cursor_stop = stop & 31;
}

void SetColor(int foreground, int background) {
  model::Model& m = model::Get();
  // Five bits are kept, as 16 and above mean blinking: 20 is colour 4, blinking.
  if (foreground != kKeep) m.foreground = foreground & 31;
  if (background != kKeep) m.background = background & 7;
}

// Every byte fills a cell, control codes included. PageChanged is called at most once, after the
// whole text, not per cell.
void PrintText(std::string_view text) {
  bool changed = false;
  for (const char c : text) changed |= PutCell(static_cast<std::uint8_t>(c));
  if (changed) model::PageChanged();
}

void PrintLine(std::string_view text) {
  PrintText(text);
  model::Model& m = model::Get();
  // Text that ends in the last column has already wrapped, so this step leaves an empty row behind
  // it. On the last row the cursor stays there, and the next text overwrites that row.
  if (!m.past_end && m.row < kRows) ++m.row;
  m.column = 1;
  m.past_end = false;
}

int CursorColumn() { return model::Get().column; }
int CursorRow() { return model::Get().row; }

void ClearScreen() {
  model::Model& m = model::Get();
  const std::uint8_t attribute = CurrentAttribute();
  for (std::size_t offset = 0; offset < m.page.size(); offset += 2) {
    m.page[offset] = ' ';
    m.page[offset + 1] = attribute;
  }
  // Marks every row without comparing, unlike PutCell.
  m.row_changed.fill(true);
  m.row = 1;
  m.column = 1;
  m.past_end = false;
  model::PageChanged();
}

Key ReadKey() {
  model::PumpInput();
  model::Model& m = model::Get();
  if (m.key_count == 0) return Key{};
  // Copied out before the head moves on, which frees the slot for Queue.
  const Key key = m.keys[m.key_head];
  m.key_head = (m.key_head + 1) % model::kKeyQueueCapacity;
  --m.key_count;
  // Chosen here, not when decoded: keys typed ahead of a window opening
  // or closing mean what they mean where they are read.
  if (key.length == 1 && key.code[1] != 0 && !m.line_editing) return ExtendedKey(key.code[1]);
  return key;
}

bool TakeMouseReport(MouseReport& report) {
  model::PumpInput();
  model::Model& m = model::Get();
  // `report` is left untouched when nothing is queued.
  if (m.report_count == 0) return false;
  report = m.reports[m.report_head];
  // Added on taking, not on queueing, so the current rows_above applies: terminal row 3 with 5
  // rows above is page row 8.
  report.row = static_cast<std::int16_t>(report.row + m.rows_above);
  m.report_head = (m.report_head + 1) % model::kMouseQueueCapacity;
  --m.report_count;
  return true;
}

void ShowPointer(int row, int column) {
  model::Model& m = model::Get();
  const int new_row = std::clamp(row, 1, kRows);
  const int new_column = std::clamp(column, 1, kColumns);
  if (m.pointer_shown && m.pointer_row == new_row && m.pointer_column == new_column) return;
  // The pointer is not part of the page, so the row it leaves must be marked too, or its old image
  // would stay.
  if (m.pointer_shown) m.row_changed[static_cast<std::size_t>(m.pointer_row - 1)] = true;
  m.pointer_shown = true;
  m.pointer_row = new_row;
  m.pointer_column = new_column;
  m.row_changed[static_cast<std::size_t>(new_row - 1)] = true;
}

void HidePointer() {
  model::Model& m = model::Get();
  if (!m.pointer_shown) return;
  m.pointer_shown = false;
  m.row_changed[static_cast<std::size_t>(m.pointer_row - 1)] = true;
}

// Even offsets hold characters, odd ones attributes; an offset outside the page reads as 0.
std::uint8_t VideoPeek(int offset) {
  if (offset < 0 || offset >= kVideoPageBytes) return 0;
  return model::Get().page[static_cast<std::size_t>(offset)];
}

void VideoPoke(int offset, std::uint8_t value) {
  if (offset < 0 || offset >= kVideoPageBytes) return;
  model::Model& m = model::Get();
  std::uint8_t& byte = m.page[static_cast<std::size_t>(offset)];
  if (byte == value) return;
  byte = value;
  // Whole division gives the row's index from 0, matching row_changed.
  m.row_changed[static_cast<std::size_t>(offset / kRowBytes)] = true;
  model::PageChanged();
}

const char* ErrorText(Error error) {
  switch (error) {
    case Error::kOk:
      return "no error";
    case Error::kNotATerminal:
      return "standard input and output must be a terminal";
    case Error::kNoTerminalType:
      return "the terminal type is unknown or cannot position the cursor (set TERM)";
    case Error::kTerminalSetup:
      return "the terminal cannot be set up for full-screen use";
    case Error::kHangup:
      return "the terminal has gone away";
  }
  // Reached only by a value outside the enumerators.
  return "unknown error";
}

}  // namespace console
