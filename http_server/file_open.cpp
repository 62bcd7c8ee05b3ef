#include "file_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

int open_flags(FileAccess access) {
  switch (access) {
    case FileAccess::read:
      return O_RDONLY;
    case FileAccess::append:
      return O_RDWR | O_APPEND | O_CREAT;
    case FileAccess::create_new:
      return O_RDWR | O_APPEND | O_CREAT | O_EXCL;
  }
  return O_RDONLY;
}

// Closes fd and gives -1 with the error number error, whatever close does to errno.
int refuse(int fd, int error) {
  if (fd >= 0) ::close(fd);
  errno = error;
  return -1;
}

bool write_all(int fd, const char* data, size_t len) {
  while (len > 0) {
    const ssize_t n = ::write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int open_file(const std::string& path, FileAccess access, struct stat& status) {
  const int fd =
      ::open(path.c_str(), open_flags(access) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  if (::fstat(fd, &status) != 0) return refuse(fd, errno);
  if (S_ISDIR(status.st_mode)) return refuse(fd, EISDIR);
  if (!S_ISREG(status.st_mode)) return refuse(fd, kNotRegularFile);
  return fd;
}

bool regular_file_exists(const std::string& path) {
  struct stat status;
  const int fd = open_file(path, FileAccess::read, status);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int replace_file(const std::string& path, const void* data, size_t len) {
  const std::string temporary = path + ".tmp";
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return -1;
  struct stat status;
  const int fd = open_file(temporary, FileAccess::create_new, status);
  if (fd < 0) return -1;
  if (!write_all(fd, static_cast<const char*>(data), len) ||
      std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return refuse(fd, error);
  }
  return fd;
}
