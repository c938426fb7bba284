// The command line: one function per command, each reading its inputs
// whole, and writing its output only when everything went well.
#include "tools/zedhelp_core.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "tools/decompiler.h"
#include "tools/document_checker.h"
#include "tools/document_layout.h"
#include "tools/html_export.h"
#include "tools/program_file.h"
#include "tools/source_compiler.h"
#include "tools/text_export.h"

namespace tools {
namespace {

// Goes to `out` with status 0 when help is asked for, and to `err` after a usage mistake with
// status 2. The text is plain data: a command or option changed in `kCommands` or in the loop of
// `RunZedhelp` has to be changed here by hand.
constexpr std::string_view kUsage =
    "usage: zedhelp COMMAND ARGUMENTS [--werror]\n"
    "\n"
    "  compile SOURCE -o DOCUMENT        compile a help source to a document\n"
    "  check FILE                        report what is wrong with a source,\n"
    "                                    a document or a packed program\n"
    "  decompile FILE -o SOURCE          a document or packed program back to source\n"
    "  pack VIEWER DOCUMENT -o PROGRAM   the viewer's image and a document in one program\n"
    "  unpack PROGRAM -o DOCUMENT        take the document out of a packed program\n"
    "  export --html FILE -o FOLDER      a source, document or packed program as web\n"
    "                                    pages: one a topic, and index.html\n"
    "  export --text FILE -o TEXT        ... as plain UTF-8 text\n"
    "\n"
    "  -o FILE    the file to write; nothing is written when there is an error\n"
    "  --werror   count warnings as errors\n"
    "  --help     show this text\n"
    "\n"
    "Findings are printed as FILE:LINE:COLUMN: error: MESSAGE (or warning:).\n"
    "Exit status: 0 clean, 1 errors in the input, 2 bad usage or a file failure.\n";

// The parsed command line. An empty string means the part was not given. `pack v d -o p` gives the
// name `pack`, the inputs `v` and `d`, and the output `p`.
struct Command {
  std::string name;
  std::vector<std::string> inputs;
  std::string output;
  std::string format;  // export: "--html" or "--text"
  bool werror = false;
};

// Runs one parsed command. Each handler returns the exit status itself, and whichever helper meets
// a failure prints it, so callers pass the status on without a second message.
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
  int Export(const Command& command);
  int ExportSite(const std::string& folder, std::string_view document, const DocumentLayout& layout,
                 const Locator& locator, Diagnostics& diagnostics);

