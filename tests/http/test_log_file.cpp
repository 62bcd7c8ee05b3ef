/*
 * Writes records through LogFile into a temporary directory and reads the file back by name to
 * check format, appending and the size bound. A file that reaches its bound, on opening or after a
 * record, is trimmed to its newer half, starting at a line if one can be found. The trim puts a
 * new file under the old name, so the tests look at both the name and a reader opened earlier. The
 * last two tests go through start_log, which replaces the log shared by the whole process, so they
 * finish by setting a silent one without a file.
 */
#include "log_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include "log.h"

namespace {

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/http_log_file_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    file_ = dir_ + "/httpd.log";
    g_log_level = LOG_SILENT;  // the stop line of a LogFile goes to the current log only
  }
  void TearDown() override {
    // The level is a global that outlives the fixture, so it is raised again for whatever runs
    // next.
    g_log_level = LOG_VERBOSE;
    ASSERT_EQ(system(("rm -rf " + dir_).c_str()), 0);
  }

  // Opens the file anew on each call and therefore sees the new file after a trim. A missing file
  // reads as an empty string, just like an empty one.
  std::string contents() const {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The temporary stream closes at the end of the statement, so the bytes are in the file before a
  // LogFile opens it.
  void put(const std::string& text) const { std::ofstream(file_, std::ios::binary) << text; }

  std::string dir_;
  std::string file_;
};

TEST_F(LogFileTest, RecordsCarryTimeLevelAndLineEachFollowedByAnEmptyLine) {
  testing::internal::CaptureStdout();
  LogFile log(dir_ + "/", 100000);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "LogFile::start: " + dir_ + "/\n");
  // The directory is joined as given, so its trailing separator shows up doubled.
  EXPECT_EQ(log.path(), dir_ + "//httpd.log");
  log.write("LOG_INFO", "[a.cpp:f:1]\tfirst\n");
  log.write("LOG_WARN", "[a.cpp:f:2]\tsecond\n");
  // The day may be padded with a space, hence [ \d]\d. The text brings its own newline and the
  // record adds another, which makes the empty line.
  const std::regex record_format(
      "\\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\tLOG_INFO\n\\[a\\.cpp:f:1\\]\tfirst\n\n"
      "\\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\tLOG_WARN\n\\[a\\.cpp:f:2\\]\tsecond\n\n");
  EXPECT_TRUE(std::regex_match(contents(), record_format)) << contents();
}

TEST_F(LogFileTest, RecordsAreAppendedToAnExistingFile) {
  put("old line\n");
  LogFile log(dir_, 100000);
  log.write("LOG_INFO", "new\n");
  // rfind with position 0 can match only at the start, so this asks whether the old line is still
  // first.
  EXPECT_EQ(contents().rfind("old line\n", 0), 0u);
  EXPECT_NE(contents().find("LOG_INFO\nnew\n\n"), std::string::npos);
}

