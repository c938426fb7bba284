// The error trap and the topic text arena.
#include "help/state/view_state.h"

namespace help {

// Stores the latest failure's number, overwriting any earlier one, and packs a topic's lines into
// one arena, where lines must be begun in ascending order from 1.
void RecordError(ViewState& state, int error_number) { state.LastError = error_number; }

int ErrorNumberFor(format::FileError error) {
  switch (error) {
    case format::FileError::kOk:
      return 0;
    case format::FileError::kNotOpen:
      return kBadFileNumber;
    case format::FileError::kOpenFailed:
      return kFileNotFound;
    case format::FileError::kReadFailed:
      return kDeviceIoError;
  }
  return kDeviceIoError;
}

void TopicText::BeginLine(int number) {
  const auto index = static_cast<std::size_t>(number);
  start_[index] = number <= 1 ? 0 : start_[index - 1] + length_[index - 1];
  length_[index] = 0;
}

bool TopicText::AppendTo(int number, char byte) {
  const auto index = static_cast<std::size_t>(number);
  // This cap also bounds the arena, which has room for kMaxTopicLines full lines.
  if (length_[index] >= format::kMaxLineLength) return false;
  bytes_[start_[index] + length_[index]] = byte;
  ++length_[index];
  return true;
}

}  // namespace help
