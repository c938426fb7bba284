// The console model both implementations share: the video page, the
// cursor, the colours, and the queues of decoded input. Internal to
// console/.
#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"
#include "console/key_decoder.h"

namespace console::model {

inline constexpr std::size_t kKeyQueueCapacity = 256;
inline constexpr std::size_t kMouseQueueCapacity = 64;

// All zero until Reset gives it its start values: a model of start values
// would cost its 5 KB in the program file.
struct Model {
  std::array<std::uint8_t, kVideoPageBytes> page;
  // Rows changed since the last send (index 0 = row 1).
  std::array<bool, kRows> row_changed;
  int row, column;
  // Set after a write to the last cell of row 25: further text is dropped.
  bool past_end;
  bool cursor_visible;
  int cursor_start, cursor_stop;
  int foreground, background;

  std::array<Key, kKeyQueueCapacity> keys;
  std::size_t key_head, key_count;
  std::array<MouseReport, kMouseQueueCapacity> reports;
  std::size_t report_head, report_count;

  bool pointer_shown;
  int pointer_row, pointer_column;
  bool line_editing;  // SetLineEditing

  // The page rows above the terminal's top row (PageRowsAbove): a mouse
  // report's row is the terminal's, and is taken as the page's below them.
  int rows_above;
};

Model& Get();

// Resets page, cursor, colours, queues and pointer to their start values.
void Reset();

// Queues decoded input. A full key queue drops the new key; a full report
// queue merges motion into the newest report, so button changes survive.
void Queue(const InputEvent& event);
bool InputWaiting();

// Called by the model after every change of the page; each implementation
// decides whether the change must be sent now.
void PageChanged();

// Called before input is taken from the queues: the terminal reads what
// has arrived, without waiting.
void PumpInput();

}  // namespace console::model
