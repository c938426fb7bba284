// The compiler: one pass over the source's lines, writing the document as
// it goes. A heading's count byte is written when its topic ends, from the
// line count the loader's reading of the written text gives.
#include "tools/source/source_compiler.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "format/document_format.h"
#include "format/look.h"
#include "tools/document/document_layout.h"
#include "tools/files/file_io.h"
#include "tools/source/source_text.h"

namespace tools {
namespace {

using format::kEndMarker;
using format::kHeadingMarker;
using format::kLineEnd;
using format::kLineFeed;

// The options of a directive: "(key=value,...)", each value 0-255 or "none".
struct Option {
  std::string_view key;
  int value;  // -1 for none
};

// The parts of a directive line "@word(options) content".
struct Directive {
  std::string_view word;
  std::vector<Option> options;
  std::string_view content;
  std::size_t content_column = 1;
};

std::optional<int> ParseValue(std::string_view text) {
  if (text == "none") return -1;
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 255) return std::nullopt;
  return value;
}

class Compiler {
 public:
  // What the directives say of the whole source, which lines must know
  // before the lines after them are read: every topic's name in order, for
  // the navigation lines, and the index's terms, for @printindex.
  struct Plan {
    bool navigation = false;
    std::vector<std::string> names;  // with the index's generated topics
    struct Entry {
      std::string term;  // as written in the document
      std::string key;   // as sorted: what shows, in small letters
      char letter = 0;   // the first that shows, which it is listed under
      std::string topic;
    };
    std::vector<Entry> entries;
    std::vector<std::pair<std::size_t, std::string>> indexes;  // names before it, its name
  };

  // `gather`, when given, is filled from the directives alone (a skim).
  // `live`, when given, is the map filled instead of the result's own.
  // `directives`, when given, are the source's directive lines, which
  // make the plan.
  Compiler(std::shared_ptr<const SourceText> source, Diagnostics& diagnostics,
           SourceMap::Filling filling, const PieceSink* pieces, Side side, bool skim = false,
           Plan* gather = nullptr, SourceMap* live = nullptr,
           const std::string* directives = nullptr)
      : source_(*source),
        directives_(directives),
        diagnostics_(&diagnostics),
        given_(&diagnostics),
        out_{std::string(), SourceMap(std::move(source), filling, side), {}, {}, true, {}},
        side_(side),
        map_(live != nullptr ? *live : out_.map),
        pieces_(pieces),
        windowed_(filling == SourceMap::Filling::kRecording || pieces != nullptr || skim),
        reports_(filling != SourceMap::Filling::kRecording && !skim),
        skim_(skim),
        gather_(gather) {
    map_.LexWith(&variables_);
  }

  Compiled Run();
  void Expect(const CompileSizes& sizes) {
    out_.written.topics.reserve(sizes.topics);
    out_.names.reserve(sizes.name_bytes);
  }

 private:
  enum class State { kBeforeTitle, kBeforeTopic, kInTopic, kAfterTopic, kClosedFile };

  struct OpenTopic {
    std::size_t heading = 0;
    std::size_t heading_line = 0;
    std::size_t count_position = 0;
    bool explicit_count = false;
    std::uint8_t line_end_byte = kLineFeed;
    std::size_t text_begin = 0;
    std::size_t text_lines = 0;            // source lines written so far
    bool raw_codes = false;                // the text holds a 13 or 17 of its own
    BracketPairing brackets;               // across its lines
    std::vector<std::size_t> blank_lines;  // held back: blanks at a topic's end are dropped
  };

  struct TopicEnding {
    bool marker = true;
    int closing = kLineEnd;  // -1: the end marker is the document's last byte
    std::size_t line = 0;    // of the @end line; 0 when there is none
  };

  void CompileLine(std::string_view line, std::size_t number);
  // Reports a line cut at kLongestLine bytes; a text line's other
  // findings, made by the cut as often as not, are then not told.
  void LineCut(std::string_view line, std::size_t number);
  void Navigation(const Directive& directive, std::size_t number);
  bool ParseDirective(std::string_view line, std::size_t number, Directive& directive);
  // Keeps in options_ the options of `directive` that are `allowed`,
  // reporting the others.
  void TakeOptions(const Directive& directive, std::size_t number,
                   std::initializer_list<std::string_view> allowed);
  void CheckName(const Directive& directive, std::size_t number);
  void Title(const Directive& directive, std::size_t number);
  // Ends the title line, whose text is written, with 13 and `end`.
  void EndTitleLine(int end);
  // Reports a source that does not begin with @title and stands in a
  // title of one blank, so that the findings after it are the author's
  // own and not those of a heading read as the title.
  void MissingTitle(std::size_t number);
  void Topic(const Directive& directive, std::size_t number);
  void End(const Directive& directive, std::size_t number);
  void Bytes(const Directive& directive, std::size_t number);
  void Index(const Directive& directive, std::size_t number);
  void PrintIndex(const Directive& directive, std::size_t number);
  // The plan, gathered by a skim when a directive needs it.
  void MakePlan();
  // Writes a heading line; `name` writes the name and returns where it
  // begins. False when the heading cannot stand here.
  bool BeginHeading(std::size_t number);
  void WriteHeading(std::size_t number, int count, int end, bool explicit_count,
                    const std::function<std::size_t()>& name);
  // A text line the compiler makes (navigation, an index), as document
  // bytes, its findings placed at line `number`.
  void GeneratedLine(std::string_view bytes, std::size_t number);
  void NavigationLines(std::size_t number);
  // Gives a name its value: "@set NAME VALUE", VALUE as written up to the
  // line's end, lexed at once in both modes.
  void Set(const Directive& directive, std::size_t number);
  void TextLine(std::string_view line, std::size_t number);
  // "@example": the lines up to "@end example" are shown as written.
  void Example(const Directive& directive, std::size_t number);
  void ExampleLine(std::string_view line, std::size_t number);
  // "@if terminal" or "@if web", and the "@end if" that closes it.
  void If(const Directive& directive, std::size_t number);
  void EndIf(std::size_t number);
  // A line of an @if block for the other side: passed over, but for the
  // @end if that closes it, and for the @topic whose end the block is.
  void PassOver(std::string_view line);
  // The held blank lines of the topic, written.
  void WriteBlankLines();
  void BeginTextLine(std::size_t number, std::string_view content);

