// The start-up: the command tail and the usage request, the title and first
// topic read from a program file, what a missing or short file gives, and
// the steps from the cursor to the dropped key.
#include "help/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "help/state/texts.h"
#include "mouse/memory_mouse.h"
#include "tests/help/fixture_document.h"
#include "tests/scratch_folder.h"

namespace {

namespace screen = console::memory;
using help::fixture::FixtureDocument;

// A title line and the first heading: name, count byte, line end.
const std::string kManual =
    "Manual\r\n\x10"
    "CONTENTS\x02\r\n";

// Expected status lines are built from these two: the title padded to 61 characters, then the
// hint. For "Title" that is 5 + 56 blanks, then the hint.
std::string Blanks(std::size_t count) { return std::string(count, ' '); }
std::string Hint() { return std::string(help::kStatusHint); }

// A program file shorter than the image's room: no document at all.
class ShortProgramFile {
 public:
  // A constructor cannot use gtest's ASSERT macros, which return from the function, so a failed
  // open is reported with ADD_FAILURE and left early, before anything is written through the null
  // pointer.
  ShortProgramFile() {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr) {
      ADD_FAILURE() << "cannot write " << path_;
      return;
    }
    std::fputs("only a few bytes of image", file);
    std::fclose(file);
  }
  // The result is ignored: when the constructor could not make the file, there is nothing to
  // remove.
  ~ShortProgramFile() { std::remove(path_.c_str()); }
  const char* Path() const { return path_.c_str(); }

 private:
  // The process id keeps test processes that run at once from writing and removing each other's
  // file. As a member initializer it is ready before the constructor's body opens the path.
  std::string path_ =
      ::testing::TempDir() + "startup_test_short_" + std::to_string(::getpid()) + ".exe";
};

// The in-memory screen and mouse outlive a test, so each test begins by resetting them. The view
// state needs no reset, as gtest makes a new fixture object for each test; a test that calls SetUp
// again in a loop still keeps the same state_.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen::Reset();
    mouse::memory::Reset();
  }
  std::unique_ptr<help::ViewState> state_ = help::fixture::NewViewState();
};

TEST(CommandTail, JoinsSkipsLeadingBlanksCutsAndUpperCases) {
  // One blank joins the arguments, and only leading blanks are dropped: "two  " and "blanks " give
  // three blanks in the middle and one at the end. A carriage return ends the tail even inside an
  // argument, so "more" is lost. Only a to z are raised; the code page bytes stay as they are.
  const struct {
    std::vector<const char*> arguments;
    std::string tail;
  } cases[] = {
      {{}, ""},
      {{"/?"}, "/?"},
      {{"   /?"}, "/?"},
      {{"", "/?"}, "/?"},  // joined " /?"
      {{"/? "}, "/? "},
      {{"/?", ""}, "/? "},
      {{"/?x"}, "/?X"},
      {{"help"}, "HELP"},
      {{"key", "words"}, "KEY WORDS"},
      {{"two  ", "blanks "}, "TWO   BLANKS "},
      {{"line\rend", "more"}, "LINE"},
      {{"\r"}, ""},
      {{"a-z_\x81\xE4{}"}, "A-Z_\x81\xE4{}"},
  };
  for (const auto& c : cases) {
    // The first argument is the program's own name, which must not turn up in the tail.
    std::vector<const char*> argv = {"zediru"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(help::CommandTail(static_cast<int>(argv.size()), argv.data()).View(), c.tail)
        << c.tail;
  }
}

TEST(CommandTail, AnOverlongTailIsCutAtTheNameCapacity) {
  // The word is longer than a Name holds, so the tail is expected to be its first
  // format::kMaxLineLength characters, upper-cased, and not empty or an error.
  const std::string word(40000, 'q');
  const char* argv[] = {"zediru", word.c_str()};
  const help::Name tail = help::CommandTail(2, argv);
  EXPECT_EQ(tail.View(), std::string(format::kMaxLineLength, 'Q'));
}

TEST_F(StartupTest, UsageRequestPrintsThreeLinesAndTouchesNothing) {
  for (const char* request : {"/?", "  /?"}) {
    // Clears the screen and the mouse log again, so the second request is checked against a fresh
    // console and not against what the first left.
    SetUp();
    const char* argv[] = {"zediru", request};
    ::testing::internal::CaptureStdout();
    const int status = help::RunViewer(*state_, 2, argv);
    // Pushes what stdio still buffers into the capture before it is read back.
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "ZEDiru V1.0 - Based on Pelmo V3.0\n\nZEDIRU [topic name]\n");
    EXPECT_EQ(status, 0);
    // All 25 rows, the status row among them, must still be blank: the request is answered before
    // any drawing, mouse call or opening of the document.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen::ScreenRow(row), Blanks(80));
    EXPECT_TRUE(mouse::memory::Requests().empty());
    EXPECT_FALSE(state_->DocumentFile.IsOpen());
    EXPECT_TRUE(state_->StatusLine.Empty());
    EXPECT_EQ(state_->LastError, 0);
  }
}

