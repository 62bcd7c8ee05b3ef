/*
 * Sums the bytes of recent writes, timed by a monotonic clock, for the sender's rate check.
 */
#include "send_throttle.h"

#include <chrono>

int64_t steady_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

uint64_t bytes_sent_in_window(std::deque<SendTick>& ticks, int64_t now) {
  while (!ticks.empty() && now - ticks.front().time > kSendWindowNs) ticks.pop_front();
  // 64 bits keep the total of 32-bit counts from wrapping.
  uint64_t sum = 0;
  for (const SendTick& tick : ticks) sum += tick.bytes;
  return sum;
}