  void FinishTopic(const TopicEnding& ending);
  void CheckReadBack(const TopicEnding& ending, std::size_t end_marker);
  // Writes the count byte of a topic the loader reads as `line_count` lines.
  void SetCount(int line_count);
  void CloseGap();
  // Where `content`, a piece of the line being compiled, stands in the source.
  SourceOffset Where(std::string_view content) const {
    return content.empty() ? SourceOffset{} : lines_->Where(content.data());
  }
  // Lexes `content` into the document, mapped to the source; returns the
  // bytes' first position, and in `raw_codes` whether they hold a 13 or 17.
  std::size_t Emit(std::string_view content, LexMode mode, std::size_t number, std::size_t column,
                   bool* raw_codes = nullptr);
  // The column of the byte at `index` of `content` as lexed in `mode`.
  std::size_t ColumnOf(std::string_view content, LexMode mode, std::size_t column,
                       std::size_t index) const;
  // Reports `message` at the first `byte` that `directive`'s content,
  // plainly lexed into the document from position `begin`, wrote past its
  // first `skip` bytes.
  void ErrorAtByte(const Directive& directive, std::size_t number, std::size_t begin,
                   std::uint8_t byte, const char* message, std::size_t skip = 0) {
    const std::size_t found = Find(byte, begin + skip);
    if (found == std::string::npos) return;
    out_.read_as_written = false;
    Error(number,
          ColumnOf(directive.content, LexMode::kPlain, directive.content_column, found - begin),
          message);
  }

  void Error(std::size_t line, std::size_t column, std::string message, std::string hint = {}) {
    diagnostics_->Error({line, column}, std::move(message), std::move(hint));
  }
  // An error in what the loader reads back: its layout is not the one written.
  void ReadBackError(std::size_t position, std::string message) {
    out_.read_as_written = false;
    Report(*diagnostics_, map_, Severity::kError, position, std::move(message));
  }
  // The document written so far, from document position base_ on: a
  // recording compile, run only to place findings, and one that hands its
  // pieces out drop each topic's bytes before the next heading, so that
  // neither holds the whole document.
  std::string& Document() { return out_.document; }
  std::size_t Size() const { return base_ + out_.document.size(); }
  char& At(std::size_t position) { return out_.document[position - base_]; }
  std::string_view From(std::size_t position) const {
    return std::string_view(out_.document).substr(position - base_);
  }
  // The position of the first `byte` at or after `position`, or npos.
  std::size_t Find(std::uint8_t byte, std::size_t position) const {
    const std::size_t found = From(position).find(static_cast<char>(byte));
    return found == std::string_view::npos ? found : position + found;
  }
  DocumentLayout& Written() { return out_.written; }
  // The bytes between the title line or a topic and what follows end at `end`.
  void EndGap(std::size_t end) {
    if (Written().topics.empty()) {
      Written().gap_end = end;
    } else {
      Written().topics.back().gap_end = end;
    }
  }

  // Ends the piece held, handing it out when there is a taker.
  void DropPiece() {
    if (pieces_ != nullptr) (*pieces_)(Document(), base_, Written());
    base_ = Size();
    Document().clear();
    map_.DropText();
  }

