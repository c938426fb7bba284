// The in-memory mouse stand-in's test controls: whether a driver is
// installed (and how its absence shows), the BIOS video mode, scripted
// driver states, and a record of the requests made.
#pragma once

#include <cstdint>
#include <vector>

namespace mouse::memory {

enum class Vector {
  kDriver,  // a driver is installed
  kNull,    // the vector is 0000:0000
  kIret,    // the vector points at an IRET (CFh) byte
};

// No driver state queued, vector kDriver, BIOS mode 3 with 80 columns,
// cursor hidden, position 0,0, buttons up, request record empty.
void Reset();
void SetVector(Vector vector);
void SetVideoMode(std::uint8_t bios_mode, std::uint8_t columns);

// What function 3 returns, in driver units (text mode: 8 per cell,
// 0-based). Each poll takes the next queued state; the last one stays.
struct DriverState {
  std::uint16_t cx = 0, dx = 0, buttons = 0;
};
void PushState(DriverState state);

// Every interrupt 33h request issued, as AX values in order.
const std::vector<std::uint16_t>& Requests();
// Whether the driver's cursor is visible now.
bool CursorVisible();

}  // namespace mouse::memory
