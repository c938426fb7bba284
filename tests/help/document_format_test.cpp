// The program-file reader: positions count from 1, past the end is code 0.
#include "help/document_format.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// Checks how help::ProgramFile opens a file, reads single bytes and blocks from it, and reports
// failures. SetUp writes the three bytes "ABC" to a temporary file before each fixture test and
// TearDown removes it, so path_ is all the helpers pass on to a test. The plain ProgramFile test
// uses no such file, because it begins with an open that must fail.
class ProgramFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ::testing::TempDir() + "program_file_test.bin";
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("ABC", f);
    std::fclose(f);
  }
  void TearDown() override { std::remove(path_.c_str()); }
  std::string path_;
};

TEST_F(ProgramFileTest, ReadsByOneBasedPositionAndZeroPastTheEnd) {
  help::ProgramFile file;
  ASSERT_EQ(file.Open(path_.c_str()), help::FileError::kOk);
  EXPECT_EQ(file.Length(), 3);
  // Position 3 is the last byte and 4 the first past the end; 5 << 32 does not fit in 32 bits. The
  // final step back to 2 shows that reads past the end leave the reader usable.
  const struct {
    std::int64_t position;
    std::uint8_t expected;
  } cases[] = {{1, 'A'}, {3, 'C'}, {4, 0}, {1000000, 0}, {std::int64_t{5} << 32, 0}, {2, 'B'}};
  for (const auto& c : cases) {
    // 99 is none of the expected codes, so a read that reports kOk without storing a byte fails
    // the test.
    std::uint8_t byte = 99;
    EXPECT_EQ(file.ReadByte(c.position, byte), help::FileError::kOk) << c.position;
    EXPECT_EQ(byte, c.expected) << c.position;
  }
}

TEST_F(ProgramFileTest, BlockReadStopsAtTheEnd) {
  help::ProgramFile file;
  ASSERT_EQ(file.Open(path_.c_str()), help::FileError::kOk);
  std::uint8_t buffer[8] = {};
  std::size_t got = 99;
  ASSERT_EQ(file.ReadBlock(2, buffer, got), help::FileError::kOk);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "BC");
  // Starting past the end is also kOk, so only the count of 0 tells the caller that nothing was
  // read.
  ASSERT_EQ(file.ReadBlock(9, buffer, got), help::FileError::kOk);
  EXPECT_EQ(got, 0u);
}

TEST(ProgramFile, FailuresLeaveTheOutputAlone) {
  help::ProgramFile file;
  EXPECT_EQ(file.Open("/nonexistent/zediru"), help::FileError::kOpenFailed);
  EXPECT_FALSE(file.IsOpen());
  std::uint8_t byte = 42;
  EXPECT_EQ(file.ReadByte(1, byte), help::FileError::kNotOpen);
  EXPECT_EQ(byte, 42);
}

// Only a regular file is a program file, and opening anything else neither
// blocks (a FIFO waits for a writer) nor keeps it open. Each failure says
// why; a success clears it.
TEST_F(ProgramFileTest, OnlyARegularFileOpensAndAFailureSaysWhy) {
  const std::string fifo = path_ + ".fifo";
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
  // One reader serves all the cases and holds the good file before each, so a failed open must
  // also drop the file that was open.
  help::ProgramFile file;
  for (const auto& c : cases) {
    ASSERT_EQ(file.Open(path_.c_str()), help::FileError::kOk);
    EXPECT_EQ(file.Open(c.path.c_str()),
              c.reason == 0 ? help::FileError::kOk : help::FileError::kOpenFailed)
        << c.what;
    EXPECT_EQ(file.IsOpen(), c.reason == 0) << c.what;
    EXPECT_EQ(file.OpenErrno(), c.reason) << c.what;
  }
  std::remove(fifo.c_str());
}

}  // namespace
