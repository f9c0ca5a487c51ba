// The fuzzer's input as files the control opens by name (through
// /proc/self/fd): a regular file in memory, or a pipe that holds it, so
// both roads of Open's reading run.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzinput {

inline bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

class MemoryFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size) : fd_(memfd_create("flic", MFD_CLOEXEC)) {
    if (fd_ >= 0 && !WriteAll(fd_, data, size)) Close();
  }
  ~MemoryFile() { Close(); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  bool Ok() const { return fd_ >= 0; }
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_;
};

// A pipe whose writer has written everything and gone; inputs longer than
// the pipe can hold get none (Ok() false).
class Pipe {
 public:
  Pipe(const std::uint8_t* data, std::size_t size) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const int capacity = fcntl(fds[1], F_GETPIPE_SZ);
    if (capacity >= 0 && size <= static_cast<std::size_t>(capacity) && WriteAll(fds[1], data, size))
      read_ = fds[0];
    else
      close(fds[0]);
    close(fds[1]);
  }
  ~Pipe() {
    if (read_ >= 0) close(read_);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool Ok() const { return read_ >= 0; }
  std::string Path() const { return "/proc/self/fd/" + std::to_string(read_); }

 private:
  int read_ = -1;
};

}  // namespace fuzzinput