  // The caller owns `file` and must keep it for as long as it uses views of its bytes.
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
  // For a fault in the content of an input that has no position to show. It counts as a finding,
  // status 1, unlike the status 2 of a file that cannot be read or written.
  int FileError(const std::string& path, const std::string& message) {
    err_ << path << ": error: " << message << '\n';
    return kExitFindings;
  }
  // Prints the findings; the status they give.
  int Findings(const Diagnostics& diagnostics, const Command& command, const std::string& path) {
    diagnostics.Print(err_, path);
    // Two warnings and no error give status 0, or 1 with `--werror`.
    const bool failed =
        diagnostics.ErrorCount() > 0 || (command.werror && diagnostics.WarningCount() > 0);
    return failed ? kExitFindings : kExitClean;
  }
  // The document inside `bytes`: itself, or unpacked from a program into
  // `unpacked`, which `bytes` then views.
  bool DocumentOf(const std::string& path, std::string_view& bytes, std::string& unpacked) {
    // Source text passes through here unchanged too, so a command that treats source differently
    // tests the kind before calling.
    if (KindOf(bytes) != InputKind::kProgram) return true;
    std::string error;
    if (!UnpackProgram(bytes, unpacked, error)) {
      FileError(path, error);
      return false;
    }
    // The view now points into the caller's string, which has to outlive it and stay unmodified.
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
  // `Run` checks a command line against its row before calling the handler. A new command needs a
  // row here, or it is reported as unknown.
  static constexpr Entry kCommands[] = {
      {"compile", 1, true, &Session::Compile},     {"check", 1, false, &Session::Check},
      {"decompile", 1, true, &Session::Decompile}, {"pack", 2, true, &Session::Pack},
      {"unpack", 1, true, &Session::Unpack},       {"export", 1, true, &Session::Export},
  };
  // Tested before the name is looked up, so an unknown command given with `--html` gets this
  // message rather than the one about the command.
  if (!command.format.empty() && command.name != "export") {
    err_ << "zedhelp: " << command.format << " is for export\n" << kUsage;
    return kExitUsage;
  }
  for (const Entry& entry : kCommands) {
    if (command.name != entry.name) continue;
    // The second test refuses both a missing and an unwanted `-o`. For `compile` without it, true
    // differs from false; for `check` with it, false differs from true; `compile` with it compares
    // false with false and passes.
    if (command.inputs.size() != entry.inputs || command.output.empty() != !entry.output) {
      err_ << "zedhelp: " << entry.name << " takes " << entry.inputs
           << (entry.inputs == 1 ? " file" : " files") << (entry.output ? " and -o FILE" : "")
           << "\n"
           << kUsage;
      return kExitUsage;
    }
    // The number of inputs is settled by now, which is why handlers index `inputs` without looking
    // at its size.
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
  const Compiled compiled = CompileSource(source.Bytes(), diagnostics);
  // Printed before the output is touched, so warnings show on a successful compile as well, and
  // under `--werror` they keep the document from being written.
  const int status = Findings(diagnostics, command, path);
  if (status != kExitClean) return status;
  return Write(command.output, compiled.document, false);
}

int Session::Check(const Command& command) {
  const std::string& path = command.inputs[0];
  InputFile file;
  if (!Read(path, file)) return kExitUsage;
  std::string_view bytes = file.Bytes();
  std::string unpacked;
  Diagnostics diagnostics;
  // Source is compiled first and its result checked; a document, bare or taken out of a program,
  // is checked directly.
  if (KindOf(bytes) == InputKind::kSource) {
    CheckSource(bytes, diagnostics);
  } else {
    if (!DocumentOf(path, bytes, unpacked)) return kExitFindings;
    CheckBinary(bytes, diagnostics);
  }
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
  // `ReadLayout` reports trouble through `fault`, not through a return value, so it has to be
  // looked at before the layout is used. The error added here makes `Findings` return 1.
  if (!layout.fault.empty()) {
    Diagnostics diagnostics;
    Report(diagnostics, DocumentLocator(document), Severity::kError, layout.fault_position,
           layout.fault + ": it cannot be decompiled");
    return Findings(diagnostics, command, path);
  }
  return Write(command.output, DecompileDocument(document, layout), false);
}

int Session::Pack(const Command& command) {
  InputFile image, document;
  // The second file is not opened when the first fails, so only one message appears.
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

int Session::Export(const Command& command) {
  // The table in `Run` covers only the file count and `-o`, so the missing format is caught here,
  // before any file is read.
  if (command.format.empty()) {
    err_ << "zedhelp: export takes --html or --text\n" << kUsage;
    return kExitUsage;
  }
  const std::string& path = command.inputs[0];
  InputFile file;
  if (!Read(path, file)) return kExitUsage;
  std::string_view document = file.Bytes();
  std::string unpacked;
  Diagnostics diagnostics;
  // Declared outside the branches because `document` and `locator` go on pointing into them after
  // the branch ends. Each branch fills only one of the two.
  std::optional<Compiled> compiled;
  std::optional<DocumentLocator> document_locator;
  const Locator* locator = nullptr;
  DocumentLayout layout;
  if (KindOf(document) == InputKind::kSource) {
    compiled.emplace(CompileSource(document, diagnostics));
    if (diagnostics.ErrorCount() > 0) return Findings(diagnostics, command, path);
    // From here the view is of the compiled document, no longer of the source text.
    document = compiled->document;
    layout = compiled->Layout();
    locator = &compiled->map;
  } else {
    if (!DocumentOf(path, document, unpacked)) return kExitFindings;
    layout = ReadLayout(document);
    locator = &document_locator.emplace(document);
    if (!layout.fault.empty()) {
      Report(diagnostics, *locator, Severity::kError, layout.fault_position,
             layout.fault + ": it cannot be exported");
      return Findings(diagnostics, command, path);
    }
  }
  if (command.format == "--text") {
    const int status = Write(command.output, ExportText(document, layout), false);
    return status != kExitClean ? status : Findings(diagnostics, command, path);
  }
  // `diagnostics` is handed on for the export to add to, so `Findings` has to come after this
  // call.
  const int status = ExportSite(command.output, document, layout, *locator, diagnostics);
  return status != kExitClean ? status : Findings(diagnostics, command, path);
}

int Session::ExportSite(const std::string& folder, std::string_view document,
                        const DocumentLayout& layout, const Locator& locator,
                        Diagnostics& diagnostics) {
  // Making the folder first and asking questions only on failure lets an existing folder be
  // reused. Missing parents are not created; that failure is reported below.
  if (::mkdir(folder.c_str(), 0777) != 0) {
    struct stat info {};
    // Kept at once, since later calls may change `errno` before the message is built.
    const int made_error = errno;
    if (made_error != EEXIST) {
      err_ << "zedhelp: " << folder << ": cannot make the folder: " << std::strerror(made_error)
           << '\n';
      return kExitUsage;
    }
    // `stat` follows symbolic links, so a link to a folder is accepted.
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      err_ << "zedhelp: " << folder << ": not a folder\n";
      return kExitUsage;
    }
  }
  const bool written = ExportHtml(document, layout, locator, diagnostics,
                                  [&](const std::string& name, std::string_view bytes) {
                                    // `Write` prints its own failure, so the exporter needs only a
                                    // yes or no for each file.
                                    return Write(folder + '/' + name, bytes, false) == kExitClean;
                                  });
  return written ? kExitClean : kExitUsage;
}

}  // namespace

void CheckSource(std::string_view source, Diagnostics& diagnostics) {
  const Compiled compiled = CompileSource(source, diagnostics);
  // A source with errors stops before the document check. The count covers whatever `diagnostics`
  // held on entry, so pass it in empty.
  if (diagnostics.ErrorCount() > 0) return;
  // With the compiler's map as the locator, findings about the document are placed in the source.
  CheckDocument(compiled.document, compiled.Layout(), compiled.map, diagnostics);
}

void CheckBinary(std::string_view document, Diagnostics& diagnostics) {
  CheckDocument(document, ReadLayout(document), DocumentLocator(document), diagnostics);
}

// Options may stand anywhere: `-o out compile in` equals `compile in -o out`. The first plain
// argument is the command and later ones are its inputs.
int RunZedhelp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Command command;
  for (std::size_t index = 0; index < args.size(); ++index) {
    const std::string& arg = args[index];
    // Ends the run wherever it is reached, unless an earlier argument was already refused or the
    // word is the value of `-o`.
    if (arg == "--help" || arg == "-h" || arg == "help") {
      out << kUsage;
      return kExitClean;
    }
    if (arg == "--werror") {
      command.werror = true;
    } else if (arg == "--html" || arg == "--text") {
      // Giving the same format twice is refused as well.
      if (!command.format.empty()) {
        err << "zedhelp: export takes one of --html and --text\n" << kUsage;
        return kExitUsage;
      }
      command.format = arg;
    } else if (arg == "-o") {
      // Steps on to the value, and the size test comes first so that a trailing `-o` never reads
      // past the end. The value is taken as it stands: `-o --werror` names a file.
      if (++index == args.size() || !command.output.empty()) {
        err << "zedhelp: -o takes one file\n" << kUsage;
        return kExitUsage;
      }
      command.output = args[index];
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone `-` is too short for this branch and counts as a command or file name.
      err << "zedhelp: unknown option " << arg << "\n" << kUsage;
      return kExitUsage;
    } else if (command.name.empty()) {
      command.name = arg;
    } else {
      command.inputs.push_back(arg);
    }
  }
  // Reached with no arguments, or with options alone such as `--werror`.
  if (command.name.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  return Session(err).Run(command);
}

}  // namespace tools
