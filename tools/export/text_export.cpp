// The text export.
#include "tools/export/text_export.h"

#include "tools/document/code_page.h"
#include "tools/document/topic_view.h"

namespace tools {
namespace {

// Appends `bytes` as text and a line end; returns its width in characters.
std::size_t AppendLine(std::string_view bytes, std::string& text) {
  for (const char c : bytes) AppendGlyph(static_cast<std::uint8_t>(c), text);
  text += '\n';
  return bytes.size();
}

}  // namespace

std::string ExportText(std::string_view document, const DocumentLayout& layout) {
  std::string text;
  // Room for a quarter more than the input, 5000 bytes for 4000; the string still grows past that
  // if it must.
  text.reserve(document.size() + document.size() / 4);
  if (layout.title_end > 0) {
    AppendLine(document.substr(0, layout.title_end), text);
    text += '\n';
  }
  TopicView view;
  for (std::size_t index = 0; index < layout.topics.size(); ++index) {
    const TopicLayout& topic = layout.topics[index];
    // The first topic needs no blank line here: it opens the text or follows the one after the
    // title.
    if (index > 0) text += '\n';
    // The argument runs first, so the name and its line end are in `text` before the underline:
    // "Keys" gives "Keys", then "====".
    text.append(AppendLine(topic.name, text), '=');
    text += "\n\n";
    ViewTopic(document, topic, {0, false}, view);
    for (std::size_t line = 0; line < view.LineCount(); ++line) {
      for (const ViewCell& cell : view.Line(line)) AppendGlyph(cell.byte, text);
      text += '\n';
    }
  }
  return text;
}

}  // namespace tools