TEST_F(StartupTest, ReadsTheTitleAndTheFirstTopic) {
  // These lengths lie on both sides of the limit: a title of 61 characters still gets the hint
  // behind it, while one of 62 stands alone, without padding or hint.
  const std::string title_61(61, 'T');
  const std::string title_62(62, 'U');
  // The last byte before the heading's line end is taken as the count byte whatever it is, so a
  // file that ends in "NAM" gives "NA". A lone CR in the title or a lone LF as count byte does not
  // end the line. Literals are split after \x10 where the name starts with a hex digit, such as
  // "FIRST", because the escape would swallow that letter.
  const struct {
    const char* what;
    std::string document;
    std::string tail;
    std::string status_line;
    std::string start_topic;
  } cases[] = {
      {"plain",
       "Title\r\n\x10"
       "FIRST\x02\r\nline\x11\r\n",
       "", "Title" + Blanks(56) + Hint(), "FIRST"},
      {"61-character title", title_61 + "\r\n\x10N\x01\r\n", "", title_61 + Hint(), "N"},
      {"62-character title", title_62 + "\r\n\x10N\x01\r\n", "", title_62, "N"},
      {"first byte 13", "\rAB\r\n\x10NAME\x05\r\n", "", "\rAB" + Blanks(58) + Hint(), "NAME"},
      {"count byte 10",
       "T\r\n\x10"
       "AB\n\r\n",
       "", "T" + Blanks(60) + Hint(), "AB"},
      {"command tail", "T\r\n\x10N\x01\r\n", "HELP", "T" + Blanks(60) + Hint(), "HELP"},
      {"empty heading", "T\r\n\x10\r\n", "", "T" + Blanks(60) + Hint(), ""},
      {"heading of the count byte alone", "T\r\n\x10\x03\r\n", "", "T" + Blanks(60) + Hint(), ""},
      {"ends inside the title", "Tit", "", "Tit" + Blanks(58) + Hint(), ""},
      {"ends before the heading", "Tit\r\n", "", "Tit" + Blanks(58) + Hint(), ""},
      {"ends inside the heading", "T\r\n\x10NAM", "", "T" + Blanks(60) + Hint(), "NA"},
      {"empty document", "", "", Blanks(61) + Hint(), ""},
  };
  for (const auto& c : cases) {
    // A new state for each case, as every case leaves its document file open and its title and
    // topic filled in.
    auto state = help::fixture::NewViewState();
    const FixtureDocument program(*state, c.document);
    help::ReadDocumentHead(*state, program.Path().c_str(), c.tail);
    EXPECT_EQ(state->StatusLine.View(), c.status_line) << c.what;
    EXPECT_EQ(state->StartTopic.View(), c.start_topic) << c.what;
    // Running out of document inside the title or heading is no error: what was read is used, and
    // the error stays 0.
    EXPECT_EQ(state->LastError, 0) << c.what;
    EXPECT_TRUE(state->DocumentFile.IsOpen()) << c.what;
  }
}

TEST_F(StartupTest, SixtyOneCharacterTitleIsFollowedByTheBar) {
  const FixtureDocument program(*state_, std::string(61, 'T') + "\r\n\x10N\x01\r\n");
  help::ReadDocumentHead(*state_, program.Path().c_str(), "");
  // 61 characters of title and 18 of hint make 79. Index 60 is then the title's last character and
  // index 61 the hint's first, the bar. The size is asserted first so that both indexes exist.
  ASSERT_EQ(state_->StatusLine.Size(), 79u);
  EXPECT_EQ(state_->StatusLine.View()[60], 'T');
  EXPECT_EQ(state_->StatusLine.View()[61], '\xB3');
}

TEST_F(StartupTest, MissingOrShortProgramFileGivesEmptyTitleAndTopic) {
  const ShortProgramFile short_file;
  // A missing file sets the error and leaves nothing open; a short one opens without an error.
  // Both give a blank title with the hint, and a command tail still names the start topic when no
  // file can be read.
  const struct {
    const char* what;
    const char* path;
    std::string tail;
    std::string start_topic;
    bool error, open;
  } cases[] = {
      {"missing", "/nonexistent/zediru", "", "", true, false},
      {"missing, with a tail", "/nonexistent/zediru", "KEYS", "KEYS", true, false},
      {"shorter than DocumentBase", short_file.Path(), "", "", false, true},
  };
  for (const auto& c : cases) {
    auto state = help::fixture::NewViewState();
    help::ReadDocumentHead(*state, c.path, c.tail);
    EXPECT_EQ(state->StatusLine.View(), Blanks(61) + Hint()) << c.what;
    EXPECT_EQ(state->StartTopic.View(), c.start_topic) << c.what;
    // Only zero or not zero is compared, so the test does not depend on which error number a
    // missing file gives.
    EXPECT_EQ(state->LastError != 0, c.error) << c.what;
    EXPECT_EQ(state->DocumentFile.IsOpen(), c.open) << c.what;
  }
}

