// The folder an exported site is written into, written so that the export
// never writes outside it, never writes through anything planted in it,
// and never leaves it in a state the next export cannot put right.
//
// Every file goes first to a folder of temporary files of this run's own,
// inside the site's folder; only when all are written are they renamed
// into place, one by one. A rename replaces what stood under the name (a
// symbolic link, a FIFO or a device is replaced, never followed or written
// to), so a failed write, a full disk among them, leaves the folder as it
// was. The folder keeps a manifest, kManifest, of the files the export
// wrote, with each one's size and hash. Before the first rename, the
// manifest names the last export's files and this one's alike, so that a
// rename that fails part-way leaves a manifest that still names every file
// an export put there. The next export removes those it no longer writes,
// but only files of the kinds an export writes (its pages, which carry
// kGeneratorMeta, and its style sheets and scripts) that still hold what
// was written: a file the export did not write is never removed, whatever
// the manifest says. It also removes what an interrupted or killed export
// left of its temporary files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools {

inline constexpr std::string_view kManifest = ".zedhelp-site";
// Carried in the head of every page of a site, so that only pages an
// export wrote are ever removed by one.
inline constexpr std::string_view kGeneratorMeta = "<meta name=\"generator\" content=\"zedhelp\">";

class SiteFolder {
 public:
  explicit SiteFolder(std::string path) : path_(std::move(path)) {}
  // Removes the temporary files of an export that was not committed, and
  // the folder when it made it and it is empty.
  ~SiteFolder();
  SiteFolder(const SiteFolder&) = delete;
  SiteFolder& operator=(const SiteFolder&) = delete;

  // Makes the folder when it is missing, reads its manifest, and checks
  // every name the export will write or remove: none may be a folder, nor
  // one of `inputs` under any name or through any link. Then removes what
  // earlier exports that did not end left of their temporary files, and
  // makes this one's folder for them. Nothing is written when it returns
  // false, with `error` set.
  bool Prepare(const std::vector<std::string>& files, const std::vector<std::string>& inputs,
               std::string& error);

  // Writes `bytes` to a temporary file that becomes `file`, a name
  // Prepare() was given, at Commit(). False with `error` set on failure.
  bool Write(const std::string& file, std::string_view bytes, std::string& error);
  // Adds `bytes` to `file`, which Write() began: a file that comes a piece
  // at a time. False with `error` set on failure.
  bool Append(const std::string& file, std::string_view bytes, std::string& error);

  // Puts a manifest of the last export's files and this one's in place,
  // then every file written, then the manifest of this export's files
  // alone; then removes the files the last export wrote and this one did
  // not. `kept` gets those left because they changed since. False with
  // `error` set when a file could not be put in place.
  bool Commit(std::vector<std::string>& kept, std::string& error);

 private:
  struct Record {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
  };

  std::string PathOf(std::string_view name) const { return path_ + "/" + std::string(name); }
  std::string TemporaryOf(std::string_view name) const {
    return temporaries_ + "/" + std::string(name);
  }
  void ReadManifest();
  void RemoveLeftTemporaries() const;
  bool PlaceManifest(bool with_previous, std::string& error);
  // What becomes of a file the last export wrote and this one does not,
  // the most removable first.
  enum class Leftover { kRemove, kChanged, kNotOurs };
  Leftover Judge(const Record& record) const;

  std::string path_;
  bool made_ = false;        // the folder was made by this export
  std::string temporaries_;  // this export's folder of temporary files, once made
  std::vector<Record> previous_;
  std::vector<Record> written_;
};

}  // namespace tools
