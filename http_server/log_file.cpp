#include "log_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "file_open.h"
#include "log.h"

namespace {

// Where the kept half of the file begins: after the line of the first start banner in it,
// else after its first newline, else at its start; never past its end.
std::size_t find_cut(std::string_view kept) {
  std::size_t cut = 0;
  const std::size_t banner = kept.find(kStartFlagLog);
  if (banner != std::string_view::npos) {
    cut = banner + std::strlen(kStartFlagLog) + 1;
  } else {
    const std::size_t newline = kept.find('\n');
    if (newline != std::string_view::npos) cut = newline + 1;
  }
  return std::min(cut, kept.size());
}

}  // namespace

LogFile::LogFile(const std::string& logpath, int64_t max_size) { start(logpath, max_size); }

LogFile::~LogFile() { stop(); }

void LogFile::start(const std::string& logpath, int64_t max_size) {
  if (logpath.empty()) return;
  // The configuration refuses a negative bound; here it is taken as 0.
  max_size_ = std::max<int64_t>(max_size, 0);
  path_ = logpath + "/" + "httpd.log";
  struct stat status;
  const int fd = open_file(path_, FileAccess::append, status);
  if (fd < 0) {
    // A link or a special file at the name is neither written nor read.
    if (errno == ELOOP) {
      std::fprintf(stderr, "httpd.log is a link, running without the log file: %s\n",
                   path_.c_str());
    } else if (errno == EISDIR || errno == kNotRegularFile) {
      std::fprintf(stderr, "httpd.log is not a regular file, running without the log file: %s\n",
                   path_.c_str());
    }
    std::printf("open log failed: %s\n", path_.c_str());
    return;
  }
  if (!adopt(fd)) {
    std::printf("open log failed: %s\n", path_.c_str());
    return;
  }
  std::printf("LogFile::start: %s\n", logpath.c_str());
  size_ = static_cast<int64_t>(status.st_size);
  if (!try_clean_old()) {
    std::puts("LogFile::try_clean_old failed");
    file_.reset();
  }
}

bool LogFile::adopt(int fd) {
  FILE* file = ::fdopen(fd, "a+b");
  if (file == nullptr) {
    ::close(fd);
    return false;
  }
  file_.reset(file);
  return true;
}

void LogFile::write(const char* level_name, const std::string& text) {
  if (!file_) return;
  const std::time_t now = std::time(nullptr);
  const char* ctime_text = std::ctime(&now);
  std::string_view time_text = ctime_text != nullptr ? ctime_text : "";
  if (!time_text.empty() && time_text.back() == '\n') time_text.remove_suffix(1);

  const std::string_view pieces[] = {time_text, "\t", level_name, "\n", text, "\n"};
  for (std::string_view piece : pieces) {
    std::fwrite(piece.data(), 1, piece.size(), file_.get());
    size_ += static_cast<int64_t>(piece.size());
  }
  std::fflush(file_.get());
  if (!try_clean_old()) {
    std::puts("LogFile::try_clean_old failed2");
    file_.reset();
  }
}

bool LogFile::try_clean_old() {
  if (size_ < max_size_) return true;
  const int64_t keep = max_size_ / 2;
  if (fseeko(file_.get(), static_cast<off_t>(size_ - keep), SEEK_SET) != 0) return false;
  std::vector<char> kept(static_cast<std::size_t>(keep));
  if (!kept.empty() && std::fread(kept.data(), 1, kept.size(), file_.get()) != kept.size()) {
    return false;
  }
  const std::size_t cut = find_cut(std::string_view(kept.data(), kept.size()));

  // The kept part becomes a new file under the same name, and the new file's descriptor the
  // log file; a failed write leaves the old one in place. Without a free descriptor the trim
  // waits for the next record: the file grows past its bound meanwhile, but stays the log.
  const std::size_t length = kept.size() - cut;
  const int fd = replace_file(path_, kept.data() + cut, length);
  if (fd < 0) {
    const int error = errno;
    if (error != EMFILE && error != ENFILE) return false;
    std::printf("LogFile::try_clean_old postponed: %s\n", std::strerror(error));
    return true;
  }
  if (!adopt(fd)) return false;
  size_ = static_cast<int64_t>(length);
  return true;
}

void LogFile::stop() {
  if (!file_) return;
  LOG(LOG_INFO, "");
  file_.reset();
}
