// The preview's temporary folder and the run of the viewer. What the
// signal handlers touch is plain static storage, and what they call is
// async-signal-safe: they may come at any point.
#include "tools/view_command.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tools {
namespace {

constexpr std::array kEndingSignals = {SIGTERM, SIGINT, SIGHUP};

// The folder on show to the handlers: its path and an open descriptor to
// empty it by.
struct Preview {
  std::array<char, PATH_MAX> path{};
  int folder_fd = -1;
  volatile pid_t child = 0;
  std::array<struct sigaction, kEndingSignals.size()> saved{};
};
Preview preview;

// Unlinks every entry of the folder, then the folder. Uses the raw
// directory read, which is safe in a signal handler where readdir is not.
void EmptyAndRemoveFolder() {
  if (preview.folder_fd < 0) return;
  alignas(8) std::array<char, 4096> buffer;
  for (;;) {
    ::lseek(preview.folder_fd, 0, SEEK_SET);
    const long got = ::syscall(SYS_getdents64, preview.folder_fd, buffer.data(), buffer.size());
    bool removed = false;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.data() + at);
      const char* name = entry->d_name;
      const bool dots = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
      if (!dots && ::unlinkat(preview.folder_fd, name, 0) == 0) removed = true;
      at += entry->d_reclen;
    }
    if (!removed) break;
  }
  ::close(preview.folder_fd);
  preview.folder_fd = -1;
  ::rmdir(preview.path.data());
}

void RestoreSignals() {
  for (std::size_t index = 0; index < kEndingSignals.size(); ++index) {
    ::sigaction(kEndingSignals[index], &preview.saved[index], nullptr);
  }
}

void OnEndingSignal(int signal_number) {
  if (preview.child > 0) {
    ::kill(preview.child, signal_number);
    return;
  }
  const int saved_errno = errno;
  EmptyAndRemoveFolder();
  RestoreSignals();
  errno = saved_errno;
  ::raise(signal_number);  // pending until this handler returns
}

// Blocks or unblocks the ending signals.
void BlockEndingSignals(int how) {
  sigset_t set;
  ::sigemptyset(&set);
  for (const int signal_number : kEndingSignals) ::sigaddset(&set, signal_number);
  ::sigprocmask(how, &set, nullptr);
}

bool IsProgram(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool FindInstalledViewer(std::string& path, std::string& error) {
  // The program file, then the command's link to it, in each folder.
  constexpr std::array<const char*, 2> kNames = {kPreviewProgramName, kViewerCommandName};
  const auto find_in = [&path, &kNames](const std::string& folder) {
    for (const char* name : kNames) {
      if (IsProgram(folder + name)) {
        path = folder + name;
        return true;
      }
    }
    return false;
  };
  std::array<char, PATH_MAX> self{};
  const ssize_t size = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  std::string beside;
  if (size > 0) {
    beside.assign(self.data(), static_cast<std::size_t>(size));
    beside.resize(beside.rfind('/') + 1);
    if (find_in(beside)) return true;
  }
  const char* search = std::getenv("PATH");
  for (std::string_view rest = search != nullptr ? search : ""; !rest.empty();) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (find_in((folder.empty() ? std::string(".") : std::string(folder)) + "/")) return true;
  }
  error = std::string("no viewer: neither ") + kPreviewProgramName + " nor " + kViewerCommandName +
          " is beside zedhelp" + (beside.empty() ? "" : " (in " + beside + ")") +
          " or on PATH; name one with --viewer PROGRAM";
  return false;
}

bool PreviewFolder::Create(std::string& error) {
  const char* base = std::getenv("TMPDIR");
  std::string folder =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zedhelp-view.XXXXXX";
  if (folder.size() >= preview.path.size() - 64) {
    error = "cannot make a temporary folder: TMPDIR is too long";
    return false;
  }
  BlockEndingSignals(SIG_BLOCK);
  if (::mkdtemp(folder.data()) == nullptr) {
    error = "cannot make a temporary folder " + folder + ": " + std::strerror(errno);
    BlockEndingSignals(SIG_UNBLOCK);
    return false;
  }
  path_ = folder;
  std::memcpy(preview.path.data(), folder.c_str(), folder.size() + 1);
  preview.folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  ::sigfillset(&action.sa_mask);
  for (std::size_t index = 0; index < kEndingSignals.size(); ++index) {
    ::sigaction(kEndingSignals[index], &action, &preview.saved[index]);
  }
  BlockEndingSignals(SIG_UNBLOCK);
  return true;
}

PreviewFolder::~PreviewFolder() {
  if (path_.empty()) return;
  BlockEndingSignals(SIG_BLOCK);
  EmptyAndRemoveFolder();
  RestoreSignals();
  BlockEndingSignals(SIG_UNBLOCK);
}

void PreviewFolder::Remove() {
  BlockEndingSignals(SIG_BLOCK);
  EmptyAndRemoveFolder();
  BlockEndingSignals(SIG_UNBLOCK);
}

bool RunPreview(PreviewFolder& folder, const std::string& program, const std::string& topic,
                int& status, std::string& error) {
  // Runnable whatever the umask left it; the folder is private anyway.
  int report[2];
  if (::chmod(program.c_str(), 0700) != 0 || ::pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("cannot run the viewer: ") + std::strerror(errno);
    return false;
  }
  std::array<char*, 3> argv = {const_cast<char*>(program.c_str()),
                               topic.empty() ? nullptr : const_cast<char*>(topic.c_str()), nullptr};
  // Blocked across the fork, so that a signal finds either no child or one
  // the handler knows.
  BlockEndingSignals(SIG_BLOCK);
  const pid_t child = ::fork();
  if (child == 0) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (const int signal_number : kEndingSignals) ::sigaction(signal_number, &fallback, nullptr);
    ::sigaction(SIGXFSZ, &fallback, nullptr);
    BlockEndingSignals(SIG_UNBLOCK);
    ::execv(program.c_str(), argv.data());
    const int exec_errno = errno;
    (void)!::write(report[1], &exec_errno, sizeof exec_errno);
    ::_exit(127);
  }
  const int fork_errno = errno;
  if (child > 0) preview.child = child;
  BlockEndingSignals(SIG_UNBLOCK);
  ::close(report[1]);
  if (child < 0) {
    ::close(report[0]);
    error = std::string("cannot run the viewer: ") + std::strerror(fork_errno);
    return false;
  }
  // The report pipe closes when the viewer has started (or failed to):
  // from then on it needs no file of ours.
  int exec_errno = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &exec_errno, sizeof exec_errno);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  folder.Remove();
  int wait_status = 0;
  while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  preview.child = 0;
  if (got == static_cast<ssize_t>(sizeof exec_errno)) {
    error = "cannot run " + program + ": " + std::strerror(exec_errno);
    return false;
  }
  if (WIFSIGNALED(wait_status)) {
    // Ended as the viewer ended, so that a shell sees the signal.
    const int signal_number = WTERMSIG(wait_status);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal_number, &fallback, nullptr);
    ::raise(signal_number);
    status = 128 + signal_number;  // a signal that does not end a process
    return true;
  }
  status = WEXITSTATUS(wait_status);
  return true;
}

}  // namespace tools