  const SourceText& source_;
  std::unique_ptr<SourceLines> lines_;  // the pass being compiled
  const std::string* directives_;
  // Where findings go: given_, or a line's own when it is told otherwise.
  Diagnostics* diagnostics_;
  Diagnostics* given_;
  Diagnostics muted_;                // a cut line's findings: what is wrong with it is its length
  std::size_t navigation_line_ = 0;  // the first @navigation's
  // What @value may still write: in text lines, and in directive lines,
  // which a skim reads too and must spend alike, so that its names are
  // the compile's.
  ValueBudget text_budget_, directive_budget_;
  LexLimit DirectiveLimit() {
    LexLimit limit;
    limit.budget = &directive_budget_;
    return limit;
  }
  Compiled out_;
  Side side_;
  // The @example open, and the @if: where each began.
  struct Block {
    bool open = false;
    std::size_t line = 0;
  };
  Block example_;
  struct Condition : Block {
    bool shown = true;         // for this compile's side
    bool holds_topic = false;  // a @topic stands in it, on either side
    bool in_example = false;   // passing over an example's lines
  };
  Condition if_;
  SourceMap& map_;
  const PieceSink* pieces_;
  std::size_t base_ = 0;
  bool windowed_ = false;
  bool reports_ = false;  // the pass that tells what keeps lines from being read
  bool skim_ = false;     // text lines are passed over
  State state_ = State::kBeforeTitle;
  bool stray_reported_ = false;  // text outside a topic, since the last directive
  OpenTopic topic_;
  std::size_t topic_count_ = 0;
  bool gap_written_ = false;  // @bytes replaced the default gap
  std::vector<Option> options_;
  Variables variables_;
  Plan* gather_ = nullptr;
  Plan plan_;
  std::string topic_name_;       // the open topic's, while gathering
  bool example_begins_ = false;  // the next example line is its example's first
};

Compiled Compiler::Run() {
  if (gather_ == nullptr) MakePlan();
  if (!windowed_) Document().reserve(source_.SizeHint());  // a document is about its source's size
  lines_ = source_.Lines(reports_ ? given_ : nullptr);
  std::string_view line;
  // A skim needs only the directives, and no line's number.
  while (skim_ ? lines_->NextDirective(line) : lines_->Next(line)) {
    diagnostics_ = given_;
    if (!skim_ && lines_->Cut()) LineCut(line, lines_->Number());
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    CompileLine(line, skim_ ? 0 : lines_->Number());
  }
  diagnostics_ = given_;
  if (state_ == State::kBeforeTitle) {
    Error(1, 1, "the source has no @title line");
    out_.read_as_written = false;
  }
  if (example_.open) {
    Error(example_.line, 1, "@example has no @end example",
          "write @end example after the example's last line");
  }
  if (if_.open) Error(if_.line, 1, "@if has no @end if", "write @end if after its last line");
  if (state_ == State::kInTopic) FinishTopic({});
  CloseGap();
  EndGap(Size());
  if (pieces_ != nullptr) DropPiece();
  map_.KeepVariables(std::move(variables_));
  return std::move(out_);
}

constexpr std::string_view kDirectives[] = {"title",      "topic", "end",        "bytes",
                                            "include",    "set",   "navigation", "index",
                                            "printindex", "if",    "example"};

// Whether `line` is "@end WORD", blanks after it allowed.
bool IsEndOf(std::string_view line, std::string_view word) {
  constexpr std::string_view kEnd = "@end ";
  if (!line.starts_with(kEnd)) return false;
  line.remove_prefix(kEnd.size());
  line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  if (!line.starts_with(word)) return false;
  line.remove_prefix(word.size());
  return line.find_first_not_of(' ') == std::string_view::npos;
}

// Whether `line` is directive `word`: "@word", then a blank, an option or its end.
bool IsDirective(std::string_view line, std::string_view word) {
  if (line.size() < word.size() + 1 || line[0] != '@' || line.substr(1, word.size()) != word) {
    return false;
  }
  return line.size() == word.size() + 1 || line[word.size() + 1] == ' ' ||
         line[word.size() + 1] == '(';
}

// "@title, @topic, ... and @set".
std::string DirectiveList() {
  std::string list;
  for (const std::string_view word : kDirectives) {
    if (!list.empty()) list += word == kDirectives[std::size(kDirectives) - 1] ? " and " : ", ";
    list.append("@").append(word);
  }
  return list;
}

// `word` in lower case: a directive written with capitals is named with a hint.
std::string LowerCase(std::string_view word) {
  std::string lower(word);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

void Compiler::CompileLine(std::string_view line, std::size_t number) {
  // An example's lines are its own up to its end, whatever they begin with.
  if (example_.open) {
    if (IsEndOf(line, "example")) {
      example_.open = false;
    } else if (!skim_) {
      ExampleLine(line, number);
    }
    return;
  }
  if (if_.open && !if_.shown) {
    const bool in_example = if_.in_example;
    PassOver(line);
    if (!in_example && IsEndOf(line, "if")) EndIf(number);
    return;
  }
  if (!line.empty() && line[0] == '#') return;
  if (line.empty() || line[0] != '@' || line.substr(0, 7) == "@value{") {
    if (!skim_) TextLine(line, number);
    return;
  }
  stray_reported_ = false;
  Directive directive;
  if (!ParseDirective(line, number, directive)) return;
  if (directive.word == "title") {
    Title(directive, number);
  } else if (directive.word == "topic") {
    Topic(directive, number);
  } else if (directive.word == "end") {
    End(directive, number);
  } else if (directive.word == "bytes") {
    Bytes(directive, number);
  } else if (directive.word == "set") {
    Set(directive, number);
  } else if (directive.word == "navigation") {
    Navigation(directive, number);
  } else if (directive.word == "index") {
    Index(directive, number);
  } else if (directive.word == "printindex") {
    PrintIndex(directive, number);
  } else if (directive.word == "example") {
    Example(directive, number);
  } else if (directive.word == "if") {
    If(directive, number);
  } else {
    // zedhelp expands it when it reads a source's file; this text came
    // without its file.
    Error(number, 1, "@include stands only in a source read from its file, whose folder it names");
  }
}

void Compiler::LineCut(std::string_view line, std::size_t number) {
  std::string message = "the line is longer than " + Thousands(kLongestLine) +
                        " bytes, the most a line holds: it is cut there";
  if (lines_->LeftUnread()) {
    message += ", and as it runs on past " + Thousands(LineFile::kReadPastMost) +
               " bytes more, the rest of its file is not read";
  }
  Error(number, CountCharacters(line) + 1, std::move(message));
  // A text line's findings at its cut (half an escape or a link) are the
  // cut's; a directive's are kept, since they may be about what came
  // before it, such as the topic a heading ends.
  const bool directive = !line.empty() && line[0] == '@' && !line.starts_with("@value{");
  if (!directive) diagnostics_ = &muted_;
}

void Compiler::Navigation(const Directive& directive, std::size_t number) {
  TakeOptions(directive, number, {});
  if (!directive.content.empty()) {
    Error(number, directive.content_column, "@navigation takes no text");
  }
  if (gather_ != nullptr) gather_->navigation = true;
  if (skim_) return;
  if (navigation_line_ != 0) {
    diagnostics_->Warning(
        {number, 1},
        "@navigation is given already, at " + std::string(kOtherPlace) + ": once is enough",
        "remove this one", {navigation_line_, 1});
    return;
  }
  navigation_line_ = number;
}

void Compiler::Set(const Directive& directive, std::size_t number) {
  TakeOptions(directive, number, {});
  const std::string_view content = directive.content;
  const std::size_t space = std::min(content.find(' '), content.size());
  const std::string_view name = content.substr(0, space);
  if (!IsValueName(name)) {
    Error(number, directive.content_column,
          name.empty()
              ? "@set names no value"
              : "@set " + std::string(name) + ": a value's name is letters, digits, - and _",
          "write @set NAME VALUE");
    return;
  }
  const std::string_view value = content.substr(std::min(space + 1, content.size()));
  const std::size_t column = directive.content_column + space + 1;
  Variable variable;
  // Counted once, in the form told of: the other is about its size.
  LexLimit text_limit = DirectiveLimit(), plain_limit;
  LexContent(value, LexMode::kText, number, column, variable.text, diagnostics_, &variables_,
             nullptr, &text_limit);
  LexContent(value, LexMode::kPlain, number, column, variable.plain, nullptr, &variables_, nullptr,
             &plain_limit);
  // Values that each hold the one before twice would double at every
  // line: a value past the limit is left empty, so that its uses, and the
  // values made of it, tell nothing more.
  const bool too_long = variable.text.size() > kLongestLine || variable.plain.size() > kLongestLine;
  if (too_long && !text_limit.passed) {
    Error(number, column,
          "the value is longer than " + Thousands(kLongestLine) +
              " bytes, the most a value holds: it is left empty");
  }
  if (too_long || text_limit.passed || plain_limit.passed) variable = {};
  variables_[std::string(name)] = std::move(variable);
  map_.ValueSet(name);
}

bool Compiler::ParseDirective(std::string_view line, std::size_t number, Directive& directive) {
  std::size_t at = 1;
  while (at < line.size() &&
         ((line[at] >= 'a' && line[at] <= 'z') || (line[at] >= 'A' && line[at] <= 'Z') ||
          (line[at] >= '0' && line[at] <= '9'))) {
    ++at;
  }
  directive.word = line.substr(1, at - 1);
  if (std::find(std::begin(kDirectives), std::end(kDirectives), directive.word) ==
      std::end(kDirectives)) {
    const std::string lower = LowerCase(directive.word);
    const auto* known = std::find(std::begin(kDirectives), std::end(kDirectives), lower);
    if (known == std::end(kDirectives)) {
      Error(number, 1,
            "unknown directive @" + std::string(directive.word) + ": the directives are " +
                DirectiveList(),
            "write \\@ for a text line that begins with @");
      return false;
    }
    // Taken as the directive it was meant to be, so the lines after it
    // land where the author put them and give no findings of their own.
    Error(number, 1, "unknown directive @" + std::string(directive.word),
          "directives are lower case: did you mean @" + lower + "?");
    directive.word = *known;
  }
  if (at < line.size() && line[at] == '(') {
    const std::size_t close = line.find(')', at);
    if (close == std::string_view::npos) {
      Error(number, at + 1, "the options have no closing )");
      return false;
    }
    std::string_view list = line.substr(at + 1, close - at - 1);
    while (!list.empty()) {
      const std::size_t comma = std::min(list.find(','), list.size());
      const std::string_view item = list.substr(0, comma);
      const std::size_t column = static_cast<std::size_t>(item.data() - line.data()) + 1;
      const std::size_t equals = item.find('=');
      const auto value =
          equals == std::string_view::npos ? std::nullopt : ParseValue(item.substr(equals + 1));
      if (value) {
        directive.options.push_back({item.substr(0, equals), *value});
      } else {
        Error(number, column,
              "option " + std::string(item) + " is not key=value with a value 0-255 or none");
      }
      list.remove_prefix(std::min(comma + 1, list.size()));
    }
    at = close + 1;
  }
  if (at < line.size() && line[at] != ' ') {
    Error(number, at + 1, "a space must follow @" + std::string(directive.word) + "(...)");
    return false;
  }
  if (at < line.size()) ++at;
  directive.content = line.substr(at);
  directive.content_column = at + 1;
  return true;
}

void Compiler::TakeOptions(const Directive& directive, std::size_t number,
                           std::initializer_list<std::string_view> allowed) {
  options_.clear();
  for (const Option& option : directive.options) {
    if (std::find(allowed.begin(), allowed.end(), option.key) == allowed.end()) {
      std::string message(directive.word);
      message.insert(0, 1, '@');
      Error(number, 1, message.append(" has no option ").append(option.key));
      continue;
    }
    options_.push_back(option);
  }
}

// The value of option `key`, or `otherwise` when it is not given.
int OptionValue(const std::vector<Option>& options, std::string_view key, int otherwise) {
  for (const Option& option : options) {
    if (option.key == key) return option.value;
  }
  return otherwise;
}

bool HasOption(const std::vector<Option>& options, std::string_view key) {
  return OptionValue(options, key, -2) != -2;
}

void Compiler::Title(const Directive& directive, std::size_t number) {
  if (state_ != State::kBeforeTitle) {
    Error(number, 1, "the title is given once, before the first topic");
    return;
  }
  state_ = State::kBeforeTopic;
  TakeOptions(directive, number, {"end"});
  const int end = OptionValue(options_, "end", kLineFeed);
  if (end < 0) {
    Error(number, 1, "the title line needs the byte after its 13: end=none is not allowed");
    return;
  }
  const std::size_t begin =
      Emit(directive.content, LexMode::kPlain, number, directive.content_column);
  const std::string_view title = From(begin);
  if (title.empty()) {
    Error(number, directive.content_column, "the title needs at least one character");
  }
  // The title's first byte is title text whatever it is; a later 13 ends it.
  if (!title.empty()) {
    ErrorAtByte(directive, number, begin, kLineEnd, "a code 13 here would end the title", 1);
  }
  EndTitleLine(end);
}

void Compiler::EndTitleLine(int end) {
  Written().title_end = Size();
  Written().gap_begin = Written().title_end + 2;
  Document() += static_cast<char>(kLineEnd);
  Document() += static_cast<char>(end);
}

void Compiler::MissingTitle(std::size_t number) {
  Error(number, 1,
        "the source must begin with its @title line: the document's first line is its title",
        "write @title TEXT before this line");
  state_ = State::kBeforeTopic;
  Document() += ' ';
  EndTitleLine(kLineFeed);
}

bool Compiler::BeginHeading(std::size_t number) {
  if (state_ == State::kBeforeTitle) MissingTitle(number);
  if (state_ == State::kInTopic) FinishTopic({});
  if (state_ == State::kClosedFile) {
    Error(number, 1, "nothing can follow a topic whose end marker is missing or ends the file");
    stray_reported_ = true;  // the refused topic's text says nothing new
    return false;
  }
  return true;
}

void Compiler::Topic(const Directive& directive, std::size_t number) {
  if (if_.open) if_.holds_topic = true;
  if (!BeginHeading(number)) return;
  if (directive.content.find_first_not_of(' ') == std::string_view::npos) {
    // Left out, with its text, so that the one error is the only finding:
    // a topic of no name would begin every name, and no link reaches it.
    Error(number, directive.content_column, "@topic has no name",
          "write @topic NAME (a topic's empty name is written @topic \\&)");
    stray_reported_ = true;
    return;
  }
  CloseGap();
  TakeOptions(directive, number, {"count", "end"});
  const int count = OptionValue(options_, "count", 0);
  const int end = OptionValue(options_, "end", kLineFeed);
  if (count < 0 || end < 0) {
    Error(number, 1,
          "a heading needs its count byte and the byte after its 13: none is not allowed");
    return;
  }
  WriteHeading(number, count, end, HasOption(options_, "count"), [&] {
    CheckName(directive, number);
    const std::size_t name =
        Emit(directive.content, LexMode::kPlain, number, directive.content_column);
    ErrorAtByte(directive, number, name, kLineEnd,
                "a name cannot hold code 13: it ends the heading line");
    return name;
  });
}

void Compiler::WriteHeading(std::size_t number, int count, int end, bool explicit_count,
                            const std::function<std::size_t()>& name_writer) {
  if (windowed_) DropPiece();
  topic_ = OpenTopic{};
  topic_.heading = Size();
  topic_.heading_line = number;
  topic_.explicit_count = explicit_count;
  topic_.line_end_byte = static_cast<std::uint8_t>(end);
  map_.Add(topic_.heading, number, 1, {}, 0, LexMode::kPlain, false);
  Document() += static_cast<char>(kHeadingMarker);
  const std::size_t name = name_writer();
  out_.names += From(name);
  if (gather_ != nullptr) gather_->names.emplace_back(From(name));
  topic_name_ = From(name);
  topic_.count_position = Size();
  Document() += static_cast<char>(count);
  Document() += static_cast<char>(kLineEnd);
  Document() += static_cast<char>(end);
  topic_.text_begin = Size();
  state_ = State::kInTopic;
  EndGap(topic_.heading);
  TopicLayout& written = Written().topics.emplace_back();
  written.heading = topic_.heading;
  written.line_end = topic_.count_position + 1;
  written.text_begin = topic_.text_begin;
}

void Compiler::CheckName(const Directive& directive, std::size_t number) {
  const std::string_view name = directive.content;
  const std::size_t kept = name.find_last_not_of(' ');
  const std::size_t spaces = name.size() - kept - 1;
  if (spaces == 0) return;
  diagnostics_->Warning(
      {number, directive.content_column + CountCharacters(name.substr(0, kept + 1))},
      "the name ends in " + std::to_string(spaces) + (spaces == 1 ? " space" : " spaces") +
          ", which every link to the topic must hold too",
      "remove them, or end the line with \\& to keep them");
}

void Compiler::End(const Directive& directive, std::size_t number) {
  if (IsEndOf(std::string("@end ").append(directive.content), "if") && directive.options.empty()) {
    EndIf(number);
    return;
  }
  if (IsEndOf(std::string("@end ").append(directive.content), "example") &&
      directive.options.empty()) {
    Error(number, 1, "@end example closes no @example");
    return;
  }
  if (state_ != State::kInTopic) {
    Error(number, 1, "@end stands at the end of a topic's text");
    return;
  }
  TakeOptions(directive, number, {"close", "marker"});
  if (!directive.content.empty()) {
    Error(number, directive.content_column, "@end takes no text");
  }
  TopicEnding ending;
  ending.line = number;
  ending.marker = OptionValue(options_, "marker", 0) != -1;
  ending.closing = OptionValue(options_, "close", kLineEnd);
  if (ending.closing == kEndMarker) {
    Error(number, 1, "the closing byte cannot be 17: 17 17 vanishes and the topic goes on");
    return;
  }
  FinishTopic(ending);
}

void Compiler::Bytes(const Directive& directive, std::size_t number) {
  if (state_ == State::kBeforeTitle || state_ == State::kClosedFile) {
    Error(number, 1, "@bytes stands between the title line and a topic, or between topics");
    return;
  }
  if (state_ == State::kInTopic) FinishTopic({});
  TakeOptions(directive, number, {});
  gap_written_ = true;
  const std::size_t begin =
      Emit(directive.content, LexMode::kPlain, number, directive.content_column);
  ErrorAtByte(directive, number, begin, kHeadingMarker,
              "a code 16 between topics would begin a heading");
}

void Compiler::Index(const Directive& directive, std::size_t number) {
  TakeOptions(directive, number, {});
  if (state_ != State::kInTopic) {
    Error(number, 1, "@index stands in a topic's text: its terms lead to that topic");
    return;
  }
  std::string_view terms = directive.content;
  std::size_t column = directive.content_column;
  while (true) {
    const std::size_t comma = std::min(terms.find(','), terms.size());
    std::string_view term = terms.substr(0, comma);
    while (!term.empty() && term.back() == ' ') term.remove_suffix(1);
    if (term.empty()) {
      Error(number, column, "an empty index term", "write @index TERM[, TERM...]");
    } else {
      Plan::Entry entry;
      LexLimit limit = DirectiveLimit();
      LexContent(term, LexMode::kText, number, column, entry.term,
                 gather_ == nullptr ? diagnostics_ : nullptr, &variables_, nullptr, &limit);
      // Sorted by what shows: markers left out, case ignored.
      for (const char c : entry.term) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte == format::kHighlightMarker || byte == format::kLinkMarker ||
            byte == format::kUnderscoreLinkMarker) {
          continue;
        }
        if (entry.key.empty()) entry.letter = c;
        entry.key += static_cast<char>(format::SmallLetter(byte));
      }
      if (entry.key.empty()) {
        Error(number, column, "an index term shows nothing", "write @index TERM[, TERM...]");
        entry.key = entry.letter = ' ';
      }
      entry.topic = topic_name_;
      if (gather_ != nullptr) gather_->entries.push_back(std::move(entry));
    }
    if (comma == terms.size()) return;
    std::size_t next = comma + 1;
    while (next < terms.size() && terms[next] == ' ') ++next;
    column += CountCharacters(terms.substr(0, next));
    terms.remove_prefix(next);
  }
}