TEST_F(LogFileTest, NoDirectoryMeansNoFile) {
  testing::internal::CaptureStdout();
  LogFile log("", 100);
  log.write("LOG_INFO", "line\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(log.path(), "");
}

TEST_F(LogFileTest, DirectoryThatDoesNotExistIsReportedAndWritesAreDropped) {
  testing::internal::CaptureStdout();
  LogFile log(dir_ + "/missing", 100);
  log.write("LOG_INFO", "line\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "open log failed: " + dir_ + "/missing/httpd.log\n");
  EXPECT_EQ(log.path(), dir_ + "/missing/httpd.log");
}

// Where the trim of a file that has reached its bound cuts the newer half.
TEST_F(LogFileTest, TrimKeepsTheNewerHalfFromAfterTheFirstBannerLineOrElseTheFirstNewline) {
  const std::string banner = kStartFlagLog;
  struct Case {
    const char* name;
    std::string older_half;  // empty: as many filler bytes as the newer half has
    std::string newer_half;
    std::string kept;
  };
  const std::string pad(40, 'p');
  // The search begins at the middle of the file. A banner found there wins over an earlier
  // newline: in the first case "x\n" is passed over. A banner with no newline behind it leaves
  // nothing. In the last case the older half is the banner plus 6 bytes and the newer one 3 + 40 =
  // 43, so the halves match only for a banner of 37 bytes; pad has to change with its length.
  const Case cases[] = {
      {"first banner of the newer half", "",
       "x\n" + banner + "\nrun two\n" + banner + "\nrun three\n",
       "run two\n" + banner + "\nrun three\n"},
      {"first newline without banner", "", "tail of a line\nnext line\n", "next line\n"},
      {"neither: from the first byte", "", "0123456789", "0123456789"},
      {"banner line ends past the kept bytes", "", "\n" + banner, ""},
      {"a banner of the older half does not count", "\n" + banner + "\noooo", "ab\n" + pad,
       pad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string older =
        c.older_half.empty() ? std::string(c.newer_half.size(), 'o') : c.older_half;
    // Unequal halves would move the middle away from the start of newer_half, and the case would
    // test another cut.
    ASSERT_EQ(older.size(), c.newer_half.size());
    put(older + c.newer_half);
    // The bound equals the file size, so the constructor itself trims: reaching the bound is
    // enough.
    LogFile log(dir_, static_cast<int32_t>(older.size() * 2));
    EXPECT_EQ(contents(), c.kept);
  }
}

// The trim replaces the file under its name: a reader that opened the file before keeps
// reading every byte it had, and a link at the name is replaced, not written through.
TEST_F(LogFileTest, TrimLeavesAnOpenReaderItsWholeFile) {
  const std::string older(600, 'o');
  put(older);
  LogFile log(dir_, 1000);
  // Opened after the constructor, which leaves 600 bytes under a bound of 1000 alone, and before
  // the record that causes the trim.
  std::ifstream reader(file_, std::ios::binary);
  ASSERT_TRUE(reader.is_open());
  log.write("LOG_INFO", std::string(500, 'n'));  // reaches the bound: trimmed
  ASSERT_LT(contents().size(), 1000u);
  const std::string seen(std::istreambuf_iterator<char>(reader), {});
  EXPECT_EQ(seen.substr(0, older.size()), older);
  // The reader sees the 600 old bytes and the new record too, so the record was appended to the
  // old file before that was replaced.
  EXPECT_GE(seen.size(), 1000u);
  log.write("LOG_INFO", "after");
  // The log has to go on in the new file; still holding the replaced one, it would lose this
  // record from the name.
  EXPECT_NE(contents().find("LOG_INFO\nafter\n"), std::string::npos);
}

TEST_F(LogFileTest, FileBelowItsBoundIsLeftAsItIs) {
  put("0123456789");
  LogFile log(dir_, 11);
  EXPECT_EQ(contents(), "0123456789");
}

// The time texts of records replaced by "T", so that contents can be compared.
std::string without_times(const std::string& text) {
  // Times differ from run to run and cannot be predicted, so the tab is kept and the rest becomes
  // a fixed letter.
  static const std::regex time_text("\\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\t");
  return std::regex_replace(text, time_text, "T\t");
}

// After every record the file is below its bound and holds an end part of everything written,
// cut at a line start.
TEST_F(LogFileTest, FileStaysBelowItsBoundAfterEveryRecord) {
  const int32_t max_size = 1000;
  LogFile log(dir_, max_size);
  std::string before;
  int trims = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string text =
        i % 10 == 0 ? "[log.cpp:start_log:1]\t" + std::string(kStartFlagLog) + "\n"
                    : "[x.cpp:f:" + std::to_string(i) + "]\t" + std::string(i % 97, 'm') + "\n";
    log.write("LOG_INFO", text);
    const std::string now = without_times(contents());
    // Measured on the real contents, as the shortened times would make the file look smaller than
    // it is.
    ASSERT_LT(contents().size(), static_cast<size_t>(max_size)) << "after record " << i;
    // What the file would hold without a trim: its contents after the previous record plus this
    // one. The file must be an end part of it.
    const std::string all = before + "T\tLOG_INFO\n" + text + "\n";
    ASSERT_GE(all.size(), now.size());
    ASSERT_EQ(all.compare(all.size() - now.size(), now.size(), now), 0) << "after record " << i;
    if (now.size() < all.size()) {
      ++trims;
      // The byte just before the kept part must end a line.
      ASSERT_EQ(all[all.size() - now.size() - 1], '\n') << "cut inside a line at record " << i;
    }
    before = now;
  }
  // Without this the loop could pass with a bound that is never reached.
  EXPECT_GT(trims, 10);
}

TEST_F(LogFileTest, ZeroBoundEmptiesTheFileAfterEveryRecord) {
  LogFile log(dir_, 0);
  log.write("LOG_INFO", "line\n");
  EXPECT_EQ(contents(), "");
}

TEST_F(LogFileTest, StartLogMakesTheCurrentLogFileAndWritesTheBanner) {
  testing::internal::CaptureStdout();
  start_log(LOG_INFO, 100000, dir_);
  EXPECT_EQ(current_log_path(), dir_ + "/httpd.log");
  EXPECT_NE(contents().find(std::string("]\t") + kStartFlagLog + "\n\n"), std::string::npos);
  // Replaces the shared log before TearDown deletes the directory, so later code does not write
  // there.
  start_log(LOG_SILENT, 0, "");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(current_log_path(), "");
}

TEST_F(LogFileTest, StartLogAboveInfoWritesNoBanner) {
  testing::internal::CaptureStdout();
  start_log(LOG_WARN, 100000, dir_);
  // The banner is an info record and is filtered out at LOG_WARN.
  EXPECT_EQ(contents(), "");
  start_log(LOG_SILENT, 0, "");
  testing::internal::GetCapturedStdout();
}

}  // namespace
