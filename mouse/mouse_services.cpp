// The mouse services on whichever machine stand-in is linked: the driver
// test before every request, the requests themselves, and the conversion of
// driver positions to text cells by screen mode.
//
// Registers travel as 16-bit signed values, as the viewer keeps them; the
// driver sees the same bits unsigned.
#include <initializer_list>

#include "console/rounding.h"
#include "mouse/mouse.h"
#include "mouse/mouse_machine.h"

namespace mouse {
namespace {

// Where the real-mode interrupt table keeps the vector of interrupt 33h.
constexpr std::uint16_t kVectorSegment = 0x0000;
constexpr std::uint16_t kVectorOffset = 0x33 * 4;
// An IRET at the vector's target: a stub that answers nothing.
constexpr std::uint8_t kIret = 0xCF;

// Screen mode numbers the conversions tell apart.
constexpr std::int16_t kTextMode = 0;
constexpr std::int16_t kOtherMode = 3;

std::uint16_t ReadWord(std::uint16_t offset) {
  const auto low = machine::ReadMemory(kVectorSegment, offset);
  const auto high = machine::ReadMemory(kVectorSegment, static_cast<std::uint16_t>(offset + 1));
  return static_cast<std::uint16_t>(low + 256 * high);
}

bool DriverPresent() {
  const std::uint16_t offset = ReadWord(kVectorOffset);
  const std::uint16_t segment = ReadWord(kVectorOffset + 2);
  if (segment == 0 && offset == 0) return false;
  return machine::ReadMemory(segment, offset) != kIret;
}

void Request(std::int16_t function) {
  std::int16_t bx = 0, cx = 0, dx = 0;
  CallMouseDriver(function, bx, cx, dx);
}

// The viewer's screen mode number for each BIOS video mode it knows; every
// other mode is 3. Modes 15 and 16 map crosswise, as the viewer always had
// them.
struct ModeNumber {
  std::uint8_t bios_mode;
  std::int16_t mode;
};
constexpr ModeNumber kModeNumbers[] = {
    {0x03, 0},  {0x04, 1}, {0x06, 2},  {0x0D, 7},  {0x0E, 8},
    {0x0F, 10}, {0x10, 9}, {0x11, 11}, {0x12, 12}, {0x13, 13},
};

std::int16_t ScreenModeFor(std::uint8_t bios_mode) {
  for (const ModeNumber& entry : kModeNumbers) {
    if (entry.bios_mode == bios_mode) return entry.mode;
  }
  return kOtherMode;
}

// The 320-pixel modes, in which the driver counts columns twice over.
bool ReportsDoubledColumns(std::int16_t mode) { return mode == 1 || mode == 7 || mode == 13; }

// Single precision, rounded to the nearest whole number, ties to even (the
// default rounding mode), as the driver's positions were always converted.
std::int16_t RoundToCell(float value) {
  return static_cast<std::int16_t>(console::RoundNearestEven(value));
}

}  // namespace

void CallMouseDriver(std::int16_t& function, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx) {
  if (!DriverPresent()) return;
  machine::Registers registers;
  registers.ax = static_cast<std::uint16_t>(function);
  registers.bx = static_cast<std::uint16_t>(bx);
  registers.cx = static_cast<std::uint16_t>(cx);
  registers.dx = static_cast<std::uint16_t>(dx);
  machine::Interrupt33(registers);
  function = static_cast<std::int16_t>(registers.ax);
  bx = static_cast<std::int16_t>(registers.bx);
  cx = static_cast<std::int16_t>(registers.cx);
  dx = static_cast<std::int16_t>(registers.dx);
}

void ResetMouse() { Request(0); }
void ShowMouse() { Request(1); }
void HideMouse() { Request(2); }

void PollMouse(std::int16_t& row, std::int16_t& column, std::int16_t& left, std::int16_t& right) {
  ShowMouse();
  std::int16_t function = 3;
  std::int16_t buttons = 0;
  CallMouseDriver(function, buttons, column, row);
  std::int16_t mode = 0, columns = 0;
  GetScreenMode(mode, columns);
  if (mode == kTextMode) {
    row = RoundToCell(static_cast<float>(row) / 8.0f + 1.0f);
    column = RoundToCell(static_cast<float>(column) / 8.0f + 1.0f);
  } else if (ReportsDoubledColumns(mode)) {
    column = RoundToCell(static_cast<float>(column) / 2.0f);
  }
  left = (buttons & 1) != 0 ? -1 : 0;
  right = (buttons & 2) != 0 ? -1 : 0;
}

void GetScreenMode(std::int16_t& mode, std::int16_t& columns) {
  machine::Registers registers;
  registers.ax = 0x0F00;
  machine::Interrupt10(registers);
  columns = static_cast<std::int16_t>(registers.ax >> 8);
  mode = ScreenModeFor(static_cast<std::uint8_t>(registers.ax & 0xFF));
}

void SetMouseRange(std::int16_t& top, std::int16_t& left, std::int16_t& bottom,
                   std::int16_t& right) {
  std::int16_t mode = 0, columns = 0;
  GetScreenMode(mode, columns);
  if (mode == kTextMode) {
    for (std::int16_t* value : {&top, &left, &bottom, &right}) {
      *value = static_cast<std::int16_t>(*value - 8);
    }
  } else if (ReportsDoubledColumns(mode)) {
    left = static_cast<std::int16_t>(left * 2);
    right = static_cast<std::int16_t>(right * 2);
  }
  std::int16_t function = 7, bx = 0;
  CallMouseDriver(function, bx, left, right);
  function = 8;
  bx = 0;
  CallMouseDriver(function, bx, top, bottom);
}

}  // namespace mouse
