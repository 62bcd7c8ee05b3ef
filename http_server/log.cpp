#include "log.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <type_traits>

#include "log_file.h"

const char* const kLogLevelNames[9] = {
    "LOG_UNKNOWN", "LOG_DEFAULT", "LOG_VERBOSE", "LOG_DEBUG",  "LOG_INFO",
    "LOG_WARN",    "LOG_ERROR",   "LOG_FATAL",   "LOG_SILENT",
};

int g_log_level = LOG_VERBOSE;

namespace {

// Owner of the process's log file. At process exit the file is stopped while it is still the
// current log file, so that its stop line becomes its last record.
struct LogFileOwner {
  std::unique_ptr<LogFile> file;
  // stop logs through log_write, which needs file to be still set; the LogFile destructor then
  // finds it closed and does nothing more.
  ~LogFileOwner() {
    if (file) file->stop();
  }
};

LogFileOwner g_log_file;

const char* level_name(int level) {
  if (level < LOG_UNKNOWN || level > LOG_SILENT) return kLogLevelNames[LOG_UNKNOWN];
  return kLogLevelNames[level];
}

}  // namespace

LogLine& LogLine::operator<<(const char* text) {
  if (text != nullptr) text_ += text;
  return *this;
}

LogLine& LogLine::operator<<(std::string_view value) {
  append(value.data(), value.size());
  return *this;
}

void LogLine::append(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable; a byte 0x1b becomes the
    // four characters \x1b.
    if (c >= 0x20 && c != 0x7f) {
      text_ += static_cast<char>(c);
    } else if (c == '\n') {
      text_ += "\\n";
    } else if (c == '\r') {
      text_ += "\\r";
    } else if (c == '\t') {
      text_ += "\\t";
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      text_ += escaped;
    }
  }
}

// Decimal, or hexadecimal of the value's bits as printf's %x shows them.
template <typename T>
void LogLine::append_number(T value) {
  if (mode_ == kFinished) return;
  char scratch[32];
  const std::to_chars_result end =
      mode_ == kHex ? std::to_chars(scratch, scratch + sizeof scratch,
                                    static_cast<std::make_unsigned_t<T>>(value), 16)
                    : std::to_chars(scratch, scratch + sizeof scratch, value);
  text_.append(scratch, end.ptr);
}

LogLine& LogLine::operator<<(int value) {
  append_number(value);
  return *this;
}

LogLine& LogLine::operator<<(long value) {
  append_number(value);
  return *this;
}

LogLine& LogLine::operator<<(long long value) {
  append_number(value);
  return *this;
}

LogLine& LogLine::operator<<(unsigned value) {
  append_number(value);
  return *this;
}

LogLine& LogLine::operator<<(unsigned long value) {
  append_number(value);
  return *this;
}

LogLine& LogLine::operator<<(unsigned long long value) {
  append_number(value);
  return *this;
}

void log_write(int level, const std::string& text) {
  if (level < g_log_level) return;
  const char* name = level_name(level);
  std::printf("%s\t%s\n", name, text.c_str());
  if (g_log_file.file) g_log_file.file->write(name, text);
}

void start_log(int level, int64_t max_size, const std::string& logpath) {
  g_log_level = level;
  // The file must be in place before the start line is logged, since trimming searches the file
  // for that line.
  g_log_file.file = std::make_unique<LogFile>(logpath, max_size);
  LOG(LOG_INFO, kStartFlagLog);
}

std::string current_log_path() {
  // A path is still returned when opening the file failed.
  if (!g_log_file.file) return std::string();
  return g_log_file.file->path();
}
