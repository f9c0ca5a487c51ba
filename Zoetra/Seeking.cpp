// Stepping and seeking. The decoder only goes forward: a move back goes on
// around the animation's ring until it reaches the frame wanted. The frames
// in between are rendered but not painted; once they repeat, whole rounds
// of them that would leave all as it was are passed.
#include "Zoetra/Zoetra.h"

void TZoetra::RenderFrames(std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    // Never all of them: a round is left to render.
    i += static_cast<std::int32_t>(Flic.Replay.PassRounds(count - i));
    RenderNextFrame();
  }
}

void TZoetra::GoToFrame(std::int32_t target) {
  if (!Stopped()) return;
  const std::int32_t current = Transport.CurrentFrame;
  if (target > current) {
    RenderFrames(target - current);
  } else if (target < current) {
    RenderFrames(Flic.Header.frames - current + target);
    Transport.CurrentLoop = 1;
  }
}

void TZoetra::Step() {
  if (!Stopped()) return;
  ++Transport.CurrentFrame;
  if (Transport.CurrentFrame > static_cast<std::int32_t>(Flic.Header.frames)) {
    Transport.CurrentFrame = 1;
    ++Transport.CurrentLoop;
  }
  RenderNextFrame();
  PaintFrame();
}

void TZoetra::Back() {
  if (!Stopped()) return;
  std::int32_t target = Transport.CurrentFrame - 1;
  if (target < 1) {
    if (Transport.CurrentLoop > 1) {
      target = Flic.Header.frames;
      --Transport.CurrentLoop;
    } else {
      target = 1;
    }
  }
  GoToFrame(target);
  Transport.CurrentFrame = target;
  PaintFrame();
}

void TZoetra::Next() {
  if (!Stopped()) return;
  GoToFrame(Flic.Header.frames);
  Transport.CurrentFrame = Flic.Header.frames;
  Transport.CurrentLoop = 1;
  PaintFrame();
}

void TZoetra::Previous() {
  if (!Stopped()) return;
  GoToFrame(1);
  Transport.CurrentFrame = 1;
  Transport.CurrentLoop = 1;
  PaintFrame();
}

std::int32_t TZoetra::GetCurrentFrame() const { return Flic.Opened ? Transport.CurrentFrame : 0; }

void TZoetra::SetCurrentFrame(std::int32_t value) {
  if (!Stopped() || value < 1 || value > static_cast<std::int32_t>(Flic.Header.frames)) return;
  GoToFrame(value);
  Transport.CurrentFrame = value;
  PaintFrame();
}

std::int32_t TZoetra::GetCurrentLoop() const { return Flic.Opened ? Transport.CurrentLoop : 0; }

void TZoetra::SetCurrentLoop(std::int32_t value) {
  if (Stopped() && value > 0) Transport.CurrentLoop = value;
}
