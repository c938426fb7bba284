// The folder an exported site is written into, written so that the export
// never writes outside it, never writes through anything planted in it,
// and never leaves half a site.
//
// Every file goes to a temporary file of its own in the folder; only when
// all are written are they renamed into place, one by one. A rename
// replaces what stood under the name (a symbolic link, a FIFO or a device
// is replaced, never followed or written to), so a failed write, a full
// disk among them, leaves the folder as it was. The folder keeps a
// manifest, kManifest, of the files the export wrote, with each one's size
// and hash: the next export removes those it no longer writes, but only
// where they still hold what was written, so a file the export did not
// write is never removed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools {

inline constexpr std::string_view kManifest = ".zedhelp-site";

class SiteFolder {
 public:
  explicit SiteFolder(std::string path) : path_(std::move(path)) {}
  // Removes the temporary files of an export that was not committed, and
  // the folder when it made it.
  ~SiteFolder();
  SiteFolder(const SiteFolder&) = delete;
  SiteFolder& operator=(const SiteFolder&) = delete;

  // Makes the folder when it is missing, reads its manifest, and checks
  // every name the export will write or remove: none may be a folder, nor
  // one of `inputs` under any name or through any link. Nothing is
  // written when it returns false, with `error` set.
  bool Prepare(const std::vector<std::string>& files, const std::vector<std::string>& inputs,
               std::string& error);

  // Writes `bytes` to a temporary file that becomes `file`, a name
  // Prepare() was given, at Commit(). False with `error` set on failure.
  bool Write(const std::string& file, std::string_view bytes, std::string& error);
  // Adds `bytes` to `file`, which Write() began: a file that comes a piece
  // at a time. False with `error` set on failure.
  bool Append(const std::string& file, std::string_view bytes, std::string& error);

  // Puts every file written into place with the manifest, then removes
  // the files the last export wrote and this one did not. `kept` gets
  // those left because they changed since. False with `error` set when
  // a file could not be put in place.
  bool Commit(std::vector<std::string>& kept, std::string& error);

 private:
  struct Record {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
  };
  struct Pending {
    Record record;
    std::string temporary;
  };

  std::string PathOf(std::string_view name) const { return path_ + "/" + std::string(name); }
  void ReadManifest();
  bool WriteManifest(std::string& error);

  std::string path_;
  bool made_ = false;  // the folder was made by this export
  std::vector<Record> previous_;
  std::vector<Pending> pending_;
  std::string manifest_temporary_;
};

}  // namespace tools
