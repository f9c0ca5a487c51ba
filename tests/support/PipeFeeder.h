// A pipe fed by a thread of its own, for tests of files read as a stream:
// a host names its read end as /proc/self/fd/N, as it would /dev/stdin.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace testsupport {

// A pipe fed by a thread of its own; it writes `bytes`, then (when
// endless) zeros until the pipe is closed on the other side.
class Feeder {
 public:
  Feeder(std::string bytes, bool endless) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_ = fds[0];
    ::signal(SIGPIPE, SIG_IGN);  // a reader that goes ends the writer at once
    writer_ = std::thread([bytes = std::move(bytes), endless, fd = fds[1]] {
      bool open = WriteAll(fd, bytes);
      const std::string zeros(4096, '\0');
      while (open && endless) open = WriteAll(fd, zeros);
      ::close(fd);
    });
  }
  ~Feeder() {
    CloseReadEnd();
    writer_.join();
  }
  // The path through which the read end opens again, as a host names it.
  std::string Path() const { return "/proc/self/fd/" + std::to_string(read_); }
  int ReadEnd() const { return read_; }
  void CloseReadEnd() {
    if (read_ >= 0) ::close(read_);
    read_ = -1;
  }

 private:
  static bool WriteAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  int read_ = -1;
  std::thread writer_;
};

}  // namespace testsupport
