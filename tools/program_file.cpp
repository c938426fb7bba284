// The packer and the file helpers. An ELF image's extent is the end of the
// furthest of its headers and segments; a stripped image ends with its
// section headers, which the packer drops. The viewer's image is told from
// any other program by the ELF note its entry point's source carries.
#include "tools/program_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "format/document_format.h"

namespace tools {
namespace {

constexpr std::string_view kElfMagic =
    "\x7F"
    "ELF";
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

namespace {

// KindOf's rule over the lines `next` gives, a byte-order mark left out:
// what gives a source away is a directive line before the first code 16
// (a source may hold a stray one, which the compiler reports at its
// place), and an ELF file's first line holds its magic. Lines are read
// only until that is told.
template <typename NextLine>
InputKind KindOfLines(NextLine&& next) {
  std::string_view line;
  for (bool first = true; next(line); first = false) {
    if (first && line.starts_with(kElfMagic)) return InputKind::kProgram;
    const std::size_t heading = line.find(static_cast<char>(format::kHeadingMarker));
    const std::string_view before = line.substr(0, heading);
    if (before.starts_with("@title") || before.starts_with("@topic")) return InputKind::kSource;
    if (heading != std::string_view::npos) return InputKind::kDocument;
  }
  return InputKind::kSource;
}

}  // namespace

InputKind KindOf(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return KindOfLines([&bytes](std::string_view& line) {
    if (bytes.empty()) return false;
    const std::size_t feed = std::min(bytes.find('\n'), bytes.size());
    line = bytes.substr(0, feed);
    bytes.remove_prefix(std::min(feed + 1, bytes.size()));
    return true;
  });
}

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
  document.assign(program.substr(kImageLimit));
  return true;
}

InputFile::~InputFile() { Release(); }

void InputFile::Release() {
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

namespace {

// `path` opened for reading, or -1 with `error` set when it cannot be or
// is no regular file; `info` gets its status.
int OpenRegular(const std::string& path, struct stat& info, std::string& error) {
  // Not blocked by a FIFO with no writer: it is refused just after.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "cannot read " + path + ": " + (fd < 0 ? std::strerror(errno) : "not a regular file");
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool InputFile::Open(const std::string& path, std::string& error) {
  struct stat info {};
  const int fd = OpenRegular(path, info, error);
  if (fd < 0) return false;
  // Memory of its own, in huge pages where the system has them: faulting
  // in a large file's worth of small pages costs more than the read.
  const auto size = static_cast<std::size_t>(info.st_size);
  void* memory = nullptr;
  if (size > 0) {
    memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    ::madvise(memory, size, MADV_HUGEPAGE);
  }
  auto* bytes = static_cast<char*>(memory);
  std::size_t done = 0;
  int read_errno = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      read_errno = n < 0 ? errno : 0;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (read_errno != 0 || done < size) {
    if (memory != nullptr) ::munmap(memory, size);
    error = "cannot read " + path + ": " +
            (read_errno != 0 ? std::string(std::strerror(read_errno))
                             : "it shrank from " + std::to_string(size) + " to " +
                                   std::to_string(done) + " bytes while it was read");
    return false;
  }
  Release();
  data_ = bytes;
  size_ = size;
  return true;
}

LineFile::~LineFile() {
  if (fd_ >= 0) ::close(fd_);
  std::free(data_);
}

bool LineFile::Open(const std::string& path, std::string& error) {
  struct stat info {};
  fd_ = OpenRegular(path, info, error);
  path_ = path;
  return fd_ >= 0;
}

bool LineFile::Fill() {
  if (at_end_) return false;
  // A chunk big enough that the reads cost little beside the work on
  // the lines, small enough that many files open at once cost little.
  constexpr std::size_t kChunk = std::size_t{256} << 10;
  size_ -= start_;
  dropped_ += start_;
  if (size_ > 0) std::memmove(data_, data_ + start_, size_);
  start_ = 0;
  if (capacity_ - size_ < kChunk) {
    // A line longer than the buffer doubles it, so a long line costs its
    // size in copies, not its square; realloc moves a large one by its
    // pages, not its bytes, so the old and new buffers are never both held.
    const std::size_t capacity = std::max(capacity_ * 2, size_ + kChunk);
    auto* data = static_cast<char*>(std::realloc(data_, capacity));
    if (data == nullptr) {
      error_ = "cannot read " + path_ + ": a line of " + std::to_string(size_) +
               " bytes does not fit in memory";
      at_end_ = true;
      return false;
    }
    data_ = data;
    capacity_ = capacity;
  }
  while (true) {
    const ssize_t got = ::read(fd_, data_ + size_, capacity_ - size_);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error_ = "cannot read " + path_ + ": " + std::strerror(errno);
      at_end_ = true;
      return false;
    }
    size_ += static_cast<std::size_t>(got);
    break;
  }
  if (first_read_) {
    first_read_ = false;
    if (std::string_view(data_, size_).starts_with("\xEF\xBB\xBF")) start_ = 3;
  }
  return true;
}

bool LineFile::Next(std::string_view& line) {
  while (true) {
    const char* from = data_ + start_ + scanned_;
    const auto* feed = static_cast<const char*>(
        from == nullptr ? nullptr : std::memchr(from, '\n', size_ - start_ - scanned_));
    if (feed != nullptr) {
      const auto end = static_cast<std::size_t>(feed - data_);
      line = std::string_view(data_ + start_, end - start_);
      start_ = end + 1;
      scanned_ = 0;
      line_start_ = true;
      return true;
    }
    scanned_ = size_ - start_;
    if (Fill()) continue;
    if (start_ == size_) return false;
    // The last line, without a line feed of its own.
    line = std::string_view(data_ + start_, size_ - start_);
    start_ = size_;
    scanned_ = 0;
    return true;
  }
}

bool LineFile::NextStartingWith(char first, std::string_view& line) {
  while (true) {
    // `first` is rare where it begins lines, so it is looked for, not the
    // line feeds: a line begins where a line feed goes before it.
    std::size_t at = start_;
    while (at < size_) {
      const auto* found = static_cast<const char*>(std::memchr(data_ + at, first, size_ - at));
      if (found == nullptr) break;
      const auto index = static_cast<std::size_t>(found - data_);
      if (index == start_ ? line_start_ : data_[index - 1] == '\n') {
        start_ = index;
        scanned_ = 0;
        return Next(line);
      }
      at = index + 1;
    }
    if (size_ > start_) line_start_ = data_[size_ - 1] == '\n';
    start_ = size_;
    scanned_ = 0;
    if (!Fill()) return false;
  }
}

bool KindOfFile(const std::string& path, InputKind& kind, std::string& error) {
  LineFile file;
  if (!file.Open(path, error)) return false;
  kind = KindOfLines([&file](std::string_view& line) { return file.Next(line); });
  error = file.Error();
  return error.empty();
}

bool ReadFile(const std::string& path, std::string& bytes, std::string& error) {
  InputFile file;
  if (!file.Open(path, error)) return false;
  bytes.assign(file.Bytes());
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  const auto identify = [](const std::string& path, struct stat& info) {
    return path == "-" ? ::fstat(STDOUT_FILENO, &info) == 0 : ::stat(path.c_str(), &info) == 0;
  };
  struct stat first {
  }, second{};
  return identify(a, first) && identify(b, second) && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

namespace {

constexpr int kNoStream = -1;
constexpr int kMaxLinks = 40;  // the kernel's own limit on a chain of links

// The open descriptor that `path` names (/dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N), or kNoStream. Writing to it directly keeps
// the shell's offset and append mode, which opening the name again would
// not.
int StreamOf(std::string_view path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(prefix)) continue;
    const std::string_view number = path.substr(prefix.size());
    int fd = kNoStream;
    const auto [end, code] = std::from_chars(number.data(), number.data() + number.size(), fd);
    if (code == std::errc() && end == number.data() + number.size() && !number.empty()) return fd;
  }
  return kNoStream;
}

std::string Directory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool Fail(const std::string& path, int error_number, std::string& error) {
  error = "cannot write " + path + ": " + std::strerror(error_number);
  return false;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

int CreateTemporary(const std::string& path, unsigned mode, std::string& temporary) {
  static unsigned counter = 0;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = path + ".tmp" + std::to_string(::getpid()) + "." +
                std::to_string((static_cast<unsigned long long>(now) + counter++) % 1000000);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

OutputFile::~OutputFile() {
  if (fd_ < 0) return;
  ::close(fd_);
  if (!in_place_) ::unlink(temporary_.c_str());
}

void OutputFile::Keep(int error_number) {
  if (error_number_ == 0) error_number_ = error_number;
  buffer_.clear();
}

// Finds what `path_` names, following links, and opens what is written.
void OutputFile::Open() {
  opened_ = true;
  std::string target = path_;
  for (int link = 0;; ++link) {
    if (const int stream = StreamOf(target); stream != kNoStream) {
      in_place_ = true;
      stream_ = stream;
      return;
    }
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
      if (errno != ENOENT) return Keep(errno);
      break;
    }
    if (S_ISREG(info.st_mode)) {
      has_existing_ = true;
      existing_uid_ = info.st_uid;
      existing_gid_ = info.st_gid;
      existing_mode_ = info.st_mode & 07777;
      break;
    }
    if (S_ISDIR(info.st_mode)) return Keep(EISDIR);
    if (!S_ISLNK(info.st_mode)) {
      // A device, a FIFO or a socket: written where it is, as it is, and
      // opened only then, since opening a FIFO waits for its reader.
      in_place_ = true;
      target_ = std::move(target);
      return;
    }
    if (link == kMaxLinks) return Keep(ELOOP);
    std::string next(PATH_MAX, '\0');
    const ssize_t size = ::readlink(target.c_str(), next.data(), next.size());
    if (size < 0) return Keep(errno);
    next.resize(static_cast<std::size_t>(size));
    if (!next.starts_with('/')) next.insert(0, Directory(target) + "/");
    target = std::move(next);
  }
  target_ = std::move(target);
  fd_ = CreateTemporary(target_, executable_ ? 0777 : 0666, temporary_);
  if (fd_ < 0) {
    temporary_.clear();  // it may name another's file
    Keep(errno);
  }
}

void OutputFile::Flush() {
  if (error_number_ == 0 && !WriteAll(fd_, buffer_)) Keep(errno);
  buffer_.clear();
}

void OutputFile::Write(std::string_view bytes) {
  if (!opened_) Open();
  if (error_number_ != 0) return;
  buffer_ += bytes;
  // Pieces are small: they go out in blocks.
  constexpr std::size_t kBlock = 1 << 16;
  if (!in_place_ && buffer_.size() >= kBlock) Flush();
}

bool OutputFile::Commit(std::string& error) {
  if (!opened_) Open();
  if (error_number_ == 0 && in_place_) {
    fd_ = stream_ != kNoStream ? ::dup(stream_)
                               : ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) Keep(errno);
  }
  if (error_number_ == 0) Flush();
  if (error_number_ == 0 && !in_place_ && has_existing_) {
    // Only root may give a file away; anyone else keeps the new file as
    // their own, as an editor saving it would.
    (void)!::fchown(fd_, existing_uid_, existing_gid_);
    if (::fchmod(fd_, existing_mode_) != 0) Keep(errno);
  }
  if (fd_ >= 0) {
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) Keep(errno);
  }
  if (error_number_ == 0 && !in_place_ && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Keep(errno);
  }
  if (error_number_ == 0) return true;
  if (!in_place_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  return Fail(path_, error_number_, error);
}

}  // namespace tools
