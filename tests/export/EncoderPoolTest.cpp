// The encoder pool: results in the order handed in, however the threads
// finish; no more held than its capacity; a task that throws is an error
// result; leaving with work queued does not hang.
#include "apps/zoetra/tools/EncoderPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using zoetra::tools::Encoded;
using zoetra::tools::EncoderPool;

Encoded Number(int n) { return Encoded{{static_cast<std::uint8_t>(n)}, ""}; }

TEST(EncoderPool, ResultsComeInTheOrderTheTasksWereHandedIn) {
  EncoderPool pool(4, 8);
  std::vector<int> taken;
  const auto take = [&] {
    const Encoded e = pool.TakeNext();
    ASSERT_EQ(e.error, "");
    taken.push_back(e.bytes.at(0));
  };
  for (int n = 0; n < 200; ++n) {
    while (pool.Full()) take();
    // Early tasks finish last: later ones overtake them on other threads.
    pool.Submit([n] {
      std::this_thread::sleep_for(std::chrono::microseconds((7 - n % 8) * 50));
      return Number(n % 256);
    });
    EXPECT_LE(pool.Pending(), 8);
  }
  while (pool.Pending() > 0) take();
  ASSERT_EQ(taken.size(), 200u);
  for (int n = 0; n < 200; ++n) EXPECT_EQ(taken[n], n % 256) << n;
}

TEST(EncoderPool, NoMoreThanItsCapacityIsHeld) {
  std::atomic<int> running{0}, most{0};
  EncoderPool pool(3, 3);
  std::atomic<bool> release{false};
  for (int n = 0; n < 3; ++n) {
    pool.Submit([&] {
      const int now = ++running;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      while (!release) std::this_thread::yield();
      --running;
      return Encoded{};
    });
  }
  EXPECT_TRUE(pool.Full());
  EXPECT_FALSE(pool.NextReady());
  release = true;
  for (int n = 0; n < 3; ++n) EXPECT_EQ(pool.TakeNext().error, "");
  EXPECT_FALSE(pool.Full());
  EXPECT_EQ(pool.Pending(), 0);
  EXPECT_LE(most.load(), 3);
}

TEST(EncoderPool, ATaskThatThrowsGivesItsTextAsTheError) {
  EncoderPool pool(2, 4);
  pool.Submit([]() -> Encoded { throw std::runtime_error("no memory for the frame"); });
  pool.Submit([] { return Number(5); });
  EXPECT_EQ(pool.TakeNext().error, "no memory for the frame");
  const Encoded next = pool.TakeNext();
  EXPECT_EQ(next.error, "");
  EXPECT_EQ(next.bytes, std::vector<std::uint8_t>{5});
}

// The export leaves the pool this way on an error or an interrupt.
TEST(EncoderPool, LeavingWithWorkQueuedEndsWithoutWaitingForItAll) {
  std::atomic<int> started{0}, finished{0};
  std::atomic<bool> release{false};
  {
    EncoderPool pool(2, 10);
    for (int n = 0; n < 10; ++n) {
      pool.Submit([&] {
        ++started;
        while (!release) std::this_thread::yield();
        ++finished;
        return Encoded{};
      });
    }
    while (started < 2) std::this_thread::yield();
    release = true;
  }
  // Every task begun was finished before the pool went.
  EXPECT_EQ(started.load(), finished.load());
  EXPECT_GE(finished.load(), 2);
}

}  // namespace
