// Levelled logging of the server: one global threshold, a builder for one log line, and
// log_write, which prints the line on standard output and appends it to httpd.log when a log
// directory is configured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int LOG_UNKNOWN = 0;
constexpr int LOG_DEFAULT = 1;
constexpr int LOG_VERBOSE = 2;
constexpr int LOG_DEBUG = 3;
constexpr int LOG_INFO = 4;
constexpr int LOG_WARN = 5;
constexpr int LOG_ERROR = 6;
constexpr int LOG_FATAL = 7;
constexpr int LOG_SILENT = 8;

// Names of the levels above, indexed by level; each name is also the level's output text.
extern const char* const kLogLevelNames[9];

// Lowest level that is written. LOG_VERBOSE until start_log sets the configured level.
extern int g_log_level;

// Logged once per worker start; the log file is trimmed so that it begins after such a line.
inline constexpr char kStartFlagLog[] = "_+_+_+_+_+_+_httpd start_+_+_+_+_+_+_";

// One log line under construction. Message texts (C strings) are appended as they are;
// values given as std::string or std::string_view, and spans, are appended with their control
// characters escaped, so that text from a request cannot start a forged log line.
class LogLine {
 public:
  static constexpr int kDecimal = 1;   // integers in decimal
  static constexpr int kHex = 2;       // integers in hexadecimal
  static constexpr int kFinished = 3;  // integers are no longer appended

  LogLine& operator<<(const char* text);  // a null text appends nothing
  LogLine& operator<<(std::string_view value);
  LogLine& operator<<(const std::string& value) { return *this << std::string_view(value); }
  LogLine& operator<<(int value);
  LogLine& operator<<(long value);
  LogLine& operator<<(long long value);
  LogLine& operator<<(unsigned value);
  LogLine& operator<<(unsigned long value);
  LogLine& operator<<(unsigned long long value);

  // Appends size bytes from data (a span of request text), escaped like a value.
  void append(const char* data, std::size_t size);

  void set_mode(int mode) { mode_ = mode; }
  const std::string& text() const { return text_; }

 private:
  template <typename T>
  void append_number(T value);

  int mode_ = kDecimal;
  std::string text_;
};

// Writes a finished line at a level: "NAME\t<text>\n" on standard output (not flushed), and a
// record in the log file when there is one. Nothing when the level is below g_log_level.
void log_write(int level, const std::string& text);

// Starts logging in the worker: sets the threshold, opens the log file of logpath (none when
// logpath is empty) with its size bound and logs kStartFlagLog.
void start_log(int level, int64_t max_size, const std::string& logpath);

// Path of the current log file, or empty when there is none.
std::string current_log_path();

// Builds "[file:function:line]\t" followed by the pieces, and writes it at level.
template <typename... Pieces>
void log_call(int level, const char* file, const char* function, int line,
              const Pieces&... pieces) {
  LogLine log_line;
  log_line << "[" << file << ":" << function << ":" << line << "]\t";
  (log_line << ... << pieces);
  log_line.set_mode(LogLine::kFinished);
  log_line << "\n";
  log_write(level, log_line.text());
}

// The file field of log lines: the source file's name, unless the source names the unit whose
// lines it writes (a unit kept in several files) by defining VANTA_LOG_UNIT first.
#ifndef VANTA_LOG_UNIT
#define VANTA_LOG_UNIT __FILE_NAME__
#endif

// Logs the message pieces at a level with the place of the call. The line is not even built
// when the level is below the threshold.
#define LOG(level, ...)                                                   \
  do {                                                                    \
    if (g_log_level <= (level))                                           \
      log_call((level), VANTA_LOG_UNIT, __func__, __LINE__, __VA_ARGS__); \
  } while (0)

// As LOG, with the function field given: for a step that several handlers share and that
// logs in the name of the handler it serves.
#define LOG_AS(level, function, ...)                                        \
  do {                                                                      \
    if (g_log_level <= (level))                                             \
      log_call((level), VANTA_LOG_UNIT, (function), __LINE__, __VA_ARGS__); \
  } while (0)
