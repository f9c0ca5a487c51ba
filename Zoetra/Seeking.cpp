// Stepping and seeking. The decoder only goes forward: a move back goes on
// around the animation's ring until it reaches the frame wanted. The frames
// in between are rendered but not painted.
#include "Zoetra/Zoetra.h"

// Moves a stopped animation by rendering forward and keeps the frame and loop counters in step.
// GoToFrame renders without setting CurrentFrame, so its callers store the target afterwards. With
// 10 frames, going from 7 to 3 takes 10 - 7 + 3 = 6 renders. Painting comes last, because the
// host's OnPaint may close the file or delete the control.
void TZoetra::GoToFrame(std::int32_t target) {
  if (!Stopped()) return;
  const std::int32_t current = CurrentFrame;
  if (target > current) {
    for (std::int32_t i = current; i < target; ++i) RenderNextFrame();
  } else if (target < current) {
    const std::int32_t renders = FlicFrames - current + target;
    for (std::int32_t i = 0; i < renders; ++i) {
      RenderNextFrame();
      CurrentLoop = 1;
    }
  }
}

void TZoetra::Step() {
  if (!Stopped()) return;
  ++CurrentFrame;
  if (CurrentFrame > static_cast<std::int32_t>(FlicFrames)) {
    CurrentFrame = 1;
    ++CurrentLoop;
  }
  RenderNextFrame();
  PaintFrame();
}

void TZoetra::Back() {
  if (!Stopped()) return;
  std::int32_t target = CurrentFrame - 1;
  if (target < 1) {
    // From frame 1 of loop 3 this goes to the last frame of loop 2; in loop 1 it stays on frame 1
    // and just paints.
    if (CurrentLoop > 1) {
      target = FlicFrames;
      --CurrentLoop;
    } else {
      target = 1;
    }
  }
  GoToFrame(target);
  CurrentFrame = target;
  PaintFrame();
}

void TZoetra::Next() {
  if (!Stopped()) return;
  GoToFrame(FlicFrames);
  CurrentFrame = FlicFrames;
  CurrentLoop = 1;
  PaintFrame();
}

void TZoetra::Previous() {
  if (!Stopped()) return;
  GoToFrame(1);
  CurrentFrame = 1;
  CurrentLoop = 1;
  PaintFrame();
}

std::int32_t TZoetra::GetCurrentFrame() const { return Opened ? CurrentFrame : 0; }

void TZoetra::SetCurrentFrame(std::int32_t value) {
  if (!Stopped() || value < 1 || value > static_cast<std::int32_t>(FlicFrames)) return;
  GoToFrame(value);
  CurrentFrame = value;
  PaintFrame();
}

std::int32_t TZoetra::GetCurrentLoop() const { return Opened ? CurrentLoop : 0; }

void TZoetra::SetCurrentLoop(std::int32_t value) {
  // Only the counter changes; no frame is rendered or painted.
  if (Stopped() && value > 0) CurrentLoop = value;
}
