// Expanding includes as the lines are read: a stack of open files, the
// innermost giving the lines, each read through a buffer of its own.
#include "tools/source/source_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "tools/files/file_io.h"
#include "tools/files/input_kind.h"

namespace tools {
namespace {

constexpr std::string_view kInclude = "@include";

bool IsInclude(std::string_view line) {
  if (line.substr(0, kInclude.size()) != kInclude) return false;
  return line.size() == kInclude.size() || line[kInclude.size()] == ' ' ||
         line[kInclude.size()] == '\r';
}

}  // namespace

class FileLines final : public SourceLines {
 public:
  FileLines(const SourceFiles& files, Diagnostics* diagnostics)
      : files_(files), diagnostics_(diagnostics) {
    if (diagnostics_ != nullptr) {
      files_.stretches_.clear();
      files_.sites_.clear();
    }
    auto main = std::make_unique<Open>();
    {
      const std::lock_guard lock(files_.mutex_);
      main->path = files_.files_[0];
    }
    std::string error;
    if (!main->file.Open(main->path, error)) {
      Failed(error);
      return;
    }
    open_.push_back(std::move(main));
    StartStretch(0, 1, SourceFiles::kMain);
  }

  bool Next(std::string_view& line) override {
    while (!open_.empty()) {
      Open& top = *open_.back();
      if (!top.file.Next(line)) {
        Close();
        continue;
      }
      ++top.line;
      ++number_;
      cut_ = top.file.Cut();
      left_unread_ = top.file.LeftUnread();
      if (!IsInclude(line)) return true;
      // Kept as a comment, so that findings about it have a line to stand on.
      comment_.assign(line).front() = '#';
      comment_at_ = Where(line.data());
      Include(line);
      line = comment_;
      return true;
    }
    return false;
  }

  SourceOffset Where(const char* byte) const override {
    if (byte >= comment_.data() && byte <= comment_.data() + comment_.size()) {
      return {comment_at_.file,
              comment_at_.offset + static_cast<std::size_t>(byte - comment_.data())};
    }
    if (open_.empty()) return {};
    return {open_.back()->index, open_.back()->file.OffsetOf(byte)};
  }

  bool NextDirective(std::string_view& line) override {
    while (!open_.empty()) {
      if (!open_.back()->file.NextStartingWith('@', line)) {
        Close();
        continue;
      }
      if (!IsInclude(line)) return true;
      Include(line);
    }
    return false;
  }

 private:
  struct Open {
    LineFile file{kLongestLine};
    std::string path;
    std::size_t index = 0;  // into the recorded files
    std::size_t line = 0;   // its lines given so far
    std::size_t site = SourceFiles::kMain;
  };

  bool Recording() const { return diagnostics_ != nullptr; }

  void Failed(const std::string& error) {
    const std::lock_guard lock(files_.mutex_);
    if (files_.read_error_.empty()) files_.read_error_ = error;
  }

  void StartStretch(std::size_t file, std::size_t file_line, std::size_t site) {
    if (Recording()) files_.stretches_.push_back({number_ + 1, file, file_line, site});
  }

  // The innermost file is at its end: the one that included it goes on.
  void Close() {
    if (!open_.back()->file.Error().empty()) Failed(open_.back()->file.Error());
    open_.pop_back();
    if (!open_.empty())
      StartStretch(open_.back()->index, open_.back()->line + 1, open_.back()->site);
  }

  // What keeps an include from being read: told before the findings it
  // may cause, such as the links to the topics it would have given.
  void Error(Place place, std::string message, std::string hint = {}) {
    if (Recording()) diagnostics_->Cause(place, std::move(message), std::move(hint));
  }

