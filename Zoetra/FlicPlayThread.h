// The play thread: keeps time only. For every frame it hands PaintFlic to
// the UI thread and waits for it; everything that touches the control runs
// there. It works on copies of the control's settings, taken at Play.
#pragma once

#include <cstdint>

#include "platform/threads.h"

class TZoetra;

class TFlicPlayThread : public platform::TThread {
 public:
  TFlicPlayThread(TZoetra* player, std::int32_t delay,
                  std::int32_t playFrames, std::int32_t playLoops,
                  std::int32_t flicFrames, std::int32_t frame,
                  std::int32_t loop);

  TZoetra* Player;
  std::int32_t Delay;
  // When the next frame may start, on GetTickMicroseconds: Delay ms after
  // the start of the frame before.
  std::int64_t Deadline = 0;
  std::int32_t Frame;
  std::int32_t Loop;
  std::int32_t PlayFrames;
  std::int32_t PlayLoops;
  std::int32_t FlicFrames;

 protected:
  void Execute() override;

 private:
  enum class Mode { FrameLimit, Endless, LoopLimit };
  bool PassAllowed(Mode mode) const;
  void StepCounters(Mode mode);
  void RenderFlic();
  void PaintFlic();
};
