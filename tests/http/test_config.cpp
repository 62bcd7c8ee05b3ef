/*
 * Checks that Config, built from the path of an INI file, fills its fields with defaults, parsed
 * numbers and trimmed paths, or throws. The fixture gives each test a fresh directory with an
 * existing root, and its helpers write the text that the constructor then reads. Refused values
 * are told apart by the line printed to standard output, since their exception text is the same.
 * Unreadable or malformed files throw another type and print nothing.
 */
#include "config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

// A temporary directory holding a served root directory and the configuration file.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/http_config_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    root_ = dir_ + "/root";
    ASSERT_EQ(system(("mkdir " + root_).c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(system(("rm -rf " + dir_).c_str()), 0); }

  // Writes the file with the given text and returns its path.
  std::string write(const std::string& text) {
    const std::string path = dir_ + "/config.ini";
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // Config reads it. The same path is truncated on each call; build the Config before writing
    // again.
    std::ofstream(path) << text;
    return path;
  }
  // A file whose section "basic" holds the root and then the given lines.
  std::string with_root(const std::string& lines) {
    // The added lines belong to "basic" until one of them opens another section.
    return write("[basic]\nroot=" + root_ + "\n" + lines);
  }

  std::string dir_;
  std::string root_;
};

TEST_F(ConfigTest, DefaultsOfEveryKeyButRoot) {
  const Config config(with_root(""));
  EXPECT_EQ(config.root_dir, root_);
  EXPECT_EQ(config.bind_port, 80);
  EXPECT_EQ(config.max_connections_, 20);
  EXPECT_EQ(config.max_speed_, 4194304);
  EXPECT_EQ(config.max_packet_len_, 16384);
  // Derived rather than fixed: four times the default of 20 connections.
  EXPECT_EQ(config.max_packet_count_, 80);
  EXPECT_EQ(config.logpath_, "");
  EXPECT_EQ(config.loglevel_, 8);
  EXPECT_EQ(config.max_log_size_, 102400);
}

TEST_F(ConfigTest, PacketCountDefaultsToFourTimesTheConnections) {
  EXPECT_EQ(Config(with_root("max_connections=5\n")).max_packet_count_, 20);
  // A count given in the file wins over the derived 20, even though it stands before
  // max_connections.
  EXPECT_EQ(Config(with_root("max_packet_count=3\nmax_connections=5\n")).max_packet_count_, 3);
}

TEST_F(ConfigTest, IntegersAreReadInBaseZeroUpToTheFirstCharacterThatDoesNotFit) {
  struct Case {
    const char* value;
    int32_t expected;
  };
  // The prefix picks the base: "0x50" is 5 * 16 = 80 and "010" is octal 8. Text without a leading
  // number, empty text included, leaves the default 4194304, and a value too large for 32 bits is
  // clamped to 2147483647.
  const Case cases[] = {
      {"0x50", 80},  {"0X1f", 31},    {"010", 8},
      {"  42", 42},  {"123abc", 123}, {"letters", 4194304},
      {"", 4194304}, {"+7", 7},       {"9999999999", 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Config(with_root(std::string("max_speed=") + c.value + "\n")).max_speed_, c.expected);
  }
  EXPECT_EQ(Config(with_root("bind_port=0x50\n")).bind_port, 80);
  EXPECT_EQ(Config(with_root("bind_port=65535\n")).bind_port, 65535);
  EXPECT_EQ(Config(with_root("loglevel=-3\n")).loglevel_, -3);
}

TEST_F(ConfigTest, OneTrailingSeparatorIsRemovedFromRootAndLogpath) {
  EXPECT_EQ(Config(write("[basic]\nroot=" + root_ + "/\n")).root_dir, root_);
  // The C++ literal puts one backslash before the newline, so a backslash counts as a separator
  // too.
  EXPECT_EQ(Config(write("[basic]\nroot=" + root_ + "\\\n")).root_dir, root_);
  // Only the last of the two separators goes, which leaves one behind.
  EXPECT_EQ(Config(write("[basic]\nroot=" + root_ + "//\n")).root_dir, root_ + "/");
  EXPECT_EQ(Config(with_root("logpath=/tmp/\n")).logpath_, "/tmp");
  EXPECT_EQ(Config(with_root("logpath=/tmp//\n")).logpath_, "/tmp/");
}

TEST_F(ConfigTest, SectionAndKeyNamesIgnoreLetterCase) {
  const Config config(write("[BASIC]\nROOT=" + root_ + "\nBind_Port=8080\n"));
  EXPECT_EQ(config.root_dir, root_);
  EXPECT_EQ(config.bind_port, 8080);
}

TEST_F(ConfigTest, KeysOutsideSectionBasicAreIgnored) {
  // The "[other]" line ends section "basic", so the port after it must not replace the default.
  const Config config(with_root("[other]\nbind_port=8080\n"));
  EXPECT_EQ(config.bind_port, 80);
}

