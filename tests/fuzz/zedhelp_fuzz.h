// What the two zedhelp harnesses check alike: findings placed inside the
// text they name, and a document that comes back byte for byte through
// the decompiler and the compiler.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/document/document_layout.h"
#include "tools/pack/decompiler.h"
#include "tools/source/diagnostics.h"
#include "tools/source/source_compiler.h"

namespace tools::fuzz {

// Every finding names a line of `text` (counted by code 10) and a column
// from 1.
inline void ExpectPlacedIn(const Diagnostics& diagnostics, std::string_view text) {
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (const Diagnostic& finding : diagnostics.Items()) {
    if (finding.place.line < 1 || finding.place.line > lines || finding.place.column < 1) {
      std::abort();
    }
  }
}

// A document the layout reader takes whole decompiles to a source that
// compiles without errors to the same bytes.
inline void ExpectRoundTrip(std::string_view document) {
  const DocumentLayout layout = ReadLayout(document);
  if (!layout.fault.empty()) std::abort();
  const std::string source = DecompileDocument(document, layout);
  Diagnostics diagnostics;
  const Compiled again = CompileSource(source, diagnostics);
  if (diagnostics.ErrorCount() > 0 || again.document != document) std::abort();
}

}  // namespace tools::fuzz
