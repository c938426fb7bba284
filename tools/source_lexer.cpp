// The lexer of source text: markup characters, escapes and UTF-8 turned
// into document bytes, one content at a time. Printable ASCII that is its
// own byte (most of any source) is copied in runs.
#include "tools/source_lexer.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "format/document_format.h"
#include "tools/byte_runs.h"
#include "tools/code_page.h"

namespace tools {
namespace {

using format::kEndMarker;
using format::kLineEnd;

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

std::string CodePointText(char32_t code_point) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code_point));
  return text;
}

// What a document code is called, for the bytes whose glyph the viewer
// never shows because the byte means something; nullptr for the others.
const char* CodeName(int byte) {
  switch (byte) {
    case kLineEnd:
      return "the line end";
    case kEndMarker:
      return "the end marker";
    case format::kUnderscoreLinkMarker:
      return "the underscore-link marker";
    case format::kHighlightMarker:
      return "the highlight marker";
    case format::kLinkMarker:
      return "the link marker";
    default:
      return nullptr;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code a markup character of a text line stands for; -1 for others.
constexpr int MarkupCode(char c) {
  switch (c) {
    case '[':
    case ']':
      return format::kLinkMarker;
    case '{':
    case '}':
      return format::kUnderscoreLinkMarker;
    case '*':
      return format::kHighlightMarker;
    case '~':
      return format::kRuleMarker;
    default:
      return -1;
  }
}

constexpr std::string_view kEscapedAsThemselves = "\\[]{}*#@";

// For each mode, whether a source byte is printable ASCII that is its own
// byte: most of a source is, and is copied in runs.
constexpr std::array<ByteSet, 2> kPlainBytes = [] {
  std::array<ByteSet, 2> plain{};
  for (int byte = 0x20; byte < 0x7F; ++byte) {
    const char c = static_cast<char>(byte);
    const auto index = static_cast<std::size_t>(byte);
    plain[static_cast<std::size_t>(LexMode::kPlain)][index] = c != '\\';
    plain[static_cast<std::size_t>(LexMode::kText)][index] = c != '\\' && MarkupCode(c) < 0;
  }
  return plain;
}();

}  // namespace

std::size_t CountCharacters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

bool LexContent(std::string_view content, LexMode mode, std::size_t line, std::size_t column,
                std::string& bytes, Diagnostics* diagnostics, std::vector<std::size_t>* columns) {
  bool wrote_codes = false;
  auto emit = [&](int byte) {
    bytes += static_cast<char>(byte);
    if (columns != nullptr) columns->push_back(column);
  };
  // Takes what makes the message, so that a source wrong in every byte
  // (a file of zeros) builds none past the findings kept.
  auto error = [&](auto message) {
    if (diagnostics == nullptr) return;
    if (diagnostics->Full()) {
      diagnostics->Error({}, {});
    } else {
      diagnostics->Error({line, column}, message());
    }
  };
  const ByteSet& plain = kPlainBytes[static_cast<std::size_t>(mode)];
  std::size_t at = 0;
  while (at < content.size()) {
    const char c = content[at];
    const auto lead = static_cast<unsigned char>(c);
    if (plain[lead]) {
      const std::size_t end = EndOfRun(content, at + 1, plain);
      bytes.append(content, at, end - at);
      if (columns != nullptr) {
        for (std::size_t index = at; index < end; ++index) columns->push_back(column + index - at);
      }
      column += end - at;
      at = end;
      continue;
    }
    if (c == '\\') {
      const char next = at + 1 < content.size() ? content[at + 1] : '\0';
      std::size_t length = 2;
      if (next != '\0' && kEscapedAsThemselves.find(next) != std::string_view::npos) {
        emit(static_cast<unsigned char>(next));
      } else if (next == '&') {
        // stands for nothing: it keeps blanks and empty lines where they are
      } else if (next == 'x' && at + 3 < content.size() && HexDigit(content[at + 2]) >= 0 &&
                 HexDigit(content[at + 3]) >= 0) {
        const int byte = HexDigit(content[at + 2]) * 16 + HexDigit(content[at + 3]);
        wrote_codes = wrote_codes || byte == kLineEnd || byte == kEndMarker;
        emit(byte);
        length = 4;
      } else if (next == 'x') {
        error([] { return std::string("\\x takes two hex digits"); });
      } else if (next == '~') {
        error([] {
          return std::string("a tilde is always the rule marker: the document cannot show one");
        });
      } else {
        error([next] {
          return next == '\0' ? std::string("a backslash ends the line: write \\\\ for a backslash")
                              : std::string("unknown escape \\") + next;
        });
        length = next == '\0' ? 1 : 2;
      }
      at += length;
      column += length;
      continue;
    }
    if (lead < 0x80) {
      if (lead < 0x20 || lead == 0x7F) {
        error([lead] {
          return lead == '\t' ? std::string("a tab has no code-page-437 form: use spaces")
                              : "control character " + CodePointText(lead) + ": write \\x" +
                                    Hex(lead) + " for the raw byte";
        });
      } else if (mode == LexMode::kText && MarkupCode(c) >= 0) {
        emit(MarkupCode(c));
      } else {
        emit(lead);
      }
      ++at;
      ++column;
      continue;
    }
    char32_t code_point = 0;
    const std::size_t length = DecodeUtf8(content.substr(at), code_point);
    if (length == 0) {
      error([] { return std::string("the source is not valid UTF-8 here"); });
      ++at;
      ++column;
      continue;
    }
    const int byte = ByteOf(code_point);
    const auto quoted = [code_point] {
      std::string glyph = "'";
      AppendUtf8(code_point, glyph);
      return glyph + "'";
    };
    if (byte < 0) {
      error([&] {
        return quoted() + " (" + CodePointText(code_point) + ") has no code-page-437 form";
      });
    } else if (CodeName(byte) != nullptr) {
      error([&] {
        return quoted() + " is byte " + std::to_string(byte) + ", " + CodeName(byte) +
               ", which the viewer never shows: write \\x" + Hex(static_cast<unsigned>(byte)) +
               " for the raw byte";
      });
    } else {
      emit(byte);
    }
    at += length;
    ++column;
  }
  return wrote_codes;
}

}  // namespace tools
