// The start-up: the command tail, the usage text, the document's title and
// first topic read from the program file, the frame, and the hand-over to
// the main loop.
//
// Once the console is up, every failure goes to the error trap and the
// start-up goes on with what it has: a missing or short program file gives
// an empty title and an empty first topic, and the first search then fails
// the ordinary way.
#include "help/startup.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "help/main_loop.h"
#include "help/page/screen_frame.h"
#include "help/state/screen_layout.h"
#include "help/state/texts.h"
#include "mouse/mouse.h"

namespace help {
namespace {

// The running program's own file, whatever its name, wherever it was
// started from.
constexpr const char* kOwnProgramPath = "/proc/self/exe";

using Text = FixedText<format::kMaxLineLength>;

constexpr std::size_t kSkipBlockBytes = 16384;

// Takes one byte of the joined arguments into the tail; false once the
// tail has ended (at code 13 or 0, or when it is full).
bool TakeTailByte(Name& tail, char byte) {
  if (byte == '\r' || byte == '\0') return false;
  if (byte == ' ' && tail.Empty()) return true;
  if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  return tail.Append(byte);
}

void AppendOrRecord(ViewState& state, Text& text, std::string_view bytes) {
  if (!text.Append(bytes)) RecordError(state, kOutOfStringSpace);
}

// The byte at `position` of the program file, advancing `position`; false
// at the end of the file, or when the read fails (the error trap has it).
bool ReadNext(ViewState& state, std::int64_t& position, std::uint8_t& byte) {
  const format::FileError error = state.DocumentFile.ReadByte(position, byte);
  if (error != format::FileError::kOk) {
    RecordError(state, ErrorNumberFor(error));
    return false;
  }
  if (position > state.DocumentFile.Length()) return false;
  ++position;
  return true;
}

// Moves `position` past the next code 13, or to the file's end, a block
// at a time: a hostile document may hold gigabytes before it.
void SkipLine(ViewState& state, std::int64_t& position) {
  std::array<std::uint8_t, kSkipBlockBytes> block;
  for (;;) {
    std::size_t got = 0;
    const format::FileError error = state.DocumentFile.ReadBlock(position, block, got);
    if (error != format::FileError::kOk) {
      RecordError(state, ErrorNumberFor(error));
      return;
    }
    if (got == 0) return;
    const void* line_end = std::memchr(block.data(), format::kLineEnd, got);
    if (line_end != nullptr) {
      position += static_cast<const std::uint8_t*>(line_end) - block.data() + 1;
      return;
    }
    position += static_cast<std::int64_t>(got);
  }
}

// Appends bytes from `position` on to `text` up to a code 13 (read, not
// appended) or the file's end. Once a byte no longer fits, the rest of the
// line is passed over unkept, so that the next one starts in its place.
void ReadLine(ViewState& state, std::int64_t& position, Text& text) {
  std::uint8_t byte = 0;
  while (ReadNext(state, position, byte) && byte != format::kLineEnd) {
    if (!text.Append(static_cast<char>(byte))) {
      RecordError(state, kOutOfStringSpace);
      SkipLine(state, position);
      return;
    }
  }
}

void BuildStatusLine(ViewState& state) {
  constexpr auto kWidth = static_cast<std::size_t>(kStatusTitleWidth);
  Text& line = state.StatusLine;
  if (line.Size() > kWidth) return;
  while (line.Size() < kWidth) AppendOrRecord(state, line, " ");
  AppendOrRecord(state, line, kStatusHint);
}

void OpenOrRecord(ViewState& state, const char* path) {
  const format::FileError error = state.DocumentFile.Open(path);
  if (error != format::FileError::kOk) RecordError(state, ErrorNumberFor(error));
}

// Prints the first `length` bytes of `text` and a line end on standard
// output and the viewer ends: status 0, or 2 when they could not be
// written, which is said on standard error.
int PrintAndEnd(const char* text, int length) {
  std::fprintf(stdout, "%.*s\n", length, text);
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  std::fprintf(stderr, "zediru: cannot write standard output: %s\n", std::strerror(errno));
  return 2;
}

}  // namespace

Name CommandTail(int argc, const char* const* argv) {
  Name tail;
  for (int index = 1; index < argc; ++index) {
    if (index > 1 && !TakeTailByte(tail, ' ')) return tail;
    for (const char* byte = argv[index]; byte != nullptr && *byte != '\0'; ++byte) {
      if (!TakeTailByte(tail, *byte)) return tail;
    }
  }
  return tail;
}

void ReadDocumentHead(ViewState& state, const char* program_path, std::string_view command_tail) {
  OpenOrRecord(state, program_path);

  // The title's first byte counts whatever its code, even a 13.
  std::int64_t position = format::kDocumentBase;
  std::uint8_t byte = 0;
  if (ReadNext(state, position, byte)) {
    const char c = static_cast<char>(byte);
    AppendOrRecord(state, state.StatusLine, {&c, 1});
  }
  ReadLine(state, position, state.StatusLine);
  BuildStatusLine(state);

  // The title's line feed and the first heading's marker, then its name
  // with the count byte on the end.
  ReadNext(state, position, byte);
  ReadNext(state, position, byte);
  ReadLine(state, position, state.StartTopic);
  state.DocumentFile.Close();
  state.StartTopic.DropLast();

  if (!command_tail.empty()) state.StartTopic.Assign(command_tail);
  OpenOrRecord(state, program_path);
}

void StartViewer(ViewState& state, const char* program_path, std::string_view command_tail) {
  console::Locate(console::kKeep, console::kKeep, 1, kStartupCursorStart, kStartupCursorStop);
  mouse::PollMouse(state.MouseRow, state.MouseColumn, state.LeftButton, state.RightButton);
  // The program's name on the platform the viewer was designed for, probed
  // in the current directory as it always was; only the trap sees the
  // outcome, since the document is read from the program's own file.
  OpenOrRecord(state, kProgramFileName);
  state.DocumentFile.Close();
  ReadDocumentHead(state, program_path, command_tail);
  DrawFrame(state);
  // A key pressed while the viewer came up is not meant for the topic.
  console::ReadKey();
}

int RunViewer(ViewState& state, int argc, const char* const* argv) {
  const Name tail = CommandTail(argc, argv);
  if (tail == kUsageRequest)
    return PrintAndEnd(kUsageText, static_cast<int>(sizeof kUsageText) - 1);
  // The banner line is the version.
  if (tail == kVersionRequest) return PrintAndEnd(kUsageText, kBannerLength);
  if (const console::Error error = console::Start(); error != console::Error::kOk) {
    console::Stop();
    std::fprintf(stderr, "zediru: %s\n", console::ErrorText(error));
    return 2;
  }
  StartViewer(state, kOwnProgramPath, tail.View());
  const int status = MainLoop(state);
  console::Stop();
  // Without its document the viewer could only say that nothing was
  // found; the reason goes out now, where the restored terminal keeps it.
  // The last Open of DocumentFile was the program file's.
  if (const int reason = state.DocumentFile.OpenErrno(); reason != 0) {
    std::fprintf(stderr, "zediru: %s: %s\n", kUnreadableProgramFile, std::strerror(reason));
  }
  return status;
}

}  // namespace help
