/*
 * Runs the narrow and wide debug print functions with stderr redirected to a file and compares the
 * bytes written, covering the source prefix, the UTF-8 conversion and the cutting of long texts.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <functional>
#include <string>

#include "TestSupport.h"
#include "core/system/DebugPrint.h"

namespace {

// What the call wrote to stderr.
std::string stderrOf(const std::function<void()>& call) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("stderr").toStdString();
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The redirection swaps the descriptor itself, so it catches output however it is written. This
  // duplicate is the only way back to the real stderr after the call.
  const int saved = dup(STDERR_FILENO);
  dup2(file, STDERR_FILENO);
  call();
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(file);
  return testsupport::readFile(path);
}

TEST(DebugPrintTest, WritesOneLineWithTheSourcePrefix) {
  int result = -99;
  EXPECT_EQ(stderrOf([&] { result = zyr::debugPrintAt("main", 7, "x"); }), "[main:7] x\n");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(stderrOf([] { zyr::debugPrint("%d-%s", 42, "y"); }), "42-y\n");
  EXPECT_EQ(stderrOf([] { zyr::debugPrintAtW("main", 7, L"%ls \u20AC %d", L"wide", 3); }),
            "[main:7] wide \xE2\x82\xAC 3\n");
  EXPECT_EQ(stderrOf([] { zyr::debugPrintW(L"%ls", L"\u00E9"); }), "\xC3\xA9\n");
  // A null format writes nothing at all, not even the prefix or a line feed.
  EXPECT_EQ(stderrOf([] { zyr::debugPrintAt("main", 7, nullptr); }), "");
}

TEST(DebugPrintTest, LongTextIsCutToTheLimit) {
  const std::string longText(5000, 'a');
  const std::wstring longWide(5000, L'b');
  struct Row {
    std::function<void()> call;
    std::size_t length;  // without the line feed
  };
  // The prefix counts towards the limit: "[main:7] " takes 9 characters, which leaves 4085 of the
  // text within 4094. The wide form with a prefix stops one byte earlier.
  const std::vector<Row> rows = {
      {[&] { zyr::debugPrint("%s", longText.c_str()); }, 4094},
      {[&] { zyr::debugPrintAt("main", 7, "%s", longText.c_str()); }, 4094},
      {[&] { zyr::debugPrintW(L"%ls", longWide.c_str()); }, 4094},
      {[&] { zyr::debugPrintAtW("main", 7, L"%ls", longWide.c_str()); }, 4093},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string out = stderrOf(rows[i].call);
    ASSERT_FALSE(out.empty()) << i;
    EXPECT_EQ(out.size(), rows[i].length + 1) << i;
    EXPECT_EQ(out.back(), '\n') << i;
  }
}

}  // namespace
