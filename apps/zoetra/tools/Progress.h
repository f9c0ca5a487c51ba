// What a long export says while it runs: on a terminal, one line redrawn
// in place (frames done of all, the rate, the time left) at most ten times
// a second; off a terminal nothing. The closing line is the caller's.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zoetra::tools {

class Progress {
 public:
  // live: draw the running line (standard error is a terminal).
  Progress(std::FILE* out, bool live, int total);

  void FrameDone();
  // Clears the running line, so the closing line stands alone.
  void Clear();
  int Done() const { return done_; }
  double Seconds() const;

 private:
  void Draw();

  std::FILE* out_;
  bool live_;
  int total_;
  int done_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

// "0:00:07"
std::string ClockTime(double seconds);

}  // namespace zoetra::tools
