/*
 * Checks the switch speed of throttling_enabled and the sliding window of bytes_sent_in_window,
 * which sums recent writes and also erases stale ticks from the caller's deque, so a later call
 * sees what an earlier one left.
 */
#include "send_throttle.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

TEST(SendThrottle, OnlyBelowTheSwitchSpeedReadAsUnsigned) {
  EXPECT_TRUE(throttling_enabled(1));
  EXPECT_TRUE(throttling_enabled(4194303));
  EXPECT_FALSE(throttling_enabled(4194304));
  EXPECT_FALSE(throttling_enabled(0x7FFFFFFF));
  EXPECT_FALSE(throttling_enabled(-1));
}

TEST(SendThrottle, WindowKeepsTicksUpToItsLengthAndDropsOlderOnesFromTheFront) {
  const int64_t now = 5000000000;
  std::deque<SendTick> ticks = {
      {now - 1001000000, 1},   // just too old
      {now - 1000999999, 10},  // just inside
      {now - 500000000, 100},
      {now, 1000},
  };
  EXPECT_EQ(bytes_sent_in_window(ticks, now), 1110u);
  EXPECT_EQ(ticks.size(), 3u);
  // The tick at now is 1000999999 old here and stays; the one 500000000 earlier goes.
  EXPECT_EQ(bytes_sent_in_window(ticks, now + 1000999999), 1000u);
  EXPECT_EQ(ticks.size(), 1u);
}

TEST(SendThrottle, SumOfLargeWritesDoesNotWrap) {
  std::deque<SendTick> ticks = {{0, 0xFFFFFFFF}, {1, 0xFFFFFFFF}};
  EXPECT_EQ(bytes_sent_in_window(ticks, 2), 0x1FFFFFFFEull);
}

}  // namespace
