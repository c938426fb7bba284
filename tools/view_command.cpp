// The preview's temporary folder and the run of the viewer. The folder is
// on the interrupt list while it exists, and the viewer, while it runs,
// takes the interrupts in the tool's place.
#include "tools/view_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tools/files/interrupts.h"

namespace tools {
namespace {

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
  const BlockInterrupts blocked;
  const bool made = BeginTemporary() && ::mkdtemp(folder.data()) != nullptr;
  const int error_number = made ? 0 : errno != 0 ? errno : EINTR;
  EndTemporary(folder, true, made);
  if (!made) {
    error = "cannot make a temporary folder " + folder + ": " + std::strerror(error_number);
    return false;
  }
  path_ = folder;
  return true;
}

PreviewFolder::~PreviewFolder() { Remove(); }

void PreviewFolder::Remove() {
  if (path_.empty()) return;
  const BlockInterrupts blocked;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  KeepOnInterrupt(path_);
  path_.clear();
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
  // Blocked across the fork, so that an interrupt finds either no child or
  // one it is forwarded to.
  pid_t child = -1;
  int fork_errno = 0;
  {
    const BlockInterrupts blocked;
    child = ::fork();
    if (child == 0) {
      DefaultInterrupts();
      struct sigaction fallback {};
      fallback.sa_handler = SIG_DFL;
      ::sigaction(SIGXFSZ, &fallback, nullptr);
      ::execv(program.c_str(), argv.data());
      const int exec_errno = errno;
      (void)!::write(report[1], &exec_errno, sizeof exec_errno);
      ::_exit(127);
    }
    fork_errno = errno;
    if (child > 0) ForwardInterrupts(child);
  }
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
  ForwardInterrupts(0);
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
