// The text export.
#include "tools/text_export.h"

#include "tools/code_page.h"
#include "tools/topic_view.h"

namespace tools {
namespace {

// Appends `bytes` as text and a line end; returns its width in characters.
std::size_t AppendLine(std::string_view bytes, std::string& text) {
  text += DecodeText(bytes);
  text += '\n';
  // Counted from the stored bytes, since a character can take several bytes in the UTF-8 text.
  return bytes.size();
}

}  // namespace

std::string ExportText(std::string_view document, const DocumentLayout& layout) {
  std::string text;
  text.reserve(document.size() + document.size() / 4);
  if (layout.title_end > 0) {
    AppendLine(document.substr(0, layout.title_end), text);
    text += '\n';
  }
  std::string line;
  for (std::size_t index = 0; index < layout.topics.size(); ++index) {
    const TopicLayout& topic = layout.topics[index];
    if (index > 0) text += '\n';
    // The argument runs first, so the name and its line end are in place before the underline: a
    // 5-byte name gets 5 equals signs.
    text.append(AppendLine(topic.name, text), '=');
    text += "\n\n";
    // Width 0 cuts no line short, and without drawn links no link name overwrites the cells at its
    // column.
    const TopicView view = ViewTopic(document, topic, {0, false});
    for (const std::vector<ViewCell>& cells : view.lines) {
      line.clear();
      for (const ViewCell& cell : cells) line += static_cast<char>(cell.byte);
      AppendLine(line, text);
    }
  }
  return text;
}

}  // namespace tools
