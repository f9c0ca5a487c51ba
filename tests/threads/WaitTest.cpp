// The thread's timed wait: it ends at its deadline on the microsecond
// clock, at once on Terminate or Abandon, and a Suspend holds it until
// Resume without moving the deadline.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "ThreadTestSupport.h"
#include "platform/threads.h"

using platform::GetTickMicroseconds;
using threadtest::LambdaThread;
using threadtest::WaitUntil;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t kMinute = 60'000'000;        // µs: a wait nobody sits out
constexpr auto kGenerous = std::chrono::seconds(10);  // far below kMinute

// A thread that makes one WaitUntil and records how it ended.
struct OneWait {
  explicit OneWait(std::int64_t deadline)
      : thread(std::make_unique<LambdaThread>([this, deadline](LambdaThread& self) {
          entered = true;
          reached = self.Wait(deadline);
          endedAt = GetTickMicroseconds();
          done = true;
        })) {
    thread->Resume();
  }

  std::unique_ptr<LambdaThread> thread;
  std::atomic<bool> entered{false};
  std::atomic<bool> done{false};
  std::atomic<bool> reached{false};
  std::atomic<std::int64_t> endedAt{0};
};

// Lets a thread that is not held get well past any early return.
void Linger() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

}  // namespace

TEST(TickMicroseconds, AgreesWithTheTickCount) {
  const platform::DWORD before = platform::GetTickCount();
  const std::int64_t us = GetTickMicroseconds();
  const platform::DWORD after = platform::GetTickCount();
  // One clock: the low 32 bits of its milliseconds are the tick count.
  const auto ms = static_cast<platform::DWORD>(us / 1000);
  EXPECT_GE(static_cast<std::int32_t>(ms - before), 0);
  EXPECT_GE(static_cast<std::int32_t>(after - ms), 0);
}

TEST(WaitUntil, NeverEndsBeforeItsDeadline) {
  for (std::int64_t ahead : {-kMinute, std::int64_t{0}, std::int64_t{1'000}, std::int64_t{30'000}}) {
    SCOPED_TRACE(ahead);
    const std::int64_t deadline = GetTickMicroseconds() + ahead;
    OneWait wait(deadline);
    ASSERT_TRUE(WaitUntil([&] { return wait.done.load(); }));
    EXPECT_TRUE(wait.reached);
    EXPECT_GE(wait.endedAt, deadline);
    wait.thread->WaitFor();
  }
}

TEST(WaitUntil, TerminateEndsItAtOnce) {
  OneWait wait(GetTickMicroseconds() + kMinute);
  ASSERT_TRUE(WaitUntil([&] { return wait.entered.load(); }));
  const Clock::time_point start = Clock::now();
  wait.thread->Terminate();
  ASSERT_TRUE(WaitUntil([&] { return wait.done.load(); }));
  EXPECT_LT(Clock::now() - start, kGenerous);
  EXPECT_FALSE(wait.reached);
  wait.thread->WaitFor();
}

TEST(WaitUntil, AbandonEndsItAtOnce) {
  OneWait wait(GetTickMicroseconds() + kMinute);
  ASSERT_TRUE(WaitUntil([&] { return wait.entered.load(); }));
  const Clock::time_point start = Clock::now();
  wait.thread->Abandon();
  ASSERT_TRUE(WaitUntil([&] { return wait.done.load(); }));
  EXPECT_LT(Clock::now() - start, kGenerous);
  EXPECT_FALSE(wait.reached);
  wait.thread->WaitFor();
}

TEST(WaitUntil, TerminateBeforeTheWaitEndsItAsItStarts) {
  std::atomic<bool> release{false};
  std::atomic<bool> reached{true};
  LambdaThread thread([&](LambdaThread& self) {
    WaitUntil([&] { return release.load(); });
    reached = self.Wait(GetTickMicroseconds() + kMinute);
  });
  thread.Resume();
  thread.Terminate();
  release = true;
  const Clock::time_point start = Clock::now();
  thread.WaitFor();
  EXPECT_LT(Clock::now() - start, kGenerous);
  EXPECT_FALSE(reached);
}

TEST(WaitUntil, SuspendHoldsItPastTheDeadlineAndResumeKeepsTheDeadline) {
  // The deadline passes while the thread is suspended: the wait stays held,
  // and ends as soon as the thread is resumed.
  const std::int64_t deadline = GetTickMicroseconds() + 20'000;
  std::atomic<bool> release{false};
  std::atomic<bool> reached{false};
  std::atomic<bool> done{false};
  LambdaThread thread([&](LambdaThread& self) {
    WaitUntil([&] { return release.load(); });
    reached = self.Wait(deadline);
    done = true;
  });
  thread.Resume();
  thread.Suspend();
  release = true;
  ASSERT_TRUE(WaitUntil([&] { return GetTickMicroseconds() > deadline; }));
  Linger();
  EXPECT_FALSE(done) << "the wait ended while the thread was suspended";

  thread.Resume();
  ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
  EXPECT_TRUE(reached);
  thread.WaitFor();
}

TEST(WaitUntil, SuspendAndResumeInTheMiddleDoNotEndIt) {
  OneWait wait(GetTickMicroseconds() + kMinute);
  ASSERT_TRUE(WaitUntil([&] { return wait.entered.load(); }));
  Linger();
  wait.thread->Suspend();
  Linger();
  wait.thread->Resume();
  Linger();
  EXPECT_FALSE(wait.done) << "woken by Suspend or Resume, the wait ended early";

  wait.thread->Terminate();
  ASSERT_TRUE(WaitUntil([&] { return wait.done.load(); }));
  EXPECT_FALSE(wait.reached);
  wait.thread->WaitFor();
}
