// Packing a viewer image and a document into one program, and taking the
// document out again; and the files the tool reads and writes.
#include "tools/pack/program_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "format/document_format.h"
#include "tests/tools/test_folder.h"
#include "tools/files/file_io.h"
#include "tools/files/input_kind.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kLimit = static_cast<std::size_t>(format::kImageLimit);

void Put(std::string& bytes, std::size_t at, std::uint64_t value, std::size_t size) {
  for (std::size_t index = 0; index < size; ++index) {
    bytes[at + index] = static_cast<char>(value >> (8 * index));
  }
}

// The smallest viewer image: a 64-bit ELF header with one program header,
// a note segment at byte 120 holding the viewer's note, then zeros.
constexpr std::size_t kNoteAt = 120;
std::string ViewerImage(std::size_t size = 200) {
  std::string image(size, '\0');
  image.replace(0, 6,
                "\x7F"
                "ELF\x02\x01");
  Put(image, 0x10, 3, 2);  // a position-independent executable
  Put(image, 0x12, tools::kViewerMachine, 2);
  Put(image, 0x20, 64, 8);  // program headers at 64, one of 56 bytes
  Put(image, 0x36, 56, 2);
  Put(image, 0x38, 1, 2);
  Put(image, 64, 4, 4);  // PT_NOTE
  Put(image, 64 + 0x08, kNoteAt, 8);
  Put(image, 64 + 0x20, 20, 8);
  Put(image, 64 + 0x30, 4, 8);
  Put(image, kNoteAt, sizeof format::kViewerNoteName, 4);
  Put(image, kNoteAt + 8, format::kViewerNoteType, 4);
  image.replace(kNoteAt + 12, sizeof format::kViewerNoteName, format::kViewerNoteName,
                sizeof format::kViewerNoteName);
  return image;
}

std::string Packed(const std::string& image, const std::string& document) {
  std::string program, error;
  EXPECT_TRUE(tools::PackProgram(image, document, program, error)) << error;
  return program;
}

TEST(Pack, PutsTheDocumentAtItsPlace) {
  const std::string program = Packed(ViewerImage(1000), "DOC");
  ASSERT_EQ(program.size(), kLimit + 3);
  EXPECT_EQ(program.substr(kLimit), "DOC");  // 1-based position 65,564
  EXPECT_EQ(program.substr(1000, kLimit - 1000), std::string(kLimit - 1000, '\0'));
  std::string document, error;
  ASSERT_TRUE(tools::UnpackProgram(program, document, error)) << error;
  EXPECT_EQ(document, "DOC");
}

TEST(Pack, AnImageOfExactlyTheLimitFits) {
  EXPECT_EQ(Packed(ViewerImage(kLimit), "D").size(), kLimit + 1);
}

// A packed program gives its image: the installed viewer packs another
// document as well as a bare image does.
TEST(Pack, TakesTheImageOfAPackedProgram) {
  const std::string first = Packed(ViewerImage(), "FIRST DOCUMENT");
  EXPECT_EQ(Packed(first, "SECOND"), Packed(ViewerImage(), "SECOND"));
}

// `image` claiming `count` section headers of 64 bytes at `at`, as strip
// leaves them; what lies past the image's end is made non-zero.
constexpr std::size_t kSegmentsEnd = kNoteAt + 20;  // the note segment's end
std::string WithSectionHeaders(std::string image, std::size_t at, std::size_t count) {
  const std::size_t end = at + 64 * count;
  if (image.size() < end) image.resize(end, '\0');
  for (std::size_t index = std::max(at, kSegmentsEnd); index < end; ++index) image[index] = '\x5A';
  Put(image, 0x28, at, 8);
  Put(image, 0x3A, 64, 2);
  Put(image, 0x3C, count, 2);
  Put(image, 0x3E, count - 1, 2);
  return image;
}

// Section headers past every segment are dropped, the image cut where its
// last segment ends; packed again, the program is the same.
TEST(Pack, DropsTheSectionHeadersPastTheSegments) {
  const std::string stripped = WithSectionHeaders(ViewerImage(), 300, 3);
  const std::string program = Packed(stripped, "DOC");
  std::string expected = ViewerImage(kSegmentsEnd);
  expected.resize(kLimit, '\0');
  EXPECT_EQ(program, expected + "DOC");
  EXPECT_EQ(Packed(program, "DOC"), program);
}

