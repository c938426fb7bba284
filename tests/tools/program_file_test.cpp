// Packing a viewer image and a document into one program, and taking the
// document out again.
#include "tools/program_file.h"

#include <gtest/gtest.h>

#include <string>

#include "help/document_format.h"

namespace {

// Checks that what PackProgram joins comes apart again in UnpackProgram, and that bad input is
// refused, mostly by its exact message. The image is filled up with zeros to kLimit, 65,563 bytes,
// so the document begins at that offset. Image builds the ELF input, and KindOf is tried on a
// source, a document and an image.
constexpr auto kLimit = static_cast<std::size_t>(help::kImageLimit);

// The smallest 64-bit ELF image: a header that says it has no other parts.
std::string Image(std::size_t size) {
  std::string image(size, '\0');
  // The literal is split because E is a hex digit: \x7FE would be read as one escape. The 2 and
  // the 1 mean 64-bit and little-endian.
  image.replace(0, 6,
                "\x7F"
                "ELF\x02\x01");
  return image;
}

TEST(Pack, PutsTheDocumentAtItsPlace) {
  std::string program, error;
  ASSERT_TRUE(tools::PackProgram(Image(1000), "DOC", program, error)) << error;
  ASSERT_EQ(program.size(), kLimit + 3);
  EXPECT_EQ(program.substr(kLimit), "DOC");  // 1-based position 65,564
  EXPECT_EQ(program.substr(1000, kLimit - 1000), std::string(kLimit - 1000, '\0'));
  std::string document;
  ASSERT_TRUE(tools::UnpackProgram(program, document, error)) << error;
  EXPECT_EQ(document, "DOC");
}

TEST(Pack, AnImageOfExactlyTheLimitFits) {
  std::string program, error;
  EXPECT_TRUE(tools::PackProgram(Image(kLimit), "D", program, error)) << error;
  EXPECT_EQ(program.size(), kLimit + 1);
}

TEST(Pack, RefusesWhatDoesNotFitOrIsNoProgram) {
  std::string out, error;
  EXPECT_FALSE(tools::PackProgram(Image(kLimit + 1), "D", out, error));
  EXPECT_EQ(error,
            "the viewer image is 65564 bytes, 65563 at most: it would overlap the help document");
  EXPECT_FALSE(tools::PackProgram(Image(10), Image(kLimit + 5), out, error));

  std::string packed;
  ASSERT_TRUE(tools::PackProgram(Image(100), "D", packed, error));
  std::string garbled = packed;
  // Offset 5000 lies in the padding, which runs from 100 to 65,562.
  garbled[5000] = 'x';
  // One program header at an offset so large that offset + size wraps round.
  std::string wrapped = packed;
  // Sets the offset of the program header table, little-endian, to 2^64 - 16. Adding one 56-byte
  // header wraps to 40, which a plain sum would take as inside the file.
  wrapped.replace(0x20, 8, "\xF0\xFF\xFF\xFF\xFF\xFF\xFF\xFF");
  // The length is passed because the literal holds zero bytes.
  wrapped.replace(0x36, 4, "\x38\x00\x01\x00", 4);
  const struct {
    std::string what, program, error;
  } cases[] = {
      {"a document",
       "T\r\n\x10"
       "A\x01\r\n",
       "not a packed program: it has no ELF image"},
      {"too short", Image(kLimit),
       "not a packed program: it ends before the document's place at byte 65564"},
      {"padding not zeros", garbled,
       "not a packed program: the bytes between its image and the document are not zeros"},
      {"program headers past the end", wrapped,
       "not a packed program: its ELF image runs past byte 65563"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(tools::UnpackProgram(c.program, out, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(InputKind, TellsSourcesDocumentsAndProgramsApart) {
  EXPECT_EQ(tools::KindOf("@title T\n@topic A\n"), tools::InputKind::kSource);
  EXPECT_EQ(tools::KindOf("T\r\n\x10"
                          "A\x01\r\n"),
            tools::InputKind::kDocument);
  // An image with no document after it still counts as a program.
  EXPECT_EQ(tools::KindOf(Image(100)), tools::InputKind::kProgram);
}

}  // namespace
