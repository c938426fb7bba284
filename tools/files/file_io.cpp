// The tool's files. An input is read, not mapped, so that a file cut short
// while it is read is an error rather than a fault; an output goes to a
// temporary file beside its target and is renamed over it at the end.
#include "tools/files/file_io.h"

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

#include "tools/files/interrupts.h"

namespace tools {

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

MappedFile::~MappedFile() {
  if (data_ != nullptr) ::munmap(data_, size_);
}

bool MappedFile::Open(const std::string& path, std::string& error) {
  struct stat info {};
  const int fd = OpenRegular(path, info, error);
  if (fd < 0) return false;
  size_ = static_cast<std::size_t>(info.st_size);
  if (size_ > 0) {
    void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
      error = path + ": " + std::strerror(errno);
      ::close(fd);
      size_ = 0;
      return false;
    }
    data_ = static_cast<char*>(mapped);
    ::madvise(data_, size_, MADV_SEQUENTIAL);
  }
  ::close(fd);
  return true;
}

void MappedFile::Release(const char* from, const char* to) {
  static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = static_cast<std::size_t>(from - data_) / page * page;
  const auto end = static_cast<std::size_t>(to - data_) / page * page;
  if (end > begin) ::madvise(data_ + begin, end - begin, MADV_DONTNEED);
}

LineFile::~LineFile() {
  if (fd_ >= 0) ::close(fd_);
  std::free(data_);
}

bool LineFile::Open(const std::string& path, std::string& error) {
  struct stat info {};
  fd_ = OpenRegular(path, info, error);
  path_ = path;
  device_ = info.st_dev;
  inode_ = info.st_ino;
  return fd_ >= 0;
}

namespace {

// A chunk big enough that the reads cost little beside the work on the
// lines, small enough that many files open at once cost little.
constexpr std::size_t kChunk = std::size_t{256} << 10;

}  // namespace

bool LineFile::ReadMore() {
  while (true) {
    const ssize_t got = ::read(fd_, data_ + size_, capacity_ - size_);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error_ = "cannot read " + path_ + ": " + std::strerror(errno);
      at_end_ = true;
      return false;
    }
    size_ += static_cast<std::size_t>(got);
    return true;
  }
}

bool LineFile::Fill() {
  if (at_end_) return false;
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
  if (!ReadMore()) return false;
  if (first_read_) {
    first_read_ = false;
    if (std::string_view(data_, size_).starts_with("\xEF\xBB\xBF")) start_ = 3;
  }
  return true;
}

void LineFile::CutLine(std::string_view& line) {
  // The line moves to the buffer's start, with a chunk's room after the
  // part kept for the reads that pass over the rest.
  size_ -= start_;
  dropped_ += start_;
  std::memmove(data_, data_ + start_, size_);
  start_ = 0;
  if (capacity_ < longest_ + kChunk) {
    auto* data = static_cast<char*>(std::realloc(data_, longest_ + kChunk));
    if (data != nullptr) {
      data_ = data;
      capacity_ = longest_ + kChunk;
    }
  }
  std::size_t skipped = size_ - longest_;
  size_ = start_ = longest_;
  scanned_ = 0;
  line_start_ = true;
  cut_ = true;
  line = std::string_view(data_, longest_);
  while (ReadMore()) {
    char* fresh = data_ + longest_;
    const std::size_t got = size_ - longest_;
    const auto* feed = static_cast<const char*>(std::memchr(fresh, '\n', got));
    if (feed != nullptr) {
      const auto past = static_cast<std::size_t>(feed + 1 - fresh);
      std::memmove(fresh, feed + 1, got - past);
      size_ = longest_ + got - past;
      skipped += past;
      break;
    }
    skipped += got;
    size_ = longest_;
    if (skipped > kReadPastMost) {
      left_unread_ = at_end_ = true;
      break;
    }
  }
  // The bytes after the cut line stand that much further on in the file:
  // counted once the line is no longer given.
  skipped_ = skipped;
}

