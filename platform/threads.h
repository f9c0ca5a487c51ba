// Threads with hand-over to the UI thread, the tick clock and Sleep.
//
// The UI thread is the thread that constructed Application (the main
// thread). Synchronize queues a call for it and blocks until it has run;
// hand-overs run one at a time, in the order queued, inside
// CheckSynchronize (which ProcessMessages and GetMessage call). Called on
// the UI thread itself, Synchronize runs the call at once.
//
// Suspension is cooperative: Suspend takes effect where the thread next
// calls Synchronize, Sleep or WaitUntil, and blocks it there until Resume.
// A hand-over that a suspended thread queued before it was suspended is not
// run until it is resumed. Abandon drops every hand-over of the thread for good
// (queued ones and later ones return without running), terminates it and
// lets it run out.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/export.h"
#include "platform/types.h"

namespace platform {

class ZOETRA_API TThread {
 public:
  explicit TThread(bool createSuspended);
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts a thread created suspended, or ends a Suspend.
  void Resume();
  void Suspend();
  bool Suspended() const;
  // Also ends a WaitUntil under way at once.
  void Terminate();
  bool Terminated() const { return terminated_.load(); }
  void Abandon();
  bool Abandoned() const { return abandoned_.load(); }

  // When set before the thread ends, the thread deletes its object after
  // Execute and DoTerminate have returned; nothing may use it afterwards.
  bool FreeOnTerminate = false;

  // Waits until Execute has returned (not for a FreeOnTerminate thread).
  void WaitFor();
  bool Finished() const { return finished_.load(); }

  // Threads that have started and not yet ended, in the whole process.
  static int LiveThreads();
  // Waits up to timeoutMs for LiveThreads() to reach 0; true when it did.
  static bool WaitForAllThreads(int timeoutMs);

 protected:
  virtual void Execute() = 0;
  virtual void DoTerminate() {}
  void Synchronize(const std::function<void()>& method);
  // Sleeps until GetTickMicroseconds() reaches deadline (at once when it
  // already has). Terminate and Abandon end the wait at once; a Suspend
  // wakes it and holds the thread there until Resume, after which it goes
  // on waiting for the same deadline. True when the deadline was reached,
  // false when the thread was terminated. Only from the thread's own
  // Execute.
  bool WaitUntil(std::int64_t deadline);

 private:
  void Run();
  void WaitWhileSuspended();
  friend void Sleep(DWORD milliseconds);
  friend bool CheckSynchronize(int timeoutMs);

  std::thread thread_;
  mutable std::mutex mutex_;
  // Signalled whenever suspended_, terminated_ or abandoned_ changes.
  std::condition_variable state_changed_;
  bool started_ = false;
  bool suspended_ = false;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> abandoned_{false};
  std::atomic<bool> finished_{false};
};

// Runs the pending hand-overs of threads that are not suspended, one at a
// time, in order; waits up to timeoutMs for the first one when there is
// none. Only on the UI thread (elsewhere it returns false). True when it ran
// at least one.
ZOETRA_API bool CheckSynchronize(int timeoutMs = 0);
ZOETRA_API bool IsUIThread();

// Milliseconds from the monotonic clock, 32 bits, wrapping.
ZOETRA_API DWORD GetTickCount();
// Microseconds from the same clock, 64 bits (it does not wrap).
ZOETRA_API std::int64_t GetTickMicroseconds();
// Sleep(0) gives up the time slice. Called by a TThread, it is also where a
// Suspend takes effect.
ZOETRA_API void Sleep(DWORD milliseconds);

}  // namespace platform