namespace {

// Whether `name` can stand between a link's markers: no byte of it ends
// the line or the topic, or is a marker.
bool Linkable(std::string_view name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    return byte == kLineEnd || byte == kHeadingMarker || byte == kEndMarker ||
           byte == format::kUnderscoreLinkMarker || byte == format::kHighlightMarker ||
           byte == format::kLinkMarker;
  });
}

std::string Link(std::string_view name) {
  std::string link(1, static_cast<char>(format::kLinkMarker));
  return link.append(name).append(1, static_cast<char>(format::kLinkMarker));
}

// The cells a line of document bytes takes: its markers take none.
std::size_t Cells(std::string_view bytes) {
  return static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), [](char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    return byte != format::kLinkMarker && byte != format::kUnderscoreLinkMarker &&
           byte != format::kHighlightMarker;
  }));
}

struct GeneratedTopic {
  std::string name;
  std::vector<std::string> lines;
};

// The topics @printindex NAME writes for `entries`, sorted: the terms in
// alphabetical order, case ignored, under their first letter, each with a
// link to every topic it stands in; as many topics, each linking to the
// next, as keep each within the limits, with room left for a line of
// navigation.
std::vector<GeneratedTopic> IndexTopics(const std::vector<Compiler::Plan::Entry>& entries,
                                        std::string_view name) {
  constexpr auto kWidth = static_cast<std::size_t>(format::kTextWidth);
  // The next topic's link and the navigation's: two lines, four links, and
  // blanks before each.
  constexpr auto kMostLines = static_cast<std::size_t>(format::kMaxTopicLines) - 6;
  constexpr auto kMostLinks = static_cast<std::size_t>(format::kMaxTopicLinks) - 4;
  std::vector<GeneratedTopic> topics(1);
  std::size_t links = 0;
  char letter = 0;
  const auto heading = [&](char first) {
    std::string line(1, static_cast<char>(format::kHighlightMarker));
    line += first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
    return line + static_cast<char>(format::kHighlightMarker);
  };
  for (std::size_t at = 0; at < entries.size();) {
    std::size_t end = at;
    std::vector<std::string> targets;
    for (; end < entries.size() && entries[end].key == entries[at].key; ++end) {
      const std::string& topic = entries[end].topic;
      if (Linkable(topic) && std::find(targets.begin(), targets.end(), topic) == targets.end()) {
        targets.push_back(topic);
      }
    }
    // A term of more links than a topic holds goes on in the next one.
    std::size_t taken = 0;
    do {
      if (links == kMostLinks) {
        topics.emplace_back();
        links = 0;
      }
      const std::size_t count = std::min(targets.size() - taken, kMostLinks - links);
      std::vector<std::string> lines(1, "  " + entries[at].term + "  ");
      for (std::size_t target = taken; target < taken + count; ++target) {
        const std::string link = Link(targets[target]) + " ";
        if (Cells(lines.back()) + Cells(link) > kWidth && Cells(lines.back()) > 6) {
          lines.emplace_back("      ");
        }
        lines.back() += link;
      }
      const bool new_letter = entries[at].key[0] != letter;
      if (topics.back().lines.size() + lines.size() + (new_letter ? 2 : 0) > kMostLines) {
        topics.emplace_back();
        links = 0;
      }
      GeneratedTopic& topic = topics.back();
      if (new_letter || topic.lines.empty()) {
        if (!topic.lines.empty()) topic.lines.emplace_back();
        topic.lines.push_back(heading(entries[at].letter));
        letter = entries[at].key[0];
      }
      for (std::string& line : lines) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        topic.lines.push_back(std::move(line));
      }
      links += count;
      taken += count;
    } while (taken < targets.size());
    at = end;
  }
  if (entries.empty()) topics.back().lines.emplace_back("No index entries.");
  for (std::size_t index = 0; index < topics.size(); ++index) {
    // "INDEX (2)": a name ending in a digit would run into the count byte
    // after it, which the search for a longer name can take for its digit.
    topics[index].name =
        index == 0 ? std::string(name) : std::string(name) + " (" + std::to_string(index + 1) + ")";
  }
  for (std::size_t index = 0; index + 1 < topics.size(); ++index) {
    topics[index].lines.emplace_back();
    topics[index].lines.push_back("Continued in " + Link(topics[index + 1].name) + ".");
  }
  return topics;
}

}  // namespace

