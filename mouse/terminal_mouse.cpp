// The terminal's machine stand-in: an interrupt table whose 33h vector
// points at a driver only when the terminal reports the mouse, a driver fed
// by the console's mouse reports, and a BIOS that is always in the 80x25
// colour text mode.
//
// The driver answers as the DOS one does in text mode: positions in virtual
// pixels, 8 to a cell, counted from 0, kept within its range; a single
// visible flag, so show requests never pile up. It draws its cursor (the
// cell under it inverted) only once the terminal has shown that it reports
// motion; a terminal that reports only clicks keeps its own pointer, which
// a cell cursor left behind at the last click would only contradict.
#include <algorithm>

#include "console/console.h"
#include "mouse/mouse_machine.h"

namespace mouse::machine {
namespace {

// Where the driver's entry lies in the machine's memory, and its first
// byte: anything but an IRET.
constexpr std::uint32_t kVectorAddress = 0x33 * 4;
constexpr std::uint16_t kEntrySegment = 0xC800, kEntryOffset = 0x0010;
constexpr std::uint8_t kEntryByte = 0xEB;

constexpr int kCellUnits = 8;
constexpr int kMaxX = (console::kColumns - 1) * kCellUnits;
constexpr int kMaxY = (console::kRows - 1) * kCellUnits;

struct Driver {
  bool visible = false;
  bool motion_reported = false;
  // A driver starts with its cursor hidden in the middle of the screen.
  int x = console::kColumns / 2 * kCellUnits, y = console::kRows / 2 * kCellUnits;
  std::uint16_t buttons = 0;
  int min_x = 0, max_x = kMaxX, min_y = 0, max_y = kMaxY;
};

Driver& TheDriver() {
  static Driver driver;
  return driver;
}

void ShowCursor(const Driver& driver) {
  if (!driver.visible || !driver.motion_reported) return;
  console::ShowPointer(driver.y / kCellUnits + 1, driver.x / kCellUnits + 1);
}

// Takes at most one report, so that a press and its release, however
// quickly they came, are seen by two successive polls.
void TakeReport(Driver& driver) {
  console::MouseReport report;
  if (!console::TakeMouseReport(report)) return;
  // Only a terminal that tracks every motion sends a report with no
  // button held right after another one.
  if (report.buttons == 0 && driver.buttons == 0) driver.motion_reported = true;
  driver.x = std::clamp(report.column * kCellUnits, driver.min_x, driver.max_x);
  driver.y = std::clamp(report.row * kCellUnits, driver.min_y, driver.max_y);
  driver.buttons = report.buttons & 7;
  ShowCursor(driver);
}

// Function 0: the driver as it was loaded. Whether the terminal reports motion is learnt again from
// the reports that follow.
void ResetDriver(Driver& driver) {
  driver = Driver{};
  console::HidePointer();
}

// Functions 7 and 8: the driver takes the two limits in either order.
void SetRange(int first, int second, int& low, int& high) {
  low = std::min(first, second);
  high = std::max(first, second);
}

}  // namespace

std::uint8_t ReadMemory(std::uint16_t segment, std::uint16_t offset) {
  if (!console::MouseAvailable()) return 0;
  const std::uint32_t address = Linear(segment, offset);
  if (address == Linear(kEntrySegment, kEntryOffset)) return kEntryByte;
  if (address < kVectorAddress || address >= kVectorAddress + 4) return 0;
  const std::uint16_t words[2] = {kEntryOffset, kEntrySegment};
  const std::uint32_t index = address - kVectorAddress;
  return static_cast<std::uint8_t>(words[index / 2] >> (8 * (index % 2)));
}

void Interrupt33(Registers& registers) {
  Driver& driver = TheDriver();
  switch (registers.ax) {
    case 0:
      ResetDriver(driver);
      registers.ax = 0xFFFF;  // installed
      registers.bx = 2;       // buttons
      return;
    case 1:
      if (driver.visible) return;
      driver.visible = true;
      ShowCursor(driver);
      return;
    case 2:
      driver.visible = false;
      console::HidePointer();
      return;
    case 3:
      TakeReport(driver);
      registers.bx = driver.buttons;
      registers.cx = static_cast<std::uint16_t>(driver.x);
      registers.dx = static_cast<std::uint16_t>(driver.y);
      return;
    case 7:
      SetRange(static_cast<std::int16_t>(registers.cx), static_cast<std::int16_t>(registers.dx),
               driver.min_x, driver.max_x);
      driver.x = std::clamp(driver.x, driver.min_x, driver.max_x);
      return;
    case 8:
      SetRange(static_cast<std::int16_t>(registers.cx), static_cast<std::int16_t>(registers.dx),
               driver.min_y, driver.max_y);
      driver.y = std::clamp(driver.y, driver.min_y, driver.max_y);
      return;
    default:
      return;  // functions the viewer never asks for answer nothing
  }
}

void Interrupt10(Registers& registers) {
  if (registers.ax >> 8 != 0x0F) return;
  registers.ax = static_cast<std::uint16_t>(console::kColumns << 8 | 0x03);
  registers.bx = 0;  // page 0
}

}  // namespace mouse::machine
