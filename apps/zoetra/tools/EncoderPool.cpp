/*
 * Runs tasks on worker threads and hands their results back in the order of submission. Submit
 * gives each task a sequence number and an empty slot at the back of a queue; a worker takes the
 * oldest task, runs it without the lock and fills the slot of its number. TakeNext waits for the
 * front slot alone, so a task that ends early is held until those before it are taken.
 */
#include "apps/zoetra/tools/EncoderPool.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

namespace zoetra::tools {

// A thread that cannot be had (no memory for its stack, say) leaves the
// pool with those it has; without any, the error goes to the caller.
EncoderPool::EncoderPool(int threads, int capacity) : capacity_(std::max(capacity, 1)) {
  const int count = std::max(threads, 1);
  try {
    threads_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
  } catch (const std::exception&) {
    if (threads_.empty()) throw;
  }
}

EncoderPool::~EncoderPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // The slots are kept, because a running task still writes its result into one.
    tasks_.clear();
  }
  taskQueued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void EncoderPool::Submit(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.emplace_back(firstSlot_ + static_cast<std::int64_t>(slots_.size()), std::move(task));
    slots_.emplace_back();
  }
  taskQueued_.notify_one();
}

int EncoderPool::Pending() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(slots_.size());
}

bool EncoderPool::NextReady() const {
  std::lock_guard lock(mutex_);
  return !slots_.empty() && slots_.front().done;
}

Encoded EncoderPool::TakeNext() {
  std::unique_lock lock(mutex_);
  taskDone_.wait(lock, [this] { return slots_.empty() || slots_.front().done; });
  if (slots_.empty()) return Encoded{{}, "no frame is being encoded"};
  Encoded result = std::move(slots_.front().result);
  slots_.pop_front();
  ++firstSlot_;
  return result;
}

void EncoderPool::Work() {
  for (;;) {
    std::unique_lock lock(mutex_);
    taskQueued_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (stopping_) return;
    auto [sequence, task] = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();

    Encoded result;
    try {
      result = task();
    } catch (const std::bad_alloc&) {
      result = Encoded{{}, "out of memory"};
    } catch (const std::exception& e) {
      result = Encoded{{}, e.what()};
    }

    lock.lock();
    // Looked up after locking again, since TakeNext may have moved firstSlot_ meanwhile: sequence
    // 7 is at index 2 while firstSlot_ is 5, and at index 0 once it is 7. This slot is not done
    // yet, so it cannot have been taken.
    Slot& slot = slots_[static_cast<std::size_t>(sequence - firstSlot_)];
    slot.result = std::move(result);
    slot.done = true;
    lock.unlock();
    taskDone_.notify_all();
  }
}

}  // namespace zoetra::tools
