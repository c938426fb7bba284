// The terminal console's entry points: Start and Stop put the rooms of
// terminal.h together in the one order that is safe (the guard is armed
// before the first byte that changes the terminal), and the waits decide
// when a frame goes out: whenever the viewer waits for input, and during
// long work once the oldest unsent change is 33 ms old.
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/terminal.h"
#include "console/terminfo.h"
#include "console/video_page.h"

namespace console {
namespace terminal {
namespace {

State state;

}  // namespace

State& Get() { return state; }

long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

}  // namespace terminal

namespace {

// Long work is shown at about 30 frames a second.
constexpr long kFlushIntervalMs = 33;

}  // namespace

namespace model {

void PageChanged() {
  terminal::State& t = terminal::Get();
  if (!t.started) return;
  if (!t.unsent) {
    t.unsent = true;
    t.oldest_change_ms = terminal::NowMs();
    return;
  }
  FlushIfDue();
}

// A poll is no wait: what was drawn goes out when the viewer waits, so that
// one pass of the main loop costs one frame.
void PumpInput() {
  if (terminal::Get().started) terminal::ReadTerminal(0);
}

}  // namespace model

Error Start() {
  using namespace terminal;
  State& t = Get();
  if (t.started) return Error::kOk;
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) return Error::kNotATerminal;
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0' || std::strcmp(type, "dumb") == 0) {
    return Error::kNoTerminalType;
  }
  // Asked before the screen is opened, which would already write.
  if (!terminfo::Load(type) || terminfo::String("cup") == nullptr) {
    return Error::kNoTerminalType;
  }
  if (!SaveModes()) return Error::kNotATerminal;

  std::setlocale(LC_CTYPE, "");
  t.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!OpenScreen(type)) return Error::kNoTerminalType;
  t.mouse = terminfo::String("kmous") != nullptr || std::strstr(type, "xterm") != nullptr;
  BuildRestoreString();
  InstallGuard();
  EnterScreen();

  if (!SetInputModes() || pipe2(t.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    RestoreTerminal();
    return Error::kTerminalSetup;
  }
  SetUpScreen();
  if (t.mouse) SendControl(kMouseOn);
  SetHandler(SIGWINCH, OnResize, SA_RESTART);
  ArmSuspend();

  model::Reset();
  t.started = true;
  t.hangup = false;
  return Error::kOk;
}

void Stop() {
  using namespace terminal;
  State& t = Get();
  if (!t.started) return;
  SendIfNeeded();
  t.started = false;
  RemoveHandlers();
  RestoreTerminal();
  for (int& fd : t.wake) {
    close(fd);
    fd = -1;
  }
}

bool MouseAvailable() { return terminal::Get().mouse; }

Error WaitInput() {
  const terminal::State& t = terminal::Get();
  for (;;) {
    // Take in what has come first: a resize changes what is to be sent.
    if (t.started) {
      terminal::ReadTerminal(0);
      terminal::SendIfNeeded();
    }
    if (model::InputWaiting()) return Error::kOk;
    if (!t.started || t.hangup) return Error::kHangup;
    terminal::ReadTerminal(-1);
  }
}

void FlushIfDue() {
  const terminal::State& t = terminal::Get();
  if (t.started && t.unsent && terminal::NowMs() - t.oldest_change_ms >= kFlushIntervalMs) {
    terminal::Send();
  }
}

// The terminal bell has neither pitch nor length.
void Beep(int, float) {
  if (terminal::Get().started) terminal::Beep();
}

void Pause(int milliseconds) {
  if (terminal::Get().started) terminal::SendIfNeeded();
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace console
