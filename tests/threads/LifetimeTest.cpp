// Starting, ending and deleting threads; Terminate across threads.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "ThreadTestSupport.h"
#include "platform/threads.h"

using platform::TThread;
using threadtest::LambdaThread;
using threadtest::PumpUntil;
using threadtest::WaitUntil;

TEST(ThreadLifetime, CreatedSuspendedRunsOnlyAfterResume) {
  std::atomic<bool> ran{false};
  LambdaThread thread([&](LambdaThread&) { ran = true; });
  EXPECT_TRUE(thread.Suspended());
  // A suspended thread is not counted as live; it joins the count through Resume.
  EXPECT_EQ(TThread::LiveThreads(), 0);
  EXPECT_FALSE(ran);

  thread.Resume();
  // Waiting first makes the checks below certain, because the body has ended by the time WaitFor
  // returns.
  thread.WaitFor();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(thread.Finished());
  EXPECT_EQ(TThread::LiveThreads(), 0);
}

TEST(ThreadLifetime, FreeOnTerminateDeletesTheObject) {
  std::atomic<bool> destroyed{false};
  bool handedOver = false;  // UI thread only
  auto* thread = new LambdaThread(
      [&](LambdaThread& self) { self.Sync([&] { handedOver = true; }); },
      &destroyed);
  thread->FreeOnTerminate = true;
  thread->Resume();  // the last use of the object
  // The closure given to Sync has to run on this thread, so the wait must keep pumping. Blocking
  // here instead would leave the worker waiting for its turn. The thread object may be gone at any
  // time, so only the separate flag is consulted.
  EXPECT_TRUE(PumpUntil([&] { return destroyed.load(); }));
  EXPECT_TRUE(handedOver);
  // The destructor's flag may be seen before the thread has left the live count, hence a second
  // wait.
  EXPECT_TRUE(TThread::WaitForAllThreads(20000));
  EXPECT_EQ(TThread::LiveThreads(), 0);
}

TEST(ThreadLifetime, LiveThreadsCountsRunningThreads) {
  std::atomic<bool> release{false};
  LambdaThread a([&](LambdaThread&) { WaitUntil([&] { return release.load(); }); });
  LambdaThread b([&](LambdaThread&) { WaitUntil([&] { return release.load(); }); });
  a.Resume();
  b.Resume();
  EXPECT_EQ(TThread::LiveThreads(), 2);
  // Both bodies are held until release is set, so the 10 ms wait has to run out and report false.
  EXPECT_FALSE(TThread::WaitForAllThreads(10));
  release = true;
  EXPECT_TRUE(TThread::WaitForAllThreads(20000));
  // Both objects live on the stack, so each thread is waited for before its object is destroyed.
  a.WaitFor();
  b.WaitFor();
}

TEST(ThreadLifetime, ExceptionInExecuteEndsTheThreadNormally) {
  std::atomic<bool> destroyed{false};
  auto* thread = new LambdaThread(
      [](LambdaThread&) { throw std::runtime_error("decoder fault"); }, &destroyed);
  thread->FreeOnTerminate = true;
  thread->Resume();
  // An exception that escaped from a thread's entry function would end the whole process; reaching
  // a count of zero shows that it was caught and that the cleanup still ran.
  EXPECT_TRUE(TThread::WaitForAllThreads(20000));
  EXPECT_TRUE(destroyed);
}

TEST(ThreadLifetime, DoTerminateRunsAfterExecute) {
  class Ordered : public TThread {
   public:
    Ordered() : TThread(true) {}
    // Each hook takes the next number from this counter, so Execute gets 0 and DoTerminate 1. A
    // value left at -1 would mean that the hook did not run.
    std::atomic<int> step{0};
    int executeStep = -1;
    int terminateStep = -1;

   protected:
    void Execute() override { executeStep = step++; }
    void DoTerminate() override { terminateStep = step++; }
  };
  Ordered thread;
  thread.Resume();
  thread.WaitFor();
  EXPECT_EQ(thread.executeStep, 0);
  EXPECT_EQ(thread.terminateStep, 1);
}

TEST(ThreadLifetime, TerminatedIsSeenByTheThread) {
  std::atomic<bool> looping{false};
  LambdaThread thread([&](LambdaThread& self) {
    while (!self.Terminated()) {
      looping = true;
      platform::Sleep(0);
    }
  });
  thread.Resume();
  // Waits until the loop has been entered; a Terminate that came earlier could end the thread
  // without the loop ever seeing the change.
  ASSERT_TRUE(WaitUntil([&] { return looping.load(); }));
  EXPECT_FALSE(thread.Terminated());
  // This is only a request: the body ends because it polls Terminated(), and WaitFor below relies
  // on that.
  thread.Terminate();
  EXPECT_TRUE(thread.Terminated());
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
}