void Compiler::PrintIndex(const Directive& directive, std::size_t number) {
  TakeOptions(directive, number, {});
  std::string name;
  LexLimit limit = DirectiveLimit();
  LexContent(directive.content, LexMode::kPlain, number, directive.content_column, name,
             gather_ == nullptr ? diagnostics_ : nullptr, &variables_, nullptr, &limit);
  if (!Linkable(name)) {
    Error(number, directive.content_column, "@printindex needs the name of the index's topic",
          "write @printindex NAME");
    return;
  }
  if (gather_ != nullptr) {
    gather_->indexes.emplace_back(gather_->names.size(), name);
    return;
  }
  for (const GeneratedTopic& topic : IndexTopics(plan_.entries, name)) {
    if (!BeginHeading(number)) return;
    CloseGap();
    WriteHeading(number, 0, kLineFeed, false, [&] {
      const std::size_t at = Size();
      map_.Add(at, number, directive.content_column, {}, 0, LexMode::kPlain, false);
      Document() += topic.name;
      return at;
    });
    for (const std::string& line : topic.lines) GeneratedLine(line, number);
  }
  FinishTopic({});
}

void Compiler::MakePlan() {
  const std::string gathered = directives_ == nullptr ? DirectiveLines(source_) : std::string();
  const std::string& directives = directives_ == nullptr ? gathered : *directives_;
  if (!HoldsDirective(directives, {"navigation", "printindex"})) return;
  Diagnostics none;  // the compile reports them
  Compiler(std::make_shared<SourceInMemory>(directives), none, SourceMap::Filling::kOnDemand,
           nullptr, side_, true, &plan_)
      .Run();
  std::stable_sort(plan_.entries.begin(), plan_.entries.end(),
                   [](const Plan::Entry& a, const Plan::Entry& b) { return a.key < b.key; });
  // The generated topics' names among the others', last index first so
  // that the places counted before stay right.
  for (auto index = plan_.indexes.rbegin(); index != plan_.indexes.rend(); ++index) {
    std::vector<std::string> names;
    for (GeneratedTopic& topic : IndexTopics(plan_.entries, index->second)) {
      names.push_back(std::move(topic.name));
    }
    plan_.names.insert(plan_.names.begin() + static_cast<std::ptrdiff_t>(index->first),
                       names.begin(), names.end());
  }
}

