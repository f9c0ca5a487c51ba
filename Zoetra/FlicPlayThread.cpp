// The play thread's timing loop and its per-frame hand-over.
#include "Zoetra/FlicPlayThread.h"

#include "Zoetra/Zoetra.h"

using namespace platform;

TFlicPlayThread::TFlicPlayThread(TZoetra* player, std::int32_t delay,
                                 std::int32_t playFrames,
                                 std::int32_t playLoops,
                                 std::int32_t flicFrames, std::int32_t frame,
                                 std::int32_t loop)
    : TThread(/*createSuspended=*/true),
      Player(player),
      Delay(delay),
      Frame(frame),
      Loop(loop),
      PlayFrames(playFrames),
      PlayLoops(playLoops),
      FlicFrames(flicFrames) {
  FreeOnTerminate = true;
  Resume();  // only now, with every field filled
}

void TFlicPlayThread::Execute() {
  const Mode mode = PlayFrames != 0 ? Mode::FrameLimit
                    : PlayLoops == 0 ? Mode::Endless
                                     : Mode::LoopLimit;
  try {
    while (PassAllowed(mode)) {
      // Taken before the frame call, so the frame's own time counts
      // towards the period; time lost to a slow frame is not made up.
      Deadline = GetTickMicroseconds() + std::int64_t{Delay} * 1000;
      RenderFlic();
      StepCounters(mode);
      // Sleeps; Stop, Pause, Eject and destruction wake it at once.
      WaitUntil(Deadline);
    }
  } catch (...) {
    // A frame that failed (ErrorCode 773, set by PaintFlic) ends play; the
    // end-of-play steps still run.
  }
  Synchronize([this] { Player->FlicThreadDone(); });
}

bool TFlicPlayThread::PassAllowed(Mode mode) const {
  if (Terminated()) return false;
  switch (mode) {
    case Mode::FrameLimit:
      return Frame < PlayFrames;
    case Mode::LoopLimit:
      return Loop <= PlayLoops;
    case Mode::Endless:
      break;
  }
  return true;
}

void TFlicPlayThread::StepCounters(Mode mode) {
  ++Frame;
  if (mode != Mode::FrameLimit && Frame > FlicFrames) {
    Frame = 1;
    ++Loop;
  }
}

void TFlicPlayThread::RenderFlic() {
  Synchronize([this] { PaintFlic(); });
}

void TFlicPlayThread::PaintFlic() {
  TZoetra& player = *Player;
  player.Transport.InFrameCall = true;
  try {
    player.RenderNextFrame();
    player.PaintFrame();
  } catch (...) {
    // Said to the host before play ends, so "Zoetra Stop" finds it set.
    if (!Abandoned()) {
      player.Transport.InFrameCall = false;
      player.ErrorCode = ZoetraError::FrameFailed;
    }
    throw;
  }
  // The host let the file go from its OnPaint (Eject, Open, destruction):
  // this play is over, and the control may be gone.
  if (Abandoned()) return;
  player.Transport.InFrameCall = false;
  TZoetra::TTransportState& at = player.Transport;
  ++at.CurrentFrame;
  if (at.CurrentFrame > static_cast<std::int32_t>(player.Flic.Header.frames)) {
    at.CurrentFrame = 1;
    ++at.CurrentLoop;
  }
  player.ScanNotifications();
}
