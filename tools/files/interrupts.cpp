// The interrupt list and its handler. A slot's path is written before the
// slot is marked used, and unmarked before it is reused, all with the
// signals blocked, so the handler only ever reads whole paths.
#include "tools/files/interrupts.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>

namespace tools {
namespace {

constexpr std::array kInterrupts = {SIGINT, SIGTERM, SIGHUP};

// A command holds a few temporaries at a time (an output, a site's folder
// of temporary pages, the folder it made, a preview's folder).
constexpr std::size_t kSlots = 16;

struct Slot {
  std::array<char, PATH_MAX> path{};
  bool folder = false;
  volatile sig_atomic_t used = 0;
};

std::array<Slot, kSlots> slots;
volatile pid_t forward_to = 0;
// Temporaries being made now, by any thread; and whether an interrupt has
// come, after which none is begun.
std::atomic<int> making{0};
std::atomic<bool> interrupted{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Unlinks every entry of the folder, then the folder. Uses the raw
// directory read, which is safe in a signal handler where readdir is not.
void EmptyAndRemoveFolder(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  alignas(8) std::array<char, 4096> buffer;
  for (;;) {
    ::lseek(fd, 0, SEEK_SET);
    const long got = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
    bool removed = false;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.data() + at);
      const char* name = entry->d_name;
      const bool dots = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
      if (!dots && ::unlinkat(fd, name, 0) == 0) removed = true;
      at += entry->d_reclen;
    }
    if (!removed) break;
  }
  ::close(fd);
  ::rmdir(path);
}

// Files first, then folders from the newest: a folder on the list may
// hold a file or a folder put on it later. A temporary another thread is
// making is waited for: it is on the list once made.
void RemoveTemporaries() {
  interrupted = true;
  while (making > 0) {
  }
  for (const Slot& slot : slots) {
    if (slot.used != 0 && !slot.folder) ::unlink(slot.path.data());
  }
  for (std::size_t index = slots.size(); index-- > 0;) {
    if (slots[index].used != 0 && slots[index].folder) {
      EmptyAndRemoveFolder(slots[index].path.data());
    }
  }
}

void OnInterrupt(int signal_number) {
  const int saved_errno = errno;
  if (forward_to > 0) {
    ::kill(forward_to, signal_number);
    errno = saved_errno;
    return;
  }
  RemoveTemporaries();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(signal_number, &fallback, nullptr);
  errno = saved_errno;
  ::raise(signal_number);  // pending until this handler returns, then ends the tool
}

// A mapped input that shrank under its reader: a failure to read it, as
// an input file cut short while read is anywhere else.
void OnBusFault(int) {
  RemoveTemporaries();
  constexpr char kMessage[] = "zedhelp: an input file was cut short while it was read\n";
  (void)!::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  ::_exit(2);
}

sigset_t InterruptSet() {
  sigset_t set;
  ::sigemptyset(&set);
  for (const int signal_number : kInterrupts) ::sigaddset(&set, signal_number);
  return set;
}

// Puts `path` in the slot after the last in use, so that later entries
// stand later.
void Remember(const std::string& path, bool folder) {
  if (path.size() >= PATH_MAX) return;  // no call could have made it
  std::size_t free = slots.size();
  while (free > 0 && slots[free - 1].used == 0) --free;
  if (free == slots.size()) {
    assert(false && "more temporaries at once than the interrupt list holds");
    return;
  }
  Slot& slot = slots[free];
  std::memcpy(slot.path.data(), path.c_str(), path.size() + 1);
  slot.folder = folder;
  slot.used = 1;
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  ::sigfillset(&action.sa_mask);
  for (const int signal_number : kInterrupts) ::sigaction(signal_number, &action, nullptr);
  action.sa_handler = OnBusFault;
  ::sigaction(SIGBUS, &action, nullptr);
}

BlockInterrupts::BlockInterrupts() : saved_() {
  const sigset_t set = InterruptSet();
  ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

BlockInterrupts::~BlockInterrupts() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

bool BeginTemporary() {
  ++making;
  if (!interrupted) return true;
  --making;
  return false;
}

void EndTemporary(const std::string& path, bool folder, bool made) {
  if (made) Remember(path, folder);
  --making;
}

void KeepOnInterrupt(const std::string& path) {
  for (Slot& slot : slots) {
    if (slot.used != 0 && path == slot.path.data()) {
      slot.used = 0;
      return;
    }
  }
}

void ForwardInterrupts(pid_t child) { forward_to = child; }

void DefaultInterrupts() {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  for (const int signal_number : kInterrupts) ::sigaction(signal_number, &fallback, nullptr);
  const sigset_t set = InterruptSet();
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace tools
