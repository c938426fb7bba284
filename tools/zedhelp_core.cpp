// The command line: one function per command, each reading its inputs
// whole, and writing its output only when everything went well.
#include "tools/zedhelp_core.h"

#include "tools/decompiler.h"
#include "tools/document_checker.h"
#include "tools/document_layout.h"
#include "tools/program_file.h"
#include "tools/source_compiler.h"

namespace tools {
namespace {

constexpr std::string_view kUsage =
    "usage: zedhelp COMMAND ARGUMENTS [OPTIONS]\n"
    "\n"
    "  compile SOURCE -o DOCUMENT        compile a help source to a document\n"
    "  check FILE                        report what is wrong with a source,\n"
    "                                    a document or a packed program\n"
    "  decompile FILE -o SOURCE          a document or packed program back to source\n"
    "  pack VIEWER DOCUMENT -o PROGRAM   the viewer's image and a document in one program\n"
    "  unpack PROGRAM -o DOCUMENT        take the document out of a packed program\n"
    "\n"
    "  -o FILE              the file to write; nothing is written when there is an error\n"
    "  --werror             count warnings as errors\n"
    "  --force              compile: write the document in spite of errors\n"
    "  --diagnostics=json   check, compile: one JSON object a finding\n"
    "  --columns=bytes      count columns in bytes, not characters\n"
    "  --help               show this text\n"
    "\n"
    "Findings are printed as FILE:LINE:COLUMN: error: MESSAGE (or warning:),\n"
    "then a count such as FILE: 3 errors, 1 warning.\n"
    "Exit status: 0 clean, 1 errors in the input, 2 bad usage or a file failure.\n";

struct Command {
  std::string name;
  std::vector<std::string> inputs;
  std::string output;
  bool werror = false;
  bool force = false;
  PrintOptions print;
  bool byte_columns = false;
};

class Session {
 public:
  Session(std::ostream& err) : err_(err) {}

  int Run(const Command& command);

 private:
  int Compile(const Command& command);
  int Check(const Command& command);
  int Decompile(const Command& command);
  int Pack(const Command& command);
  int Unpack(const Command& command);

  bool Read(const std::string& path, InputFile& file) {
    std::string error;
    if (file.Open(path, error)) return true;
    err_ << "zedhelp: " << error << '\n';
    return false;
  }
  int Write(const std::string& path, std::string_view bytes, bool executable) {
    std::string error;
    if (WriteFileAtomically(path, bytes, executable, error)) return kExitClean;
    err_ << "zedhelp: " << error << '\n';
    return kExitUsage;
  }
  int FileError(const std::string& path, const std::string& message) {
    err_ << path << ": error: " << message << '\n';
    return kExitFindings;
  }
  // Prints the findings, and their count in the human form; the status
  // they give. `source` is the text of a source, for byte columns.
  int Findings(const Diagnostics& diagnostics, const Command& command, const std::string& path,
               std::string_view source = {}) {
    PrintOptions options = command.print;
    if (command.byte_columns) options.byte_columns_of = source;
    diagnostics.Print(err_, path, options);
    const std::size_t findings = diagnostics.ErrorCount() + diagnostics.WarningCount();
    if (findings > 0 && options.format == DiagnosticFormat::kHuman) {
      err_ << path << ": " << CountLine(diagnostics.ErrorCount(), diagnostics.WarningCount())
           << '\n';
    }
    const bool failed =
        diagnostics.ErrorCount() > 0 || (command.werror && diagnostics.WarningCount() > 0);
    return failed ? kExitFindings : kExitClean;
  }
  // The document inside `bytes`: itself, or unpacked from a program into
  // `unpacked`, which `bytes` then views.
  bool DocumentOf(const std::string& path, std::string_view& bytes, std::string& unpacked) {
    if (KindOf(bytes) != InputKind::kProgram) return true;
    std::string error;
    if (!UnpackProgram(bytes, unpacked, error)) {
      FileError(path, error);
      return false;
    }
    bytes = unpacked;
    return true;
  }

