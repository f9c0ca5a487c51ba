// Hand-overs to the UI thread: where and when they run, in what order, and
// what happens to an exception thrown by one.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ThreadTestSupport.h"
#include "platform/threads.h"

using platform::CheckSynchronize;
using platform::IsUIThread;
using platform::TThread;
using threadtest::ForgetAnnouncedWork;
using threadtest::LambdaThread;
using threadtest::PumpUntil;
using threadtest::WaitForHandOver;
using threadtest::WaitUntil;

// ranOn needs no atomic: the hand-over writes it on the UI thread, which is also the thread that
// reads it.
TEST(Synchronize, RunsOnTheUIThreadWhileTheCallerWaits) {
  std::atomic<bool> ran{false};
  std::atomic<bool> returned{false};
  std::atomic<bool> ranBeforeReturn{false};
  std::thread::id ranOn;
  LambdaThread thread([&](LambdaThread& self) {
    self.Sync([&] {
      ranOn = std::this_thread::get_id();
      ran = true;
    });
    // Read straight after Sync, so it is true only if the hand-over had run before Sync returned.
    ranBeforeReturn = ran.load();
    returned = true;
  });
  ForgetAnnouncedWork();
  thread.Resume();
  ASSERT_TRUE(WaitForHandOver());
  // Queued, not run: the caller is still inside Synchronize.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(returned);

  EXPECT_TRUE(CheckSynchronize(0));
  // WaitUntil pumps nothing, so the single CheckSynchronize above must be enough to release the
  // caller.
  ASSERT_TRUE(WaitUntil([&] { return returned.load(); }));
  thread.WaitFor();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(ranBeforeReturn);
  EXPECT_TRUE(thread.Finished());
}

// Were the call queued instead, the UI thread would wait for a hand-over that only it can run.
TEST(Synchronize, CalledOnTheUIThreadRunsAtOnce) {
  ASSERT_TRUE(IsUIThread());
  LambdaThread never([](LambdaThread&) {});  // not started
  bool ran = false;
  never.Sync([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(Synchronize, OnlyTheUIThreadRunsHandOvers) {
  std::atomic<bool> ran{false};
  LambdaThread thread([&](LambdaThread& self) { self.Sync([&] { ran = true; }); });
  ForgetAnnouncedWork();
  thread.Resume();
  ASSERT_TRUE(WaitForHandOver());

  // Both start as true, so the checks pass only if the other thread has written false. The join
  // makes the plain bools readable here.
  bool otherIsUI = true;
  bool otherRan = true;
  std::thread other([&] {
    otherIsUI = IsUIThread();
    otherRan = CheckSynchronize(0);
  });
  other.join();
  EXPECT_FALSE(otherIsUI);
  EXPECT_FALSE(otherRan);
  EXPECT_FALSE(ran);

  // The hand-over must still be queued after the other thread's call, and run once the UI thread
  // pumps.
  EXPECT_TRUE(PumpUntil([&] { return ran.load(); }));
  thread.WaitFor();
}

// Sync blocks its caller, so each thread has at most one hand-over queued at a time, and its
// rounds must come in sequence.
TEST(Synchronize, HandOversRunInTheOrderQueued) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  std::vector<std::pair<int, int>> runs;  // (thread, round); UI thread only
  std::vector<std::unique_ptr<LambdaThread>> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value, as the body runs after this loop iteration is over.
    threads.push_back(std::make_unique<LambdaThread>([&runs, t](LambdaThread& self) {
      for (int round = 0; round < kRounds; ++round) {
        self.Sync([&runs, t, round] { runs.emplace_back(t, round); });
      }
    }));
  }
  // Start them one by one, each once the one before has queued its first
  // hand-over: the first runs must come in the order of queuing.
  ForgetAnnouncedWork();
  for (auto& thread : threads) {
    thread->Resume();
    ASSERT_TRUE(WaitForHandOver());
  }
  EXPECT_TRUE(CheckSynchronize(0));
  // At least four, not exactly four: a thread released by its first run may queue its next round
  // while the call is still going on.
  ASSERT_GE(runs.size(), static_cast<size_t>(kThreads));
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(runs[t], std::make_pair(t, 0));
  }

  ASSERT_TRUE(PumpUntil([&] { return runs.size() == kThreads * kRounds; }));
  for (auto& thread : threads) thread->WaitFor();
  // next[t] is the round expected from thread t; order between threads is not checked here. After
  // a mismatch it carries on from the round seen, so 0, 2, 3 fails once, at 2, and then expects 3.
  std::vector<int> next(kThreads, 0);
  for (const auto& [t, round] : runs) {
    EXPECT_EQ(round, next[t]) << "thread " << t;
    next[t] = round + 1;
  }
}

TEST(Synchronize, CheckSynchronizeInsideAHandOverRunsNothing) {
  std::vector<std::string> log;  // UI thread only
  // Starts as true, so the check fails if the nested call is not reached.
  bool nestedRan = true;
  LambdaThread first([&](LambdaThread& self) {
    self.Sync([&] {
      log.push_back("first");
      nestedRan = CheckSynchronize(0);
      log.push_back("first done");
    });
  });
  LambdaThread second([&](LambdaThread& self) {
    self.Sync([&] { log.push_back("second"); });
  });
  ForgetAnnouncedWork();
  first.Resume();
  ASSERT_TRUE(WaitForHandOver());
  // Started only once the first hand-over is queued, which fixes the order. The second is then
  // already waiting when the nested call is made, so that call has work it must leave alone.
  second.Resume();
  ASSERT_TRUE(WaitForHandOver());

  EXPECT_TRUE(CheckSynchronize(0));
  first.WaitFor();
  second.WaitFor();
  EXPECT_FALSE(nestedRan);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "first done", "second"}));
}

TEST(Synchronize, ExceptionOfAHandOverReachesTheWaitingThread) {
  // Written by the worker and read only after WaitFor, so it needs no atomic.
  std::string caught;
  std::atomic<bool> continued{false};
  LambdaThread thread([&](LambdaThread& self) {
    try {
      self.Sync([] { throw std::runtime_error("frame failed"); });
    } catch (const std::runtime_error& error) {
      caught = error.what();
    }
    // A second hand-over shows that the exception broke neither the thread nor the queue, and
    // gives the pump below its end condition.
    self.Sync([&] { continued = true; });
  });
  thread.Resume();
  // The throw happens inside this pumping, on the UI thread, and must not come out here. The
  // pump's result is dropped; the check of continued below covers a timeout.
  EXPECT_NO_THROW(PumpUntil([&] { return continued.load(); }));
  thread.WaitFor();
  EXPECT_EQ(caught, "frame failed");
  EXPECT_TRUE(continued);
}

TEST(Synchronize, WaitForOnTheUIThreadRunsHandOvers) {
  int runs = 0;  // UI thread only
  LambdaThread thread([&](LambdaThread& self) {
    for (int i = 0; i < 3; ++i) self.Sync([&] { ++runs; });
  });
  thread.Resume();
  // Nothing else in this test pumps, so the three runs counted below must come from within
  // WaitFor.
  thread.WaitFor();  // would never return if it only waited
  EXPECT_EQ(runs, 3);
  EXPECT_TRUE(thread.Finished());
  EXPECT_TRUE(TThread::WaitForAllThreads(20000));
}
