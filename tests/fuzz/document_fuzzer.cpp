// The viewer on any document: the input's first bytes are a script of keys
// and clicks, the rest is the document, written behind kImageLimit zero
// bytes into a program file of its own. The start-up reads its head; every
// topic named in it is searched, loaded and drawn with its links; then the
// main loop follows the script on the in-memory console and mouse until
// the script runs out.
//
// Input layout: byte 0 gives the script's length n (0-63); bytes 1 to n
// are its events, a byte of 0x80 or more being a click that takes the
// byte after it as its column; the rest is the document.
//
// Whatever the document, the tables keep to 500 lines and 50 links, every
// link lies on a line of its topic, the cursor stays on the page, and the
// main loop returns one of its statuses once the script is used up.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/memory_console.h"
#include "format/document_format.h"
#include "help/main_loop.h"
#include "help/page/page_renderer.h"
#include "help/page/topic_loader.h"
#include "help/startup.h"
#include "help/state/screen_layout.h"
#include "help/state/view_state.h"
#include "mouse/memory_mouse.h"

namespace {

constexpr std::size_t kMaxScriptBytes = 63;
// A topic without an end marker is read some 32 KB past the document's
// end; a few topics an input keep the executions fast.
constexpr int kMaxNamedTopics = 8;
// The mouse driver counts 8 units to a text cell.
constexpr std::uint16_t kUnitsPerCell = 8;

// The keys of a script byte below 0x80, by its value modulo their count.
// ALT-X ends the run at once, so it is only the one value 0x7F; ALT-P
// would start the system's print spooler and is left out.
constexpr console::Key kScriptKeys[] = {
    console::CharacterKey(console::kTab),
    console::ExtendedKey(console::kScanShiftTab),
    console::CharacterKey(console::kEnter),
    console::CharacterKey(console::kBackspace),
    console::CharacterKey('?'),
    console::ExtendedKey(console::kScanUp),
    console::ExtendedKey(console::kScanDown),
    console::ExtendedKey(console::kScanPageUp),
    console::ExtendedKey(console::kScanPageDown),
    console::CharacterKey('z'),
    // Typing in the windows, and editing what was typed.
    console::CharacterKey('a'),
    console::CharacterKey('e'),
    console::CharacterKey('E'),
    console::CharacterKey(' '),
    console::CharacterKey(0x82),  // é
    console::CharacterKey(console::kEscape),
    console::ExtendedKey(console::kScanLeft),
    console::ExtendedKey(console::kScanHome),
    console::ExtendedKey(console::kScanDelete),
    // The go-to window.
    console::ExtendedKey(console::kScanAltG),
    // Finding text: the window, the steps, the list again.
    console::ExtendedKey(console::kScanAltF),
    console::CharacterKey('/'),
    console::ExtendedKey(console::kScanAltN),
    console::ExtendedKey(console::kScanAltR),
    console::ExtendedKey(console::kScanAltL),
};
constexpr std::uint8_t kAltXByte = 0x7F;

alignas(help::ViewState) unsigned char view_state_storage[sizeof(help::ViewState)];

void Check(bool invariant) {
  if (!invariant) std::abort();
}

// The program file: a memory file, named through /proc so that the viewer
// opens it as it opens its own. Nothing is left on disk, however the
// fuzzer ends.
int ProgramFd() {
  static const int fd = ::memfd_create("zediru_document_fuzzer", MFD_CLOEXEC);
  return fd;
}

const std::string& ProgramPath() {
  static const std::string path = "/proc/self/fd/" + std::to_string(ProgramFd());
  return path;
}

// The program file, rewritten for each input; false when it cannot be.
bool WriteProgramFile(std::string_view document) {
  static const std::string image_room(static_cast<std::size_t>(format::kImageLimit), '\0');
  const int fd = ProgramFd();
  if (fd < 0 || ::ftruncate(fd, 0) != 0) return false;
  return ::pwrite(fd, image_room.data(), image_room.size(), 0) ==
             static_cast<ssize_t>(image_room.size()) &&
         ::pwrite(fd, document.data(), document.size(), static_cast<off_t>(image_room.size())) ==
             static_cast<ssize_t>(document.size());
}

void CheckTables(const help::ViewState& state) {
  Check(state.LineCount >= 1 && state.LineCount <= format::kMaxTopicLines);
  Check(state.SelectedLink >= 0 && state.SelectedLink <= format::kMaxTopicLinks);
  Check(state.LinkCount >= 0 && state.LinkCount <= format::kMaxTopicLinks);
  Check(state.SelectedLink <= state.LinkCount);
  for (int link = 1; link <= state.LinkCount; ++link) {
    const help::LinkEntry& entry = state.LinkTable[static_cast<std::size_t>(link)];
    Check(entry.line >= 1 && entry.line <= state.LineCount && entry.column >= 1);
  }
}

void CheckScreen() {
  const console::memory::CursorState cursor = console::memory::Cursor();
  Check(cursor.row >= 1 && cursor.row <= console::kRows);
  Check(cursor.column >= 1 && cursor.column <= console::kColumns);
  const console::memory::Pointer pointer = console::memory::PointerState();
  Check(pointer.row >= 1 && pointer.row <= console::kRows);
  Check(pointer.column >= 1 && pointer.column <= console::kColumns);
}

// Each heading's name as the start-up reads the first: from the code 16
// up to the next code 13, less the count byte before it.
void LoadEveryNamedTopic(help::ViewState& state, std::string_view document) {
  int loaded = 0;
  for (std::size_t heading = document.find(static_cast<char>(format::kHeadingMarker));
       heading != std::string_view::npos && loaded < kMaxNamedTopics;
       heading = document.find(static_cast<char>(format::kHeadingMarker), heading + 1)) {
    const std::size_t line_end = document.find(static_cast<char>(format::kLineEnd), heading);
    if (line_end == std::string_view::npos || line_end < heading + 2) continue;
    help::Name name;
    name.Assign(document.substr(heading + 1, line_end - heading - 2));
    ++loaded;
    state.HistoryDepth = 0;
    state.HistoryStack[0] = name;
    // With no key to come, a missing topic ends the load.
    if (!help::LoadTopic(state, name)) continue;
    state.TopLine = 1;
    CheckTables(state);
    help::DrawPage(state, 1, help::kTextRows - 1, 1);
    for (int link = 1; link <= state.LinkCount; ++link) {
      help::HighlightLink(state, link, help::LinkLook::kSelected);
      help::HighlightLink(state, link, help::LinkLook::kPlain);
    }
    CheckScreen();
  }
}

void PushMouseState(std::uint16_t row, std::uint16_t column, std::uint16_t buttons) {
  const auto units = [](std::uint16_t cell) {
    return static_cast<std::uint16_t>((cell - 1) * kUnitsPerCell);
  };
  mouse::memory::PushState({units(column), units(row), buttons});
}

// Queues the script's keys and, in step with them, the mouse's states: the
// buttons up for each key, a press and its release for each click.
void QueueScript(std::string_view script) {
  console::memory::PushKey(console::CharacterKey('z'));  // the start-up drops one key
  for (std::size_t at = 0; at < script.size(); ++at) {
    const auto event = static_cast<std::uint8_t>(script[at]);
    if (event < 0x80) {
      const std::size_t key_count = sizeof kScriptKeys / sizeof kScriptKeys[0];
      console::memory::PushKey(event == kAltXByte ? console::ExtendedKey(console::kScanAltX)
                                                  : kScriptKeys[event % key_count]);
      PushMouseState(1, 1, 0);
      continue;
    }
    // Rows 3-23: the text area, the scroll bar's arrows and the buttons.
    const auto row = static_cast<std::uint16_t>(3 + (event & 0x1F) % 21);
    const std::uint8_t column_byte =
        at + 1 < script.size() ? static_cast<std::uint8_t>(script[++at]) : 0;
    const auto column = static_cast<std::uint16_t>(1 + column_byte % console::kColumns);
    const std::uint16_t button = (event & 0x40) != 0 ? 2 : 1;
    PushMouseState(row, column, button);
    PushMouseState(row, column, 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t script_size = std::min<std::size_t>(data[0] % (kMaxScriptBytes + 1), size - 1);
  const std::string_view script = input.substr(1, script_size);
  const std::string_view document = input.substr(1 + script_size);
  if (!WriteProgramFile(document)) std::abort();

  console::memory::Reset();
  mouse::memory::Reset();
  // The view state is too big to build afresh by value for every input;
  // built in place, only what a topic fills is ever touched.
  auto* state = new (view_state_storage) help::ViewState;

  help::StartViewer(*state, ProgramPath().c_str(), {});
  LoadEveryNamedTopic(*state, document);
  QueueScript(script);
  const int status = help::MainLoop(*state);
  Check(status == 0 || status == 1);
  Check(state->HistoryDepth >= -1 && state->HistoryDepth <= 20);
  Check(state->LinkCount >= 0 && state->LinkCount <= format::kMaxTopicLinks);
  Check(state->SelectedLink >= 0 && state->SelectedLink <= format::kMaxTopicLinks);
  CheckScreen();

  state->~ViewState();
  return 0;
}