// Section headers that a segment or the program headers cover cannot be
// cut away: the image is packed whole.
TEST(Pack, KeepsTheSectionHeadersASegmentCovers) {
  const struct {
    std::string what;
    std::size_t at, count;
  } cases[] = {
      {"among the program headers", 64, 1},
      {"from the note segment on past it", 100, 2},
  };
  for (const auto& c : cases) {
    const std::string image = WithSectionHeaders(ViewerImage(), c.at, c.count);
    const std::size_t end = std::max(kSegmentsEnd, c.at + 64 * c.count);
    const std::string program = Packed(image, "D");
    EXPECT_EQ(program.substr(0, end), image.substr(0, end)) << c.what;
    EXPECT_EQ(program.size(), kLimit + 1) << c.what;
  }
}

// The viewer's note among others in an 8-aligned note segment: mold gathers
// 4-aligned notes (padded to four bytes) into one, while notes written for
// the segment's alignment are padded to eight.
TEST(Pack, FindsTheNoteBehindOthersInAnEightAlignedSegment) {
  const auto behind = [](std::size_t name_size, std::size_t descriptor_size, std::size_t pad) {
    std::string image = ViewerImage(400);
    const auto padded = [pad](std::size_t at) { return (at + pad - 1) / pad * pad; };
    const std::size_t end = padded(padded(kNoteAt + 12 + name_size) + descriptor_size);
    Put(image, kNoteAt, name_size, 4);
    Put(image, kNoteAt + 4, descriptor_size, 4);
    Put(image, kNoteAt + 8, 3, 4);
    image.replace(kNoteAt + 12, name_size, std::string(name_size, 'A'));
    Put(image, end, sizeof format::kViewerNoteName, 4);
    Put(image, end + 8, format::kViewerNoteType, 4);
    image.replace(end + 12, sizeof format::kViewerNoteName, format::kViewerNoteName,
                  sizeof format::kViewerNoteName);
    Put(image, 64 + 0x20, end + 20 - kNoteAt, 8);
    Put(image, 64 + 0x30, 8, 8);
    return image;
  };
  const struct {
    std::string what, image;
  } cases[] = {
      {"a build-id note of 36 bytes, padded to four", behind(4, 20, 4)},
      {"a note of odd name size, padded to eight", behind(5, 4, 8)},
  };
  for (const auto& c : cases) {
    std::string out, error;
    EXPECT_TRUE(tools::PackProgram(c.image, "D", out, error)) << c.what << ": " << error;
  }
}

// Pack and unpack refuse the same images, for the same reason.
TEST(Pack, RefusesWhatIsNotTheViewer) {
  const auto with = [](std::size_t at, std::uint64_t value, std::size_t size) {
    std::string image = ViewerImage();
    Put(image, at, value, size);
    return image;
  };
  std::string garbled = ViewerImage(1000);
  garbled[500] = 'x';
  // One program header at an offset so large that offset + size wraps round.
  const std::string wrapped = with(0x20, 0xFFFFFFFFFFFFFFF0, 8);
  const std::string wide_segment = with(64 + 0x20, kLimit, 8);
  const struct {
    std::string what, image, reason;
  } cases[] = {
      {"a document",
       "T\r\n\x10"
       "A\x01\r\n",
       "it has no ELF image"},
      {"32-bit", with(4, 1, 1), "it is not a 64-bit ELF image"},
      {"big-endian", with(5, 2, 1), "it is not a little-endian ELF image"},
      {"an object file", with(0x10, 1, 2), "its ELF image is not a program"},
      {"another machine", with(0x12, 40, 2),
       "its ELF image is for another machine (40, not " + std::to_string(tools::kViewerMachine) +
           ")"},
      {"another program", with(kNoteAt + 12, 'X', 1),
       "it is another program: it lacks the viewer's ELF note"},
      {"another note type", with(kNoteAt + 8, 7, 4),
       "it is another program: it lacks the viewer's ELF note"},
      {"padding not zeros", garbled, "the bytes between its image and the document are not zeros"},
      {"program headers past the end", wrapped, "its ELF image runs past byte 65563"},
      {"a segment past the limit", wide_segment, "its ELF image runs past byte 65563"},
  };
  for (const auto& c : cases) {
    std::string out, error;
    EXPECT_FALSE(tools::PackProgram(c.image, "D", out, error)) << c.what;
    EXPECT_EQ(error, "not the viewer's program: " + c.reason) << c.what;
    std::string program = c.image.substr(0, kLimit);
    program.resize(kLimit, '\0');
    program +=
        "T\r\n\x10"
        "A\x01\r\n";
    EXPECT_FALSE(tools::UnpackProgram(program, out, error)) << c.what;
    EXPECT_EQ(error, "not a packed program: " + c.reason) << c.what;
  }
  std::string out, error;
  EXPECT_FALSE(tools::UnpackProgram(ViewerImage(kLimit), out, error));
  EXPECT_EQ(error, "not a packed program: it ends before the document's place at byte 65564");
}

