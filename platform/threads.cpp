// TThread, the hand-over queue to the UI thread, the tick clock, Sleep and
// the thread's own timed wait.
//
// A hand-over lives on the stack of the thread that calls Synchronize; the
// queue holds pointers to them in the order queued. The UI thread takes
// them out one at a time in CheckSynchronize, runs them with the queue
// unlocked and marks them done. Lock order: the queue's mutex, then a
// thread's own mutex; never the other way round.
//
// A TThread created not suspended starts in the base constructor, before
// the derived object is complete; a class whose Execute needs its own
// fields passes createSuspended and calls Resume when it is ready.
#include "platform/threads.h"

#include <sys/prctl.h>

#include <chrono>
#include <deque>
#include <exception>

#include "platform/backend.h"
#include "platform/internal.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

struct HandOver {
  TThread* thread = nullptr;
  const std::function<void()>* method = nullptr;
  std::uint64_t sequence = 0;
  // Set under the queue's mutex, after error; read without it while the
  // thread spins (SpinUntil).
  std::atomic<bool> done{false};
  std::exception_ptr error;
};

// A thread that waits for the other side of a hand-over looks for it a
// little while before it sleeps, when the last wait of its kind was that
// short: at play without a delay each side answers the other within
// microseconds, and a sleep and a wake-up on both sides of every frame
// would cost more than most frames take to draw. A wait that took longer
// (a frame delay, a large picture) sleeps at once. On one processor the
// other side cannot run meanwhile: no spin there.
constexpr auto kSpin = std::chrono::microseconds(50);

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield");
#endif
}

// Whether flag is set, looked at until it is or for kSpin at most.
bool SpinUntil(const std::atomic<bool>& flag) {
  static const bool spin = std::thread::hardware_concurrency() > 1;
  if (!spin) return flag.load(std::memory_order_acquire);
  const auto until = Clock::now() + kSpin;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (flag.load(std::memory_order_acquire)) return true;
      CpuRelax();
    }
    if (Clock::now() >= until) return flag.load(std::memory_order_acquire);
  }
}

// How long the last wait of one kind took, in clock ticks, and whether the
// next one should spin first.
class WaitLength {
 public:
  bool Short() const { return ticks_.load(std::memory_order_relaxed) < kSpinTicks; }
  void Took(Clock::duration length) { ticks_.store(length.count(), std::memory_order_relaxed); }

 private:
  static constexpr Clock::rep kSpinTicks = std::chrono::duration_cast<Clock::duration>(kSpin).count();
  std::atomic<Clock::rep> ticks_{0};
};

struct SyncQueue {
  std::mutex mutex;
  std::condition_variable queued;  // a hand-over was queued or a thread resumed
  std::condition_variable done;    // a hand-over was run or dropped
  std::deque<HandOver*> pending;
  std::uint64_t next_sequence = 0;
  bool running = false;  // a hand-over is running (on the UI thread)
  WaitLength lastRun;    // how long the last hand-over ran
};

SyncQueue& Queue() {
  static SyncQueue& queue = *new SyncQueue;  // never destroyed: see Live()
  return queue;
}

struct LiveCount {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
};

LiveCount& Live() {
  // Never destroyed: a self-deleting thread may still be ending while the
  // process runs its exit handlers.
  static LiveCount& live = *new LiveCount;
  return live;
}

void ThreadStarted() {
  LiveCount& live = Live();
  std::lock_guard lock(live.mutex);
  ++live.count;
}

void ThreadEnded() {
  LiveCount& live = Live();
  std::lock_guard lock(live.mutex);
  --live.count;
  live.changed.notify_all();
}

// Joins are serialised so two WaitFor calls never join the same thread.
std::mutex& JoinMutex() {
  static std::mutex& mutex = *new std::mutex;  // never destroyed: see Live()
  return mutex;
}

// The TThread whose Execute runs on this thread, for Sleep.
thread_local TThread* t_current = nullptr;

struct UIWork {
  std::mutex mutex;
  std::condition_variable announced_cv;
  std::atomic<bool> announced{false};  // set under mutex; spun on without it
  WaitLength lastWait;                 // from a wait's start to its work
};

UIWork& Work() {
  static UIWork& work = *new UIWork;  // never destroyed: see Live()
  return work;
}

// Taken during static initialisation, which runs on the main thread; so the
// main thread is the UI thread, whatever thread asks first.
[[maybe_unused]] const std::thread::id g_ui_thread = internal::UIThreadId();

}  // namespace

