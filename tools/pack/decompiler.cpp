// Writing source: every byte as the character that compiles to it, the
// markup of text lines from the loader's own reading of each topic.
#include "tools/pack/decompiler.h"

#include <cstdio>
#include <vector>

#include "format/document_format.h"
#include "tools/document/code_page.h"

namespace tools {
namespace {

using format::TopicStep;

void AppendRaw(std::uint8_t byte, std::string& out) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  out += text;
}

bool IsCode(std::uint8_t byte) {
  return byte == 0 || byte == format::kLineEnd || byte == format::kEndMarker ||
         byte == format::kUnderscoreLinkMarker || byte == format::kHighlightMarker ||
         byte == format::kLinkMarker;
}

// `byte` as a character that stands for itself: in a name, a title, bytes
// between topics, or as text in a text line (`text` true).
void AppendByte(std::uint8_t byte, bool text, std::string& out) {
  if (IsCode(byte)) {
    AppendRaw(byte, out);
    return;
  }
  const bool markup = byte == '[' || byte == ']' || byte == '{' || byte == '}' || byte == '*';
  if (byte == '\\' || (text && markup)) out += '\\';
  AppendUtf8(GlyphOf(byte), out);
}

// Keeps what an editor or the compiler would drop at the line's end.
void EndSourceLine(std::string& out, std::size_t line_start) {
  if (out.size() > line_start && out.back() == ' ') out += "\\&";
  out += '\n';
}

void AppendPlainLine(std::string_view directive, std::string_view bytes, std::string& out) {
  out += directive;
  const std::size_t line_start = out.size();
  if (!bytes.empty()) out += ' ';
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    // Not to be read back as a value's name.
    if (bytes.substr(at, 7) == "@value{") out += '\\';
    AppendByte(static_cast<std::uint8_t>(bytes[at]), false, out);
  }
  EndSourceLine(out, line_start + 1);
}

std::string Options(const std::vector<std::string>& options) {
  if (options.empty()) return {};
  std::string text = "(";
  for (const std::string& option : options) {
    if (text.size() > 1) text += ',';
    text += option;
  }
  return text + ")";
}

// The bytes between parts, when they are not what the compiler writes:
// a long run in several @bytes lines, which the compiler writes one after
// another, since a source line holds at most 32,767 bytes and a byte may
// take four (\xHH).
void AppendGap(std::string_view gap, std::string_view usual, std::string& out) {
  if (gap == usual) return;
  constexpr std::size_t kBytesALine = 8000;
  std::size_t at = 0;
  do {
    AppendPlainLine("@bytes", gap.substr(at, kBytesALine), out);
    at += kBytesALine;
  } while (at < gap.size());
}

class Decompiler {
 public:
  using Writer = std::function<void(std::string_view source, std::size_t read_to)>;
  Decompiler(std::string_view document, const DocumentLayout& layout, const Writer& write)
      : document_(document), layout_(layout), write_(write) {}

  void Run();

 private:
  void Heading(std::size_t index);
  void Text(const TopicLayout& topic);
  std::string_view Bytes(std::size_t begin, std::size_t end) const {
    return document_.substr(begin, end - begin);
  }
  std::uint8_t At(std::size_t position) const {
    return static_cast<std::uint8_t>(document_[position]);
  }

  // Hands what is written so far to write_, and starts afresh.
  void Flush(std::size_t read_to) {
    write_(out_, read_to);
    out_.clear();
  }

  std::string_view document_;
  const DocumentLayout& layout_;
  const Writer& write_;
  std::string out_;
};

void Decompiler::Run() {
  std::vector<std::string> title_options;
  const std::uint8_t title_end = At(layout_.title_end + 1);
  if (title_end != format::kLineFeed) title_options.push_back("end=" + std::to_string(title_end));
  AppendPlainLine("@title" + Options(title_options), Bytes(0, layout_.title_end), out_);
  AppendGap(Bytes(layout_.gap_begin, layout_.gap_end), {}, out_);
  Flush(layout_.gap_end);
  for (std::size_t index = 0; index < layout_.topics.size(); ++index) {
    const TopicLayout& topic = layout_.topics[index];
    out_ += '\n';
    Heading(index);
    Text(topic);
    std::vector<std::string> end_options;
    if (topic.end == TopicEnd::kMissing) end_options.push_back("marker=none");
    if (topic.end == TopicEnd::kMarkerAtFileEnd) end_options.push_back("close=none");
    if (topic.end == TopicEnd::kClosed && At(topic.text_end + 1) != format::kLineEnd) {
      end_options.push_back("close=" + std::to_string(At(topic.text_end + 1)));
    }
    if (!end_options.empty()) out_ += "@end" + Options(end_options) + "\n";
    if (topic.end == TopicEnd::kClosed) {
      AppendGap(Bytes(topic.gap_begin, topic.gap_end), "\n", out_);
    }
    Flush(topic.gap_end);
  }
}