TEST(InputKind, TellsSourcesDocumentsAndProgramsApart) {
  EXPECT_EQ(tools::KindOf("@title T\n@topic A\n"), tools::InputKind::kSource);
  EXPECT_EQ(tools::KindOf("T\r\n\x10"
                          "A\x01\r\n"),
            tools::InputKind::kDocument);
  EXPECT_EQ(tools::KindOf(ViewerImage()), tools::InputKind::kProgram);
}

// A directive line before the first code 16 makes a source, wherever the
// two stand.
TEST(InputKind, ADirectiveLineBeforeTheFirstCode16MakesASource) {
  using tools::InputKind;
  const std::string text(70000, 'x');
  const struct {
    const char* what;
    std::string bytes;
    InputKind kind;
  } cases[] = {
      {"no code 16 at all", "just text\n", InputKind::kSource},
      {"a stray 16 after the directives", "@title T\n@topic A\nx\x10y\n", InputKind::kSource},
      {"a byte-order mark before @title", "\xEF\xBB\xBF@title T\n\x10", InputKind::kSource},
      {"@topic after a comment line", "# c\n@topic A\n\x10", InputKind::kSource},
      {"a 16 before the directive",
       "T\r\n\x10"
       "A\x01\r\n@title T\n",
       InputKind::kDocument},
      {"an @ inside a line", "x @title T\n\x10", InputKind::kDocument},
      {"the directive only begins at the 16", "@titl\x10", InputKind::kDocument},
      {"both after a long line", text + "\n@title T\n\x10", InputKind::kSource},
      {"a 16 after a long line first", text + "\x10\n@title T\n", InputKind::kDocument},
      {"a directive after 64 KB", std::string(65534, 'x') + "\n@title T\n\x10", InputKind::kSource},
      {"a 16 on a long line before a directive line", text + "\x10\n@topic A\n",
       InputKind::kDocument},
  };
  for (const auto& c : cases) EXPECT_EQ(tools::KindOf(c.bytes), c.kind) << c.what;
}

// Writing outputs and reading inputs, on real files in a test folder.
class FileTest : public tools::testing::TestFolder {
 protected:
  void Make(const std::string& name, const std::string& bytes, mode_t mode = 0644) const {
    WriteFile(name, bytes);
    ::chmod(Path(name).c_str(), mode);
  }
  bool Write(const std::string& name, const std::string& bytes, bool executable = false) const {
    std::string error;
    tools::OutputFile file(Path(name), executable);
    file.Write(bytes);
    const bool written = file.Commit(error);
    EXPECT_TRUE(written) << error;
    return written;
  }
  static mode_t Mode(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode;
  }
  // The folder's entries: no temporary file may be left among them.
  std::size_t Entries() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
};

// A file's lines as LineFile gives them, with Next or, given `first`,
// with NextStartingWith.
std::vector<std::string> LinesOf(const std::string& path, char first = 0) {
  tools::LineFile file;
  std::string error;
  EXPECT_TRUE(file.Open(path, error)) << error;
  std::vector<std::string> lines;
  std::string_view line;
  while (first == 0 ? file.Next(line) : file.NextStartingWith(first, line)) {
    lines.emplace_back(line);
  }
  EXPECT_EQ(file.Error(), "");
  return lines;
}

