// The packer and the file helpers. An ELF image's extent is the end of the
// furthest of its headers and segments; a stripped image ends with its
// section headers.
#include "tools/program_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "help/document_format.h"

namespace tools {
namespace {

constexpr std::string_view kElfMagic =
    "\x7F"
    "ELF";
constexpr auto kImageLimit = static_cast<std::size_t>(help::kImageLimit);

std::uint64_t Little(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t index = size; index > 0; --index) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + index - 1]);
  }
  return value;
}

// Where a 64-bit little-endian ELF image ends; 0 when its headers do not
// say (another class or byte order), and then the padding is not checked.
std::uint64_t ImageEnd(std::string_view program) {
  constexpr std::size_t kHeaderSize = 64;
  if (program.size() < kHeaderSize || program[4] != 2 || program[5] != 1) return 0;
  const std::uint64_t program_headers = Little(program, 0x20, 8);
  const std::uint64_t section_headers = Little(program, 0x28, 8);
  const std::uint64_t program_header_size = Little(program, 0x36, 2);
  const std::uint64_t program_header_count = Little(program, 0x38, 2);
  const std::uint64_t section_header_size = Little(program, 0x3A, 2);
  const std::uint64_t section_header_count = Little(program, 0x3C, 2);
  std::uint64_t end = std::max<std::uint64_t>(
      kHeaderSize, section_headers + section_header_size * section_header_count);
  end = std::max(end, program_headers + program_header_size * program_header_count);
  for (std::uint64_t index = 0; index < program_header_count; ++index) {
    const std::uint64_t header = program_headers + index * program_header_size;
    // Compared so that an offset near 2^64 cannot wrap round into range.
    if (header > program.size() - 0x30) return UINT64_MAX;
    end = std::max(end, Little(program, header + 0x08, 8) + Little(program, header + 0x20, 8));
  }
  return end;
}

}  // namespace

InputKind KindOf(std::string_view bytes) {
  if (bytes.substr(0, kElfMagic.size()) == kElfMagic) return InputKind::kProgram;
  const std::size_t heading = bytes.find(static_cast<char>(help::kHeadingMarker));
  if (heading == std::string_view::npos) return InputKind::kSource;
  // A source may hold a stray raw byte 16, which the compiler reports at
  // its place; what gives a source away is a directive line before it.
  std::string_view before = bytes.substr(0, heading);
  if (before.starts_with("\xEF\xBB\xBF")) before.remove_prefix(3);  // a byte-order mark
  for (const std::string_view directive : {"@title", "@topic"}) {
    if (before.starts_with(directive)) return InputKind::kSource;
    for (std::size_t at = before.find(directive); at != std::string_view::npos;
         at = before.find(directive, at + 1)) {
      if (before[at - 1] == '\n') return InputKind::kSource;
    }
  }
  return InputKind::kDocument;
}

bool PackProgram(std::string_view image, std::string_view document, std::string& program,
                 std::string& error) {
  if (image.size() > kImageLimit) {
    error = "the viewer image is " + std::to_string(image.size()) + " bytes, " +
            std::to_string(kImageLimit) + " at most: it would overlap the help document";
    return false;
  }
  if (KindOf(document) == InputKind::kProgram) {
    error = "the document is a packed program: unpack it first";
    return false;
  }
  program.assign(image);
  program.resize(kImageLimit, '\0');
  program.append(document);
  return true;
}

bool UnpackProgram(std::string_view program, std::string& document, std::string& error) {
  if (program.substr(0, kElfMagic.size()) != kElfMagic) {
    error = "not a packed program: it has no ELF image";
    return false;
  }
  if (program.size() <= kImageLimit) {
    error = "not a packed program: it ends before the document's place at byte " +
            std::to_string(help::kDocumentBase);
    return false;
  }
  const std::uint64_t end = ImageEnd(program);
  if (end > kImageLimit) {
    error = "not a packed program: its ELF image runs past byte " + std::to_string(kImageLimit);
    return false;
  }
  const std::string_view padding = program.substr(end, kImageLimit - end);
  if (padding.find_first_not_of('\0') != std::string_view::npos) {
    error = "not a packed program: the bytes between its image and the document are not zeros";
    return false;
  }
  document.assign(program.substr(kImageLimit));
  return true;
}

InputFile::~InputFile() {
  if (size_ > 0) ::munmap(const_cast<char*>(data_), size_);
}

bool InputFile::Open(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "cannot read " + path + ": " + (fd < 0 ? std::strerror(errno) : "not a regular file");
    if (fd >= 0) ::close(fd);
    return false;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  // An empty file cannot be mapped, and needs no bytes.
  void* mapped =
      size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  const int saved_errno = errno;
  ::close(fd);
  if (mapped == MAP_FAILED) {
    error = "cannot read " + path + ": " + std::strerror(saved_errno);
    return false;
  }
  if (size_ > 0) ::munmap(const_cast<char*>(data_), size_);
  data_ = static_cast<const char*>(mapped);
  size_ = size;
  return true;
}

bool ReadFile(const std::string& path, std::string& bytes, std::string& error) {
  InputFile file;
  if (!file.Open(path, error)) return false;
  bytes.assign(file.Bytes());
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, bool executable,
                         std::string& error) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const int saved_errno = errno;
  const mode_t mode = executable ? 0755 : 0644;
  const bool written = done == bytes.size() && ::fchmod(fd, mode) == 0;
  if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + std::strerror(written ? errno : saved_errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace tools
