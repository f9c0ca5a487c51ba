// The demo animation: what `zoetra play` shows when it is given no file,
// so a newcomer sees the control work at once. The build writes it beside
// the program (demo_writer/); the player writes it itself when it is not
// there.
//
// 320 x 200, 75 frames of 40 ms (3 s a loop) and the ring frame: a shaded
// ball bouncing over a field of rings under the word ZOETRA, and a bar that
// fills along the bottom. Frame 1 is COLOR_256 + BYTE_RUN; the others are
// DELTA_FLC, which skips the lines the ball leaves alone; frame 38 brings
// a second palette (the colours turn from dusk to sea); the ring frame goes
// back to frame 1's picture and palette.
#pragma once

#include <string>

#include "flic/Writer.h"

namespace zoetra::app {

constexpr int kDemoWidth = 320;
constexpr int kDemoHeight = 200;
constexpr int kDemoFrames = 75;
constexpr int kDemoPaletteFrame = 38;  // the frame that changes the palette

zoetra::flic::Bytes DemoAnimation();

// Writes the demo to path: "" when it was written, else what went wrong.
std::string WriteDemoAnimation(const std::string& path);

// The demo written to a scratch file of its own, removed when the object
// goes; throws std::runtime_error when it cannot be written.
class ScratchDemo {
 public:
  ScratchDemo();
  ~ScratchDemo();
  ScratchDemo(const ScratchDemo&) = delete;
  ScratchDemo& operator=(const ScratchDemo&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace zoetra::app
