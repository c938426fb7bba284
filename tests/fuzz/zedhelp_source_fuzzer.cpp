// zedhelp on any source: check, compile, then decompile what compiled and
// compile that again. Whatever compiles without errors (so every source
// check accepts) must be a whole document that survives the round trip
// unchanged.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/fuzz/zedhelp_fuzz.h"
#include "tools/command_line.h"
#include "tools/document/code_page.h"
#include "tools/source/source_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  tools::Diagnostics check;
  std::string pieces;
  tools::CheckSource(
      source, check,
      [&pieces](std::string_view piece, std::size_t base, const tools::DocumentLayout&) {
        if (base != pieces.size()) std::abort();
        pieces += piece;
      });
  tools::fuzz::ExpectPlacedIn(check, source);
  std::ostringstream printed;
  check.Print(printed, "fuzz.zhs");
  // The JSON form with byte columns walks the source by the findings' places.
  tools::PrintOptions json;
  json.format = tools::DiagnosticFormat::kJson;
  const tools::SourceInMemory in_memory(source);
  json.byte_columns_of = &in_memory;
  std::ostringstream objects;
  check.Print(objects, source.substr(0, 16), json);
  // Any bytes in the file name and messages still give valid UTF-8 with
  // no raw control character inside an object.
  const std::string text = objects.str();
  for (std::size_t at = 0; at < text.size();) {
    char32_t code_point = 0;
    const std::size_t length = tools::DecodeUtf8(std::string_view(text).substr(at), code_point);
    if (length == 0 || (code_point < 0x20 && code_point != '\n')) std::abort();
    at += length;
  }

  tools::Diagnostics diagnostics;
  const tools::Compiled compiled = tools::CompileSource(source, diagnostics);
  // What compile writes is the compiler's document, errors or not.
  if (pieces != compiled.document) std::abort();
  // The check runs the compiler first: it cannot find fewer errors.
  if (check.ErrorCount() < diagnostics.ErrorCount()) std::abort();
  if (diagnostics.ErrorCount() > 0) return 0;
  tools::fuzz::ExpectRoundTrip(compiled.document);
  return 0;
}
