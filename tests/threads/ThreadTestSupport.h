// A TThread whose Execute is a lambda, and helpers that run hand-overs on
// the UI thread (the test's main thread) until something has happened.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>

#include "platform/internal.h"
#include "platform/threads.h"
#include "tests/support/TestSupport.h"

namespace threadtest {

class LambdaThread : public platform::TThread {
 public:
  using Body = std::function<void(LambdaThread&)>;
  explicit LambdaThread(Body body, std::atomic<bool>* destroyed = nullptr)
      : TThread(true), body_(std::move(body)), destroyed_(destroyed) {}
  ~LambdaThread() override {
    if (destroyed_) destroyed_->store(true);
  }
  void Sync(const std::function<void()>& method) { Synchronize(method); }
  bool Wait(std::int64_t deadline) { return WaitUntil(deadline); }

 protected:
  void Execute() override { body_(*this); }

 private:
  Body body_;
  std::atomic<bool>* destroyed_;
};

using testsupport::kDeadline;
using testsupport::PumpUntil;

// Waits, without running anything, until done() holds or the deadline.
inline bool WaitUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Forgets work announced earlier, so that the next WaitForHandOver sees only
// what comes after.
inline void ForgetAnnouncedWork() { platform::internal::WaitForUIWork(0); }

// Waits until a thread has queued a hand-over (Synchronize announces it
// after queuing). Nothing else in these tests announces UI work.
inline bool WaitForHandOver() {
  return platform::internal::WaitForUIWork(
      static_cast<int>(std::chrono::milliseconds(kDeadline).count()));
}

}  // namespace threadtest