TEST_F(FileTest, LinesComeWholeWhereverTheChunksEnd) {
  // The reads go a chunk of 256 KiB at a time.
  constexpr std::size_t kChunk = std::size_t{256} << 10;
  const std::string longest(3 * kChunk + 5, 'x');
  const std::string up_to_chunk(kChunk - 1, 'x');
  using Lines = std::vector<std::string>;
  const struct {
    const char* what;
    std::string bytes;
    Lines lines, directives;
  } cases[] = {
      {"an empty file", "", {}, {}},
      {"a last line without its line feed", "a\n\nb", {"a", "", "b"}, {}},
      {"a byte-order mark is left out", "\xEF\xBB\xBF@t\nx\n", {"@t", "x"}, {"@t"}},
      {"an @ inside a line begins none",
       "x@y\n@a\n b\n@c",
       {"x@y", "@a", " b", "@c"},
       {"@a", "@c"}},
      {"a line longer than several chunks", longest + "\n@b\n", {longest, "@b"}, {"@b"}},
      {"a line that begins a chunk", up_to_chunk + "\n@d\n", {up_to_chunk, "@d"}, {"@d"}},
      {"an @ that begins a chunk inside a line",
       up_to_chunk + "x@e\n@f",
       {up_to_chunk + "x@e", "@f"},
       {"@f"}},
  };
  for (const auto& c : cases) {
    WriteFile("lines", c.bytes);
    EXPECT_EQ(LinesOf(Path("lines")), c.lines) << c.what;
    EXPECT_EQ(LinesOf(Path("lines"), '@'), c.directives) << c.what;
  }
  // Many short lines, so that chunks end inside them.
  std::string many;
  for (int line = 0; line < 100000; ++line) many += "line " + std::to_string(line) + "\n";
  WriteFile("many", many);
  const Lines lines = LinesOf(Path("many"));
  ASSERT_EQ(lines.size(), 100000u);
  for (std::size_t line = 0; line < lines.size(); ++line) {
    ASSERT_EQ(lines[line], "line " + std::to_string(line));
  }
}

// A line past the longest a file's reader holds is given cut, flagged,
// and read past; the lines after it come whole, at their own offsets,
// whether it is read by Next or passed over for the next directive.
TEST_F(FileTest, LongLinesAreCutAndReadPast) {
  constexpr std::size_t kChunk = std::size_t{256} << 10;
  const std::string past_chunks(3 * kChunk + 5, 'x');
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
    std::vector<bool> cut;
  } cases[] = {
      {"just the longest", "12345678\n@b\n", {"12345678", "@b"}, {false, false}},
      {"one byte past it", "123456789\n@b\n", {"12345678", "@b"}, {true, false}},
      {"past it, in the chunk", "123456789abc\n@b", {"12345678", "@b"}, {true, false}},
      {"several chunks long",
       past_chunks + "\n@b\nc\n",
       {"xxxxxxxx", "@b", "c"},
       {true, false, false}},
      {"the last line, without a line feed",
       "@b\n" + past_chunks,
       {"@b", "xxxxxxxx"},
       {false, true}},
  };
  for (const auto& c : cases) {
    WriteFile("lines", c.bytes);
    tools::LineFile file(8);
    std::string error;
    ASSERT_TRUE(file.Open(Path("lines"), error)) << error;
    std::vector<std::string> lines;
    std::vector<bool> cut;
    std::string_view line;
    while (file.Next(line)) {
      // Each line stands where the file holds it.
      EXPECT_EQ(c.bytes.substr(file.OffsetOf(line.data()), line.size()), line) << c.what;
      lines.emplace_back(line);
      cut.push_back(file.Cut());
    }
    EXPECT_EQ(lines, c.lines) << c.what;
    EXPECT_EQ(cut, c.cut) << c.what;
    EXPECT_FALSE(file.LeftUnread()) << c.what;
    tools::LineFile directives(8);
    ASSERT_TRUE(directives.Open(Path("lines"), error)) << error;
    ASSERT_TRUE(directives.NextStartingWith('@', line)) << c.what;
    EXPECT_EQ(line, "@b") << c.what;
  }
}

