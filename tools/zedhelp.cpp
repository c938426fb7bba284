// zedhelp: compile, check, decompile, pack and unpack help documents.
#include <iostream>
#include <string>
#include <vector>

#include "tools/zedhelp_core.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tools::RunZedhelp(args, std::cout, std::cerr);
}