void Compiler::GeneratedLine(std::string_view bytes, std::size_t number) {
  if (skim_) return;
  if (topic_.text_lines++ > 0) {
    Document() += static_cast<char>(kLineEnd);
    Document() += static_cast<char>(kLineFeed);
  }
  map_.Add(Size(), number, 1, {}, 0, LexMode::kPlain, true);
  Document() += bytes;
}

void Compiler::NavigationLines(std::size_t number) {
  const std::vector<std::string>& names = plan_.names;
  const std::size_t topic = topic_count_;
  if (skim_ || topic >= names.size() || names.size() < 2) return;
  std::vector<std::string> parts;
  if (topic > 0 && Linkable(names[topic - 1]))
    parts.push_back("Previous: " + Link(names[topic - 1]));
  if (topic + 1 < names.size() && Linkable(names[topic + 1])) {
    parts.push_back("Next: " + Link(names[topic + 1]));
  }
  if (topic > 1 && Linkable(names[0])) parts.push_back("First: " + Link(names[0]));
  if (parts.empty()) return;
  std::string line;
  for (const std::string& part : parts) line += (line.empty() ? "" : "   ") + part;
  topic_.blank_lines.clear();  // the line stands apart by one blank, whatever the text left
  out_.marks.push_back({static_cast<std::uint32_t>(topic_count_),
                        static_cast<std::uint32_t>(topic_.text_lines),
                        LineMark::Kind::kNavigation});
  GeneratedLine({}, number);
  if (Cells(line) <= static_cast<std::size_t>(format::kTextWidth)) {
    GeneratedLine(line, number);
    return;
  }
  for (const std::string& part : parts) GeneratedLine(part, number);
}

void Compiler::TextLine(std::string_view line, std::size_t number) {
  if (state_ != State::kInTopic) {
    // Once for the stray lines up to the next directive: a topic's text
    // left without its heading is one mistake, however long.
    if (line.empty() || stray_reported_) return;
    stray_reported_ = true;
    if (state_ == State::kBeforeTitle) {
      MissingTitle(number);
    } else {
      Error(number, 1, "text outside a topic (a text line belongs after @topic)");
    }
    return;
  }
  if (line.empty()) {
    topic_.blank_lines.push_back(number);
    return;
  }
  WriteBlankLines();
  BeginTextLine(number, line);
}

void Compiler::WriteBlankLines() {
  for (const std::size_t blank : topic_.blank_lines) BeginTextLine(blank, {});
  topic_.blank_lines.clear();
}

void Compiler::Example(const Directive& directive, std::size_t number) {
  TakeOptions(directive, number, {});
  if (!directive.content.empty()) {
    Error(number, directive.content_column, "@example takes no text",
          "the example's lines follow it, up to @end example");
  }
  // Opened outside a topic too, so that its lines are not read as source.
  example_ = {true, number};
  if (state_ != State::kInTopic && !skim_) {
    Error(number, 1, "@example stands in a topic's text");
    return;
  }
  example_begins_ = true;
}

void Compiler::ExampleLine(std::string_view line, std::size_t number) {
  if (state_ != State::kInTopic) return;  // the @example said so
  WriteBlankLines();
  // Blank lines of an example are its own: they are kept, at its end too.
  if (topic_.text_lines > 0) {
    Document() += static_cast<char>(kLineEnd);
    Document() += static_cast<char>(kLineFeed);
  }
  out_.marks.push_back(
      {static_cast<std::uint32_t>(topic_count_), static_cast<std::uint32_t>(topic_.text_lines),
       example_begins_ ? LineMark::Kind::kExampleBegins : LineMark::Kind::kExample});
  example_begins_ = false;
  ++topic_.text_lines;
  map_.Add(Size(), number, 1, Where(line), line.size(), LexMode::kVerbatim, true);
  const std::size_t begin = Size();
  LexContent(line, LexMode::kVerbatim, number, 1, Document(), diagnostics_);
  const std::size_t tilde = line.find('~');
  if (tilde == std::string_view::npos) return;
  Error(number, CountCharacters(line.substr(0, tilde)) + 1,
        "an example cannot show a tilde: its byte is the viewer's rule marker",
        TildeHint(tilde + 1 < line.size() ? line[tilde + 1] : ' '));
  // A blank in its place, so that the rule it would draw says nothing more.
  std::replace(Document().begin() + static_cast<std::ptrdiff_t>(begin - base_), Document().end(),
               static_cast<char>(format::kRuleMarker), ' ');
}