void Decompiler::Heading(std::size_t index) {
  const TopicLayout& topic = layout_.topics[index];
  std::vector<std::string> options;
  if (topic.count != format::CountByteFor(topic.line_count, index == 0)) {
    options.push_back("count=" + std::to_string(topic.count));
  }
  const std::uint8_t end = At(topic.line_end + 1);
  if (end != format::kLineFeed) options.push_back("end=" + std::to_string(end));
  if (topic.name.empty()) {
    out_ += "@topic" + Options(options) + " \\&\n";  // a bare @topic is a name forgotten
  } else {
    AppendPlainLine("@topic" + Options(options), topic.name, out_);
  }
}

// The text, one source line per line end 13 10; a line end with another
// second byte stays on the source line as \x0D and that byte. An empty last
// line is written as \& so that the compiler keeps it.
void Decompiler::Text(const TopicLayout& topic) {
  if (topic.text_end == topic.text_begin) return;  // one empty line: no text at all
  TopicReader reader(document_, topic.text_begin);
  std::size_t line_start = out_.size();
  // A link's markers are written [ and ] when both stand on one line; the
  // compiler takes a bracket without its partner on the line as the
  // character, so a marker whose pair spans lines is written as its byte.
  constexpr std::size_t kNone = std::string::npos;
  std::size_t open_bracket = kNone;  // in out_, while it may still pair on its line
  bool open_spans = false;
  const auto spans = [&] {
    if (open_bracket == kNone) return;
    const auto marker = static_cast<std::uint8_t>(
        out_[open_bracket] == '[' ? format::kLinkMarker : format::kUnderscoreLinkMarker);
    std::string raw;
    AppendRaw(marker, raw);
    out_.replace(open_bracket, 1, raw);
    open_bracket = kNone;
    open_spans = true;
  };
  while (reader.Next() && reader.Position() < topic.text_end) {
    const std::uint8_t byte = reader.Byte();
    switch (reader.Step()) {
      case TopicStep::kStore:
        if (out_.size() == line_start && (byte == '#' || byte == '@')) out_ += '\\';
        if (byte == format::kHighlightMarker) {
          out_ += '*';
        } else if (byte == format::kRuleMarker) {
          out_ += '~';
        } else {
          AppendByte(byte, true, out_);
        }
        break;
      case TopicStep::kDrop:
        if (byte == format::kEndMarker) {
          AppendRaw(byte, out_);
        } else {
          open_bracket = out_.size();
          out_ += byte == format::kLinkMarker ? '[' : '{';
        }
        break;
      case TopicStep::kLinkClosed:
        if (open_spans) {
          AppendRaw(byte, out_);
        } else {
          out_ += byte == format::kLinkMarker ? ']' : '}';
        }
        open_bracket = kNone;
        open_spans = false;
        break;
      case TopicStep::kNewLine: {
        spans();
        const std::size_t second = reader.Position() + 1;
        if (second < document_.size() && At(second) == format::kLineFeed) {
          EndSourceLine(out_, line_start);
          line_start = out_.size();
          break;
        }
        AppendRaw(byte, out_);
        if (second < document_.size()) AppendRaw(At(second), out_);
        break;
      }
      case TopicStep::kDone:
        break;
    }
  }
  spans();
  if (out_.size() == line_start) out_ += "\\&";
  EndSourceLine(out_, line_start);
}

}  // namespace

std::string DecompileDocument(std::string_view document, const DocumentLayout& layout) {
  std::string source;
  DecompileDocument(document, layout,
                    [&source](std::string_view piece, std::size_t) { source += piece; });
  return source;
}

void DecompileDocument(
    std::string_view document, const DocumentLayout& layout,
    const std::function<void(std::string_view source, std::size_t read_to)>& write) {
  Decompiler(document, layout, write).Run();
}

}  // namespace tools