TEST_F(FileTest, AFilesKindIsToldAsItsBytesTellIt) {
  const std::string text(1 << 20, 'x');
  const struct {
    const char* what;
    std::string bytes;
    tools::InputKind kind;
  } cases[] = {
      {"a source", "# notes\n@title T\n@topic A\n\x10", tools::InputKind::kSource},
      {"a source after a byte-order mark", "\xEF\xBB\xBF@title T\n", tools::InputKind::kSource},
      {"a source with no directive", text + "\nno directive\n", tools::InputKind::kSource},
      {"a document",
       "T\r\n\x10"
       "A\x01\r\n",
       tools::InputKind::kDocument},
      {"a document past much text",
       text + "\r\n\x10"
              "A\x01\r\n",
       tools::InputKind::kDocument},
      {"a program", ViewerImage(), tools::InputKind::kProgram},
  };
  for (const auto& c : cases) {
    WriteFile("input", c.bytes);
    tools::InputKind kind = tools::InputKind::kProgram;
    std::string error;
    EXPECT_TRUE(tools::KindOfFile(Path("input"), kind, error)) << c.what;
    EXPECT_EQ(kind, c.kind) << c.what;
    EXPECT_EQ(tools::KindOf(c.bytes), c.kind) << c.what;
  }
  tools::InputKind kind{};
  std::string error;
  EXPECT_FALSE(tools::KindOfFile(Path("missing"), kind, error));
  EXPECT_EQ(error, "cannot read " + Path("missing") + ": No such file or directory");
  EXPECT_FALSE(tools::KindOfFile(dir_.string(), kind, error));
  EXPECT_EQ(error, "cannot read " + dir_.string() + ": not a regular file");
}

TEST_F(FileTest, ANewFileTakesTheUmasksMode) {
  const mode_t saved = ::umask(027);
  Write("doc.hlp", "D");
  Write("prog", "P", true);
  ::umask(saved);
  EXPECT_EQ(Mode(Path("doc.hlp")) & 07777, 0640u);
  EXPECT_EQ(Mode(Path("prog")) & 07777, 0750u);
  EXPECT_EQ(ReadFile("doc.hlp"), "D");
}

TEST_F(FileTest, AnExistingFileIsReplacedWholeKeepingItsMode) {
  Make("private.hlp", "old contents, longer than the new", 0600);
  Make("script", "old", 0700);
  Write("private.hlp", "new");
  Write("script", "new", false);
  EXPECT_EQ(ReadFile("private.hlp"), "new");
  EXPECT_EQ(Mode(Path("private.hlp")) & 07777, 0600u);
  EXPECT_EQ(Mode(Path("script")) & 07777, 0700u);
  EXPECT_EQ(Entries(), 2u);
}

// Written in pieces past the block that goes out at once, an output is
// whole only once committed; dropped before, it leaves the old file alone.
TEST_F(FileTest, AnOutputIsReplacedOnlyWhenCommitted) {
  Make("out.hlp", "old");
  const std::string piece(40000, 'x');
  {
    tools::OutputFile dropped(Path("out.hlp"), false);
    for (int time = 0; time < 3; ++time) dropped.Write(piece);
  }
  EXPECT_EQ(ReadFile("out.hlp"), "old");
  EXPECT_EQ(Entries(), 1u);
  tools::OutputFile committed(Path("out.hlp"), false);
  for (int time = 0; time < 3; ++time) committed.Write(piece);
  EXPECT_EQ(ReadFile("out.hlp"), "old");
  std::string error;
  EXPECT_TRUE(committed.Commit(error)) << error;
  EXPECT_EQ(ReadFile("out.hlp"), piece + piece + piece);
  EXPECT_EQ(Entries(), 1u);
}

// The output's name gets the new file; another name of the old one keeps
// the old contents.
TEST_F(FileTest, AHardLinkedOutputIsReplacedNotRewritten) {
  Make("out.hlp", "old");
  fs::create_hard_link(Path("out.hlp"), Path("other.hlp"));
  Write("out.hlp", "new");
  EXPECT_EQ(ReadFile("out.hlp"), "new");
  EXPECT_EQ(ReadFile("other.hlp"), "old");
}