  void Include(std::string_view line) {
    const Open& from = *open_.back();
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t name = kInclude.size();
    while (name < line.size() && line[name] == ' ') ++name;
    const Place place{number_, name + 1};
    if (name == line.size()) {
      Error({number_, 1}, "@include names no file", "write @include FILE");
      return;
    }
    const std::filesystem::path folder = std::filesystem::path(from.path).parent_path();
    const std::string path = (folder / std::string(line.substr(name))).string();
    if (open_.size() > SourceFiles::kDeepest) {
      Error(place, "includes nest more than " + std::to_string(SourceFiles::kDeepest) + " deep");
      return;
    }
    // Includes that each include others twice would go on for ever
    // without a cycle: a bound on them all keeps any source finite.
    if (included_ == SourceFiles::kMostIncludes) {
      if (!too_many_told_) {
        Error(place, "more than " + Thousands(SourceFiles::kMostIncludes) +
                         " files are included: this @include and those after it are not read");
      }
      too_many_told_ = true;
      return;
    }
    auto included = std::make_unique<Open>();
    std::string error;
    InputKind kind = InputKind::kSource;
    if (!KindOfFile(path, kind, error) || !included->file.Open(path, error)) {
      Error(place, error);
      return;
    }
    // Told by what the file is, not by its name: a link or another name
    // of a file being included is the same cycle.
    if (std::any_of(open_.begin(), open_.end(),
                    [&](const auto& open) { return open->file.SameFileAs(included->file); })) {
      Error(place, "a cycle of includes: " + path + " is being included already");
      return;
    }
    if (kind != InputKind::kSource) {
      Error(place, path + " is not a help source");
      return;
    }
    ++included_;
    included->path = path;
    included->index = files_.FileNumber(path);
    if (Recording()) {
      files_.sites_.push_back({from.index, from.line, from.site});
      included->site = files_.sites_.size() - 1;
    }
    // Its lines begin after the @include line.
    StartStretch(included->index, 1, included->site);
    open_.push_back(std::move(included));
  }

  const SourceFiles& files_;
  Diagnostics* diagnostics_;  // null: another pass tells the errors
  std::vector<std::unique_ptr<Open>> open_;
  std::size_t included_ = 0;  // files included so far
  bool too_many_told_ = false;
  std::string comment_;      // the @include line given last, as a comment
  SourceOffset comment_at_;  // where that line stands
};

SourceFiles::SourceFiles(std::string path) : files_{path}, numbers_{{std::move(path), 0}} {
  struct stat info {};
  if (::stat(files_[0].c_str(), &info) == 0) size_hint_ = static_cast<std::size_t>(info.st_size);
}

std::size_t SourceFiles::FileNumber(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  const auto [known, added] = numbers_.try_emplace(path, files_.size());
  if (added) files_.push_back(path);
  return known->second;
}

std::string SourceFiles::Read(SourceOffset where, std::size_t size) const {
  std::string bytes, path;
  {
    const std::lock_guard lock(mutex_);
    if (where.file >= files_.size()) return bytes;
    path = files_[where.file];
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return bytes;
  bytes.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got =
        ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(where.offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

std::unique_ptr<SourceLines> SourceFiles::Lines(Diagnostics* diagnostics) const {
  return std::make_unique<FileLines>(*this, diagnostics);
}

LineOrigins::Origin SourceFiles::OriginOf(std::size_t line) const {
  const auto after = std::upper_bound(
      stretches_.begin(), stretches_.end(), line,
      [](std::size_t wanted, const Stretch& stretch) { return wanted < stretch.first_line; });
  if (after == stretches_.begin()) return {files_[0], line};
  const Stretch& stretch = *(after - 1);
  return {files_[stretch.file], stretch.file_line + (line - stretch.first_line)};
}

std::string SourceFiles::Chain(std::size_t line) const {
  const auto after = std::upper_bound(
      stretches_.begin(), stretches_.end(), line,
      [](std::size_t wanted, const Stretch& stretch) { return wanted < stretch.first_line; });
  if (after == stretches_.begin() || (after - 1)->site == kMain) return {};
  return SiteChain((after - 1)->site);
}

std::string SourceFiles::SiteChain(std::size_t site) const {
  std::string chain;
  for (; site != kMain; site = sites_[site].parent) {
    chain += chain.empty() ? "included from " : ", included from ";
    chain += files_[sites_[site].file] + ":" + std::to_string(sites_[site].line);
  }
  return chain;
}

}  // namespace tools
