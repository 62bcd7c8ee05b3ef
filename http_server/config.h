// The worker's configuration, read once from the INI file named on the command line. Every key
// lives in section "basic".
#pragma once

#include <cstdint>
#include <string>

// Smallest max_packet_len: every buffer must hold the largest header block or error page that
// the server builds (the 416 answer, 278 bytes).
inline constexpr int32_t kMinPacketLen = 512;
// Every answer holds two buffers at once (the request and the answer), so the pool needs two.
inline constexpr int32_t kMinPacketCount = 2;
// Largest pool (max_packet_len x max_packet_count) the camera can set aside for the server.
inline constexpr int64_t kMaxPoolBytes = 64LL * 1024 * 1024;

class Config {
 public:
  // Reads and validates the file. A file that cannot be read or parsed throws a plain
  // std::exception; a value that fails validation prints its message on standard output and
  // throws std::runtime_error("invalid config").
  explicit Config(const std::string& path);

  // True when every value is usable; otherwise prints the first failing check's message.
  bool validate() const;

  std::string root_dir;           // "root": served directory, one trailing separator removed
  uint16_t bind_port = 0;         // "bind_port": listening TCP port
  int32_t max_connections_ = 0;   // "max_connections": most sessions at once
  int32_t max_speed_ = 0;         // "max_speed": send-rate limit in bytes per second
  int32_t max_packet_len_ = 0;    // "max_packet_len": size of every pooled buffer
  int32_t max_packet_count_ = 0;  // "max_packet_count": number of pooled buffers
  std::string logpath_;           // "logpath": log directory, empty for no log file
  int32_t loglevel_ = 0;          // "loglevel": lowest level written
  int64_t max_log_size_ = 0;      // "max_log_size": size bound of httpd.log in bytes

 private:
  long bind_port_read_ = 0;  // bind_port as read, so that a value beyond 16 bits is refused
};
