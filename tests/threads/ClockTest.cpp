// The tick clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "platform/threads.h"

using platform::DWORD;
using platform::GetTickCount;

namespace {

// The unsigned difference is taken modulo 2^32 and then read as signed, so a wrap costs nothing:
// from 4294967294 to 3 gives 5.
std::int32_t TicksBetween(DWORD from, DWORD to) {
  return static_cast<std::int32_t>(to - from);
}

}  // namespace

TEST(TickCount, FollowsTheMonotonicClockModulo32Bits) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  const DWORD ticks = GetTickCount();
  // The low 32 bits of the clock's milliseconds: truncated, not saturated.
  const std::int32_t skew = TicksBetween(static_cast<DWORD>(ms), ticks);
  // The clock was read before the ticks, so the difference cannot be negative; the wide upper
  // bound allows for a slow machine.
  EXPECT_GE(skew, 0);
  EXPECT_LT(skew, 60000);
}

TEST(TickCount, NeverGoesBackAndMovesOnAcrossASleep) {
  DWORD last = GetTickCount();
  for (int i = 0; i < 1000; ++i) {
    const DWORD now = GetTickCount();
    EXPECT_GE(TicksBetween(last, now), 0);
    last = now;
  }
  platform::Sleep(5);
  EXPECT_GT(TicksBetween(last, GetTickCount()), 0);
}
