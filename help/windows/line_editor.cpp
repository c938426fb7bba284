// The editable line: the text in a fixed array with the cursor as an index
// into it, and the history newest first, shifted down by one on each entry
// kept (a few kilobytes moved once per search, never per key).
#include "help/windows/line_editor.h"

#include <algorithm>
#include <cstring>

#include "help/windows/message_windows.h"

namespace help {
namespace {

constexpr char kBlank = ' ';
// Below this, bytes are control keys, not characters.
constexpr std::uint8_t kFirstCharacter = 32;

}  // namespace

LineEditor::Edit LineEditor::Take(console::Key key) {
  // A paste past the room beeps once: only the first byte refused says so.
  const bool was_refusing = refusing_full_;
  refusing_full_ = false;
  if (key.length == 1) {
    const std::uint8_t c = key.code[0];
    if (c == console::kBackspace)
      return cursor_ == 0 ? Edit::kUnchanged : Erase(cursor_ - 1, cursor_);
    if (c == console::kCtrlU) return Erase(0, length_);
    if (c == console::kCtrlW) {
      std::size_t start = cursor_;
      while (start > 0 && bytes_[start - 1] == kBlank) --start;
      while (start > 0 && bytes_[start - 1] != kBlank) --start;
      return Erase(start, cursor_);
    }
    if (c < kFirstCharacter) return Edit::kIgnored;
    if (length_ < kCapacity) return Insert(static_cast<char>(c));
    refusing_full_ = true;
    return was_refusing ? Edit::kUnchanged : Edit::kRefused;
  }
  if (key.length != 2 || key.code[0] != 0) return Edit::kIgnored;
  switch (key.code[1]) {
    case console::kScanLeft:
      return cursor_ == 0 ? Edit::kUnchanged : MoveTo(cursor_ - 1);
    case console::kScanRight:
      return cursor_ == length_ ? Edit::kUnchanged : MoveTo(cursor_ + 1);
    case console::kScanHome:
      return MoveTo(0);
    case console::kScanEnd:
      return MoveTo(length_);
    case console::kScanDelete:
      return cursor_ == length_ ? Edit::kUnchanged : Erase(cursor_, cursor_ + 1);
    case console::kScanUp:
      return Older();
    case console::kScanDown:
      return Newer();
    case console::kScanUnknownCharacter:
      return Edit::kRefused;
    default:
      return Edit::kIgnored;
  }
}

LineEditor::Edit LineEditor::Insert(char byte) {
  std::memmove(bytes_.data() + cursor_ + 1, bytes_.data() + cursor_, length_ - cursor_);
  bytes_[cursor_] = byte;
  ++length_;
  ++cursor_;
  browsing_ = -1;
  KeepCursorShown();
  return Edit::kChanged;
}

LineEditor::Edit LineEditor::Erase(std::size_t from, std::size_t to) {
  if (from >= to) return Edit::kUnchanged;
  std::memmove(bytes_.data() + from, bytes_.data() + to, length_ - to);
  length_ -= to - from;
  cursor_ = from;
  browsing_ = -1;
  KeepCursorShown();
  return Edit::kChanged;
}

LineEditor::Edit LineEditor::MoveTo(std::size_t position) {
  if (position == cursor_) return Edit::kUnchanged;
  cursor_ = position;
  KeepCursorShown();
  return Edit::kMoved;
}

void LineEditor::KeepCursorShown() {
  const auto width = static_cast<std::size_t>(shown_width_);
  // No blank room on the right while text lies hidden on the left; the
  // cursor behind the last byte needs a cell of its own.
  const std::size_t widest_start = length_ + 1 > width ? length_ + 1 - width : 0;
  first_shown_ = std::min(first_shown_, widest_start);
  if (cursor_ < first_shown_) first_shown_ = cursor_;
  if (cursor_ >= first_shown_ + width) first_shown_ = cursor_ + 1 - width;
}

void LineEditor::Assign(std::string_view text) {
  length_ = std::min(text.size(), kCapacity);
  if (length_ > 0) std::memcpy(bytes_.data(), text.data(), length_);
  cursor_ = length_;
  KeepCursorShown();
}

LineEditor::Edit LineEditor::Recall(int entry) {
  browsing_ = entry;
  Assign(entry < 0 ? draft_.View() : history_[static_cast<std::size_t>(entry)].View());
  return Edit::kChanged;
}

LineEditor::Edit LineEditor::Older() {
  if (browsing_ + 1 >= history_count_) return Edit::kUnchanged;
  if (browsing_ < 0) draft_.Assign(Text());
  return Recall(browsing_ + 1);
}

LineEditor::Edit LineEditor::Newer() {
  if (browsing_ < 0) return Edit::kUnchanged;
  return Recall(browsing_ - 1);
}

void LineEditor::Remember() {
  browsing_ = -1;
  if (length_ == 0) return;
  if (history_count_ > 0 && history_[0] == Text()) return;
  history_count_ = std::min(history_count_ + 1, kHistoryEntries);
  for (auto entry = static_cast<std::size_t>(history_count_ - 1); entry > 0; --entry) {
    history_[entry] = history_[entry - 1];
  }
  history_[0].Assign(Text());
}

void LineEditor::Draw(int row, int column) const {
  const std::string_view shown =
      Slice(Text(), first_shown_, static_cast<std::size_t>(shown_width_));
  console::Locate(row, column);
  console::PrintText(shown);
  PrintRun(kBlank, shown_width_ - static_cast<int>(shown.size()));
  console::Locate(row, column + static_cast<int>(cursor_ - first_shown_));
}

}  // namespace help
