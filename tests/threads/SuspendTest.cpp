// Cooperative suspension, Resume and Abandon.
#include <gtest/gtest.h>

#include <atomic>

#include "ThreadTestSupport.h"
#include "platform/threads.h"

using platform::CheckSynchronize;
using platform::DWORD;
using platform::TThread;
using threadtest::ForgetAnnouncedWork;
using threadtest::LambdaThread;
using threadtest::PumpUntil;
using threadtest::WaitForHandOver;

namespace {

// A fixed number of chances for a wrongly runnable hand-over to run.
void PumpIdle() {
  // The results of CheckSynchronize are ignored here, so a hand-over that does run shows only in
  // the flags or counters the caller checks afterwards.
  for (int i = 0; i < 200; ++i) CheckSynchronize(1);
}

}  // namespace

// Only hand-overs change the counter, and they run while this thread pumps, so a plain int is
// enough.
TEST(Suspend, StopsHandOversUntilResume) {
  int counter = 0;  // UI thread only
  LambdaThread thread([&](LambdaThread& self) {
    while (!self.Terminated()) {
      self.Sync([&] { ++counter; });
      platform::Sleep(0);
    }
  });
  thread.Resume();
  // Wait until the loop is really handing over; otherwise the frozen counter below would prove
  // nothing.
  ASSERT_TRUE(PumpUntil([&] { return counter >= 5; }));

  thread.Suspend();
  EXPECT_TRUE(thread.Suspended());
  const int frozen = counter;
  PumpIdle();
  EXPECT_EQ(counter, frozen);

  thread.Resume();
  EXPECT_FALSE(thread.Suspended());
  // Counted from the frozen value: if it stopped at 5, the counter must reach 10. A fixed limit of
  // 5 would already hold.
  EXPECT_TRUE(PumpUntil([&] { return counter >= frozen + 5; }));
  thread.Terminate();
  thread.WaitFor();
}

TEST(Suspend, HandOverQueuedBeforeSuspendWaitsForResume) {
  bool ran = false;  // UI thread only
  LambdaThread thread([&](LambdaThread& self) { self.Sync([&] { ran = true; }); });
  // An announcement left from earlier work would let WaitForHandOver return before this thread has
  // queued anything.
  ForgetAnnouncedWork();
  thread.Resume();
  ASSERT_TRUE(WaitForHandOver());

  thread.Suspend();
  // False although a hand-over is known to be queued: it is held back, not run.
  EXPECT_FALSE(CheckSynchronize(50));
  PumpIdle();
  EXPECT_FALSE(ran);

  thread.Resume();
  EXPECT_TRUE(PumpUntil([&] { return ran; }));
  thread.WaitFor();
}

// Sleep is a suspension point too: suspended from inside its hand-over, the
// thread must stop in the Sleep that follows and not get past it.
class SuspendInSleep : public testing::TestWithParam<DWORD> {};

TEST_P(SuspendInSleep, BlocksUntilResume) {
  const DWORD ms = GetParam();
  std::atomic<bool> pastSleep{false};
  bool ran = false;
  LambdaThread thread([&](LambdaThread& self) {
    // Suspend is called on the UI thread while the worker still waits in Sync, so the suspension
    // is in place before the worker can reach Sleep.
    self.Sync([&] {
      ran = true;
      self.Suspend();
    });
    platform::Sleep(ms);
    pastSleep = true;
  });
  thread.Resume();
  ASSERT_TRUE(PumpUntil([&] { return ran; }));
  PumpIdle();
  EXPECT_FALSE(pastSleep);

  thread.Resume();
  thread.WaitFor();
  EXPECT_TRUE(pastSleep);
}

// A zero Sleep and one with a real duration must both stop the thread.
INSTANTIATE_TEST_SUITE_P(Durations, SuspendInSleep, testing::Values(0u, 2u));

TEST(Abandon, DropsQueuedHandOverAndLaterOnes) {
  bool ranFirst = false;   // UI thread only
  bool ranSecond = false;  // UI thread only
  std::atomic<bool> pastFirst{false};
  LambdaThread thread([&](LambdaThread& self) {
    self.Sync([&] { ranFirst = true; });
    pastFirst = true;
    self.Sync([&] { ranSecond = true; });
  });
  ForgetAnnouncedWork();
  thread.Resume();
  ASSERT_TRUE(WaitForHandOver());
  // Suspended with its hand-over still queued, so Abandon has to lift the suspension as well as
  // drop the work.
  thread.Suspend();

  thread.Abandon();
  EXPECT_TRUE(thread.Abandoned());
  EXPECT_TRUE(thread.Terminated());
  EXPECT_FALSE(thread.Suspended());
  // WaitFor runs hand-overs on the UI thread, so flags still false after it show that both were
  // dropped, not merely left unpumped. The first Sync did return, as pastFirst shows.
  thread.WaitFor();
  PumpIdle();
  EXPECT_TRUE(pastFirst);
  EXPECT_FALSE(ranFirst);
  EXPECT_FALSE(ranSecond);
}

// The thread is on the heap because it frees itself. The destroyed flag lives in the test, so it
// can still be read once the object is gone.
TEST(Abandon, EndsAThreadSuspendedInItsWait) {
  int frames = 0;       // UI thread only
  bool ranDone = false;  // UI thread only
  std::atomic<bool> destroyed{false};
  auto* thread = new LambdaThread(
      [&](LambdaThread& self) {
        while (!self.Terminated()) {
          self.Sync([&] { ++frames; });
          platform::Sleep(0);
        }
        self.Sync([&] { ranDone = true; });
      },
      &destroyed);
  thread->FreeOnTerminate = true;
  thread->Resume();
  ASSERT_TRUE(PumpUntil([&] { return frames >= 3; }));
  thread->Suspend();
  PumpIdle();
  const int frozen = frames;

  thread->Abandon();  // the last use of the object: it deletes itself
  EXPECT_TRUE(PumpUntil([&] { return destroyed.load(); }));
  // The flag is set in LambdaThread's destructor, before its TThread base is destroyed, so the
  // flag alone does not show that the thread has completely ended.
  EXPECT_TRUE(TThread::WaitForAllThreads(20000));
  EXPECT_EQ(frames, frozen);
  EXPECT_FALSE(ranDone);
}

TEST(Abandon, SuspendAfterAbandonDoesNotStopIt) {
  LambdaThread thread([](LambdaThread& self) {
    while (!self.Terminated()) platform::Sleep(0);
    // A suspension point that is reached even if the loop ends without a single pass. Were the
    // late Suspend to take effect, the thread would stop here and WaitFor would not return.
    platform::Sleep(0);
  });
  thread.Resume();
  thread.Abandon();
  thread.Suspend();
  EXPECT_FALSE(thread.Suspended());
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
}
