// The site's folder. The manifest is text: a first line that says what it
// is, then one line a file, "SIZE HASH NAME", the hash in hex. A name in it
// that is not a plain file name of the folder (a "/", a leading ".") is
// passed over, so even a forged manifest cannot reach outside.
#include "tools/export/site_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "format/fnv_hash.h"
#include "tools/files/file_io.h"
#include "tools/files/interrupts.h"

namespace tools {
namespace {

constexpr std::string_view kManifestHead =
    "zedhelp export --html: the files it wrote here (size, hash, name); the next export "
    "removes those it no longer writes\n";

bool IsPlainName(std::string_view name) {
  return !name.empty() && !name.starts_with('.') && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// The prefix of this export's folder of temporary files; the process id
// follows it, so that a later export can tell one whose run has ended.
constexpr std::string_view kTemporaries = ".zedhelp-tmp.";

bool Failed(const std::string& what, int error_number, std::string& error) {
  error = what + ": " + std::strerror(error_number);
  return false;
}

bool IsStem(std::string_view stem) {
  return !stem.empty() && std::all_of(stem.begin(), stem.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// A name of the kinds an export writes: a page, a style sheet or a script.
bool IsSiteName(std::string_view name) {
  for (const std::string_view kind : {".html", ".css", ".js"}) {
    if (name.ends_with(kind)) return IsStem(name.substr(0, name.size() - kind.size()));
  }
  return false;
}

// Whether the process whose id ends `text` is gone: its temporaries are
// left for good.
bool EndedProcess(std::string_view text) {
  int pid = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), pid);
  if (code != std::errc() || end != text.data() + text.size() || pid <= 0) return false;
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Writes `bytes` to a new file at `path`, never through a link.
bool WriteNew(const std::string& path, std::string_view bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return Failed("cannot write " + path, errno, error);
  bool written = WriteAll(fd, bytes);
  int error_number = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error_number = errno;
  }
  return written || Failed("cannot write " + path, error_number, error);
}

}  // namespace

SiteFolder::~SiteFolder() {
  if (!temporaries_.empty()) {
    const BlockInterrupts blocked;
    std::error_code ignored;
    std::filesystem::remove_all(temporaries_, ignored);
    KeepOnInterrupt(temporaries_);
  }
  if (made_) {
    const BlockInterrupts blocked;
    ::rmdir(path_.c_str());
    KeepOnInterrupt(path_);
  }
}

bool SiteFolder::Prepare(const std::vector<std::string>& files,
                         const std::vector<std::string>& inputs, std::string& error) {
  {
    const BlockInterrupts blocked;
    if (!BeginTemporary()) return Failed("cannot make the folder " + path_, EINTR, error);
    made_ = ::mkdir(path_.c_str(), 0777) == 0;
    const int error_number = errno;
    EndTemporary(path_, true, made_);
    if (!made_ && error_number != EEXIST) {
      return Failed("cannot make the folder " + path_, error_number, error);
    }
  }
  struct stat info {};
  if (::stat(path_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = path_ + " is not a folder";
    return false;
  }
  ReadManifest();
  std::vector<std::string> names = files;
  names.emplace_back(kManifest);
  for (const Record& record : previous_) names.push_back(record.name);
  for (const std::string& name : names) {
    const std::string path = PathOf(name);
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      error = path + " is a folder: the export cannot put a file in its place";
      return false;
    }
    for (const std::string& input : inputs) {
      if (!SameFile(input, path)) continue;
      error = path;
      error.append(" is ").append(input).append(", an input: the site must not hold it");
      return false;
    }
  }
  RemoveLeftTemporaries();
  const BlockInterrupts blocked;
  std::string temporaries = PathOf(std::string(kTemporaries) + std::to_string(::getpid()));
  const bool made = BeginTemporary() && ::mkdir(temporaries.c_str(), 0700) == 0;
  const int error_number = made ? 0 : errno != 0 ? errno : EINTR;
  EndTemporary(temporaries, true, made);
  if (!made) return Failed("cannot make the folder " + temporaries, error_number, error);
  temporaries_ = std::move(temporaries);
  return true;
}

void SiteFolder::RemoveLeftTemporaries() const {
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(path_, failed)) {
    const std::string name = entry.path().filename().string();
    std::error_code ignored;
    if (name.starts_with(kTemporaries)) {
      // One of this process's id is a dead one's: this export has made none yet.
      const std::string_view pid = std::string_view(name).substr(kTemporaries.size());
      if ((EndedProcess(pid) || pid == std::to_string(::getpid())) && entry.is_directory(ignored) &&
          !entry.is_symlink(ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
      }
      continue;
    }
    // An earlier version's temporaries stood beside their files:
    // NAME.tmpPID.N.
    const std::size_t infix = name.rfind(kTemporaryInfix);
    if (infix == std::string::npos || !IsSiteName(std::string_view(name).substr(0, infix))) {
      continue;
    }
    const std::string_view rest = std::string_view(name).substr(infix + kTemporaryInfix.size());
    const std::size_t dot = rest.find('.');
    if (dot != std::string_view::npos && EndedProcess(rest.substr(0, dot)) &&
        entry.is_regular_file(ignored) && !entry.is_symlink(ignored)) {
      std::filesystem::remove(entry.path(), ignored);
    }
  }
}

void SiteFolder::ReadManifest() {
  std::string bytes, ignored;
  struct stat info {};
  const std::string path = PathOf(kManifest);
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (!ReadFile(path, bytes, ignored) || !bytes.starts_with(kManifestHead)) return;
  std::string_view rest = std::string_view(bytes).substr(kManifestHead.size());
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    Record record;
    const char* const last = line.data() + line.size();
    const auto [after_size, size_code] = std::from_chars(line.data(), last, record.size);
    if (size_code != std::errc() || after_size == last || *after_size != ' ') continue;
    const auto [after_hash, hash_code] = std::from_chars(after_size + 1, last, record.hash, 16);
    if (hash_code != std::errc() || after_hash == last || *after_hash != ' ') continue;
    record.name.assign(after_hash + 1, last);
    if (IsPlainName(record.name)) previous_.push_back(std::move(record));
  }
}

bool SiteFolder::Write(const std::string& file, std::string_view bytes, std::string& error) {
  written_.push_back({file, bytes.size(), format::Fnv(bytes)});
  return WriteNew(TemporaryOf(file), bytes, error);
}

bool SiteFolder::Append(const std::string& file, std::string_view bytes, std::string& error) {
  const auto record = std::find_if(written_.rbegin(), written_.rend(),
                                   [&](const Record& written) { return written.name == file; });
  if (record == written_.rend()) {
    error = "cannot add to " + PathOf(file) + ": it was not begun";
    return false;
  }
  const int fd = ::open(TemporaryOf(file).c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Failed("cannot write " + PathOf(file), errno, error);
  bool written = WriteAll(fd, bytes);
  int error_number = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error_number = errno;
  }
  if (!written) return Failed("cannot write " + PathOf(file), error_number, error);
  // FNV-1a goes on from where the bytes before left it.
  record->size += bytes.size();
  for (const char c : bytes)
    record->hash = format::FnvStep(record->hash, static_cast<std::uint8_t>(c));
  return true;
}

bool SiteFolder::PlaceManifest(bool with_previous, std::string& error) {
  std::string manifest(kManifestHead);
  const auto add = [&manifest](const Record& record) {
    char hash[17];
    const auto end = std::to_chars(hash, hash + sizeof hash, record.hash, 16).ptr;
    manifest +=
        std::to_string(record.size) + " " + std::string(hash, end) + " " + record.name + "\n";
  };
  if (with_previous) std::for_each(previous_.begin(), previous_.end(), add);
  std::for_each(written_.begin(), written_.end(), add);
  // Under a name no page can take: page names are plain.
  const std::string temporary = TemporaryOf(kManifest);
  const std::string path = PathOf(kManifest);
  if (!WriteNew(temporary, manifest, error)) return false;
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error_number = errno;
    ::unlink(temporary.c_str());
    return Failed("cannot put " + path + " in place", error_number, error);
  }
  return true;
}

