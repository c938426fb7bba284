// The packer. An ELF image's extent is the end of the furthest of its
// headers and segments; a stripped image ends with its section headers,
// which the packer drops. The viewer's image is told from any other program
// by the ELF note its entry point's source carries.
#include "tools/pack/program_file.h"

#include <algorithm>
#include <string>

#include "format/document_format.h"
#include "tools/files/input_kind.h"

namespace tools {
namespace {

constexpr auto kImageLimit = static_cast<std::size_t>(format::kImageLimit);
constexpr std::size_t kElfHeaderSize = 64;
constexpr std::size_t kProgramHeaderSize = 56;
constexpr std::uint64_t kElfExecutable = 2, kElfShared = 3;  // ET_EXEC, ET_DYN
constexpr std::uint64_t kNoteSegment = 4;                    // PT_NOTE
constexpr std::size_t kNoteHeaderSize = 12;

std::uint64_t Little(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t index = size; index > 0; --index) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + index - 1]);
  }
  return value;
}

// a + b, held at UINT64_MAX rather than wrapping round into range.
std::uint64_t Add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}
std::uint64_t Multiply(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// The byte range [offset, offset + size) when `file` holds it whole.
bool Within(std::string_view file, std::uint64_t offset, std::uint64_t size) {
  return offset <= file.size() && size <= file.size() - offset;
}

// The first reason the ELF header of `file` is not one the viewer could
// have; empty when it could.
std::string HeaderFault(std::string_view file) {
  if (file.substr(0, kElfMagic.size()) != kElfMagic) return "it has no ELF image";
  if (file.size() < kElfHeaderSize) return "its ELF header is cut short";
  if (file[4] != 2) return "it is not a 64-bit ELF image";
  if (file[5] != 1) return "it is not a little-endian ELF image";
  const std::uint64_t type = Little(file, 0x10, 2);
  if (type != kElfExecutable && type != kElfShared) return "its ELF image is not a program";
  const std::uint64_t machine = Little(file, 0x12, 2);
  if (machine != kViewerMachine) {
    return "its ELF image is for another machine (" + std::to_string(machine) + ", not " +
           std::to_string(kViewerMachine) + ")";
  }
  const std::uint64_t program_header_size = Little(file, 0x36, 2);
  if (Little(file, 0x38, 2) > 0 && program_header_size < kProgramHeaderSize) {
    return "its ELF program headers are too small";
  }
  return {};
}

// Where what is loaded ends: past the ELF and program headers and every
// segment's bytes; UINT64_MAX when the program headers lie past the file.
std::uint64_t SegmentsEnd(std::string_view file) {
  const std::uint64_t program_headers = Little(file, 0x20, 8);
  const std::uint64_t program_header_size = Little(file, 0x36, 2);
  const std::uint64_t program_header_count = Little(file, 0x38, 2);
  const std::uint64_t table_size = Multiply(program_header_size, program_header_count);
  if (!Within(file, program_headers, table_size)) return UINT64_MAX;
  std::uint64_t end = std::max<std::uint64_t>(kElfHeaderSize, program_headers + table_size);
  for (std::uint64_t index = 0; index < program_header_count; ++index) {
    const std::uint64_t header = program_headers + index * program_header_size;
    end = std::max(end, Add(Little(file, header + 0x08, 8), Little(file, header + 0x20, 8)));
  }
  return end;
}

// Where the image ends: past what is loaded and its section headers.
std::uint64_t ImageEnd(std::string_view file) {
  const std::uint64_t section_headers = Little(file, 0x28, 8);
  const std::uint64_t section_header_size = Little(file, 0x3A, 2);
  const std::uint64_t section_header_count = Little(file, 0x3C, 2);
  return std::max(SegmentsEnd(file),
                  Add(section_headers, Multiply(section_header_size, section_header_count)));
}

// `file` cut where its last segment ends, its section headers gone, when
// they lie past every segment: nothing reads them at run time, and they
// and their names take about 2 KB of the image. `file` itself otherwise
// (it has none, or a segment covers them). `cut` holds the bytes cut.
std::string_view WithoutSectionHeaders(std::string_view file, std::string& cut) {
  if (!HeaderFault(file).empty() || Little(file, 0x28, 8) == 0) return file;
  const std::uint64_t end = SegmentsEnd(file);
  if (end > file.size() || Little(file, 0x28, 8) < end) return file;
  cut.assign(file.substr(0, end));
  cut.replace(0x28, 8, 8, '\0');  // e_shoff
  cut.replace(0x3A, 6, 6, '\0');  // e_shentsize, e_shnum, e_shstrndx
  return cut;
}

// Whether the notes at [offset, offset + size), each part padded to `pad`
// bytes of the file, hold the viewer's note.
bool HoldsViewerNote(std::string_view file, std::uint64_t offset, std::uint64_t size,
                     std::uint64_t pad) {
  const auto padded = [pad](std::uint64_t at) { return Add(at, pad - 1) / pad * pad; };
  const std::string_view name(format::kViewerNoteName, sizeof format::kViewerNoteName);
  const std::uint64_t end = offset + size;
  while (end - offset >= kNoteHeaderSize) {
    const std::uint64_t name_size = Little(file, offset, 4);
    const std::uint64_t descriptor_size = Little(file, offset + 4, 4);
    const std::uint64_t type = Little(file, offset + 8, 4);
    const std::uint64_t name_at = offset + kNoteHeaderSize;
    if (name_size > end - name_at) return false;
    if (type == format::kViewerNoteType && file.substr(name_at, name_size) == name) return true;
    const std::uint64_t next = padded(Add(padded(name_at + name_size), descriptor_size));
    if (next > end) return false;
    offset = next;
  }
  return false;
}

bool CarriesViewerNote(std::string_view file) {
  const std::uint64_t program_headers = Little(file, 0x20, 8);
  const std::uint64_t program_header_size = Little(file, 0x36, 2);
  const std::uint64_t program_header_count = Little(file, 0x38, 2);
  for (std::uint64_t index = 0; index < program_header_count; ++index) {
    const std::uint64_t header = program_headers + index * program_header_size;
    if (Little(file, header, 4) != kNoteSegment) continue;
    const std::uint64_t offset = Little(file, header + 0x08, 8);
    const std::uint64_t size = Little(file, header + 0x20, 8);
    if (!Within(file, offset, size)) continue;
    // Notes are padded to four bytes, or to eight in an 8-aligned segment;
    // but a linker may gather notes of both kinds into one 8-aligned segment.
    if (HoldsViewerNote(file, offset, size, 4) ||
        (Little(file, header + 0x30, 8) == 8 && HoldsViewerNote(file, offset, size, 8))) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool FindViewerImage(std::string_view file, std::size_t& image_size, std::string& reason) {
  reason = HeaderFault(file);
  if (!reason.empty()) return false;
  const std::uint64_t end = ImageEnd(file);
  if (end > kImageLimit) {
    reason = "its ELF image runs past byte " + std::to_string(kImageLimit);
    return false;
  }
  if (end > file.size()) {
    reason = "its ELF image is cut short";
    return false;
  }
  if (!CarriesViewerNote(file)) {
    reason = "it is another program: it lacks the viewer's ELF note";
    return false;
  }
  const std::string_view padding = file.substr(end, kImageLimit - end);
  if (padding.find_first_not_of('\0') != std::string_view::npos) {
    reason = "the bytes between its image and the document are not zeros";
    return false;
  }
  image_size = static_cast<std::size_t>(end);
  return true;
}

bool PackProgram(std::string_view viewer, std::string_view document, std::string& program,
                 std::string& error) {
  std::string cut;
  const std::string_view image = WithoutSectionHeaders(viewer, cut);
  std::size_t image_size = 0;
  if (!FindViewerImage(image, image_size, error)) {
    error = "not the viewer's program: " + error;
    return false;
  }
  program.assign(image.substr(0, image_size));
  program.resize(kImageLimit, '\0');
  program.append(document);
  return true;
}

bool UnpackProgram(std::string_view program, std::string& document, std::string& error) {
  std::string_view view;
  if (!UnpackProgram(program, view, error)) return false;
  document.assign(view);
  return true;
}

bool UnpackProgram(std::string_view program, std::string_view& document, std::string& error) {
  std::size_t image_size = 0;
  if (!FindViewerImage(program, image_size, error)) {
    error = "not a packed program: " + error;
    return false;
  }
  if (program.size() <= kImageLimit) {
    error = "not a packed program: it ends before the document's place at byte " +
            std::to_string(format::kDocumentBase);
    return false;
  }
  document = program.substr(kImageLimit);
  return true;
}

}  // namespace tools
