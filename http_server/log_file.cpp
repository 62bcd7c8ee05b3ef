#include "log_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "log.h"
#include "misc.h"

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
  file_.reset(std::fopen(path_.c_str(), "a+b"));
  if (!file_) {
    std::printf("open log failed: %s\n", path_.c_str());
    return;
  }
  std::printf("LogFile::start: %s\n", logpath.c_str());
  struct stat status;
  if (fstat(fileno(file_.get()), &status) != 0) {
    file_.reset();
    return;
  }
  size_ = static_cast<int64_t>(status.st_size);
  if (!try_clean_old()) {
    std::puts("LogFile::try_clean_old failed");
    file_.reset();
  }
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

  // The kept part becomes a new file under the same name; the old file stays open until the
  // new one is, and a failed write leaves the old one in place.
  const std::size_t length = kept.size() - cut;
  if (save_file(path_, kept.data() + cut, length) != 0) return false;
  file_.reset(std::fopen(path_.c_str(), "a+b"));
  if (!file_) return false;
  size_ = static_cast<int64_t>(length);
  return true;
}

void LogFile::stop() {
  if (!file_) return;
  LOG(LOG_INFO, "");
  file_.reset();
}
