// The command line: one function per command, each reading its inputs
// (a source a chunk at a time, the rest whole), and writing its output
// only when everything went well.
#include "tools/command_line.h"

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <thread>
#include <unordered_set>

#include "tools/check/document_checker.h"
#include "tools/check/piece_queue.h"
#include "tools/document/code_page.h"
#include "tools/document/document_layout.h"
#include "tools/document/topic_names.h"
#include "tools/export/html_export.h"
#include "tools/export/site_folder.h"
#include "tools/export/text_export.h"
#include "tools/files/file_io.h"
#include "tools/files/input_kind.h"
#include "tools/files/interrupts.h"
#include "tools/import/markdown_import.h"
#include "tools/pack/decompiler.h"
#include "tools/pack/program_file.h"
#include "tools/source/source_compiler.h"
#include "tools/source/source_files.h"
#include "tools/view_command.h"

namespace tools {
namespace {

// How many errors a check of `document` (mapped in `file`, laid out as
// `layout`) finds, read in pieces of whole topics that are let go behind
// it. Only the count is wanted, so findings are placed nowhere.
std::size_t CountErrors(MappedFile& file, std::string_view document, const DocumentLayout& layout) {
  class Nowhere : public Locator {
    Place Locate(std::size_t) const override { return {}; }
    std::string Note(std::size_t) const override { return {}; }
  } nowhere;
  Diagnostics diagnostics;
  DocumentChecker checker(layout, nowhere, diagnostics);
  constexpr std::size_t kPiece = std::size_t{16} << 20;
  std::size_t begin = 0;
  for (std::size_t topic = 0; topic <= layout.topics.size(); ++topic) {
    const bool last = topic == layout.topics.size();
    const std::size_t end = last ? document.size() : layout.topics[topic].gap_end;
    if (!last && end - begin < kPiece) continue;
    checker.Take(document.substr(begin, end - begin), begin, layout);
    file.Release(document.data() + begin, document.data() + end);
    begin = end;
  }
  checker.Finish(layout);
  return diagnostics.ErrorCount();
}

constexpr std::string_view kUsage =
    "usage: zedhelp COMMAND ARGUMENTS [OPTIONS]\n"
    "\n"
    "  compile SOURCE -o DOCUMENT        compile a help source to a document\n"
    "  check FILE...                     report what is wrong with sources,\n"
    "                                    documents or packed programs\n"
    "  decompile FILE -o SOURCE          a document or packed program back to source\n"
    "  pack VIEWER DOCUMENT -o PROGRAM   the viewer (ZEDIRU.exe or any packed\n"
    "                                    program) with another document, or a\n"
    "                                    source compiled as compile does\n"
    "  unpack PROGRAM -o DOCUMENT        take the document out of a packed program\n"
    "  export --html FILE -o FOLDER      a source, document or packed program as a web\n"
    "                                    site: index.html is the first topic\n"
    "  export --text FILE -o TEXT        the same as plain UTF-8 text\n"
    "  view FILE [TOPIC]                 show a source, document or packed program\n"
    "                                    in the installed viewer\n"
    "  import FILE.md... [-o SOURCE]     Markdown files as one help source (to\n"
    "                                    standard output without -o)\n"
    "  topics FILE                       the topics' names of a source, document or\n"
    "                                    packed program, one a line\n"
    "\n"
    "  -o FILE              the file to write; nothing is written when there is an error;\n"
    "                       -o - writes text (a source, a text export) to standard output\n"
    "  --werror             count warnings as errors\n"
    "  --force              compile, pack, export: write in spite of errors\n"
    "  --single             export --html: the whole document as one page\n"
    "                       (-o FILE.html: one file that holds its style and scripts)\n"
    "  --look terminal      export --html: each topic as the viewer's text area\n"
    "  --wrap               export --html --look terminal: wrap lines on narrow screens\n"
    "  --css FILE           export --html: add an author's stylesheet to the site's\n"
    "  --diagnostics=json   check, compile: one JSON object a finding\n"
    "  --columns=bytes      count columns in bytes, not characters\n"
    "  --viewer PROGRAM     the viewer for view (else ZEDIRU.exe beside zedhelp or on PATH)\n"
    "  --help               show this text\n"
    "  --version            show the version\n"
    "\n"
    "Findings are printed as FILE:LINE:COLUMN: error: MESSAGE (or warning:),\n"
    "then a count such as FILE: 3 errors, 1 warning.\n"
    "Exit status: 0 clean, 1 errors in the input, 2 bad usage or a file failure.\n";

constexpr std::string_view kVersion = "zedhelp (ZEDiru) " ZEDIRU_VERSION "\n";

// The output's name that means standard output.
constexpr std::string_view kStandardOutput = "-";

struct Command {
  std::string name;
  std::vector<std::string> inputs;
  std::string output;
  std::string format;  // export: "--html" or "--text"
  std::string viewer;
  bool werror = false;
  bool force = false;
  PrintOptions print;
  bool byte_columns = false;
  HtmlOptions html;
  std::string css;  // export --html: the author's stylesheet, to copy
  bool look_given = false;
};

// What a command writes.
enum class Output { kNone, kText, kBinary };

class Session {
 public:
  Session(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  int Run(const Command& command);

 private:
  int Compile(const Command& command);
  // Compiles the source in `path`, handing the document to `write` a
  // piece at a time, with its findings printed as compile prints them;
  // the status they give, clean with --force. The document is whole when
  // the status is clean.
  int CompileChecked(const Command& command, const std::string& path,
                     const std::function<void(std::string_view)>& write);
  int Check(const Command& command);
  int Decompile(const Command& command);
  int Pack(const Command& command);
  int Unpack(const Command& command);
  int Export(const Command& command);
  // A source's text and its lines' origins, as Findings takes them.
  struct SourceOf {
    const SourceText* text;
    const LineOrigins* origins;
  };
  // Writes the site into the folder command.output names, unless the check
  // finds errors (without --force); `source` is empty for a document.
  int ExportSite(const Command& command, const std::string& path, SourceOf source,
                 std::string_view document, const DocumentLayout& layout, const Locator& locator,
                 Diagnostics& diagnostics, std::span<const LineMark> marks);
  // export --html of a source, a topic at a time; ExportWholeSource, the
  // source compiled whole first, as a document is exported.
  int ExportSourceSite(const Command& command, const std::string& path);
  int ExportWholeSource(const Command& command);
  // The site's options as the command gives them, its stylesheet read.
  int SiteOptions(const Command& command, HtmlOptions& options);
  // Hands the files `pages` writes to the folder or the one page the
  // command names, and puts them in place.
  int WriteSite(const Command& command, const HtmlOptions& options, HtmlSite& site,
                const std::function<bool(const SiteWriter&)>& pages);
  int View(const Command& command);
  int Import(const Command& command);
  int Topics(const Command& command);

  // `viewer`'s image and `document` as one program in `program`; the
  // document is checked as check does (errors stop it unless --force)
  // unless `document_path`, the name its findings take, is empty.
  int PackChecked(const Command& command, const std::string& viewer_path, std::string_view viewer,
                  const std::string& document_path, std::string_view document,
                  std::string& program);

  int CheckFile(const Command& command, const std::string& path);
  // The usage error when the command's output is one of its inputs.
  bool OutputIsAnInput(const Command& command);

  // A failure that is no finding, in the form the findings take.
  void Fail(std::string_view message, std::string_view usage = {}) {
    PrintFailure(err_, format_, {}, message, usage);
  }
  bool Read(const std::string& path, InputFile& file) {
    std::string error;
    if (file.Open(path, error)) return true;
    Fail(error);
    return false;
  }
  // What `path` holds, told from its first lines; false when it cannot be read.
  bool KindOfInput(const std::string& path, InputKind& kind) {
    std::string error;
    if (KindOfFile(path, kind, error)) return true;
    Fail(error);
    return false;
  }
  // False, the failure told, when a pass over `files` could not read them whole.
  bool ReadWhole(const SourceFiles& files) {
    if (files.ReadError().empty()) return true;
    Fail(files.ReadError());
    return false;
  }
  int Write(const std::string& path, std::string_view bytes, bool executable) {
    if (path == kStandardOutput) {
      // Its failure shows when the caller flushes the stream.
      out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      return kExitClean;
    }
    OutputFile file(path, executable);
    file.Write(bytes);
    return Commit(file);
  }
  int Commit(OutputFile& file) {
    std::string error;
    if (file.Commit(error)) return kExitClean;
    Fail(error);
    return kExitUsage;
  }
  int FileError(const std::string& path, const std::string& message) {
    PrintFailure(err_, format_, path, message);
    return kExitFindings;
  }
  // Prints the findings, and their count in the human form; the status
  // they give. `source` is the source they are about, for byte columns,
  // and `origins` where its lines came from when it includes others.
  int Findings(const Diagnostics& diagnostics, const Command& command, const std::string& path,
               const SourceText* source = nullptr, const LineOrigins* origins = nullptr) {
    PrintOptions options = command.print;
    if (command.byte_columns) options.byte_columns_of = source;
    options.origins = origins;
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
  // The document inside `bytes`: itself, or the document of the packed
  // program it is, which `bytes` then views. False, reported, when it is
  // a program but not a packed viewer.
  bool DocumentOf(const std::string& path, std::string_view& bytes) {
    if (KindOf(bytes) != InputKind::kProgram) return true;
    std::string error;
    if (UnpackProgram(bytes, bytes, error)) return true;
    FileError(path, error);
    return false;
  }

  std::ostream& out_;
  std::ostream& err_;
  DiagnosticFormat format_ = DiagnosticFormat::kHuman;
  bool whole_source_ = false;  // export --html compiles its source whole
};

int Session::Run(const Command& command) {
  struct Entry {
    const char* name;
    const char* takes;  // for the message when the arguments do not fit
    std::size_t fewest_inputs, most_inputs;
    Output output;
    int (Session::*run)(const Command&);
  };
  constexpr std::size_t kAny = SIZE_MAX;
  static constexpr Entry kCommands[] = {
      {"compile", "one file and -o FILE", 1, 1, Output::kBinary, &Session::Compile},
      {"check", "one or more files", 1, kAny, Output::kNone, &Session::Check},
      {"decompile", "one file and -o FILE", 1, 1, Output::kText, &Session::Decompile},
      {"pack", "two files and -o FILE", 2, 2, Output::kBinary, &Session::Pack},
      {"unpack", "one file and -o FILE", 1, 1, Output::kBinary, &Session::Unpack},
      {"view", "a file and an optional topic", 1, 2, Output::kNone, &Session::View},
      {"export", "--html or --text, one file and -o OUTPUT", 1, 1, Output::kText, &Session::Export},
      {"import", "one or more Markdown files", 1, kAny, Output::kText, &Session::Import},
      {"topics", "one file", 1, 1, Output::kNone, &Session::Topics},
  };
  format_ = command.print.format;
  if (!command.format.empty() && command.name != "export") {
    Fail(command.format + " is for export", kUsage);
    return kExitUsage;
  }
  if ((command.html.single || command.html.wrap || command.look_given || !command.css.empty()) &&
      command.format != "--html") {
    Fail("--single, --wrap, --look and --css are for export --html");
    return kExitUsage;
  }
  for (const Entry& entry : kCommands) {
    if (command.name != entry.name) continue;
    const std::size_t inputs = command.inputs.size();
    if (inputs < entry.fewest_inputs || inputs > entry.most_inputs ||
        command.output.empty() != (entry.output == Output::kNone)) {
      Fail(std::string(entry.name) + " takes " + entry.takes, kUsage);
      return kExitUsage;
    }
    if (command.output == kStandardOutput && entry.output != Output::kText) {
      Fail(std::string(entry.name) +
           " writes a binary file: -o - is for text; name a file (or /dev/stdout)");
      return kExitUsage;
    }
    if (!command.viewer.empty() && command.name != "view") {
      Fail("--viewer is for view; pack takes the viewer as its first file");
      return kExitUsage;
    }
    if (OutputIsAnInput(command)) return kExitUsage;
    return (this->*entry.run)(command);
  }
  Fail("unknown command " + command.name, kUsage);
  return kExitUsage;
}

int Session::Compile(const Command& command) {
  const std::string& path = command.inputs[0];
  InputKind kind = InputKind::kSource;
  if (!KindOfInput(path, kind)) return kExitUsage;
  // The document goes out as it is compiled; dropped, when an error stops
  // it, it leaves nothing behind.
  OutputFile output(command.output, false);
  const int status =
      CompileChecked(command, path, [&output](std::string_view piece) { output.Write(piece); });
  if (status != kExitClean) return status;
  return Commit(output);
}

int Session::CompileChecked(const Command& command, const std::string& path,
                            const std::function<void(std::string_view)>& write) {
  Diagnostics diagnostics;
  const auto files = std::make_shared<SourceFiles>(path);
  CheckSource(
      files, diagnostics,
      [&write](std::string_view piece, std::size_t, const DocumentLayout&) { write(piece); });
  if (!ReadWhole(*files)) return kExitUsage;
  const int status = Findings(diagnostics, command, path, files.get(), files.get());
  return command.force ? kExitClean : status;
}

bool Session::OutputIsAnInput(const Command& command) {
  if (command.output.empty()) return false;
  for (const std::string& input : command.inputs) {
    if (!SameFile(input, command.output)) continue;
    std::string message = command.output == kStandardOutput ? "standard output" : command.output;
    message += " is " + input + ", an input: the output must be another file";
    Fail(message);
    return true;
  }
  return false;
}

int Session::Check(const Command& command) {
  int status = kExitClean;
  for (const std::string& path : command.inputs) {
    status = std::max(status, CheckFile(command, path));
  }
  return status;
}

int Session::CheckFile(const Command& command, const std::string& path) {
  InputKind kind = InputKind::kSource;
  if (!KindOfInput(path, kind)) return kExitUsage;
  Diagnostics diagnostics;
  if (kind == InputKind::kSource) {
    const auto files = std::make_shared<SourceFiles>(path);
    CheckSource(files, diagnostics);
    if (!ReadWhole(*files)) return kExitUsage;
    return Findings(diagnostics, command, path, files.get(), files.get());
  }
  InputFile file;
  if (!Read(path, file)) return kExitUsage;
  std::string_view bytes = file.Bytes();
  if (!DocumentOf(path, bytes)) return kExitFindings;
  CheckBinary(bytes, diagnostics);
  return Findings(diagnostics, command, path);
}

int Session::Decompile(const Command& command) {
  // Read through a mapping, a window at a time, with the topics' names
  // copied out: the document is never held whole, nor its source, so that
  // memory stays the largest topic's and the layout's whatever its size.
  const std::string& path = command.inputs[0];
  MappedFile file;
  std::string error;
  if (!file.Open(path, error)) {
    Fail(error);
    return kExitUsage;
  }
  std::string_view document = file.Bytes();
  if (KindOf(document) == InputKind::kSource) {
    return FileError(path,
                     "a help source, not a document: decompile takes a document or a "
                     "packed program");
  }
  if (KindOf(document) == InputKind::kProgram && !UnpackProgram(document, document, error)) {
    return FileError(path, error);
  }
  NameCopies names;
  std::size_t read_to = 0;
  const auto release = [&](std::size_t to) {
    file.Release(document.data() + read_to, document.data() + to);
    read_to = to;
  };
  const DocumentLayout layout = ReadLayout(document, [&](TopicLayout& topic) {
    topic.name = names.Keep(topic.name);
    release(topic.gap_end);
  });
  if (!layout.fault.empty()) {
    Diagnostics diagnostics;
    Report(diagnostics, DocumentLocator(document), Severity::kError, layout.fault_position,
           layout.fault + ": it cannot be decompiled");
    return Findings(diagnostics, command, path);
  }
  const std::size_t errors = CountErrors(file, document, layout);
  OutputFile output(command.output, false);
  const auto write = [&](std::string_view source) {
    if (command.output == kStandardOutput) {
      out_.write(source.data(), static_cast<std::streamsize>(source.size()));
    } else {
      output.Write(source);
    }
  };
  if (errors > 0) {
    // Its compile stops on them: say so where the author will look.
    write("# zedhelp check finds " + std::to_string(errors) + (errors == 1 ? " error" : " errors") +
          " in this document: compile it with --force to keep them.\n");
  }
  read_to = 0;
  DecompileDocument(document, layout, [&](std::string_view source, std::size_t to) {
    write(source);
    release(to);
  });
  // Its failure shows when the caller flushes the stream.
  return command.output == kStandardOutput ? kExitClean : Commit(output);
}

int Session::Pack(const Command& command) {
  const std::string& viewer_path = command.inputs[0];
  const std::string& document_path = command.inputs[1];
  InputFile viewer, document;
  InputKind document_kind = InputKind::kSource;
  if (!Read(viewer_path, viewer) || !KindOfInput(document_path, document_kind)) return kExitUsage;
  // A source is read a chunk at a time as it is compiled; the rest whole.
  if (document_kind != InputKind::kSource && !Read(document_path, document)) return kExitUsage;
  if (KindOf(viewer.Bytes()) != InputKind::kProgram && document_kind == InputKind::kProgram) {
    Fail(viewer_path + " is the document and " + document_path +
         " the viewer: pack takes the viewer first (pack VIEWER DOCUMENT -o PROGRAM)");
    return kExitUsage;
  }
  if (document_kind == InputKind::kProgram) {
    return FileError(document_path, "a packed program, not a document: unpack it first");
  }
  // A source is compiled as compile does it, and so checked already.
  std::string compiled;
  std::string_view packed = document.Bytes();
  std::string checked_path = document_path;
  if (document_kind == InputKind::kSource) {
    const int status = CompileChecked(command, document_path,
                                      [&compiled](std::string_view piece) { compiled += piece; });
    if (status != kExitClean) return status;
    packed = compiled;
    checked_path.clear();
  }
  std::string program;
  const int status =
      PackChecked(command, viewer_path, viewer.Bytes(), checked_path, packed, program);
  if (status != kExitClean) return status;
  return Write(command.output, program, true);
}

int Session::PackChecked(const Command& command, const std::string& viewer_path,
                         std::string_view viewer, const std::string& document_path,
                         std::string_view document, std::string& program) {
  std::string error;
  if (!PackProgram(viewer, document, program, error)) return FileError(viewer_path, error);
  if (document_path.empty()) return kExitClean;
  Diagnostics diagnostics;
  CheckBinary(document, diagnostics);
  const int status = Findings(diagnostics, command, document_path);
  return command.force ? kExitClean : status;
}

int Session::Unpack(const Command& command) {
  InputFile program;
  if (!Read(command.inputs[0], program)) return kExitUsage;
  std::string document, error;
  if (!UnpackProgram(program.Bytes(), document, error)) return FileError(command.inputs[0], error);
  return Write(command.output, document, false);
}

int Session::Export(const Command& command) {
  if (command.format.empty()) {
    Fail("export takes --html or --text", kUsage);
    return kExitUsage;
  }
  if (command.format == "--html" && command.output == kStandardOutput) {
    Fail("export --html writes a folder of pages: -o - is for --text");
    return kExitUsage;
  }
  const std::string& path = command.inputs[0];
  InputKind kind = InputKind::kSource;
  if (!KindOfInput(path, kind)) return kExitUsage;
  if (kind == InputKind::kSource && command.format == "--html" && !whole_source_) {
    return ExportSourceSite(command, path);
  }
  InputFile file;
  std::string_view document;
  // A source, for findings in byte columns and their files; null for a document.
  std::shared_ptr<SourceFiles> files;
  const SourceText* source = nullptr;
  const LineOrigins* origins = nullptr;
  Diagnostics diagnostics;
  std::optional<Compiled> compiled;
  std::optional<DocumentLocator> document_locator;
  const Locator* locator = nullptr;
  DocumentLayout layout;
  if (kind == InputKind::kSource) {
    files = std::make_shared<SourceFiles>(path);
    source = files.get();
    origins = files.get();
    // The site reads the source's web side; both are checked.
    const Side side = command.format == "--html" ? Side::kWeb : Side::kTerminal;
    compiled.emplace(CompileSource(files, diagnostics, nullptr, side));
    CheckOtherSide(files, DirectiveLines(*files), side, diagnostics);
    if (!ReadWhole(*files)) return kExitUsage;
    // The compile's errors are told with the check's below, which they
    // stop as they stop compile, and --force goes past as compile does.
    document = compiled->document;
    layout = compiled->Layout();
    locator = &compiled->map;
  } else {
    if (!Read(path, file)) return kExitUsage;
    document = file.Bytes();
    if (!DocumentOf(path, document)) return kExitFindings;
    layout = ReadLayout(document);
    locator = &document_locator.emplace(document);
    if (!layout.fault.empty()) {
      Report(diagnostics, *locator, Severity::kError, layout.fault_position,
             layout.fault + ": it cannot be exported");
      return Findings(diagnostics, command, path);
    }
  }
  if (command.format == "--html") {
    const std::span<const LineMark> marks =
        compiled ? std::span<const LineMark>(compiled->marks) : std::span<const LineMark>();
    return ExportSite(command, path, {source, origins}, document, layout, *locator, diagnostics,
                      marks);
  }
  // Checked as check checks it, stopped by what stops compile, and
  // written in spite of it with --force.
  CheckDocument(document, layout, *locator, diagnostics);
  if (const int status = Findings(diagnostics, command, path, source, origins);
      status != kExitClean && !command.force) {
    return status;
  }
  return Write(command.output, ExportText(document, layout), false);
}

int Session::ExportSite(const Command& command, const std::string& path, SourceOf source,
                        std::string_view document, const DocumentLayout& layout,
                        const Locator& locator, Diagnostics& diagnostics,
                        std::span<const LineMark> marks) {
  // Broken links and the rest stop the export as they stop compile.
  CheckDocument(document, layout, locator, diagnostics);
  const int status = Findings(diagnostics, command, path, source.text, source.origins);
  if (status != kExitClean && !command.force) return status;
  HtmlOptions options;
  if (const int read = SiteOptions(command, options); read != kExitClean) return read;
  HtmlSite site(document, layout, options, marks);
  return WriteSite(command, options, site,
                   [&site](const SiteWriter& write) { return site.Write(write); });
}

int Session::ExportWholeSource(const Command& command) {
  whole_source_ = true;
  const int status = Export(command);
  whole_source_ = false;
  return status;
}

int Session::SiteOptions(const Command& command, HtmlOptions& options) {
  options = command.html;
  options.self_contained = options.single && command.output.ends_with(".html");
  if (command.css.empty()) return kExitClean;
  InputFile css;
  if (!Read(command.css, css)) return kExitUsage;
  options.author_style = css.Bytes();
  // Inline, it would end the <style> it stands in.
  if (options.self_contained && options.author_style.find("</") != std::string::npos) {
    return FileError(command.css, "a stylesheet on one page cannot hold </");
  }
  return kExitClean;
}

int Session::WriteSite(const Command& command, const HtmlOptions& options, HtmlSite& site,
                       const std::function<bool(const SiteWriter&)>& pages) {
  if (options.self_contained) {
    std::string page;
    pages([&page](const std::string&, std::string_view bytes) {
      page += bytes;
      return true;
    });
    return Write(command.output, page, false);
  }
  SiteFolder folder(command.output);
  std::string error;
  std::vector<std::string> kept;
  std::unordered_set<std::string> begun;  // of the few files that come in pieces
  // The names go once the folder is ready: a name for each topic.
  const bool prepared = folder.Prepare(site.Files(), command.inputs, error);
  const bool written =
      prepared && pages([&](const std::string& name, std::string_view bytes) {
        const bool first = !ComesInPieces(name) || begun.insert(name).second;
        return first ? folder.Write(name, bytes, error) : folder.Append(name, bytes, error);
      }) &&
      folder.Commit(kept, error);
  if (!written) {
    Fail(error);
    return kExitUsage;
  }
  for (const std::string& file : kept) {
    Fail(file + " is left: an export wrote it, but it has changed since");
  }
  return kExitClean;
}

int Session::ExportSourceSite(const Command& command, const std::string& path) {
  HtmlOptions options;
  if (const int read = SiteOptions(command, options); read != kExitClean) return read;
  // The check reads the source as check does, a topic at a time, and the
  // site takes each topic's links as it goes; two more compiles give the
  // links' targets and then the pages. The document is never whole.
  const auto files = std::make_shared<SourceFiles>(path);
  Diagnostics diagnostics;
  HtmlSite site(options);
  CheckSource(
      files, diagnostics,
      [&site](std::string_view piece, std::size_t base, const DocumentLayout& written) {
        site.Read(piece, base, written);
      },
      Side::kWeb);
  if (!ReadWhole(*files)) return kExitUsage;
  // A document written in spite of errors may not read as it was
  // written: it is compiled whole and exported as a document is.
  if (diagnostics.ErrorCount() > 0 && command.force) return ExportWholeSource(command);
  const int status = Findings(diagnostics, command, path, files.get(), files.get());
  if (status != kExitClean && !command.force) return status;
  // Each pass frees what it grew with the topics, in the middle of the
  // heap, where the next pass's tables do not all fit: given back, it is
  // not counted twice.
  malloc_trim(0);
  Diagnostics again;  // the check has told them
  const PieceSink resolve = [&site](std::string_view piece, std::size_t base,
                                    const DocumentLayout& written) {
    site.Resolve(piece, base, written);
  };
  CompileSizes sizes;  // the pages' compile makes the same again
  {
    // The site keeps what it needs of the layout: the pages' compile
    // below makes its own as it goes.
    Compiled compiled = CompileSource(files, again, &resolve, Side::kWeb);
    sizes = {compiled.written.topics.size(), compiled.names.size()};
    site.Finish(compiled.TakeLayout(), compiled.marks);
  }
  malloc_trim(0);
  return WriteSite(command, options, site, [&](const SiteWriter& write) {
    bool written = true;
    const PieceSink pages = [&](std::string_view piece, std::size_t base,
                                const DocumentLayout& so_far) {
      written = written && site.Write(piece, base, so_far, write);
    };
    CompileSource(files, again, &pages, Side::kWeb, sizes);
    return written && site.Close(write);
  });
}

int Session::View(const Command& command) {
  const std::string& path = command.inputs[0];
  std::string error;
  std::string viewer_path = command.viewer;
  if (viewer_path.empty() && !FindInstalledViewer(viewer_path, error)) {
    Fail(error);
    return kExitUsage;
  }
  InputFile file, viewer;
  InputKind kind = InputKind::kSource;
  if (!KindOfInput(path, kind) || !Read(viewer_path, viewer)) return kExitUsage;
  if (kind != InputKind::kSource && !Read(path, file)) return kExitUsage;
  PreviewFolder folder;
  if (!folder.Create(error)) {
    Fail(error);
    return kExitUsage;
  }
  // A source takes compile's own road, so that view lets through exactly
  // what compile would, and its findings are not told twice.
  std::string_view document = file.Bytes();
  std::string checked_path = path;
  InputFile compiled;
  if (kind == InputKind::kSource) {
    Command step = command;
    step.output = folder.Path("document.hlp");
    if (const int status = Compile(step); status != kExitClean) return status;
    if (!Read(step.output, compiled)) return kExitUsage;
    document = compiled.Bytes();
    checked_path.clear();
  } else if (!DocumentOf(path, document)) {
    return kExitFindings;
  }
  std::string program;
  int status = PackChecked(command, viewer_path, viewer.Bytes(), checked_path, document, program);
  if (status != kExitClean) return status;
  const std::string topic = command.inputs.size() > 1 ? command.inputs[1] : std::string();
  // The viewer would open on its first topic and say "Search string not
  // found.": a mistyped name is better told here, with a guess. It looks
  // for its argument in capitals, leading blanks dropped.
  std::string wanted = topic.substr(std::min(topic.find_first_not_of(' '), topic.size()));
  for (char& c : wanted) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (!wanted.empty() && !SearchFinds(document, wanted)) {
    std::string message = "no topic has the name " + Quote(wanted);
    const DocumentLayout layout = ReadLayout(document);
    // A name with small letters is the one the command line can never
    // reach: suggesting it would suggest what was typed.
    const auto small =
        std::find_if(layout.topics.begin(), layout.topics.end(), [&](const TopicLayout& named) {
          return named.name != wanted &&
                 std::equal(named.name.begin(), named.name.end(), wanted.begin(), wanted.end(),
                            [](char a, char b) {
                              return (a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) == b;
                            });
        });
    if (small != layout.topics.end()) {
      message += ": the viewer reads a name on its command line in capitals, so topic " +
                 Quote(small->name) +
                 ", which has small letters, opens only by a link; name it in capitals to "
                 "open it from here";
    } else if (const std::string hint = SuggestName(layout, wanted); !hint.empty()) {
      message += "; " + hint;
    }
    PrintFailure(err_, format_, path, message);
    return kExitUsage;
  }
  const std::string program_path = folder.Path(kPreviewProgramName);
  if (const int written = Write(program_path, program, true); written != kExitClean) {
    return written;
  }
  if (!RunPreview(folder, program_path, topic, status, error)) {
    Fail(error);
    return kExitUsage;
  }
  return status;
}

int Session::Import(const Command& command) {
  // The importer reads each file itself, a chunk at a time and gzip or
  // not: the Markdown is never held whole beside its tree.
  std::vector<MarkdownFile> files;
  for (const std::string& path : command.inputs) files.push_back({path, std::nullopt});
  std::vector<Diagnostics> findings;
  std::string unreadable;
  std::string source;
  try {
    source = ImportMarkdown(files, findings, &unreadable);
  } catch (const std::bad_alloc&) {
    Fail("not enough memory to import the Markdown; nothing was written");
    return kExitUsage;
  }
  int status = kExitClean;
  for (std::size_t index = 0; index < files.size(); ++index) {
    status = std::max(status, Findings(findings[index], command, files[index].path));
  }
  if (!unreadable.empty()) {
    Fail(unreadable);
    return kExitUsage;
  }
  if (status != kExitClean || source.empty()) return std::max(status, kExitFindings);
  return Write(command.output, source, false);
}

int Session::Topics(const Command& command) {
  const std::string& path = command.inputs[0];
  InputKind kind = InputKind::kSource;
  if (!KindOfInput(path, kind)) return kExitUsage;
  // Each name as the text export spells it, in UTF-8.
  std::string line;
  const auto print = [&](std::string_view name) {
    line.clear();
    for (const char byte : name) AppendGlyph(static_cast<std::uint8_t>(byte), line);
    line.push_back('\n');
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
  };
  if (kind == InputKind::kSource) {
    // The names alone, from the directive lines, as compile would give them.
    const SourceFiles files(path);
    const std::string directives = DirectiveLines(files);
    if (!ReadWhole(files)) return kExitUsage;
    const Compiled skim = SkimSource(directives);  // the names point into it
    for (const TopicLayout& topic : skim.Layout().topics) print(topic.name);
    return kExitClean;
  }
  // A document is read a piece at a time: a long one is never held whole.
  TopicNameReader reader(print);
  const std::size_t from =
      kind == InputKind::kProgram ? static_cast<std::size_t>(format::kImageLimit) : 0;
  std::string error;
  if (!ReadPieces(
          path, from, [&reader](std::string_view piece) { reader.Take(piece); }, error)) {
    Fail(error);
    return kExitUsage;
  }
  return kExitClean;
}

}  // namespace

namespace {

void CheckOneSide(const std::shared_ptr<const SourceText>& source, const std::string& directives,
                  Diagnostics& diagnostics, const PieceSink& output, Side side);

// Adds to `diagnostics` the findings of `other` that it does not hold:
// what the other side's compile found of its own.
void AddNewFindings(Diagnostics& diagnostics, const Diagnostics& other) {
  const auto key = [](const Diagnostic& finding) {
    return std::to_string(finding.place.line) + ':' + std::to_string(finding.place.column) + ':' +
           (finding.severity == Severity::kError ? 'e' : 'w') + finding.message;
  };
  std::unordered_set<std::string> held;
  for (const Diagnostic& finding : diagnostics.Items()) held.insert(key(finding));
  for (const Diagnostic& finding : other.Items()) {
    if (!held.insert(key(finding)).second) continue;
    if (finding.severity == Severity::kError) {
      diagnostics.Error(finding.place, finding.message, finding.hint);
    } else {
      diagnostics.Warning(finding.place, finding.message, finding.hint);
    }
  }
}

}  // namespace

void CheckOtherSide(const std::shared_ptr<const SourceText>& source, const std::string& directives,
                    Side side, Diagnostics& diagnostics) {
  if (!HoldsDirective(directives, {"if"})) return;
  // Checked as check checks one side, a piece at a time.
  Diagnostics other;
  CheckOneSide(source, directives, other, {}, OtherSide(side));
  AddNewFindings(diagnostics, other);
}

void CheckSource(const std::shared_ptr<const SourceText>& source, Diagnostics& diagnostics,
                 const PieceSink& output, Side side) {
  const std::string directives = DirectiveLines(*source);
  CheckOneSide(source, directives, diagnostics, output, side);
  CheckOtherSide(source, directives, side, diagnostics);
}

namespace {

void CheckOneSide(const std::shared_ptr<const SourceText>& source, const std::string& directives,
                  Diagnostics& diagnostics, const PieceSink& output, Side side) {
  // The names, which the links, the search and the reach need first, come
  // from a skim of the directive lines; the one compile then hands each
  // topic to the checker as it is written, and on to `output`.
  Compiled skim = SkimSource(directives, side);
  // Held through the check: the room they grew into goes now, before the
  // compile's tables grow beside them.
  skim.names.shrink_to_fit();
  skim.written.topics.shrink_to_fit();
  const DocumentLayout names = skim.TakeLayout();
  // Only the names are read from here on: its map's copy of the directive
  // lines would stand beside `directives` through the whole check.
  skim.map = SourceMap(nullptr, SourceMap::Filling::kOnDemand, side);
  skim.document = {};
  // The checker reads each topic on a thread of its own while the compile
  // writes the next ones. Most findings are placed in the piece being
  // checked, from the stretches the compile's map had when it handed the
  // piece over; only the rest need a compile of their own.
  SourceMap live(source, SourceMap::Filling::kLive, side);
  SourceMap placed(source, SourceMap::Filling::kLive, side);
  DocumentChecker checker(names, placed, diagnostics);
  PieceQueue queue;
  // The thread keeps the interrupts blocked for good, so that their
  // handler runs only where the list of temporaries is changed.
  std::optional<BlockInterrupts> blocked(std::in_place);
  std::thread checking([&] {
    DocumentLayout written;  // the compile's, as far as the pieces have told it
    // Sized once: grown as it fills, it would stand twice for a moment.
    written.topics.reserve(names.topics.size());
    for (PieceBatch batch; queue.Pop(batch); queue.Done()) {
      for (const PieceBatch::Piece& piece : batch.pieces) {
        written.title_end = piece.title_end;
        written.gap_begin = piece.gap_begin;
        written.gap_end = piece.gap_end;
        written.topics.resize(piece.topics_from);
        const auto topics = batch.topics.begin() + static_cast<std::ptrdiff_t>(piece.topics_at);
        written.topics.insert(written.topics.end(), topics,
                              topics + static_cast<std::ptrdiff_t>(piece.topics_count));
        placed.Adopt(batch.map, piece.map);
        checker.Take(batch.Bytes(piece), piece.base, written);
        // Written out here too, beside the compile rather than after it.
        if (output) output(batch.Bytes(piece), piece.base, written);
      }
    }
  });
  blocked.reset();
  std::size_t topics_told = 0;
  const PieceSink check = [&](std::string_view bytes, std::size_t base,
                              const DocumentLayout& written) {
    PieceBatch::Piece& piece = queue.Add(bytes);
    PieceBatch& batch = queue.Filling();
    piece.base = base;
    piece.title_end = written.title_end;
    piece.gap_begin = written.gap_begin;
    piece.gap_end = written.gap_end;
    // The topic told last again: its gap has ended since.
    piece.topics_from = topics_told == 0 ? 0 : topics_told - 1;
    piece.topics_at = batch.topics.size();
    piece.topics_count = written.topics.size() - piece.topics_from;
    batch.topics.insert(batch.topics.end(),
                        written.topics.begin() + static_cast<std::ptrdiff_t>(piece.topics_from),
                        written.topics.end());
    topics_told = written.topics.size();
    piece.map = live.TakePiece(batch.map);
    queue.Added();
  };
  Compiled compiled = CompileSource(source, directives, diagnostics, check, live, side,
                                    {names.topics.size(), skim.names.size()});
  queue.Close();
  checking.join();
  SourceMap::Pieces last;
  placed.Adopt(last, live.TakePiece(last));
  const DocumentLayout layout = compiled.TakeLayout();
  // The skim and the compile give the same names unless the file changed
  // between them, and the checker counts on it.
  const bool same_names = std::equal(
      names.topics.begin(), names.topics.end(), layout.topics.begin(), layout.topics.end(),
      [](const TopicLayout& a, const TopicLayout& b) { return a.name == b.name; });
  // The compiler goes on past its errors, so its document is checked too
  // and one run gives every finding: mostly as it was written.
  if (same_names && compiled.read_as_written) {
    checker.Finish(layout);
    return;
  }
  if (!same_names && diagnostics.ErrorCount() == 0) {
    diagnostics.Error({1, 1}, "the source changed while it was read",
                      "check it again once it is written");
    return;
  }
  // After an error in bytes that the loader reads otherwise than they were
  // written, the document is compiled again whole and read the way the
  // viewer reads it; where it cannot be read whole, the compiler's errors
  // already say why. What the checker found meanwhile, from the
  // compiler's layout, is dropped; `output` has had the document.
  Diagnostics again;  // the first compile reported them already
  const Compiled whole = CompileSource(source, again, nullptr, side);
  const DocumentLayout read = ReadLayout(whole.document);
  if (read.fault.empty()) CheckDocument(whole.document, read, whole.map, diagnostics);
}

}  // namespace

void CheckSource(std::string_view source, Diagnostics& diagnostics, const PieceSink& output) {
  CheckSource(std::make_shared<SourceInMemory>(source), diagnostics, output);
}

void CheckBinary(std::string_view document, Diagnostics& diagnostics) {
  CheckDocument(document, ReadLayout(document), DocumentLocator(document), diagnostics);
}

DiagnosticFormat DiagnosticFormatOf(const std::vector<std::string>& args) {
  DiagnosticFormat format = DiagnosticFormat::kHuman;
  for (const std::string& arg : args) {
    if (arg == "--diagnostics=json") format = DiagnosticFormat::kJson;
    if (arg == "--diagnostics=human") format = DiagnosticFormat::kHuman;
  }
  return format;
}

int RunZedhelp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Command command;
  // Known before the arguments are read, so that a mistake in them is
  // reported in the form asked for, wherever the option stands.
  command.print.format = DiagnosticFormatOf(args);
  const auto usage_error = [&](const std::string& message) {
    PrintFailure(err, command.print.format, {}, message, kUsage);
    return kExitUsage;
  };
  for (std::size_t index = 0; index < args.size(); ++index) {
    const std::string& arg = args[index];
    // "help" is the command only in the command's place: after it, it is a
    // file's name.
    if (arg == "--help" || (arg == "help" && command.name.empty())) {
      out << kUsage;
      return kExitClean;
    }
    if (arg == "--version") {
      out << kVersion;
      return kExitClean;
    }
    if (arg == "--werror") {
      command.werror = true;
    } else if (arg == "--html" || arg == "--text") {
      if (!command.format.empty()) return usage_error("export takes one of --html and --text");
      command.format = arg;
    } else if (arg == "--force") {
      command.force = true;
    } else if (arg == "--single") {
      command.html.single = true;
    } else if (arg == "--wrap") {
      // The terminal look's: it asks for that look.
      command.html.wrap = true;
      command.html.look = SiteLook::kTerminal;
    } else if (arg == "--look") {
      if (++index == args.size() || command.look_given ||
          (args[index] != "terminal" && args[index] != "document")) {
        return usage_error("--look takes terminal or document");
      }
      command.look_given = true;
      command.html.look = args[index] == "terminal" ? SiteLook::kTerminal : SiteLook::kDocument;
    } else if (arg == "--css") {
      if (++index == args.size() || !command.css.empty() || args[index].empty()) {
        return usage_error("--css takes one file");
      }
      command.css = args[index];
    } else if (arg == "--diagnostics=json" || arg == "--diagnostics=human") {
      // taken above
    } else if (arg == "--columns=bytes" || arg == "--columns=characters") {
      command.byte_columns = arg == "--columns=bytes";
    } else if (arg == "-o" || arg == "--viewer") {
      std::string& value = arg == "-o" ? command.output : command.viewer;
      if (++index == args.size() || !value.empty() || args[index].empty()) {
        return usage_error(arg + " takes one file");
      }
      value = args[index];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage_error("unknown option " + arg);
    } else if (command.name.empty()) {
      command.name = arg;
    } else {
      command.inputs.push_back(arg);
    }
  }
  if (command.name.empty()) return usage_error("a command is needed");
  if (command.name == "import" && command.output.empty())
    command.output.push_back(kStandardOutput[0]);
  return Session(out, err).Run(command);
}

}  // namespace tools
