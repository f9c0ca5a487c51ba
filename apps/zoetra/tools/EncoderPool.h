// A small pool of encoder threads whose results come back in the order the
// work was handed in. The caller (the thread that decodes) submits one task
// a frame and takes results as they are ready; at most `capacity` tasks are
// queued, running or waiting to be taken, so memory stays bounded.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zoetra::tools {

struct Encoded {
  std::vector<std::uint8_t> bytes;
  std::string error;  // empty: encoded
  std::size_t mark = 0;  // a place in bytes the writer fills in (a GIF frame's delay)
};

class EncoderPool {
 public:
  using Task = std::function<Encoded()>;

  // threads and capacity are at least 1; capacity at least threads is
  // what keeps every thread busy. Fewer threads run when no more can be
  // started; none throws std::system_error.
  EncoderPool(int threads, int capacity);
  // Drops the tasks not started, waits for the running ones.
  ~EncoderPool();
  EncoderPool(const EncoderPool&) = delete;
  EncoderPool& operator=(const EncoderPool&) = delete;

  // Queues a task; only while !Full(). A task that throws gives a result
  // whose error is the exception's text.
  void Submit(Task task);
  // Tasks submitted and not yet taken.
  int Pending() const;
  bool Full() const { return Pending() >= capacity_; }
  // True when the oldest task not yet taken has finished.
  bool NextReady() const;
  // Waits for the oldest task not yet taken and returns its result; only
  // while Pending() > 0.
  Encoded TakeNext();

 private:
  struct Slot {
    bool done = false;
    Encoded result;
  };
  void Work();

  const int capacity_;
  mutable std::mutex mutex_;
  std::condition_variable taskQueued_;
  std::condition_variable taskDone_;
  std::deque<std::pair<std::int64_t, Task>> tasks_;  // sequence number, task
  std::deque<Slot> slots_;                            // from sequence firstSlot_
  std::int64_t firstSlot_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zoetra::tools