TEST_F(ConfigTest, EachInvalidValuePrintsItsMessageAndIsRefused) {
  struct Case {
    std::string file;
    std::string message;
  };
  // The configuration file itself serves as a root that exists but is not a directory.
  const std::string file_as_root = dir_ + "/config.ini";
  // Some values become invalid only after parsing: "/" loses its separator and is empty, and "080"
  // is octal, stops at the 8 and yields 0. The two products with 2147483647 do not fit in 32 bits,
  // so the limit check must not wrap. 16385 * 4096 is 67112960, just 4096 over the limit.
  const Case cases[] = {
      {"[other]\nroot=" + root_ + "\n", "root_dir is empty"},
      {"[basic]\nroot=/\n", "root_dir is empty"},
      {"[basic]\nroot=" + root_ + "\nbind_port=0\n", "bind_port is empty"},
      {"[basic]\nroot=" + root_ + "\nbind_port=080\n", "bind_port is empty"},
      {"[basic]\nroot=" + root_ + "\nbind_port=65536\n", "bind_port is out of range"},
      {"[basic]\nroot=" + root_ + "\nbind_port=-1\n", "bind_port is out of range"},
      {"[basic]\nroot=" + root_ + "\nmax_connections=0\n", "max_connections_ is 0"},
      {"[basic]\nroot=" + root_ + "\nmax_connections=-1\n", "max_connections_ is negative"},
      {"[basic]\nroot=" + root_ + "\nmax_speed=0\n", "max_speed_ is 0"},
      {"[basic]\nroot=" + root_ + "\nmax_speed=-1\n", "max_speed_ is negative"},
      {"[basic]\nroot=" + root_ + "\nmax_packet_len=0\n", "max_packet_len_ is 0"},
      {"[basic]\nroot=" + root_ + "\nmax_packet_len=-16384\n", "max_packet_len_ is negative"},
      {"[basic]\nroot=" + root_ + "\nmax_packet_len=511\n", "max_packet_len_ is less than 512"},
      {"[basic]\nroot=" + root_ + "\nmax_packet_count=0\n", "max_packet_count_ is 0"},
      {"[basic]\nroot=" + root_ + "\nmax_packet_count=-2\n", "max_packet_count_ is negative"},
      {"[basic]\nroot=" + root_ + "\nmax_packet_count=1\n", "max_packet_count_ is less than 2"},
      {"[basic]\nroot=" + root_ + "\nmax_packet_len=2147483647\nmax_packet_count=2\n",
       "max_packet_len_ * max_packet_count_ is more than 67108864"},
      {"[basic]\nroot=" + root_ + "\nmax_packet_count=2147483647\n",
       "max_packet_len_ * max_packet_count_ is more than 67108864"},
      {"[basic]\nroot=" + root_ + "\nmax_packet_len=16385\nmax_packet_count=4096\n",
       "max_packet_len_ * max_packet_count_ is more than 67108864"},
      {"[basic]\nroot=" + root_ + "\nmax_log_size=-1\n", "max_log_size_ is negative"},
      {"[basic]\nroot=" + root_ + "/missing\n", root_ + "/missing is not path"},
      {"[basic]\nroot=" + file_as_root + "\n", file_as_root + " is not path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = write(c.file);
    testing::internal::CaptureStdout();
    try {
      Config config(path);
      // Reached only when the constructor returns, which means the bad value was let through.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "invalid config");
    }
    // Comparing the whole output also proves that nothing but this one message was printed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message + "\n");
  }
}

TEST_F(ConfigTest, SmallestAcceptedValuesPass) {
  // These are the lower edges of the refused ranges: one less in any of them is an error. Zero is
  // valid for max_log_size, unlike for the other keys here.
  const Config config(
      with_root("bind_port=1\nmax_connections=1\nmax_speed=1\n"
                "max_packet_len=512\nmax_packet_count=2\nmax_log_size=0\n"));
  EXPECT_EQ(config.bind_port, 1);
  EXPECT_EQ(config.max_packet_len_, 512);
  // The largest pool that is accepted: exactly 64 MiB.
  EXPECT_EQ(Config(with_root("max_packet_len=16384\nmax_packet_count=4096\n")).max_packet_count_,
            4096);
}

TEST_F(ConfigTest, UnreadableOrMalformedFileThrowsAPlainExceptionWithoutMessage) {
  const std::string paths[] = {
      dir_ + "/missing.ini",
      write("[basic]\nroot=" + root_ + "\n[broken\n"),
      write("[basic]\nroot=" + root_ + "\nno separator here\n"),
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    testing::internal::CaptureStdout();
    // Becomes true only for an exception that is not a std::runtime_error. That handler must come
    // first, because the type derives from std::exception and would otherwise be taken for a plain
    // one. A file that is accepted leaves the flag false as well.
    bool plain = false;
    try {
      Config config(path);
    } catch (const std::runtime_error&) {
    } catch (const std::exception&) {
      plain = true;
    }
    EXPECT_TRUE(plain);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
}

}  // namespace