namespace internal {

std::thread::id UIThreadId() {
  static const std::thread::id id = std::this_thread::get_id();
  return id;
}

void NotifyUIWork() {
  UIWork& work = Work();
  {
    std::lock_guard lock(work.mutex);
    work.announced = true;
  }
  work.announced_cv.notify_all();
  if (DisplayBackend* backend = CurrentDisplayBackend()) backend->Wake();
}

bool WaitForUIWork(int timeoutMs) {
  UIWork& work = Work();
  if (timeoutMs <= 0) return work.announced.exchange(false);
  const Clock::time_point start = Clock::now();
  if (!(work.lastWait.Short() && SpinUntil(work.announced))) {
    std::unique_lock lock(work.mutex);
    work.announced_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return work.announced.load(); });
  }
  work.lastWait.Took(Clock::now() - start);
  return work.announced.exchange(false);
}

}  // namespace internal

TThread::TThread(bool createSuspended) {
  suspended_ = true;
  if (!createSuspended) Resume();
}

TThread::~TThread() {
  bool running;
  {
    std::lock_guard lock(mutex_);
    running = thread_.joinable();
  }
  if (!running) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    return;
  }
  // Deleted while it runs: make sure it cannot wait for the UI thread or a
  // Resume that will never come, then wait for it.
  Abandon();
  std::lock_guard join(JoinMutex());
  if (thread_.joinable()) thread_.join();
}

void TThread::Resume() {
  {
    std::lock_guard lock(mutex_);
    suspended_ = false;
    if (!started_) {
      started_ = true;
      ThreadStarted();
      // Run takes mutex_ first, so it never sees thread_ unassigned.
      thread_ = std::thread([this] { Run(); });
      return;
    }
    state_changed_.notify_all();
  }
  // A hand-over this thread queued before its Suspend may run now.
  SyncQueue& queue = Queue();
  {
    std::lock_guard lock(queue.mutex);
    if (queue.pending.empty()) return;
  }
  queue.queued.notify_all();
  internal::NotifyUIWork();
}

void TThread::Suspend() {
  std::lock_guard lock(mutex_);
  if (abandoned_.load()) return;
  suspended_ = true;
  state_changed_.notify_all();  // a WaitUntil stops where it is
}

void TThread::Terminate() {
  std::lock_guard lock(mutex_);
  terminated_.store(true);
  state_changed_.notify_all();
}

bool TThread::Suspended() const {
  std::lock_guard lock(mutex_);
  return suspended_;
}

void TThread::Abandon() {
  {
    // All under mutex_: Run takes it before a FreeOnTerminate thread deletes
    // itself, so the object lives until this block ends.
    std::lock_guard lock(mutex_);
    abandoned_.store(true);
    terminated_.store(true);
    suspended_ = false;
    if (!started_) {
      started_ = true;
      ThreadStarted();
      thread_ = std::thread([this] { Run(); });
    } else {
      state_changed_.notify_all();
    }
  }
  // From here on the thread may run out and delete itself: only the
  // pointer's value is used. A thread with a hand-over queued is still
  // blocked in Synchronize, and it cannot queue another one now.
  const TThread* self = this;
  SyncQueue& queue = Queue();
  {
    std::lock_guard lock(queue.mutex);
    std::erase_if(queue.pending, [self](HandOver* handOver) {
      if (handOver->thread != self) return false;
      handOver->done = true;
      return true;
    });
  }
  queue.done.notify_all();
}

void TThread::WaitFor() {
  {
    std::lock_guard lock(mutex_);
    if (!started_ || thread_.get_id() == std::this_thread::get_id()) return;
  }
  // On the UI thread, keep running hand-overs: the thread may be waiting for
  // one before it can end.
  if (IsUIThread()) {
    while (!finished_.load()) CheckSynchronize(1);
  }
  std::lock_guard join(JoinMutex());
  if (thread_.joinable()) thread_.join();
}

int TThread::LiveThreads() {
  LiveCount& live = Live();
  std::lock_guard lock(live.mutex);
  return live.count;
}

bool TThread::WaitForAllThreads(int timeoutMs) {
  LiveCount& live = Live();
  std::unique_lock lock(live.mutex);
  return live.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return live.count == 0; });
}

void TThread::Run() {
  { std::lock_guard lock(mutex_); }  // thread_ is assigned
  t_current = this;
  // The kernel may let a timed wait run late by the thread's timer slack
  // (50 us by default); a frame wait wants its deadline, not a later one.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  try {
    Execute();
  } catch (...) {
    // An exception ends Execute; the thread still ends normally.
  }
  try {
    DoTerminate();
  } catch (...) {
  }
  t_current = nullptr;
  if (FreeOnTerminate) {
    { std::lock_guard lock(mutex_); }  // let a Resume or Suspend in progress finish
    thread_.detach();
    delete this;
  } else {
    finished_.store(true);
  }
  ThreadEnded();
}

