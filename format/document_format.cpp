// The program-file reader. Positions are 64-bit, so a document may lie
// past 4 GiB; single-byte reads go through one block buffer.
#include "format/document_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace format {

const char* FileErrorText(FileError error) {
  switch (error) {
    case FileError::kOk:
      return "no error";
    case FileError::kNotOpen:
      return "no file is open";
    case FileError::kOpenFailed:
      return "the file cannot be opened for reading";
    case FileError::kReadFailed:
      return "the file cannot be read";
  }
  return "unknown error";
}

TopicStep TopicScanner::Next(std::uint8_t byte, std::size_t line_length) {
  if (byte == kEndMarker) {
    end_marker_seen_ = !end_marker_seen_;
    return TopicStep::kDrop;
  }
  if (end_marker_seen_) return TopicStep::kDone;
  if (byte == kLinkMarker || byte == kUnderscoreLinkMarker) {
    if (pending_link_start_ == 0) {
      pending_link_start_ = line_length + 1;
      return TopicStep::kDrop;
    }
    closed_link_column_ = pending_link_start_;
    closed_underscore_ = byte == kUnderscoreLinkMarker;
    pending_link_start_ = 0;
    return TopicStep::kLinkClosed;
  }
  if (byte == kLineEnd) return TopicStep::kNewLine;
  return TopicStep::kStore;
}

ProgramFile::~ProgramFile() { Close(); }

FileError ProgramFile::Open(const char* path) {
  Close();
  // Without blocking: a FIFO or a device by the name would otherwise hold
  // the viewer until something opened its other end. Only a regular file
  // is kept, and on one the flag changes nothing, so it is left set.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    open_errno_ = errno;
    return FileError::kOpenFailed;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    open_errno_ = errno;
  } else if (!S_ISREG(info.st_mode)) {
    open_errno_ = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
  } else {
    open_errno_ = 0;
  }
  if (open_errno_ != 0) {
    ::close(fd);
    return FileError::kOpenFailed;
  }
  fd_ = fd;
  open_ = true;
  length_ = info.st_size;
  return FileError::kOk;
}

void ProgramFile::Close() {
  if (open_) ::close(fd_);
  open_ = false;
  fd_ = 0;
  length_ = 0;
  block_start_ = 0;
  block_size_ = 0;
}

FileError ProgramFile::ReadBlock(std::int64_t position, std::span<std::uint8_t> buffer,
                                 std::size_t& got) {
  if (!open_) return FileError::kNotOpen;
  if (position < 1 || position > length_) {
    got = 0;
    return FileError::kOk;
  }
  const auto available = static_cast<std::size_t>(
      std::min<std::int64_t>(length_ - position + 1, static_cast<std::int64_t>(buffer.size())));
  std::size_t done = 0;
  while (done < available) {
    const ssize_t n = ::pread(fd_, buffer.data() + done, available - done,
                              static_cast<off_t>(position - 1) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileError::kReadFailed;
    if (n == 0) break;  // the file shrank under us: what is gone reads as past the end
    done += static_cast<std::size_t>(n);
  }
  got = done;
  return FileError::kOk;
}

FileError ProgramFile::ReadByte(std::int64_t position, std::uint8_t& byte) {
  if (!open_) return FileError::kNotOpen;
  if (position >= block_start_ && block_start_ >= 1 &&
      position < block_start_ + static_cast<std::int64_t>(block_size_)) {
    byte = block_[position - block_start_];
    return FileError::kOk;
  }
  if (position < 1 || position > length_) {
    byte = 0;
    return FileError::kOk;
  }
  std::size_t got = 0;
  const FileError error = ReadBlock(position, block_, got);
  if (error != FileError::kOk) return error;
  block_start_ = position;
  block_size_ = got;
  byte = got > 0 ? block_[0] : 0;
  return FileError::kOk;
}

}  // namespace format
