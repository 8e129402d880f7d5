// Diagnostic output, log files and assertion reports.

#include "support/diag.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <unistd.h>

namespace qx {
namespace {

namespace fs = std::filesystem;

// Binary mode hands back the bytes as stored, so a carriage return before a line feed stays
// visible. A file that can't be opened reads as an empty string, the same as an empty file.
std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each case runs in a child process in a scratch directory, so the log file
// and counter it leaves behind never reach the other tests.
class LogFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // directories.
    dir_ = fs::temp_directory_path() / ("qxdiag-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// With the switches off the call still answers 1, and no file may appear.
TEST_F(LogFiles, SwitchesOffWriteNothing) {
  EXPECT_EXIT(
      {
        fs::current_path(dir_);
        int32_t r = dprintf("hello %d\n", 1);
        std::exit(r == 1 && fs::is_empty(".") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The answer counts the bytes written, not the characters given: "a\nb\n" has 4 characters, and
// each of its 2 line feeds gains a carriage return, which makes 6.
TEST_F(LogFiles, FirstMessageCreatesLog000WithCarriageReturns) {
  EXPECT_EXIT(
      {
        fs::current_path(dir_);
        diagSwitches().logFile = 1;
        int32_t r = dprintf("%s", "a\nb\n");
        std::string bytes = readFile("qxdlog.000");
        std::exit(r == 6 && bytes == "a\r\nb\r\n" && diagLogCounter() == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// flock locks belong to the open file, not to the process, so this descriptor blocks a second open
// even within the same child. Exit status 2 marks a failed setup, 1 a wrong result. The counter
// ends at 2 because number 0 was tried and passed over before number 1 was taken.
TEST_F(LogFiles, FileHeldByAnotherWriterIsSkipped) {
  EXPECT_EXIT(
      {
        fs::current_path(dir_);
        int held = ::open("qxdlog.000", O_WRONLY | O_CREAT, 0644);
        if (held < 0 || ::flock(held, LOCK_EX | LOCK_NB) != 0) std::exit(2);
        diagSwitches().logFile = 1;
        dprintf("x\n");
        bool ok = readFile("qxdlog.001") == "x\r\n" && diagLogCounter() == 2 &&
                  readFile("qxdlog.000").empty();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Each text is cut to 255 characters before line feeds are expanded: 255 feeds become 510 bytes,
// 255 letters stay 255, and both land in the one file, 765 bytes in all.
TEST_F(LogFiles, LongTextsAreCutAndEveryLineFeedFits) {
  EXPECT_EXIT(
      {
        fs::current_path(dir_);
        diagSwitches().logFile = 1;
        std::string feeds(600, '\n');
        std::string xs(600, 'x');
        int32_t a = dprintf("%s", feeds.c_str());
        int32_t b = dprintf("%s", xs.c_str());
        std::string bytes = readFile("qxdlog.000");
        std::exit(a == 510 && b == 255 && bytes.size() == 765 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(LogFiles, DebuggerChannelIsStandardError) {
  EXPECT_EXIT(
      {
        diagSwitches().debugger = 1;
        dprintf("to the debugger %d\n", 42);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "to the debugger 42\r\n");
}

TEST(Diagnostics, FileLineText) {
  EXPECT_STREQ(FileLineText("mem", 7), "File 'mem'; Line 7");
  const char *first = FileLineText("a", 1);
  FileLineText("b", 2);
  EXPECT_STREQ(first, "File 'b'; Line 2"); // one buffer, overwritten
}

TEST(Diagnostics, PassingAssertionAnswersItsCondition) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(AssertCheck(42, "x", "f", 1), 42);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// An exit status keeps only its low eight bits, so -1 arrives as 255.
TEST(DiagnosticsDeath, FailedAssertionReportsAndExitsWithMinusOne) {
  EXPECT_EXIT(AssertCheck(0, "handle", "mem.cpp", 12), ::testing::ExitedWithCode(255),
              "assert\\(handle\\) failed!\n\nFile 'mem.cpp'; Line 12");
}

} // namespace
} // namespace qx