  std::ostream& err_;
};

int Session::Run(const Command& command) {
  struct Entry {
    const char* name;
    std::size_t inputs;
    bool output;
    int (Session::*run)(const Command&);
  };
  static constexpr Entry kCommands[] = {
      {"compile", 1, true, &Session::Compile},     {"check", 1, false, &Session::Check},
      {"decompile", 1, true, &Session::Decompile}, {"pack", 2, true, &Session::Pack},
      {"unpack", 1, true, &Session::Unpack},
  };
  for (const Entry& entry : kCommands) {
    if (command.name != entry.name) continue;
    if (command.inputs.size() != entry.inputs || command.output.empty() != !entry.output) {
      err_ << "zedhelp: " << entry.name << " takes " << entry.inputs
           << (entry.inputs == 1 ? " file" : " files") << (entry.output ? " and -o FILE" : "")
           << "\n"
           << kUsage;
      return kExitUsage;
    }
    return (this->*entry.run)(command);
  }
  err_ << "zedhelp: unknown command " << command.name << "\n" << kUsage;
  return kExitUsage;
}

int Session::Compile(const Command& command) {
  const std::string& path = command.inputs[0];
  InputFile source;
  if (!Read(path, source)) return kExitUsage;
  Diagnostics diagnostics;
  const Compiled compiled = CheckSource(source.Bytes(), diagnostics);
  const int status = Findings(diagnostics, command, path, source.Bytes());
  if (status != kExitClean && !command.force) return status;
  return Write(command.output, compiled.document, false);
}

int Session::Check(const Command& command) {
  const std::string& path = command.inputs[0];
  InputFile file;
  if (!Read(path, file)) return kExitUsage;
  std::string_view bytes = file.Bytes();
  std::string unpacked;
  Diagnostics diagnostics;
  if (KindOf(bytes) == InputKind::kSource) {
    CheckSource(bytes, diagnostics);
    return Findings(diagnostics, command, path, bytes);
  }
  if (!DocumentOf(path, bytes, unpacked)) return kExitFindings;
  CheckBinary(bytes, diagnostics);
  return Findings(diagnostics, command, path);
}

int Session::Decompile(const Command& command) {
  const std::string& path = command.inputs[0];
  InputFile file;
  if (!Read(path, file)) return kExitUsage;
  std::string_view document = file.Bytes();
  std::string unpacked;
  if (!DocumentOf(path, document, unpacked)) return kExitFindings;
  const DocumentLayout layout = ReadLayout(document);
  if (!layout.fault.empty()) {
    Diagnostics diagnostics;
    Report(diagnostics, DocumentLocator(document), Severity::kError, layout.fault_position,
           layout.fault + ": it cannot be decompiled");
    return Findings(diagnostics, command, path);
  }
  std::string source = DecompileDocument(document, layout);
  Diagnostics diagnostics;
  CheckDocument(document, layout, DocumentLocator(document), diagnostics);
  if (diagnostics.ErrorCount() > 0) {
    // Its compile stops on them: say so where the author will look.
    const std::size_t errors = diagnostics.ErrorCount();
    source.insert(0, "# zedhelp check finds " + std::to_string(errors) +
                         (errors == 1 ? " error" : " errors") +
                         " in this document: compile it with --force to keep them.\n");
  }
  return Write(command.output, source, false);
}

int Session::Pack(const Command& command) {
  InputFile image, document;
  if (!Read(command.inputs[0], image) || !Read(command.inputs[1], document)) return kExitUsage;
  std::string program, error;
  if (!PackProgram(image.Bytes(), document.Bytes(), program, error)) {
    return FileError(command.inputs[0], error);
  }
  return Write(command.output, program, true);
}

int Session::Unpack(const Command& command) {
  InputFile program;
  if (!Read(command.inputs[0], program)) return kExitUsage;
  std::string document, error;
  if (!UnpackProgram(program.Bytes(), document, error)) return FileError(command.inputs[0], error);
  return Write(command.output, document, false);
}

}  // namespace

Compiled CheckSource(std::string_view source, Diagnostics& diagnostics) {
  Compiled compiled = CompileSource(source, diagnostics);
  if (diagnostics.ErrorCount() == 0) {
    CheckDocument(compiled.document, compiled.Layout(), compiled.map, diagnostics);
    return compiled;
  }
  // The compiler goes on past its errors, so its document is checked too
  // and one run gives every finding. After an error its own layout may not
  // be what the viewer reads, so the document is read again; where it
  // cannot be read whole, the compiler's errors already say why.
  const DocumentLayout layout = ReadLayout(compiled.document);
  if (layout.fault.empty()) CheckDocument(compiled.document, layout, compiled.map, diagnostics);
  return compiled;
}

void CheckBinary(std::string_view document, Diagnostics& diagnostics) {
  CheckDocument(document, ReadLayout(document), DocumentLocator(document), diagnostics);
}

int RunZedhelp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Command command;
  for (std::size_t index = 0; index < args.size(); ++index) {
    const std::string& arg = args[index];
    if (arg == "--help" || arg == "-h" || arg == "help") {
      out << kUsage;
      return kExitClean;
    }
    if (arg == "--werror") {
      command.werror = true;
    } else if (arg == "--force") {
      command.force = true;
    } else if (arg == "--diagnostics=json" || arg == "--diagnostics=human") {
      command.print.format =
          arg == "--diagnostics=json" ? DiagnosticFormat::kJson : DiagnosticFormat::kHuman;
    } else if (arg == "--columns=bytes" || arg == "--columns=characters") {
      command.byte_columns = arg == "--columns=bytes";
    } else if (arg == "-o") {
      if (++index == args.size() || !command.output.empty()) {
        err << "zedhelp: -o takes one file\n" << kUsage;
        return kExitUsage;
      }
      command.output = args[index];
    } else if (arg.size() > 1 && arg[0] == '-') {
      err << "zedhelp: unknown option " << arg << "\n" << kUsage;
      return kExitUsage;
    } else if (command.name.empty()) {
      command.name = arg;
    } else {
      command.inputs.push_back(arg);
    }
  }
  if (command.name.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  return Session(err).Run(command);
}

}  // namespace tools
