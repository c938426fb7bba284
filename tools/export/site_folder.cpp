// The site's folder. The manifest is text: a first line that says what it
// is, then one line a file, "SIZE HASH NAME", the hash in hex. A name in it
// that is not a plain file name of the folder (a "/", a leading ".") is
// passed over, so even a forged manifest cannot reach outside.
#include "tools/export/site_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "format/fnv_hash.h"
#include "tools/files/file_io.h"

namespace tools {
namespace {

constexpr std::string_view kManifestHead =
    "zedhelp export --html: the files it wrote here (size, hash, name); the next export "
    "removes those it no longer writes\n";

bool IsPlainName(std::string_view name) {
  return !name.empty() && !name.starts_with('.') && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool Failed(const std::string& what, int error_number, std::string& error) {
  error = what + ": " + std::strerror(error_number);
  return false;
}

// Writes `bytes` to a temporary file of its own beside `path`, named in
// `temporary` (empty when none was made).
bool WriteTemporary(const std::string& path, std::string_view bytes, std::string& temporary,
                    std::string& error) {
  const int fd = CreateTemporary(path, 0666, temporary);
  if (fd < 0) {
    temporary.clear();  // it may name another's file
    return Failed("cannot write " + path, errno, error);
  }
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
  for (const Pending& pending : pending_) {
    if (!pending.temporary.empty()) ::unlink(pending.temporary.c_str());
  }
  if (!manifest_temporary_.empty()) ::unlink(manifest_temporary_.c_str());
  if (made_) ::rmdir(path_.c_str());
}

bool SiteFolder::Prepare(const std::vector<std::string>& files,
                         const std::vector<std::string>& inputs, std::string& error) {
  if (::mkdir(path_.c_str(), 0777) == 0) {
    made_ = true;
  } else if (errno != EEXIST) {
    return Failed("cannot make the folder " + path_, errno, error);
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
  return true;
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
  pending_.push_back({{file, bytes.size(), format::Fnv(bytes)}, {}});
  return WriteTemporary(PathOf(file), bytes, pending_.back().temporary, error);
}

bool SiteFolder::Append(const std::string& file, std::string_view bytes, std::string& error) {
  const auto pending = std::find_if(pending_.rbegin(), pending_.rend(),
                                    [&](const Pending& p) { return p.record.name == file; });
  if (pending == pending_.rend() || pending->temporary.empty()) {
    error = "cannot add to " + PathOf(file) + ": it was not begun";
    return false;
  }
  const int fd = ::open(pending->temporary.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Failed("cannot write " + PathOf(file), errno, error);
  bool written = WriteAll(fd, bytes);
  int error_number = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error_number = errno;
  }
  if (!written) return Failed("cannot write " + PathOf(file), error_number, error);
  // FNV-1a goes on from where the bytes before left it.
  Record& record = pending->record;
  record.size += bytes.size();
  for (const char c : bytes)
    record.hash = format::FnvStep(record.hash, static_cast<std::uint8_t>(c));
  return true;
}

bool SiteFolder::WriteManifest(std::string& error) {
  std::string manifest(kManifestHead);
  for (const Pending& pending : pending_) {
    char hash[17];
    const auto end = std::to_chars(hash, hash + sizeof hash, pending.record.hash, 16).ptr;
    manifest += std::to_string(pending.record.size) + " " + std::string(hash, end) + " " +
                pending.record.name + "\n";
  }
  return WriteTemporary(PathOf(kManifest), manifest, manifest_temporary_, error);
}

bool SiteFolder::Commit(std::vector<std::string>& kept, std::string& error) {
  if (!WriteManifest(error)) return false;
  // From here on nothing needs room: each rename only swaps a name.
  for (Pending& pending : pending_) {
    const std::string path = PathOf(pending.record.name);
    if (::rename(pending.temporary.c_str(), path.c_str()) != 0) {
      return Failed("cannot put " + path + " in place", errno, error);
    }
    pending.temporary.clear();
  }
  const std::string manifest = PathOf(kManifest);
  if (::rename(manifest_temporary_.c_str(), manifest.c_str()) != 0) {
    return Failed("cannot put " + manifest + " in place", errno, error);
  }
  manifest_temporary_.clear();
  made_ = false;

  for (const Record& record : previous_) {
    const bool written_now = std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) {
      return p.record.name == record.name;
    });
    if (written_now) continue;
    const std::string path = PathOf(record.name);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;  // gone already
    std::string bytes, ignored;
    const bool unchanged = S_ISREG(info.st_mode) &&
                           static_cast<std::uint64_t>(info.st_size) == record.size &&
                           ReadFile(path, bytes, ignored) && format::Fnv(bytes) == record.hash;
    if (!unchanged || ::unlink(path.c_str()) != 0) kept.push_back(path);
  }
  return true;
}

}  // namespace tools
