// zedhelp on any source: check, compile, then decompile what compiled and
// compile that again. Whatever compiles without errors (so every source
// check accepts) must be a whole document that survives the round trip
// unchanged.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "tests/fuzz/zedhelp_fuzz.h"
#include "tools/zedhelp_core.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  tools::Diagnostics check;
  tools::CheckSource(source, check);
  tools::fuzz::ExpectPlacedIn(check, source);
  std::ostringstream printed;
  check.Print(printed, "fuzz.zhs");

  tools::Diagnostics diagnostics;
  const tools::Compiled compiled = tools::CompileSource(source, diagnostics);
  // The check runs the compiler first: it cannot find fewer errors.
  if (check.ErrorCount() < diagnostics.ErrorCount()) std::abort();
  if (diagnostics.ErrorCount() > 0) return 0;
  tools::fuzz::ExpectRoundTrip(compiled.document);
  return 0;
}
