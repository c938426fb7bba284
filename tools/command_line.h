// zedhelp's commands, callable from the tests as from the command line.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/source/diagnostics.h"
#include "tools/source/source_compiler.h"
#include "tools/source/source_text.h"

namespace tools {

// Exit statuses.
inline constexpr int kExitClean = 0;
inline constexpr int kExitFindings = 1;  // the input has errors
inline constexpr int kExitUsage = 2;     // bad usage, or a file cannot be read or written

// Everything `check` finds in source `source`: the compiler's errors and
// what is wrong with the document it gives, in one run. The compiled
// document goes to `output`, when given, a piece at a time, in order, as
// CompileSource(source) gives it, from the thread that checks it; it is
// whole only when no error was found. The document is `side`'s; a source
// that holds @if is checked for the other side too, and the findings only
// that side has are added.
void CheckSource(const std::shared_ptr<const SourceText>& source, Diagnostics& diagnostics,
                 const PieceSink& output = {}, Side side = Side::kTerminal);
// The same for a source in memory.
void CheckSource(std::string_view source, Diagnostics& diagnostics, const PieceSink& output = {});
// What a check of source `source` (whose directive lines are `directives`)
// for the side other than `side` finds that `diagnostics` does not hold,
// added there; nothing when it holds no @if.
void CheckOtherSide(const std::shared_ptr<const SourceText>& source, const std::string& directives,
                    Side side, Diagnostics& diagnostics);

// Everything `check` finds in binary document `document`.
void CheckBinary(std::string_view document, Diagnostics& diagnostics);

// The form of findings and failures that `args` ask for (--diagnostics).
DiagnosticFormat DiagnosticFormatOf(const std::vector<std::string>& args);

// Runs zedhelp on `args` (without the program's name): help text to `out`,
// findings and failures to `err`. Returns the exit status.
int RunZedhelp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tools
