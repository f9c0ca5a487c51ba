/*
 * Counts finished frames and, when live, redraws one status line in place. FrameDone decides
 * whether a redraw is due, Draw works out rate and time left from the average since construction,
 * and Clear wipes the line.
 */
#include "apps/zoetra/tools/Progress.h"

#include <algorithm>
#include <cmath>

namespace zoetra::tools {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRedraw = std::chrono::milliseconds(100);

}  // namespace

std::string ClockTime(double seconds) {
  // Rounded before the split, so 59.6 gives 0:01:00, not 0:00:60; negative times become 0:00:00.
  const long long whole = std::llround(std::max(seconds, 0.0));
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                whole % 60);
  return text;
}

Progress::Progress(std::FILE* out, bool live, int total)
    : out_(out), live_(live), total_(total), start_(Clock::now()), lastDraw_(start_) {}

double Progress::Seconds() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

// Frames count even when not live. The last frame is drawn however recent the previous redraw.
void Progress::FrameDone() {
  ++done_;
  if (!live_) return;
  // The first frame is drawn at once, so even a short export shows a line.
  if (drawn_ && Clock::now() - lastDraw_ < kRedraw && done_ < total_) return;
  Draw();
}

void Progress::Draw() {
  const double seconds = Seconds();
  const double rate = seconds > 0 ? done_ / seconds : 0.0;
  // 50 of 200 frames in 10 s is 5 a second, so 150 / 5 leaves 0:00:30.
  const std::string left = rate > 0 ? ClockTime((total_ - done_) / rate) : "-:--:--";
  // "\033[K" clears what a longer line before left behind.
  std::fprintf(out_, "\rframe %d of %d, %.1f frames/s, %s left\033[K", done_, total_, rate,
               left.c_str());
  std::fflush(out_);
  drawn_ = true;
  lastDraw_ = Clock::now();
}

void Progress::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", out_);
  drawn_ = false;
}

}  // namespace zoetra::tools
