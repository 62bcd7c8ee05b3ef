/*
 * Checks how LogLine assembles text from mixed values, and how LOG and log_write put a finished
 * line on standard output when its level reaches g_log_level. That threshold is global, so the
 * tests of the calls set it first and their fixture restores it.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "log.h"

namespace {

TEST(LogLine, IntegersFollowTheMode) {
  LogLine line;
  line << 42 << " " << -1L << " " << 7u << " " << 9ul << " ";
  line.set_mode(LogLine::kHex);
  line << 255 << " " << 4096L << " ";
  // From here on integers are dropped, so 13 and 14 leave no trace, while text is still appended.
  line.set_mode(LogLine::kFinished);
  line << 13 << 14L << "end";
  EXPECT_EQ(line.text(), "42 -1 7 9 ff 1000 end");
}

TEST(LogLine, NullTextAppendsNothing) {
  LogLine line;
  line << "a" << static_cast<const char*>(nullptr) << "b";
  EXPECT_EQ(line.text(), "ab");
}

TEST(LogLine, ValuesAndSpansHaveTheirControlCharactersEscaped) {
  const std::string forged = "GET /\r\nLOG_INFO\t[x]\x01\x7f";
  LogLine line;
  // The literal keeps its real newline; only strings, string views and appended spans are escaped.
  line << "text\n" << forged << " ";
  line.append(forged.data(), 5);
  // The explicit length 3 carries the zero byte along, which then shows as \x00.
  line << std::string_view("a\0b", 3);
  EXPECT_EQ(line.text(), "text\nGET /\\r\\nLOG_INFO\\t[x]\\x01\\x7f GET /a\\x00b");
}

TEST(LogLine, BytesAboveAsciiAreKept) {
  LogLine line;
  line << std::string("caf\xc3\xa9");
  EXPECT_EQ(line.text(), "caf\xc3\xa9");
}

class LogCallTest : public ::testing::Test {
 protected:
  void TearDown() override { g_log_level = LOG_VERBOSE; }
};

TEST_F(LogCallTest, LineCarriesFileFunctionAndLineAndIsFollowedByAnEmptyLine) {
  g_log_level = LOG_INFO;
  testing::internal::CaptureStdout();
  int line = 0;
  // Inside a lambda the function name in the line is "operator()".
  [&line] {
    // Keep this directly above the LOG call, or the expected number no longer matches.
    line = __LINE__ + 1;  // the LOG call's own line
    LOG(LOG_WARN, "count: ", 3, ", value: ", std::string("v\n"));
  }();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "LOG_WARN\t[test_log_line.cpp:operator():" + std::to_string(line) +
                "]\tcount: 3, value: v\\n\n\n");
}

TEST_F(LogCallTest, LinesBelowTheThresholdAreNotWritten) {
  g_log_level = LOG_ERROR;
  testing::internal::CaptureStdout();
  LOG(LOG_WARN, "hidden");
  log_write(LOG_INFO, "hidden too");
  LOG(LOG_ERROR, "shown");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("hidden"), std::string::npos);
  EXPECT_NE(out.find("LOG_ERROR\t[test_log_line.cpp:TestBody:"), std::string::npos);
  EXPECT_NE(out.find("]\tshown\n\n"), std::string::npos);
}

TEST_F(LogCallTest, SilentThresholdWritesNothing) {
  g_log_level = LOG_SILENT;
  testing::internal::CaptureStdout();
  LOG(LOG_FATAL, "nothing");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
