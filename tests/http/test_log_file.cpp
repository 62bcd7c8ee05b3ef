#include "log_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "log.h"
#include "temp_files.h"

namespace {

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("http_log_file");
    ASSERT_FALSE(dir_.empty());
    file_ = dir_ + "/httpd.log";
    g_log_level = LOG_SILENT;  // the stop line of a LogFile goes to the current log only
  }
  void TearDown() override {
    g_log_level = LOG_VERBOSE;
    ASSERT_EQ(system(("rm -rf " + dir_).c_str()), 0);
  }

  std::string contents() const { return read_file(file_); }
  void put(const std::string& text) const { write_file(file_, text); }

  std::string dir_;
  std::string file_;
};

TEST_F(LogFileTest, RecordsCarryTimeLevelAndLineEachFollowedByAnEmptyLine) {
  testing::internal::CaptureStdout();
  LogFile log(dir_ + "/", 100000);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "LogFile::start: " + dir_ + "/\n");
  EXPECT_EQ(log.path(), dir_ + "//httpd.log");
  log.write("LOG_INFO", "[a.cpp:f:1]\tfirst\n");
  log.write("LOG_WARN", "[a.cpp:f:2]\tsecond\n");
  const std::regex record_format(
      "\\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\tLOG_INFO\n\\[a\\.cpp:f:1\\]\tfirst\n\n"
      "\\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d "
      "\\d{4}\tLOG_WARN\n\\[a\\.cpp:f:2\\]\tsecond\n\n");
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
  const Case cases[] = {
      {"first banner of the newer half", "",
       "x\n" + banner + "\nrun two\n" + banner + "\nrun three\n",
       "run two\n" + banner + "\nrun three\n"},
      {"first newline without banner", "", "tail of a line\nnext line\n", "next line\n"},
      {"neither: from the first byte", "", "0123456789", "0123456789"},
      {"banner line ends past the kept bytes", "", "\n" + banner, ""},
      {"a banner of the older half does not count", "\n" + banner + "\noooo", "ab\n" + pad, pad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string older =
        c.older_half.empty() ? std::string(c.newer_half.size(), 'o') : c.older_half;
    ASSERT_EQ(older.size(), c.newer_half.size());
    put(older + c.newer_half);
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

// httpd.log as a link (to a small file, to one over the bound, to nothing) or as a FIFO is
// never written or read: the target keeps its bytes, no file is made, and standard error says
// why.
TEST_F(LogFileTest, LinkOrSpecialFileAtTheNameIsNeverUsed) {
  const std::string target = dir_ + "/target";
  struct Case {
    const char* name;
    std::string target_bytes;  // empty: the link points at nothing
    bool fifo;
    const char* reason;
  };
  const Case cases[] = {
      {"link to a small file", "target line\n", false, "httpd.log is a link"},
      {"link to a file over the bound", std::string(3000, 't') + "\n" + kStartFlagLog + "\nx\n",
       false, "httpd.log is a link"},
      {"dangling link", "", false, "httpd.log is a link"},
      {"FIFO", "", true, "httpd.log is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(file_.c_str());
    std::remove(target.c_str());
    if (c.fifo) {
      ASSERT_EQ(mkfifo(file_.c_str(), 0644), 0);
    } else {
      if (!c.target_bytes.empty()) write_file(target, c.target_bytes);
      ASSERT_EQ(symlink(target.c_str(), file_.c_str()), 0);
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
      LogFile log(dir_, 1000);
      log.write("LOG_INFO", "a record\n");
      EXPECT_EQ(log.path(), file_);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "open log failed: " + file_ + "\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(c.reason) + ", running without the log file: " + file_ + "\n");
    struct stat status;
    ASSERT_EQ(lstat(file_.c_str(), &status), 0);
    EXPECT_EQ(S_ISLNK(status.st_mode), !c.fifo);
    EXPECT_EQ(read_file(target), c.target_bytes);
    EXPECT_EQ(access((file_ + ".tmp").c_str(), F_OK), -1);
  }
}

// Descriptors of the process used up, down to the soft limit, until the object is destroyed.
class DescriptorShortage {
 public:
  DescriptorShortage() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    struct rlimit low = saved_;
    low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);
    setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = dup(STDIN_FILENO)) >= 0;) taken_.push_back(fd);
    EXPECT_EQ(errno, EMFILE);
  }
  ~DescriptorShortage() { end(); }
  void end() {
    for (int fd : taken_) close(fd);
    taken_.clear();
    setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  struct rlimit saved_ {};
  std::vector<int> taken_;
};

// A trim that finds no free descriptor keeps the current file, which goes on taking records
// past its bound; the next record after the shortage trims it.
TEST_F(LogFileTest, TrimWithoutAFreeDescriptorKeepsTheFileAndIsTriedAgain) {
  LogFile log(dir_, 1000);
  log.write("LOG_INFO", std::string(400, 'a') + "\n");
  testing::internal::CaptureStdout();
  {
    DescriptorShortage shortage;
    log.write("LOG_INFO", std::string(600, 'b') + "\n");  // reaches the bound
    log.write("LOG_INFO", "during the shortage\n");       // over the bound: trim postponed
    shortage.end();
  }
  const std::string during = testing::internal::GetCapturedStdout();
  EXPECT_NE(during.find("LogFile::try_clean_old postponed: Too many open files\n"),
            std::string::npos)
      << during;
  EXPECT_EQ(during.find("failed2"), std::string::npos) << during;
  EXPECT_GT(contents().size(), 1000u);
  EXPECT_NE(contents().find("during the shortage"), std::string::npos);

  log.write("LOG_INFO", "after the shortage\n");
  EXPECT_LT(contents().size(), 1000u);
  EXPECT_NE(contents().find("during the shortage\n\n"), std::string::npos);
  EXPECT_NE(contents().find("after the shortage\n\n"), std::string::npos);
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
