// An editable line of code-page-437 bytes with a cursor, the usual editing
// keys and a history of earlier entries, shown on one row of a window.
//
// The line holds at most kCapacity bytes and shows `shown_width` cells of
// them; a longer text scrolls so the cursor stays in view. The cursor
// stands before byte cursor() (0 to the text's length). Nothing is
// allocated: the text and the history have fixed room, so a paste of any
// length is cut to the room and the rest is dropped.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "console/console.h"
#include "help/state/view_state.h"

namespace help {

class LineEditor {
 public:
  static constexpr std::size_t kCapacity = 255;
  // Earlier entries kept for Up and Down; the oldest goes first.
  static constexpr int kHistoryEntries = 24;

  // What a key did to the line.
  enum class Edit {
    kIgnored,    // not an editing key: the caller acts on it (ENTER, ESC, TAB...)
    kMoved,      // the cursor moved, the text is the same
    kChanged,    // the text changed
    kRefused,    // a character the line cannot take: the caller beeps
    kUnchanged,  // an editing key with nothing to do (Left at the start...)
  };

  explicit LineEditor(int shown_width) : shown_width_(shown_width < 2 ? 2 : shown_width) {}

  // Takes one key: a character 32-255 is put in at the cursor; BACKSPACE,
  // Delete, Ctrl-U (clear), Ctrl-W (the word before the cursor), Left,
  // Right, Home and End edit and move; Up and Down step through the
  // history. A character past the room is kRefused once, then kUnchanged
  // until something else is done, so a long paste beeps once.
  Edit Take(console::Key key);

  // Up and Down without the key: older or newer history entries. The
  // text being typed comes back past the newest.
  Edit Older();
  Edit Newer();

  std::string_view Text() const { return {bytes_.data(), length_}; }
  std::size_t Cursor() const { return cursor_; }
  // The first byte shown in the first cell.
  std::size_t FirstShown() const { return first_shown_; }

  // Replaces the text (cut to the room), the cursor at its end.
  void Assign(std::string_view text);
  void Clear() { Assign({}); }

  // Keeps the text as the newest history entry (an empty text, or one
  // equal to the newest, is not kept again) and stops browsing.
  void Remember();

  // Writes the shown cells at the console cursor in the current colours,
  // padded with blanks to the shown width; leaves the console cursor
  // where the line's cursor shows, so a visible cursor marks it.
  void Draw(int row, int column) const;

 private:
  using Entry = FixedText<kCapacity>;

  Edit Insert(char byte);
  Edit Erase(std::size_t from, std::size_t to);
  Edit MoveTo(std::size_t position);
  Edit Recall(int entry);
  void KeepCursorShown();

  int shown_width_;
  std::array<char, kCapacity> bytes_{};
  std::size_t length_ = 0;
  std::size_t cursor_ = 0;
  std::size_t first_shown_ = 0;
  bool refusing_full_ = false;

  std::array<Entry, kHistoryEntries> history_;
  int history_count_ = 0;
  // -1 while typing; otherwise the entry shown, 0 the newest.
  int browsing_ = -1;
  Entry draft_;  // what was typed before browsing began
};

}  // namespace help
