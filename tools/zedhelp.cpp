// zedhelp: compile, check, decompile, pack, unpack and view help documents.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/command_line.h"
#include "tools/files/interrupts.h"

int main(int argc, char** argv) {
  // Past a file size limit a write then fails, and is reported, instead of
  // killing the tool with a part of its output left in a temporary file.
  std::signal(SIGXFSZ, SIG_IGN);
  // An interrupted command removes its temporary files and the folders it
  // made before it ends.
  tools::CatchInterrupts();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = tools::RunZedhelp(args, std::cout, std::cerr);
  // Output the stream still holds is written here, so this is where a
  // full disk or a closed pipe shows.
  errno = 0;
  if (std::cout.flush()) return status;
  tools::PrintFailure(std::cerr, tools::DiagnosticFormatOf(args), {},
                      "cannot write standard output" +
                          (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()));
  return tools::kExitUsage;
}