void TThread::WaitWhileSuspended() {
  std::unique_lock lock(mutex_);
  state_changed_.wait(lock, [this] { return !suspended_ || abandoned_.load(); });
}

bool TThread::WaitUntil(std::int64_t deadline) {
  const Clock::time_point until{std::chrono::microseconds(deadline)};
  std::unique_lock lock(mutex_);
  for (;;) {
    state_changed_.wait(lock, [this] { return !suspended_ || abandoned_.load(); });
    if (terminated_.load()) return false;
    if (Clock::now() >= until) return true;
    // Woken early (a Suspend, a Resume, or for no reason): look again.
    state_changed_.wait_until(lock, until);
  }
}

void TThread::Synchronize(const std::function<void()>& method) {
  if (IsUIThread()) {
    method();
    return;
  }
  if (abandoned_.load()) return;
  WaitWhileSuspended();

  HandOver handOver;
  handOver.thread = this;
  handOver.method = &method;
  SyncQueue& queue = Queue();
  {
    std::lock_guard lock(queue.mutex);
    // Abandon drops queued hand-overs under this lock; checking here closes
    // the gap between the check above and the push.
    if (abandoned_.load()) return;
    handOver.sequence = queue.next_sequence++;
    queue.pending.push_back(&handOver);
  }
  queue.queued.notify_all();
  internal::NotifyUIWork();

  if (!(queue.lastRun.Short() && SpinUntil(handOver.done))) {
    std::unique_lock lock(queue.mutex);
    queue.done.wait(lock, [&] { return handOver.done.load(); });
  }
  if (handOver.error) std::rethrow_exception(handOver.error);
}

namespace {

// The first queued hand-over, older than `limit`, whose thread is not
// held (suspended or abandoned). Queue mutex held.
HandOver* FirstRunnable(SyncQueue& queue, std::uint64_t limit,
                        bool (*held)(const TThread&)) {
  for (HandOver* handOver : queue.pending) {
    if (handOver->sequence >= limit) break;
    if (!held(*handOver->thread)) return handOver;
  }
  return nullptr;
}

// Runs one hand-over with the queue unlocked; the exception it throws goes
// back to the thread that handed it over.
void RunHandOver(SyncQueue& queue, std::unique_lock<std::mutex>& lock,
                 HandOver* handOver) {
  std::erase(queue.pending, handOver);
  queue.running = true;
  lock.unlock();
  std::exception_ptr error;
  const Clock::time_point start = Clock::now();
  try {
    (*handOver->method)();
  } catch (...) {
    error = std::current_exception();
  }
  queue.lastRun.Took(Clock::now() - start);
  lock.lock();
  queue.running = false;
  handOver->error = error;
  handOver->done = true;
  queue.done.notify_all();
}

}  // namespace

bool CheckSynchronize(int timeoutMs) {
  if (!IsUIThread()) return false;
  SyncQueue& queue = Queue();
  std::unique_lock lock(queue.mutex);
  // Called from inside a hand-over: hand-overs never nest.
  if (queue.running) return false;

  // Friend access: a thread's suspension flag, read under its own mutex. An
  // abandoned thread's hand-over is about to be dropped: never run it.
  auto held = [](const TThread& thread) {
    std::lock_guard threadLock(thread.mutex_);
    return thread.suspended_ || thread.abandoned_.load();
  };
  constexpr std::uint64_t kAny = UINT64_MAX;
  HandOver* next = FirstRunnable(queue, kAny, held);
  if (!next && timeoutMs > 0) {
    queue.queued.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      next = FirstRunnable(queue, kAny, held);
      return next != nullptr;
    });
  }
  if (!next) return false;

  // Run what is queued now; what threads queue meanwhile waits for the next
  // call, so a thread that hands over in a tight loop cannot keep us here.
  const std::uint64_t limit = queue.next_sequence;
  while (next) {
    RunHandOver(queue, lock, next);
    next = FirstRunnable(queue, limit, held);
  }
  return true;
}

bool IsUIThread() { return std::this_thread::get_id() == internal::UIThreadId(); }

DWORD GetTickCount() {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      Clock::now().time_since_epoch());
  return static_cast<DWORD>(static_cast<std::uint64_t>(now.count()));
}

std::int64_t GetTickMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             Clock::now().time_since_epoch())
      .count();
}

void Sleep(DWORD milliseconds) {
  TThread* self = t_current;
  if (self) self->WaitWhileSuspended();
  if (milliseconds == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    if (self) self->WaitWhileSuspended();
  }
}

}  // namespace platform
