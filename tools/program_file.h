// Packed programs: the viewer's image, zero padding up to the image limit,
// and the help document from 1-based file position kDocumentBase on. And
// the files the tool reads and writes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

// What a file given to the tool holds, told from its bytes: a packed
// program starts with the ELF magic; a document holds code 16, which a
// source cannot (control characters are errors there); anything else is a
// source.
enum class InputKind { kSource, kDocument, kProgram };
InputKind KindOf(std::string_view bytes);

// `image` zero-padded to the image limit, then `document`. False with
// `error` set when the image does not fit.
bool PackProgram(std::string_view image, std::string_view document, std::string& program,
                 std::string& error);

// The document of packed program `program`. False with `error` set when
// `program` is not a packed program: no ELF image, an image that runs
// past the limit, padding that is not zeros, or nothing after it.
bool UnpackProgram(std::string_view program, std::string& document, std::string& error);

// The whole of a file, mapped read-only, so that a large source or
// document is read without a copy. Its bytes stay valid while it lives.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Maps regular file `path`; false with `error` set when it cannot be read.
  bool Open(const std::string& path, std::string& error);
  std::string_view Bytes() const { return {data_, size_}; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// The whole of file `path`; false with `error` set when it cannot be read.
bool ReadFile(const std::string& path, std::string& bytes, std::string& error);

// Writes `bytes` to `path` through a temporary file in the same directory,
// renamed over `path` once complete, so that a failure leaves no partial
// file. `executable` sets the run bits.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, bool executable,
                         std::string& error);

}  // namespace tools
