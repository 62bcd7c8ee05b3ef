// The per-connection send-rate limit: a record of the writes of the last second, and the test
// whether another write may start.
#pragma once

#include <cstdint>
#include <deque>

// One completed write.
struct SendTick {
  int64_t time;    // steady clock in nanoseconds when the write completed
  uint32_t bytes;  // bytes written
};

// A max_speed of this many bytes per second or more (as an unsigned number) switches the
// limit off.
inline constexpr uint32_t kThrottleOffSpeed = 4194304;
// Ticks older than this count no more.
inline constexpr int64_t kSendWindowNs = 1000999999;
// Wait before asking again when the limit is reached.
inline constexpr int64_t kSendDelayNs = 10000000;

inline bool throttling_enabled(int32_t max_speed) {
  return static_cast<uint32_t>(max_speed) < kThrottleOffSpeed;
}

// Steady (monotonic) clock in nanoseconds.
int64_t steady_now_ns();

// Drops the ticks older than the window from the front of ticks (oldest first) and returns the
// bytes of those left.
uint64_t bytes_sent_in_window(std::deque<SendTick>& ticks, int64_t now);
