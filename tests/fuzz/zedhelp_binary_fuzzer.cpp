// zedhelp on any binary: a document is checked and, when the layout reader
// takes it whole, decompiled and compiled again to the same bytes and
// exported, every link of its pages leading to a page of the site; an
// input that starts as an ELF image is taken as the head of a packed
// program, zero-padded to the document's place with a document behind it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "format/document_format.h"
#include "tests/fuzz/zedhelp_fuzz.h"
#include "tools/command_line.h"
#include "tools/export/html_export.h"
#include "tools/export/text_export.h"
#include "tools/files/input_kind.h"
#include "tools/pack/program_file.h"

namespace {

constexpr auto kImageLimit = static_cast<std::size_t>(format::kImageLimit);
constexpr std::string_view kPackedDocument =
    "T\r\n\x10"
    "A\x01\r\nx\x11\r\n";

// Every link of the site leads to one of its pages, and to an anchor that
// page has; the files are the ones Files() names, each written once, in
// one piece or in pieces that follow each other (the search index comes a
// piece at a time).
void ExportSite(std::string_view document, const tools::DocumentLayout& layout,
                const tools::HtmlOptions& options) {
  std::map<std::string, std::string> site;
  std::vector<std::string> order;
  tools::HtmlSite export_site(document, layout, options);
  const bool written = export_site.Write([&](const std::string& file, std::string_view bytes) {
    if (!order.empty() && order.back() == file) {
      site[file] += bytes;
      return true;
    }
    order.push_back(file);
    return site.emplace(file, bytes).second;
  });
  std::vector<std::string> named = export_site.Files();
  std::sort(named.begin(), named.end());
  std::sort(order.begin(), order.end());
  if (!written || order != named) std::abort();
  constexpr std::string_view kHref = "href=\"";
  for (const auto& [file, html] : site) {
    if (!file.ends_with(".html")) continue;  // the search index's text may say href="
    for (std::size_t at = html.find(kHref); at != std::string::npos; at = html.find(kHref, at)) {
      at += kHref.size();
      const std::string href = html.substr(at, html.find('"', at) - at);
      const std::size_t hash = href.find('#');
      const std::string page = hash == 0 ? file : href.substr(0, hash);
      if (!site.contains(page)) std::abort();
      if (hash != std::string::npos &&
          site.at(page).find("id=\"" + href.substr(hash + 1) + "\"") == std::string::npos) {
        std::abort();
      }
    }
  }
}

void Export(std::string_view document) {
  const tools::DocumentLayout layout = tools::ReadLayout(document);
  tools::ExportText(document, layout);
  ExportSite(document, layout, {});
  ExportSite(document, layout, {.single = true});
}

void CheckAndRoundTrip(std::string_view document) {
  tools::Diagnostics check;
  tools::CheckBinary(document, check);
  tools::fuzz::ExpectPlacedIn(check, document);
  std::ostringstream printed;
  check.Print(printed, "fuzz.hlp");
  const bool whole = tools::ReadLayout(document).fault.empty();
  // A document check passes has no broken part.
  if (check.ErrorCount() == 0 && !whole) std::abort();
  if (whole) tools::fuzz::ExpectRoundTrip(document);
  if (whole) Export(document);
}

// The image's headers decide where the padding starts; whatever they
// claim, unpacking either refuses or gives back the document behind them.
void UnpackProgram(std::string_view image_head) {
  std::string document, error;
  const bool short_of_the_place = image_head.size() <= kImageLimit;
  if (short_of_the_place && tools::UnpackProgram(image_head, document, error)) std::abort();
  std::string program(image_head.substr(0, kImageLimit));
  program.resize(kImageLimit, '\0');
  program.append(kPackedDocument);
  if (tools::UnpackProgram(program, document, error) && document != kPackedDocument) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (tools::KindOf(bytes) == tools::InputKind::kProgram) {
    UnpackProgram(bytes);
    return 0;
  }
  CheckAndRoundTrip(bytes);
  return 0;
}
