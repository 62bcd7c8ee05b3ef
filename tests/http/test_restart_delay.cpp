/*
 * Checks the restart delay in microseconds: 30 seconds after failure 9, 3 after failure 10, then
 * growing again.
 */
#include <gtest/gtest.h>

#include "linux_main.h"

namespace {

TEST(RestartDelay, GrowsByThreeSecondsAndWrapsAfterNineFailures) {
  const long expected_seconds[] = {6, 9, 12, 15, 18, 21, 24, 27, 30, 3, 6, 9};
  for (int n = 1; n <= 12; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(restart_delay_us(n), expected_seconds[n - 1] * 1000000L);
  }
}

}  // namespace
