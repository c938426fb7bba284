// What the mouse services need of the machine, supplied by each stand-in:
// the bytes of real-mode memory (for the interrupt table and the byte its
// vector points at) and the two software interrupts.
#pragma once

#include <cstdint>

namespace mouse::machine {

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

// The real-mode address of segment:offset, wrapped at one megabyte as the
// machine's address lines wrap it.
constexpr std::uint32_t Linear(std::uint16_t segment, std::uint16_t offset) {
  return (std::uint32_t{segment} * 16 + offset) & 0xFFFFF;
}

// One byte of real-mode memory at segment:offset.
std::uint8_t ReadMemory(std::uint16_t segment, std::uint16_t offset);

// The mouse driver's entry, interrupt 33h.
void Interrupt33(Registers& registers);

// The BIOS video service, interrupt 10h.
void Interrupt10(Registers& registers);

}  // namespace mouse::machine