SiteFolder::Leftover SiteFolder::Judge(const Record& record) const {
  if (!IsSiteName(record.name)) return Leftover::kNotOurs;
  const std::string path = PathOf(record.name);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return Leftover::kNotOurs;
  std::string bytes, ignored;
  if (static_cast<std::uint64_t>(info.st_size) != record.size || !ReadFile(path, bytes, ignored) ||
      format::Fnv(bytes) != record.hash) {
    return Leftover::kChanged;
  }
  constexpr std::size_t kHead = 4096;
  if (record.name.ends_with(".html") &&
      std::string_view(bytes).substr(0, kHead).find(kGeneratorMeta) == std::string_view::npos) {
    return Leftover::kNotOurs;
  }
  return Leftover::kRemove;
}

bool SiteFolder::Commit(std::vector<std::string>& kept, std::string& error) {
  // A rename that fails below leaves this manifest, which names every file
  // either export put here, for the next export to put right.
  if (!PlaceManifest(true, error)) return false;
  for (const Record& record : written_) {
    const std::string path = PathOf(record.name);
    if (::rename(TemporaryOf(record.name).c_str(), path.c_str()) != 0) {
      return Failed("cannot put " + path + " in place", errno, error);
    }
  }
  if (!PlaceManifest(false, error)) return false;
  {
    const BlockInterrupts blocked;
    made_ = false;
    KeepOnInterrupt(path_);
  }
  // A name the manifest gives twice (one that a failed export was writing
  // again) may hold what either record says.
  std::unordered_set<std::string_view> written_names;
  for (const Record& record : written_) written_names.insert(record.name);
  std::unordered_map<std::string_view, Leftover> leftovers;
  for (const Record& record : previous_) {
    if (written_names.contains(record.name)) continue;
    const Leftover leftover = Judge(record);
    const auto [it, first] = leftovers.try_emplace(record.name, leftover);
    if (!first) it->second = std::min(it->second, leftover);
  }
  for (const Record& record : previous_) {
    const auto it = leftovers.find(record.name);
    if (it == leftovers.end()) continue;
    const std::string path = PathOf(record.name);
    if (it->second == Leftover::kRemove && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
      kept.push_back(path);
    }
    if (it->second == Leftover::kChanged) kept.push_back(path);
    leftovers.erase(it);  // once a name
  }
  return true;
}

}  // namespace tools
