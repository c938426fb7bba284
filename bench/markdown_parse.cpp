// cmark-gfm's parse of a Markdown file and nothing more, with the
// extensions `zedhelp import` uses: the reference for import's memory.
//
//   markdown_parse FILE
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdio>
#include <initializer_list>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: markdown_parse FILE\n", stderr);
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  cmark_gfm_core_extensions_ensure_registered();
  cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
  for (const char* name : {"table", "strikethrough", "autolink"}) {
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
  }
  static char chunk[1 << 16];
  for (std::size_t read; (read = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    cmark_parser_feed(parser, chunk, read);
  }
  std::fclose(file);
  cmark_node* tree = cmark_parser_finish(parser);
  cmark_parser_free(parser);
  cmark_node_free(tree);
  return 0;
}
