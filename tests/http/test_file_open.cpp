/*
 * Exercises open_file, regular_file_exists and replace_file on real files, links, a FIFO,
 * directories and a device. The fixture creates these in a fresh directory and wraps open_file, so
 * that descriptor and error number come back together while the file status lands in a member that
 * the tests read next. Refusals are compared by exact error number, and the files are read back
 * afterwards to show what was or was not changed.
 */
#include "file_open.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "temp_files.h"

namespace fs = std::filesystem;

namespace {

// A directory holding one of each kind of file, and links to them.
class FileOpen : public testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_dir("file_open");
    ASSERT_FALSE(dir.empty());
    write_file(at("plain"), "plain bytes");
    fs::create_directory(at("dir"));
    write_file(at("dir/inner"), "inner bytes");
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
    fs::create_symlink(at("plain"), at("link"));
    // Nothing creates "missing" here, so its later existence would prove that an open went through
    // the link.
    fs::create_symlink(at("missing"), at("dangling"));
    fs::create_symlink(at("fifo"), at("fifo_link"));
    fs::create_directory_symlink(at("dir"), at("dir_link"));
  }
  // remove_all deletes links themselves and does not follow them.
  void TearDown() override { fs::remove_all(dir); }

  std::string at(const std::string& name) const { return dir + "/" + name; }

  // The descriptor's file, or the error number of a refusal.
  struct Opened {
    int fd;
    int error;
  };
  // Hides the system's open inside the tests. Each call may overwrite the shared status, so check
  // it before opening the next file.
  Opened open(const std::string& path, FileAccess access) {
    // Cleared first, so that a refusal which sets no error number shows up as 0 and not as a stale
    // value.
    errno = 0;
    const int fd = open_file(path, access, status);
    return {fd, fd < 0 ? errno : 0};
  }

  std::string dir;
  struct stat status {};
};

TEST_F(FileOpen, OnlyRegularFilesOpenAndNoLinkAtTheLastComponentIsFollowed) {
  struct Case {
    const char* name;
    FileAccess access;
    int error;  // 0: opens
  };
  // For reading and appending, a link at the end gives ELOOP whatever it points to. With
  // create_new the name merely has to be taken, so even a dangling link gives EEXIST.
  const Case cases[] = {
      {"plain", FileAccess::read, 0},
      {"plain", FileAccess::append, 0},
      {"dir_link/inner", FileAccess::read, 0},  // a linked directory on the way is fine
      {"link", FileAccess::read, ELOOP},
      {"link", FileAccess::append, ELOOP},
      {"dangling", FileAccess::append, ELOOP},
      {"fifo", FileAccess::read, kNotRegularFile},  // never waits for a writer
      {"fifo", FileAccess::append, kNotRegularFile},
      {"fifo_link", FileAccess::read, ELOOP},
      {"dir", FileAccess::read, EISDIR},
      {"dir_link", FileAccess::read, ELOOP},
      {"missing", FileAccess::read, ENOENT},
      {"plain", FileAccess::create_new, EEXIST},
      {"link", FileAccess::create_new, EEXIST},
      {"dangling", FileAccess::create_new, EEXIST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Opened opened = open(at(c.name), c.access);
    EXPECT_EQ(opened.error, c.error) << std::strerror(opened.error);
    if (opened.fd < 0) continue;
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // The descriptor must not be inherited by a program started with exec.
    EXPECT_NE(fcntl(opened.fd, F_GETFD) & FD_CLOEXEC, 0);
    close(opened.fd);
  }
  EXPECT_FALSE(fs::exists(at("missing")));  // the dangling link created nothing
  EXPECT_EQ(read_file(at("plain")), "plain bytes");
}

TEST_F(FileOpen, DeviceIsRefused) {
  EXPECT_EQ(open("/dev/null", FileAccess::read).error, kNotRegularFile);
  EXPECT_EQ(open("/dev/null", FileAccess::append).error, kNotRegularFile);
}

TEST_F(FileOpen, AppendCreatesAMissingFileAndWritesAtItsEnd) {
  const Opened created = open(at("new"), FileAccess::append);
  ASSERT_GE(created.fd, 0);
  EXPECT_EQ(status.st_size, 0);
  // Masks out the permitted bits, so anything left is excess: 0600 passes, while 0664 would leave
  // 0020.
  EXPECT_EQ(status.st_mode & 0777 & ~0644u, 0u);  // at most rw-r--r--, as the umask allows
  close(created.fd);

  const Opened existing = open(at("plain"), FileAccess::append);
  ASSERT_GE(existing.fd, 0);
  EXPECT_EQ(status.st_size, 11);
  // Moving to the start must have no effect: in append mode the write still lands after the 11
  // existing bytes.
  lseek(existing.fd, 0, SEEK_SET);
  ASSERT_EQ(write(existing.fd, "+", 1), 1);
  close(existing.fd);
  EXPECT_EQ(read_file(at("plain")), "plain bytes+");
}

TEST_F(FileOpen, RegularFileExistsOnlyForWhatOpens) {
  EXPECT_TRUE(regular_file_exists(at("plain")));
  EXPECT_TRUE(regular_file_exists(at("dir_link/inner")));
  // "link" leads to an existing regular file and still counts as absent, in line with what
  // open_file refuses.
  for (const char* name : {"link", "fifo", "dir", "missing"}) {
    EXPECT_FALSE(regular_file_exists(at(name))) << name;
  }
}

// The new file replaces whatever stands at the name, a link included, and its descriptor
// stays usable for appending.
TEST_F(FileOpen, ReplaceFileRenamesANewFileOverTheName) {
  for (const char* name : {"plain", "link", "dangling", "absent"}) {
    SCOPED_TRACE(name);
    const int fd = replace_file(at(name), "new", 3);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "+", 1), 1);
    close(fd);
    EXPECT_FALSE(fs::is_symlink(at(name)));
    // The "+" went through the returned descriptor, so finding it here shows that the descriptor
    // belongs to the file now standing at the name.
    EXPECT_EQ(read_file(at(name)), "new+");
    // symlink_status looks at the name itself; a plain exists would miss a leftover dangling link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(at(name) + ".tmp")));
  }
  EXPECT_FALSE(fs::exists(at("missing")));
}

TEST_F(FileOpen, ReplaceFileNeverWritesThroughALinkAtTheTemporaryName) {
  const std::string victim = at("victim");
  write_file(victim, "keep me");
  // replace_file builds its temporary name by adding ".tmp", so this link sits exactly where it
  // will write.
  fs::create_symlink(victim, at("slot.tmp"));
  const int fd = replace_file(at("slot"), "picture", 7);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(read_file(victim), "keep me");
  EXPECT_EQ(read_file(at("slot")), "picture");
}

TEST_F(FileOpen, FailedReplaceLeavesTheNameAsItWas) {
  errno = 0;
  EXPECT_EQ(replace_file(at("absent_dir/x"), "x", 1), -1);
  EXPECT_EQ(errno, ENOENT);
  // A directory cannot be replaced by a file: the rename fails, the temporary goes.
  EXPECT_EQ(replace_file(at("dir"), "x", 1), -1);
  // The error number must still be that of the failed rename, although the temporary file is
  // removed after it.
  EXPECT_EQ(errno, EISDIR);
  EXPECT_TRUE(fs::is_directory(at("dir")));
  EXPECT_FALSE(fs::exists(at("dir.tmp")));
}

}  // namespace
