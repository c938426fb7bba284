// What an interrupted run of the tool leaves behind: nothing. The
// temporary files and folders a command makes are on a list here while
// they exist; on SIGINT, SIGTERM or SIGHUP the handler removes them (a
// folder with the files it holds), then ends the tool with the signal, as
// its default action would, so that a shell sees how it ended. While a
// child runs on the terminal (the viewer of `zedhelp view`), the signal
// goes to the child instead, and the tool ends as the child ends.
//
// The list is plain static storage and the handler calls only
// async-signal-safe functions. It is changed only with the signals blocked
// in the changing thread, and every other thread of the tool keeps them
// blocked for good (BlockInterrupts before it starts), so the handler runs
// in a thread that is not changing it. Another thread may be making a
// temporary meanwhile: the making is bracketed (BeginTemporary,
// EndTemporary), and the handler waits for one under way, and stops any
// more from starting, before it removes what is on the list.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace tools {

// Installs the handlers; once, before any other thread starts. A fault
// on a mapped input that was cut short (SIGBUS) also removes the
// temporaries, and ends the tool with status 2 and a message.
void CatchInterrupts();

// Blocks the three signals in the calling thread while it lives, then
// puts its mask back: around a change to the list and the file operation
// it goes with, and around the start of a thread, which inherits the mask.
class BlockInterrupts {
 public:
  BlockInterrupts();
  ~BlockInterrupts();
  BlockInterrupts(const BlockInterrupts&) = delete;
  BlockInterrupts& operator=(const BlockInterrupts&) = delete;

 private:
  sigset_t saved_;
};

// Brackets the making of a temporary, with the signals blocked: false when
// an interrupt has come, and nothing may be made; else make it, then
// EndTemporary, which puts `path` on the list when `made`: a file to
// unlink, or a folder to empty and remove.
bool BeginTemporary();
void EndTemporary(const std::string& path, bool folder, bool made);

// Takes `path` off the list, once it is renamed into place or removed.
// Call with the signals blocked, with the rename or removal.
void KeepOnInterrupt(const std::string& path);

// While `child` is not 0, a signal goes to it rather than ending the tool.
void ForwardInterrupts(pid_t child);

// In a child just forked, before it runs another program: the three
// signals back to their default actions and unblocked.
void DefaultInterrupts();

}  // namespace tools
