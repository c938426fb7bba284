// The files the tool reads and writes: a file read whole or a line at a
// time, and a file replaced only once all of it is written, so that an
// interrupted or failed write never leaves half of what was meant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace tools {

// The whole of a regular file, read (not mapped, so that a file cut short
// while it is read is an error rather than a fault). Its bytes stay valid
// while it lives.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Reads `path`; false with `error` set when it cannot be read, or when it
  // shrank while it was read, leaving what it held before.
  bool Open(const std::string& path, std::string& error);
  std::string_view Bytes() const { return {data_, size_}; }

 private:
  void Release();
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// A regular file mapped, for a reader that goes through a large file once
// and lets the pages behind it go, so that its memory stays a window's
// whatever the file's size. A file cut short while it is mapped would
// fault the reader: the tool's handler for that (CatchInterrupts) says so
// and ends it, with its temporaries removed.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps `path`; false with `error` set when it cannot be read.
  bool Open(const std::string& path, std::string& error);
  std::string_view Bytes() const { return {data_, size_}; }
  // Lets the pages of the stretch [from, to) of Bytes() go, from the page
  // that holds `from` to the one before the page that holds `to`, so that
  // the stretches of a pass through the file let all go but the page it
  // is on. Reading them again reads them back from the file.
  void Release(const char* from, const char* to);

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// A regular file read a line at a time, through a buffer that holds a
// chunk and the line being read: however large the file, memory stays a
// line's, and a line is held only up to `longest` bytes. A byte-order
// mark at the file's start is left out.
class LineFile {
 public:
  // A line past `longest` bytes is given cut there, the rest read past
  // unstored; past kReadPastMost bytes more, the file is left unread.
  explicit LineFile(std::size_t longest = SIZE_MAX) : longest_(longest) {}
  ~LineFile();
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // What a line may run on past `longest` and still be read past: a file
  // that has not ended a line by then (a generated file such as
  // /proc/self/pagemap may never end one) is not worth reading on.
  static constexpr std::size_t kReadPastMost = std::size_t{1} << 30;

  // False with `error` set when `path` cannot be opened or is no regular file.
  bool Open(const std::string& path, std::string& error);
  // The next line, without its line feed; false after the last, or when a
  // read fails (Error() then says why). The view lasts until the next call.
  bool Next(std::string_view& line);
  // The next line that begins with `first`, passing over the others
  // without looking at them line by line.
  bool NextStartingWith(char first, std::string_view& line);
  const std::string& Error() const { return error_; }
  // Whether the line given last was longer than `longest` and is cut.
  bool Cut() const { return cut_; }
  // Whether the file was left unread after a line that ran on past
  // kReadPastMost: the line given last, when Cut(), or one passed over.
  bool LeftUnread() const { return left_unread_; }
  // The offset in the file of `byte`, in the line given last.
  std::size_t OffsetOf(const char* byte) const {
    return dropped_ + static_cast<std::size_t>(byte - data_);
  }
  // Whether this file and `other`, both open, are one file (through links
  // or other names).
  bool SameFileAs(const LineFile& other) const {
    return device_ == other.device_ && inode_ == other.inode_;
  }

 private:
  // Reads on, keeping the bytes from start_; false at the end.
  bool Fill();
  // Gives the first `longest_` bytes of the line at start_, which holds no
  // line feed up to size_, and reads past the rest of it.
  void CutLine(std::string_view& line);
  // One read into the buffer from size_ on; false at the end or on failure.
  bool ReadMore();

  std::size_t longest_;
  int fd_ = -1;
  std::string path_;
  std::uint64_t device_ = 0, inode_ = 0;
  // malloc'd, so that a long line's buffer grows in place where it can.
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t dropped_ = 0;  // the file's bytes before data_[0]
  std::size_t skipped_ = 0;  // read past after the cut line given last, not yet in dropped_
  std::size_t start_ = 0;    // where the next line, or the rest of one, begins
  std::size_t scanned_ = 0;  // bytes past start_ known to hold no line feed
  std::size_t passed_ = 0;   // NextStartingWith: the line passed over so far
  bool line_start_ = true;   // start_ begins a line
  bool at_end_ = false;
  bool first_read_ = true;
  bool cut_ = false;
  bool left_unread_ = false;
  std::string error_;
};

// The whole of file `path`; false with `error` set when it cannot be read.
bool ReadFile(const std::string& path, std::string& bytes, std::string& error);

// File `path` from byte `from` on, handed to `take` a piece at a time, so
// that a file of any size costs one piece of memory; false with `error`
// set when it cannot be read.
bool ReadPieces(const std::string& path, std::size_t from,
                const std::function<void(std::string_view)>& take, std::string& error);

// Whether `a` and `b` name one file (through links or other paths); "-"
// is standard output. False when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// Writes all of `bytes` to `fd`; false with errno set when it cannot.
bool WriteAll(int fd, std::string_view bytes);

// What a temporary file's name puts between the name it stands in for and
// the process and number that make it unique.
inline constexpr std::string_view kTemporaryInfix = ".tmp";

// Creates a file of its own beside `path`, named from it (`path`,
// kTemporaryInfix, the process id, "." and a number), with `mode` less the
// umask, never through a link; its descriptor, or -1 with errno set.
// `temporary` gets its name. Until PlaceTemporary or DropTemporary, an
// interrupt removes it.
int CreateTemporary(const std::string& path, unsigned mode, std::string& temporary);

// Renames `temporary` over `path`; false with errno set when it cannot.
bool PlaceTemporary(const std::string& temporary, const std::string& path);

// Removes `temporary`.
void DropTemporary(const std::string& temporary);

// A file written a piece at a time and replaced only at Commit(), so that
// it never holds part of what was meant. `path` is followed through
// symbolic links to their target. A regular file is replaced whole,
// through a temporary file in its directory that the pieces go to as they
// come and that is renamed over it, keeping its mode (a hard link to it
// keeps the old contents); a new file gets the umask's mode, with the run
// bits when `executable`. A device, a FIFO or a standard stream
// (/dev/stdout, /dev/fd/N) is written in place, so its bytes are held
// until Commit(). Dropped without a Commit(), nothing is written and no
// temporary file is left.
class OutputFile {
 public:
  OutputFile(std::string path, bool executable) : path_(std::move(path)), executable_(executable) {}
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // A failure is kept for Commit() to report; the bytes after it are dropped.
  void Write(std::string_view bytes);
  // False with `error` set on failure, leaving no temporary file.
  bool Commit(std::string& error);

 private:
  void Open();
  void Flush();
  void Keep(int error_number);

  std::string path_;    // as given, for messages
  std::string target_;  // the regular file renamed over
  bool executable_;
  bool opened_ = false;
  int fd_ = -1;                // of the temporary file, or of the file written in place
  bool in_place_ = false;      // a device, a FIFO or a stream: held until Commit()
  int stream_ = -1;            // the stream's descriptor, when it is one
  bool has_existing_ = false;  // the file replaced, whose mode and owner the new one takes
  unsigned existing_uid_ = 0, existing_gid_ = 0, existing_mode_ = 0;
  std::string temporary_;
  std::string buffer_;
  int error_number_ = 0;
};

}  // namespace tools