TEST_F(StartupTest, TitleLongerThanATextIsCutAndTheHeadingStillFound) {
  // The title is longer than a text can hold. It is cut and the error set, but reading must go on
  // to the real end of the line, or the rest of the title would be taken for the heading and "N"
  // missed.
  const std::string title(40000, 'L');
  const FixtureDocument program(*state_, title + "\r\n\x10N\x02\r\n");
  help::ReadDocumentHead(*state_, program.Path().c_str(), "");
  EXPECT_EQ(state_->StatusLine.View(), title.substr(0, format::kMaxLineLength));
  EXPECT_EQ(state_->StartTopic.View(), "N");
  EXPECT_NE(state_->LastError, 0);
}

TEST_F(StartupTest, StartsUpToTheHandOverAndDropsOneKey) {
  const FixtureDocument program(*state_, kManual);
  // Puts the cursor somewhere other than row 1, column 1, so the checks below can tell that the
  // start-up moved it.
  console::Locate(5, 9, 0, 1, 0);
  // Two keys wait, so that dropping one can be told from dropping none or emptying the whole
  // queue.
  screen::PushKey(console::CharacterKey('a'));
  screen::PushKey(console::CharacterKey('b'));
  help::StartViewer(*state_, program.Path().c_str(), "");

  EXPECT_EQ(state_->StartTopic.View(), "CONTENTS");
  EXPECT_TRUE(state_->DocumentFile.IsOpen());
  EXPECT_EQ(screen::ScreenText(25, 1, 6), "Manual");
  EXPECT_EQ(screen::ScreenRow(1), std::string(80, '\xB1'));
  const screen::CursorState cursor = screen::Cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.start, 7);
  EXPECT_EQ(cursor.stop, 8);
  EXPECT_EQ(cursor.row, 1);
  EXPECT_EQ(cursor.column, 1);
  // The first poll turned the initial 0,0 into the text cell 1,1; the
  // frame hid the mouse again.
  EXPECT_EQ(state_->MouseRow, 1);
  EXPECT_EQ(state_->MouseColumn, 1);
  // The whole log is compared, so an extra request or another order fails too.
  EXPECT_EQ(mouse::memory::Requests(), (std::vector<std::uint16_t>{1, 3, 2}));

  // Stops the test unless exactly one key is left, so ReadKey is not reached with an empty queue.
  ASSERT_EQ(screen::PendingInput(), 1u);
  EXPECT_TRUE(console::ReadKey().IsCharacter('b'));
}

// The probe of the DOS program name runs in the current directory; its
// outcome reaches the error trap and nothing else.
TEST_F(StartupTest, ProgramNameProbeOnlySetsLastError) {
  const tests::ScratchFolder directory("zediru_startup_probe");
  // Back to the first directory however the test ends, before the folder goes.
  struct WorkingDirectory {
    char previous[4096] = {};
    WorkingDirectory() { EXPECT_NE(::getcwd(previous, sizeof previous), nullptr); }
    // Locals are destroyed in reverse order: this runs after the document below is gone and before
    // the scratch folder above is removed.
    ~WorkingDirectory() { EXPECT_EQ(::chdir(previous), 0); }
  } working_directory;
  // An assertion, because going on after a failure would create the probe file in whatever
  // directory the tests were started from.
  ASSERT_EQ(::chdir(directory.Path().c_str()), 0);
  const FixtureDocument program(*state_, kManual);

  help::StartViewer(*state_, program.Path().c_str(), "");
  // The scratch folder holds no file of the probed name yet, so the probe fails; the topic and the
  // open document show that the start-up carried on regardless.
  EXPECT_NE(state_->LastError, 0);
  EXPECT_EQ(state_->StartTopic.View(), "CONTENTS");
  EXPECT_TRUE(state_->DocumentFile.IsOpen());

  // An empty file is enough for the probe to succeed. The name is relative, so the file lands in
  // the scratch folder and goes with it.
  std::FILE* probe = std::fopen(help::kProgramFileName, "wb");
  ASSERT_NE(probe, nullptr);
  std::fclose(probe);
  // The first state already holds an error, so a new one is needed to show that this start leaves
  // it at 0.
  auto state = help::fixture::NewViewState();
  help::StartViewer(*state, program.Path().c_str(), "");
  EXPECT_EQ(state->LastError, 0);
  EXPECT_EQ(state->StartTopic.View(), "CONTENTS");
}

}  // namespace
