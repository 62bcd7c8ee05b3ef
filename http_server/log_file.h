// The size-bounded log file httpd.log. When the file reaches its bound it is cut down to the
// newer half, beginning after the first start banner in that half when there is one, else at
// the first line start. The cut file replaces the old one by a rename, so a reader that has
// the old one open keeps reading it whole. A link or a special file at the name is never
// written or read: the server then runs without the log file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class LogFile {
 public:
  // Opens logpath/httpd.log for appending (nothing when logpath is empty) and trims it when
  // it has already reached max_size bytes.
  LogFile(const std::string& logpath, int64_t max_size);
  ~LogFile();

  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  const std::string& path() const { return path_; }

  // Appends one record: the local time, "\t", the level name, "\n", the line, "\n".
  void write(const char* level_name, const std::string& text);

  // Trims the file when it has reached its bound; false when the trim failed, which leaves
  // the object without a usable file. A trim that finds no free descriptor is postponed to
  // the next record and keeps the current file (true).
  bool try_clean_old();

  // Logs an empty line (the file's last record when this is the current log file) and closes.
  void stop();

 private:
  struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
  };

  void start(const std::string& logpath, int64_t max_size);
  // Makes the open descriptor fd the log file (closing the previous one); false, with fd
  // closed, when no stream can be made on it.
  bool adopt(int fd);

  std::string path_;
  std::unique_ptr<FILE, FileCloser> file_;
  int64_t max_size_ = 0;
  int64_t size_ = 0;
};
