// One X display, one test at a time: a window of one test must not lie
// over the window another test reads back. The window tests and the
// program's tests that open a window take the same turn.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace windowtest {

// Holds the turn of $DISPLAY while it lives.
class DisplayTurn {
 public:
  DisplayTurn() {
    std::string name = "/tmp/zoetra-window-tests";
    for (char c : std::string(std::getenv("DISPLAY")))
      name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    fd_ = ::open((name + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~DisplayTurn() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
  }
  DisplayTurn(const DisplayTurn&) = delete;
  DisplayTurn& operator=(const DisplayTurn&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace windowtest
