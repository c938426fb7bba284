// The in-memory machine stand-in for tests: an interrupt table with the
// vector kind the test asks for, a driver that plays back scripted states
// and records every request, and a BIOS in a settable video mode.
#include "mouse/memory_mouse.h"

#include <vector>

#include "mouse/mouse_machine.h"

namespace mouse {
namespace {

// The interrupt table's 33h vector (offset, then segment, low byte first)
// for each kind, and the byte where it points: a driver's entry, a stub that
// only returns, or nothing at 0000:0000.
constexpr std::uint32_t kVectorAddress = 0x33 * 4;
struct VectorImage {
  std::uint8_t bytes[4];
  std::uint8_t target_byte;
};
constexpr VectorImage kDriverImage = {{0x10, 0x00, 0x00, 0xC8}, 0xEB};  // C800:0010
constexpr VectorImage kIretImage = {{0x53, 0xFF, 0x00, 0xF0}, 0xCF};    // F000:FF53
constexpr VectorImage kNullImage = {{0, 0, 0, 0}, 0};

struct Machine {
  memory::Vector vector = memory::Vector::kDriver;
  std::uint8_t bios_mode = 3, columns = 80;
  std::vector<memory::DriverState> states;
  std::size_t next_state = 0;
  memory::DriverState current;
  std::vector<std::uint16_t> requests;
  bool cursor_visible = false;
};

Machine& TheMachine() {
  static Machine machine;
  return machine;
}

}  // namespace

namespace memory {

void Reset() { TheMachine() = Machine{}; }
void SetVector(Vector vector) { TheMachine().vector = vector; }

void SetVideoMode(std::uint8_t bios_mode, std::uint8_t columns) {
  TheMachine().bios_mode = bios_mode;
  TheMachine().columns = columns;
}

void PushState(DriverState state) { TheMachine().states.push_back(state); }
const std::vector<std::uint16_t>& Requests() { return TheMachine().requests; }
bool CursorVisible() { return TheMachine().cursor_visible; }

}  // namespace memory

namespace machine {

std::uint8_t ReadMemory(std::uint16_t segment, std::uint16_t offset) {
  const memory::Vector vector = TheMachine().vector;
  const VectorImage& image = vector == memory::Vector::kDriver ? kDriverImage
                             : vector == memory::Vector::kIret ? kIretImage
                                                               : kNullImage;
  const std::uint32_t address = Linear(segment, offset);
  if (address >= kVectorAddress && address < kVectorAddress + 4) {
    return image.bytes[address - kVectorAddress];
  }
  const std::uint32_t target =
      Linear(static_cast<std::uint16_t>(image.bytes[2] | image.bytes[3] << 8),
             static_cast<std::uint16_t>(image.bytes[0] | image.bytes[1] << 8));
  return address == target ? image.target_byte : 0;
}

void Interrupt33(Registers& registers) {
  Machine& m = TheMachine();
  m.requests.push_back(registers.ax);
  switch (registers.ax) {
    case 0:
      m.cursor_visible = false;
      registers.ax = 0xFFFF;
      registers.bx = 2;
      return;
    case 1:
      m.cursor_visible = true;
      return;
    case 2:
      m.cursor_visible = false;
      return;
    case 3:
      if (m.next_state < m.states.size()) m.current = m.states[m.next_state++];
      registers.bx = m.current.buttons;
      registers.cx = m.current.cx;
      registers.dx = m.current.dx;
      return;
    default:
      return;
  }
}

void Interrupt10(Registers& registers) {
  if (registers.ax >> 8 != 0x0F) return;
  const Machine& m = TheMachine();
  registers.ax = static_cast<std::uint16_t>(m.columns << 8 | m.bios_mode);
  registers.bx = 0;
}

}  // namespace machine
}  // namespace mouse