bool LineFile::Next(std::string_view& line) {
  dropped_ += skipped_;
  skipped_ = 0;
  cut_ = false;
  passed_ = 0;
  while (true) {
    const char* from = data_ + start_ + scanned_;
    const auto* feed = static_cast<const char*>(
        from == nullptr ? nullptr : std::memchr(from, '\n', size_ - start_ - scanned_));
    if (feed != nullptr) {
      const auto end = static_cast<std::size_t>(feed - data_);
      cut_ = end - start_ > longest_;
      line = std::string_view(data_ + start_, std::min(end - start_, longest_));
      start_ = end + 1;
      scanned_ = 0;
      line_start_ = true;
      return true;
    }
    scanned_ = size_ - start_;
    if (scanned_ > longest_) {
      CutLine(line);
      return true;
    }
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
  dropped_ += skipped_;
  skipped_ = 0;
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
    if (size_ > start_) {
      line_start_ = data_[size_ - 1] == '\n';
      // How far the line that the chunk ends in has run, counted only for
      // a file whose lines are bounded, as Next reads them.
      const auto* feed = static_cast<const char*>(::memrchr(data_ + start_, '\n', size_ - start_));
      passed_ = feed == nullptr ? passed_ + (size_ - start_)
                                : static_cast<std::size_t>(data_ + size_ - (feed + 1));
      if (longest_ != SIZE_MAX && passed_ > longest_ + kReadPastMost) {
        left_unread_ = at_end_ = true;
        return false;
      }
    }
    start_ = size_;
    scanned_ = 0;
    if (!Fill()) return false;
  }
}

bool ReadFile(const std::string& path, std::string& bytes, std::string& error) {
  InputFile file;
  if (!file.Open(path, error)) return false;
  bytes.assign(file.Bytes());
  return true;
}

bool ReadPieces(const std::string& path, std::size_t from,
                const std::function<void(std::string_view)>& take, std::string& error) {
  struct stat info {};
  const int fd = OpenRegular(path, info, error);
  if (fd < 0) return false;
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::string piece(kPiece, '\0');
  auto at = static_cast<off_t>(from);
  for (;;) {
    const ssize_t n = ::pread(fd, piece.data(), piece.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    take(std::string_view(piece.data(), static_cast<std::size_t>(n)));
    at += n;
  }
  ::close(fd);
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
    temporary = path + std::string(kTemporaryInfix) + std::to_string(::getpid()) + "." +
                std::to_string((static_cast<unsigned long long>(now) + counter++) % 1000000);
    const BlockInterrupts blocked;
    if (!BeginTemporary()) {
      errno = EINTR;
      return -1;
    }
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    const int error_number = errno;
    EndTemporary(temporary, false, fd >= 0);
    errno = error_number;
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool PlaceTemporary(const std::string& temporary, const std::string& path) {
  const BlockInterrupts blocked;
  if (::rename(temporary.c_str(), path.c_str()) != 0) return false;
  KeepOnInterrupt(temporary);
  return true;
}

void DropTemporary(const std::string& temporary) {
  const BlockInterrupts blocked;
  ::unlink(temporary.c_str());
  KeepOnInterrupt(temporary);
}

OutputFile::~OutputFile() {
  if (fd_ < 0) return;
  ::close(fd_);
  if (!in_place_) DropTemporary(temporary_);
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
  // Pieces are small: they go out in blocks of a megabyte, which the page
  // cache keeps in pieces as large, and a document kept so is read again
  // (the viewer's search) twice as fast as one written 64 KB at a time.
  constexpr std::size_t kBlock = 1 << 20;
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
  if (error_number_ == 0 && !in_place_ && !PlaceTemporary(temporary_, target_)) Keep(errno);
  if (error_number_ == 0) return true;
  if (!in_place_ && !temporary_.empty()) DropTemporary(temporary_);
  return Fail(path_, error_number_, error);
}

}  // namespace tools