void Compiler::If(const Directive& directive, std::size_t number) {
  TakeOptions(directive, number, {});
  if (if_.open) {
    Error(number, 1, "@if cannot stand inside another @if",
          "close the one at line " + std::to_string(if_.line) + " with @end if first");
    return;
  }
  const bool terminal = directive.content == "terminal";
  if (!terminal && directive.content != "web") {
    Error(number, directive.content_column, "@if takes terminal or web",
          "write @if terminal or @if web");
    return;
  }
  if_ = {};
  if_.open = true;
  if_.line = number;
  if_.shown = terminal == (side_ == Side::kTerminal);
}

void Compiler::PassOver(std::string_view line) {
  if (if_.in_example) {
    if_.in_example = !IsEndOf(line, "example");
    return;
  }
  if (IsDirective(line, "example")) if_.in_example = true;
  if (IsDirective(line, "topic") || IsDirective(line, "printindex")) if_.holds_topic = true;
}

void Compiler::EndIf(std::size_t number) {
  if (!if_.open) {
    Error(number, 1, "@end if closes no @if");
    return;
  }
  // A block that begins a topic ends it, on both sides alike: the lines
  // after it belong to no topic on either.
  if (if_.holds_topic && state_ == State::kInTopic) FinishTopic({});
  if_ = {};
}

void Compiler::BeginTextLine(std::size_t number, std::string_view content) {
  if (topic_.text_lines++ > 0) {
    Document() += static_cast<char>(kLineEnd);
    Document() += static_cast<char>(kLineFeed);
  }
  map_.Add(Size(), number, 1, Where(content), content.size(), LexMode::kText, true);
  LexLimit limit;
  limit.budget = &text_budget_;
  const bool raw_codes = LexContent(content, LexMode::kText, number, 1, Document(), diagnostics_,
                                    &variables_, &topic_.brackets, &limit);
  topic_.raw_codes = topic_.raw_codes || raw_codes;
}

void Compiler::FinishTopic(const TopicEnding& ending) {
  if (plan_.navigation) NavigationLines(topic_.heading_line);
  const std::size_t end_marker = Size();
  if (ending.line != 0) map_.Add(end_marker, ending.line, 1, {}, 0, LexMode::kPlain, true);
  if (ending.marker) {
    Document() += static_cast<char>(kEndMarker);
    if (ending.closing >= 0) Document() += static_cast<char>(ending.closing);
  }
  state_ = ending.marker && ending.closing >= 0 ? State::kAfterTopic : State::kClosedFile;
  gap_written_ = false;
  TopicLayout& written = Written().topics.back();
  written.end = !ending.marker       ? TopicEnd::kMissing
                : ending.closing < 0 ? TopicEnd::kMarkerAtFileEnd
                                     : TopicEnd::kClosed;
  written.text_end = ending.marker ? end_marker : Size();
  written.gap_begin = Size();
  CheckReadBack(ending, end_marker);
  ++topic_count_;
}

void Compiler::CheckReadBack(const TopicEnding& ending, std::size_t end_marker) {
  // Without a 13 or 17 of the text's own, the loader meets only the line
  // ends and the end marker written here: it reads the topic as written.
  if (!topic_.raw_codes) {
    SetCount(static_cast<int>(std::max<std::size_t>(topic_.text_lines, 1)));
    return;
  }
  TopicReader reader(Document(), topic_.text_begin, base_);
  while (reader.NextRun()) {
  }
  if (reader.Ended() && reader.Position() < end_marker + 1) {
    ReadBackError(reader.Position() - 1,
                  "this code 17 ends the topic early (\\x11\\x11 is a pair that vanishes)");
    return;
  }
  const bool as_written = ending.marker && ending.closing >= 0 ? reader.Ended()
                          : ending.marker                      ? reader.MarkerAtFileEnd()
                                                               : !reader.MarkerAtFileEnd();
  if (!as_written) {
    ReadBackError(end_marker == 0 ? 0 : end_marker - 1,
                  ending.marker ? "the end marker is swallowed: a line end just before skips it, "
                                  "or a code 17 pairs with it"
                                : "a code 17 at the end of the text ends the topic");
    return;
  }
  SetCount(reader.LineNumber());
}

void Compiler::SetCount(int line_count) {
  TopicLayout& written = Written().topics.back();
  written.line_count = line_count;
  if (!topic_.explicit_count) {
    At(topic_.count_position) =
        static_cast<char>(format::CountByteFor(line_count, topic_count_ == 0));
  }
  written.count = static_cast<std::uint8_t>(At(topic_.count_position));
  if (topic_.line_end_byte == kLineEnd && written.count != kLineEnd) {
    out_.read_as_written = false;
    Error(topic_.heading_line, 1, "a heading whose 13 is followed by 13 needs count=13");
  }
}

void Compiler::CloseGap() {
  if (state_ == State::kAfterTopic && !gap_written_) Document() += static_cast<char>(kLineFeed);
  gap_written_ = true;
}

std::size_t Compiler::Emit(std::string_view content, LexMode mode, std::size_t number,
                           std::size_t column, bool* raw_codes) {
  const std::size_t begin = Size();
  map_.Add(begin, number, column, Where(content), content.size(), mode, state_ == State::kInTopic);
  LexLimit limit = DirectiveLimit();
  const bool wrote_codes = LexContent(content, mode, number, column, Document(), diagnostics_,
                                      &variables_, nullptr, &limit);
  if (raw_codes != nullptr) *raw_codes = wrote_codes;
  return begin;
}

std::size_t Compiler::ColumnOf(std::string_view content, LexMode mode, std::size_t column,
                               std::size_t index) const {
  LexPoint start{0, column, 0};
  return ColumnOfByte(content, mode, index, start, nullptr, &variables_);
}

}  // namespace

void SourceMap::Add(std::size_t begin, std::size_t line, std::size_t column, SourceOffset content,
                    std::size_t size, LexMode mode, bool in_text) {
  if (filling_ == Filling::kOnDemand) return;
  const Stretch stretch{
      begin, line, column, content.offset, size, static_cast<std::uint32_t>(content.file), mode};
  if (filling_ == Filling::kRecording) {
    stretches_.push_back(stretch);
    return;
  }
  if (!kept_.empty() && kept_.back().end == SIZE_MAX) kept_.back().end = begin;
  (in_text ? stretches_ : kept_).push_back(stretch);
}

void SourceMap::DropText() {
  if (filling_ != Filling::kLive) return;
  // What the next piece writes begins past all of it.
  if (!stretches_.empty() && !kept_.empty() && kept_.back().end == SIZE_MAX) {
    kept_.back().end = stretches_.front().begin;
  }
  stretches_.clear();
}

