#include "config.h"

#include <INIReader.h>

#include <cstdio>
#include <exception>
#include <limits>
#include <stdexcept>

#include "misc.h"

namespace {

constexpr const char* kSection = "basic";

// Integers are read as long; a value beyond 32 bits is held at the nearest 32-bit bound, as
// the reader itself does where long has 32 bits, so every build reads a file alike.
int32_t to_int32(long long value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

void strip_trailing_separator(std::string& path) {
  // One separator goes, not all: "www//" becomes "www/". A root of "/" alone becomes empty, which
  // validate refuses.
  if (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
}

bool refuse(const char* message) {
  std::printf("%s\n", message);
  return false;
}

}  // namespace

Config::Config(const std::string& path) {
  INIReader reader(path);
  if (reader.ParseError() != 0) throw std::exception();

  root_dir = reader.Get(kSection, "root", "");
  bind_port_read_ = reader.GetInteger(kSection, "bind_port", 80);
  bind_port = static_cast<uint16_t>(bind_port_read_);
  max_connections_ = to_int32(reader.GetInteger(kSection, "max_connections", 20));
  max_speed_ = to_int32(reader.GetInteger(kSection, "max_speed", 4194304));
  max_packet_len_ = to_int32(reader.GetInteger(kSection, "max_packet_len", 16384));
  max_packet_count_ =
      to_int32(reader.GetInteger(kSection, "max_packet_count", to_int32(4LL * max_connections_)));
  logpath_ = reader.Get(kSection, "logpath", "");
  loglevel_ = to_int32(reader.GetInteger(kSection, "loglevel", 8));
  max_log_size_ = to_int32(reader.GetInteger(kSection, "max_log_size", 102400));

  strip_trailing_separator(root_dir);
  strip_trailing_separator(logpath_);

  if (!validate()) throw std::runtime_error("invalid config");
}

bool Config::validate() const {
  if (root_dir.empty()) return refuse("root_dir is empty");
  if (bind_port_read_ == 0) return refuse("bind_port is empty");
  if (bind_port_read_ < 1 || bind_port_read_ > 65535) return refuse("bind_port is out of range");
  if (max_connections_ == 0) return refuse("max_connections_ is 0");
  if (max_connections_ < 0) return refuse("max_connections_ is negative");
  if (max_speed_ == 0) return refuse("max_speed_ is 0");
  if (max_speed_ < 0) return refuse("max_speed_ is negative");
  if (max_packet_len_ == 0) return refuse("max_packet_len_ is 0");
  if (max_packet_len_ < 0) return refuse("max_packet_len_ is negative");
  if (max_packet_len_ < kMinPacketLen) {
    std::printf("max_packet_len_ is less than %d\n", static_cast<int>(kMinPacketLen));
    return false;
  }
  if (max_packet_count_ == 0) return refuse("max_packet_count_ is 0");
  if (max_packet_count_ < 0) return refuse("max_packet_count_ is negative");
  if (max_packet_count_ < kMinPacketCount) {
    std::printf("max_packet_count_ is less than %d\n", static_cast<int>(kMinPacketCount));
    return false;
  }
  // Both factors are known to be positive by now. Widening one first keeps the product exact:
  // 65536 * 65536 would overflow 32 bits. A product equal to the limit passes, such as 16384 *
  // 4096 = 67108864.
  if (static_cast<int64_t>(max_packet_len_) * max_packet_count_ > kMaxPoolBytes) {
    std::printf("max_packet_len_ * max_packet_count_ is more than %lld\n",
                static_cast<long long>(kMaxPoolBytes));
    return false;
  }
  if (max_log_size_ < 0) return refuse("max_log_size_ is negative");
  // Checked last, so the file system is asked only after the numeric checks have passed.
  if (!is_directory(root_dir.c_str())) {
    std::printf("%s is not path\n", root_dir.c_str());
    return false;
  }
  return true;
}
