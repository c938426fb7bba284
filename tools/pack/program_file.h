// Packed programs: the viewer's image, zero padding up to the image limit,
// and the help document from 1-based file position kDocumentBase on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tools {

// The ELF machine the viewer is built for: the one this tool runs on.
#if defined(__x86_64__)
inline constexpr std::uint16_t kViewerMachine = 62;  // EM_X86_64
#elif defined(__aarch64__)
inline constexpr std::uint16_t kViewerMachine = 183;  // EM_AARCH64
#elif defined(__riscv) && __riscv_xlen == 64
inline constexpr std::uint16_t kViewerMachine = 243;  // EM_RISCV
#else
#error "the packer does not know this machine's ELF number"
#endif

// The size of the viewer's image at the start of `file`, a bare image or a
// packed program. The image is a 64-bit little-endian ELF executable for
// kViewerMachine that carries the viewer's note, ends by the image limit,
// and is followed by zeros up to the limit or the file's end. False with
// `reason` set (a clause such as "it has no ELF image") otherwise.
bool FindViewerImage(std::string_view file, std::size_t& image_size, std::string& reason);

// The viewer's image taken from `viewer` (a bare image or a packed
// program), without the section headers that lie past all its segments,
// zero-padded to the image limit, then `document`. False with
// `error` set when `viewer` holds no viewer image.
bool PackProgram(std::string_view viewer, std::string_view document, std::string& program,
                 std::string& error);

// The document of packed program `program`. False with `error` set when
// `program` is not one: no viewer image (as FindViewerImage says), or
// nothing after the image limit. Accepts exactly what PackProgram makes.
// A view into `program` rather than a copy, which UnpackProgram makes.
bool UnpackProgram(std::string_view program, std::string_view& document, std::string& error);
bool UnpackProgram(std::string_view program, std::string& document, std::string& error);

}  // namespace tools