SourceMap::PieceSpan SourceMap::TakePiece(Pieces& into) {
  PieceSpan span;
  // The text's stretches go, and with them the note of where the kept
  // stretch before them ends.
  if (!stretches_.empty() && !kept_.empty() && kept_.back().end == SIZE_MAX) {
    kept_.back().end = stretches_.front().begin;
  }
  span.text = into.texts.size();
  into.bytes += (stretches_.size() + kept_.size() - kept_taken_) * sizeof(Stretch);
  into.texts.push_back(std::move(stretches_));
  stretches_.clear();
  if (!into.spare.empty()) {
    stretches_ = std::move(into.spare.back());
    into.spare.pop_back();
  }
  const std::size_t from = kept_taken_ == 0 ? 0 : kept_taken_ - 1;
  span.kept_from = kept_dropped_ + from;
  span.kept_at = into.kept.size();
  span.kept_count = kept_.size() - from;
  into.kept.insert(into.kept.end(), kept_.begin() + static_cast<std::ptrdiff_t>(from), kept_.end());
  // The map that adopts them keeps them all, to place the findings made at
  // the end; this one, whose compile reports as it goes, keeps the last,
  // whose end may come yet: two stretches a topic would grow with the
  // topics.
  if (kept_.size() > 1) {
    kept_dropped_ += kept_.size() - 1;
    kept_.erase(kept_.begin(), kept_.end() - 1);
  }
  kept_taken_ = kept_.size();
  span.values_at = into.values.size();
  if (lexed_with_ != nullptr) {
    std::sort(values_set_.begin(), values_set_.end());
    values_set_.erase(std::unique(values_set_.begin(), values_set_.end()), values_set_.end());
    for (std::string& name : values_set_) {
      const auto value = lexed_with_->find(name);
      if (value == lexed_with_->end()) continue;
      into.bytes += name.size() + value->second.text.size() + value->second.plain.size();
      into.values.emplace_back(std::move(name), value->second);
    }
  }
  values_set_.clear();
  span.values_count = into.values.size() - span.values_at;
  return span;
}

void SourceMap::Adopt(Pieces& from, const PieceSpan& span) {
  std::swap(stretches_, from.texts[span.text]);
  kept_.resize(span.kept_from);
  const auto kept = from.kept.begin() + static_cast<std::ptrdiff_t>(span.kept_at);
  kept_.insert(kept_.end(), kept, kept + static_cast<std::ptrdiff_t>(span.kept_count));
  for (std::size_t value = span.values_at; value < span.values_at + span.values_count; ++value) {
    variables_.insert_or_assign(from.values[value].first, from.values[value].second);
  }
}

const SourceMap::Stretch* SourceMap::Find(const std::vector<Stretch>& stretches,
                                          std::size_t position) {
  auto after = std::upper_bound(stretches.begin(), stretches.end(), position,
                                [](std::size_t p, const Stretch& s) { return p < s.begin; });
  return after == stretches.begin() ? nullptr : &*(after - 1);
}

Place SourceMap::Locate(std::size_t position) const {
  if (filling_ == Filling::kOnDemand) {
    Diagnostics again;  // the first compile reported them already
    Compiled recorded = Compiler(source_, again, Filling::kRecording, nullptr, side_).Run();
    stretches_ = std::move(recorded.map.stretches_);
    variables_ = std::move(recorded.map.variables_);
    filling_ = Filling::kRecording;
  }
  if (filling_ == Filling::kLive) {
    if (!stretches_.empty() && position >= stretches_.front().begin) {
      return PlaceIn(*Find(stretches_, position), position);
    }
    const Stretch* kept = Find(kept_, position);
    if (kept != nullptr && position < kept->end) return PlaceIn(*kept, position);
    if (kept == nullptr && stretches_.empty() && kept_dropped_ == 0) return {1, 1};
    if (!whole_) whole_ = std::make_unique<SourceMap>(source_, Filling::kOnDemand, side_);
    return whole_->Locate(position);
  }
  const Stretch* stretch = Find(stretches_, position);
  return stretch == nullptr ? Place{1, 1} : PlaceIn(*stretch, position);
}

Place SourceMap::PlaceIn(const Stretch& stretch, std::size_t position) const {
  const std::size_t index = position - stretch.begin;
  // Findings come mostly in order of place, many on one long line: the
  // walk goes on from the last place found, or from the nearest mark left
  // before it, instead of from the line's start each time.
  const Walked walked{stretch.begin, stretch.file, stretch.offset};
  if (walked_ != walked) {
    walked_ = walked;
    walked_content_ = source_->Read({stretch.file, stretch.offset}, stretch.content_size);
    marks_.assign(1, LexPoint{0, stretch.column, 0});
    walk_ = marks_[0];
  }
  if (index < walk_.bytes) {
    const auto mark =
        std::upper_bound(marks_.begin(), marks_.end(), index,
                         [](std::size_t i, const LexPoint& p) { return i < p.bytes; });
    walk_ = *(mark - 1);
  }
  const bool past_marks = walk_.at >= marks_.back().at;
  return {stretch.line,
          ColumnOfByte(walked_content_, stretch.mode, index, walk_, past_marks ? &marks_ : nullptr,
                       lexed_with_ != nullptr ? lexed_with_ : &variables_)};
}

Compiled SkimSource(std::string_view directives, Side side) {
  Diagnostics none;
  const std::string text(directives);
  return Compiler(SourceInMemory::Holding(text), none, SourceMap::Filling::kOnDemand, nullptr, side,
                  true, nullptr, nullptr, &text)
      .Run();
}

namespace {

// Points the names of `layout`'s topics into `names`.
void NameTopics(DocumentLayout& layout, std::string_view names) {
  std::size_t offset = 0;
  for (TopicLayout& topic : layout.topics) {
    const std::size_t size = topic.line_end - topic.heading - 2;
    topic.name = names.substr(offset, size);
    offset += size;
  }
}

}  // namespace

DocumentLayout Compiled::Layout() const {
  DocumentLayout layout = written;
  NameTopics(layout, names);
  return layout;
}

DocumentLayout Compiled::TakeLayout() {
  DocumentLayout layout = std::move(written);
  written = {};
  NameTopics(layout, names);
  return layout;
}

Compiled CompileSource(std::string_view source, Diagnostics& diagnostics, const PieceSink* pieces,
                       Side side) {
  return CompileSource(std::make_shared<SourceInMemory>(source), diagnostics, pieces, side);
}

Compiled CompileSource(std::shared_ptr<const SourceText> source, Diagnostics& diagnostics,
                       const PieceSink* pieces, Side side, CompileSizes expected) {
  Compiler compiler(std::move(source), diagnostics, SourceMap::Filling::kOnDemand, pieces, side);
  compiler.Expect(expected);
  return compiler.Run();
}

Compiled CompileSource(std::shared_ptr<const SourceText> source, const std::string& directives,
                       Diagnostics& diagnostics, const PieceSink& pieces, SourceMap& live,
                       Side side, CompileSizes expected) {
  Compiler compiler(std::move(source), diagnostics, SourceMap::Filling::kOnDemand, &pieces, side,
                    false, nullptr, &live, &directives);
  compiler.Expect(expected);
  return compiler.Run();
}

}  // namespace tools