TEST_F(FileTest, ASymbolicLinkIsFollowedToItsTarget) {
  fs::create_directories(dir_ / "sub");
  Make("sub/target.hlp", "old", 0600);
  fs::create_symlink("sub/target.hlp", Path("near"));  // relative to the link's folder
  fs::create_symlink(Path("near"), Path("far"));       // a chain, absolute
  fs::create_symlink("sub/new.hlp", Path("dangling"));
  Write("far", "new");
  Write("dangling", "made");
  EXPECT_TRUE(S_ISLNK(Mode(Path("near"))) && S_ISLNK(Mode(Path("far"))));
  EXPECT_EQ(ReadFile("sub/target.hlp"), "new");
  EXPECT_EQ(Mode(Path("sub/target.hlp")) & 07777, 0600u);
  EXPECT_EQ(ReadFile("sub/new.hlp"), "made");
  EXPECT_TRUE(S_ISLNK(Mode(Path("dangling"))));
}

TEST_F(FileTest, AFifoIsWrittenInPlace) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    const int fd = ::open(Path("fifo").c_str(), O_RDONLY);
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
  });
  const std::string bytes(100000, 'x');
  Write("fifo", bytes);
  reader.join();
  EXPECT_EQ(received, bytes);
  EXPECT_TRUE(S_ISFIFO(Mode(Path("fifo"))));
  EXPECT_EQ(Entries(), 1u);
}

// A null device of the test's own: the system's /dev is never touched.
TEST_F(FileTest, ADeviceIsWrittenInPlace) {
  if (::mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here (needs root): " << std::strerror(errno);
  }
  Write("null", "into the void");
  EXPECT_TRUE(S_ISCHR(Mode(Path("null"))));
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileTest, AFolderIsNoOutput) {
  fs::create_directories(dir_ / "folder");
  std::string error;
  tools::OutputFile file(Path("folder"), false);
  file.Write("x");
  EXPECT_FALSE(file.Commit(error));
  EXPECT_EQ(error, "cannot write " + Path("folder") + ": Is a directory");
}

TEST_F(FileTest, SameFileSeesThroughLinksAndPaths) {
  Make("a", "A");
  Make("b", "A");
  fs::create_hard_link(Path("a"), Path("hard"));
  fs::create_symlink("a", Path("soft"));
  fs::create_directories(dir_ / "sub");
  EXPECT_TRUE(tools::SameFile(Path("a"), Path("a")));
  EXPECT_TRUE(tools::SameFile(Path("a"), Path("hard")));
  EXPECT_TRUE(tools::SameFile(Path("soft"), Path("a")));
  EXPECT_TRUE(tools::SameFile(Path("a"), Path("sub/../a")));
  EXPECT_FALSE(tools::SameFile(Path("a"), Path("b")));
  EXPECT_FALSE(tools::SameFile(Path("a"), Path("missing")));
}

// Another thread cuts the file short and lets it grow again while it is
// read, until one read sees it shrink; every read either has the whole
// file or says it shrank.
TEST_F(FileTest, AnInputThatShrinksWhileReadIsAnError) {
  constexpr off_t kSize = 16 << 20;
  Make("big", "");
  ASSERT_EQ(::truncate(Path("big").c_str(), kSize), 0);
  std::atomic<bool> stop = false;
  std::thread cutter([&] {
    while (!stop) {
      (void)!::truncate(Path("big").c_str(), 0);
      (void)!::truncate(Path("big").c_str(), kSize);
    }
  });
  std::string shrank;
  for (int attempt = 0; attempt < 10000 && shrank.empty(); ++attempt) {
    tools::InputFile file;
    std::string error;
    if (file.Open(Path("big"), error)) {
      EXPECT_TRUE(file.Bytes().size() == 0 || file.Bytes().size() == kSize);
    } else {
      shrank = error;
    }
  }
  stop = true;
  cutter.join();
  EXPECT_NE(shrank.find("cannot read " + Path("big") + ": it shrank from 16777216 to "),
            std::string::npos)
      << shrank;
  EXPECT_NE(shrank.find(" bytes while it was read"), std::string::npos) << shrank;
}

}  // namespace
