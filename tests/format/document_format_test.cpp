// The program-file reader: positions count from 1, past the end is code 0.
#include "format/document_format.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "tests/scratch_folder.h"

namespace {

// Gives each test a three-byte file, "ABC", in a scratch folder of its own, so the expected
// lengths and positions below all follow from those three bytes.
class ProgramFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("ABC", f);
    std::fclose(f);
  }
  tests::ScratchFolder folder_{"zediru_program_file"};
  // Must stay declared after folder_: members are initialised in order of declaration, and this
  // path is built from the folder.
  std::string path_ = folder_.Path("program.bin");
};

TEST_F(ProgramFileTest, ReadsByOneBasedPositionAndZeroPastTheEnd) {
  format::ProgramFile file;
  ASSERT_EQ(file.Open(path_.c_str()), format::FileError::kOk);
  EXPECT_EQ(file.Length(), 3);
  // Position 5 << 32 has all its low 32 bits zero, so it catches a position cut to 32 bits on the
  // way. Position 2 comes last to show that reads past the end leave the file readable.
  const struct {
    std::int64_t position;
    std::uint8_t expected;
  } cases[] = {{1, 'A'}, {3, 'C'}, {4, 0}, {1000000, 0}, {std::int64_t{5} << 32, 0}, {2, 'B'}};
  for (const auto& c : cases) {
    // 99 is none of the expected values, so a read that reports success without storing a byte
    // fails, also where 0 is expected.
    std::uint8_t byte = 99;
    EXPECT_EQ(file.ReadByte(c.position, byte), format::FileError::kOk) << c.position;
    EXPECT_EQ(byte, c.expected) << c.position;
  }
}

TEST_F(ProgramFileTest, BlockReadStopsAtTheEnd) {
  format::ProgramFile file;
  ASSERT_EQ(file.Open(path_.c_str()), format::FileError::kOk);
  std::uint8_t buffer[8] = {};
  std::size_t got = 99;
  // From position 2 of "ABC" only B and C remain, so a buffer of eight gets two bytes and the read
  // still succeeds.
  ASSERT_EQ(file.ReadBlock(2, buffer, got), format::FileError::kOk);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "BC");
  // A start past the end is no error either: the count, 2 from the read before, must be set to 0.
  ASSERT_EQ(file.ReadBlock(9, buffer, got), format::FileError::kOk);
  EXPECT_EQ(got, 0u);
}

TEST(ProgramFile, FailuresLeaveTheOutputAlone) {
  format::ProgramFile file;
  EXPECT_EQ(file.Open("/nonexistent/zediru"), format::FileError::kOpenFailed);
  EXPECT_FALSE(file.IsOpen());
  std::uint8_t byte = 42;
  EXPECT_EQ(file.ReadByte(1, byte), format::FileError::kNotOpen);
  EXPECT_EQ(byte, 42);
}

// Only a regular file is a program file, and opening anything else neither
// blocks (a FIFO waits for a writer) nor keeps it open. Each failure says
// why; a success clears it.
TEST_F(ProgramFileTest, OnlyARegularFileOpensAndAFailureSaysWhy) {
  const std::string fifo = folder_.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* what;
    std::string path;
    int reason;
  } cases[] = {
      {"missing", "/nonexistent/zediru", ENOENT},
      {"a directory", "/", EISDIR},
      {"a FIFO", fifo, ENXIO},
      {"a device", "/dev/null", ENXIO},
      {"a regular file", path_, 0},
  };
  format::ProgramFile file;
  for (const auto& c : cases) {
    // Each case starts with a good file open, so a failed Open must also let go of the file held
    // before, and a reason left by the previous case must be gone.
    ASSERT_EQ(file.Open(path_.c_str()), format::FileError::kOk);
    EXPECT_EQ(file.Open(c.path.c_str()),
              c.reason == 0 ? format::FileError::kOk : format::FileError::kOpenFailed)
        << c.what;
    EXPECT_EQ(file.IsOpen(), c.reason == 0) << c.what;
    EXPECT_EQ(file.OpenErrno(), c.reason) << c.what;
  }
}

}  // namespace

namespace {

TEST(CaseTest, SmallLettersOfCodePage437) {
  const struct {
    std::uint8_t capital, small;
  } pairs[] = {{'A', 'a'},   {'Z', 'z'},   {0x80, 0x87}, {0x9A, 0x81}, {0x90, 0x82},
               {0x8E, 0x84}, {0x8F, 0x86}, {0x92, 0x91}, {0x99, 0x94}, {0xA5, 0xA4}};
  // Each pair is checked both ways: the capital maps to its small letter, and the small letter
  // maps to itself and is no capital.
  for (const auto& pair : pairs) {
    EXPECT_EQ(format::SmallLetter(pair.capital), pair.small) << int{pair.capital};
    EXPECT_TRUE(format::IsCapital(pair.capital)) << int{pair.capital};
    EXPECT_EQ(format::SmallLetter(pair.small), pair.small) << int{pair.small};
    EXPECT_FALSE(format::IsCapital(pair.small)) << int{pair.small};
  }
  // Letters without a capital of their own, and what is no letter at all.
  const std::uint8_t others[] = {'@', '[', '1', 0xE1, 0xA0, 0xE0, 0x10};
  for (const std::uint8_t byte : others) {
    EXPECT_EQ(format::SmallLetter(byte), byte) << int{byte};
  }
}

TEST(HeadingLineReaderTest, NameAndCountByte) {
  using State = format::HeadingLineReader::State;
  const struct {
    const char* name;
    std::string_view after_marker;
    State state;
    std::int64_t name_length;
    std::uint8_t count;
  } cases[] = {
      {"name, count, line end", "HELP\x05\r\n", State::kDone, 4, 5},
      {"a count of 13", "HELP\r\r\n", State::kDone, 4, 13},
      {"no count byte: the name's last byte counts", "HELP\r\n", State::kDone, 3, 'P'},
      {"a one-byte line", "\x07\r\n", State::kDone, 0, 7},
      {"no name and no count", "\r\n", State::kBroken, 0, 0},
      {"the document ends inside it", "HELP\x05", State::kReading, 0, 0},
  };
  for (const auto& c : cases) {
    // A byte at a time, and the bytes before the first 13 as one run.
    for (const bool as_run : {false, true}) {
      format::HeadingLineReader reader;
      // When the run takes the whole input, as with "HELP\x05", the loop below has no byte left
      // and this starting value is what gets compared.
      State state = State::kReading;
      std::string_view rest = c.after_marker;
      // Without a 13, find gives npos, and min turns that into the whole length.
      const std::size_t run = std::min(rest.find('\r'), rest.size());
      // An empty run has no last byte to hand over, so "\r\n" goes in a byte at a time on both
      // passes.
      if (as_run && run > 0) {
        // The last byte goes along because it may prove to be the count: "HELP\x05" is a run of 5
        // ending in 5, which the line end turns into a name of 4 and count 5.
        reader.TakeRun(static_cast<std::int64_t>(run), static_cast<std::uint8_t>(rest[run - 1]));
        rest.remove_prefix(run);
      }
      for (const char byte : rest) state = reader.Next(static_cast<std::uint8_t>(byte));
      EXPECT_EQ(state, c.state) << c.name << (as_run ? ", as a run" : "");
      // The zeros in the rows that don't end in kDone are fillers and are not compared.
      if (state != State::kDone) continue;
      EXPECT_EQ(reader.NameLength(), c.name_length) << c.name;
      EXPECT_EQ(reader.Count(), c.count) << c.name;
    }
  }
}

}  // namespace
