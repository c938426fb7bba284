// The viewer's entry point. The view state is large (a topic may hold 500
// lines of 32,767 bytes) and lives in static storage, touched only as far
// as a topic fills it.
#include <cstdint>

#include "help/startup.h"

namespace {
constinit help::ViewState view_state{};

// The mark the packer looks for. A section named .note.* becomes an ELF
// note, which the linker keeps through its garbage collection and strip
// keeps with the loaded sections.
struct ViewerNote {
  std::uint32_t name_size, descriptor_size, type;
  char name[(sizeof format::kViewerNoteName + 3) / 4 * 4];
};
constexpr ViewerNote MakeViewerNote() {
  ViewerNote note{sizeof format::kViewerNoteName, 0, format::kViewerNoteType, {}};
  for (std::uint32_t index = 0; index < note.name_size; ++index) {
    note.name[index] = format::kViewerNoteName[index];
  }
  return note;
}
[[gnu::used,
  gnu::section(".note.zediru")]] alignas(4) constexpr ViewerNote kViewerNote = MakeViewerNote();
}  // namespace

int main(int argc, char** argv) { return help::RunViewer(view_state, argc, argv); }
