// zedhelp: compile, check, decompile, pack and unpack help documents.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "tools/zedhelp_core.h"

int main(int argc, char** argv) {
  // Past a file size limit a write then fails, and is reported, instead of
  // killing the tool with a part of its output left in a temporary file.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tools::RunZedhelp(args, std::cout, std::cerr);
}
