// zoetra play [--headless] FILE [--loops N] [--frames N] [--speed MS]:
// plays the file through the control, on its play thread, and prints one
// line a frame shown, then where play stopped.
//
// Everything here runs on the UI thread: the loop waits in the
// application's HandleMessage, which carries out the play thread's
// hand-overs (each frame's PaintFlic) and, in a windowed back-end, the
// window's events; the messages the control posts reach a message-only
// window of ours. Ctrl-C only sets a flag; the loop stops play through
// Stop, so the control ends play as it always does.
#include <cstdio>

#include "Zoetra/Zoetra.h"
#include "apps/zoetra/Commands.h"
#include "apps/zoetra/PlayerSupport.h"
#include "apps/zoetra/WindowedPlayer.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/threads.h"
#include "platform/windows.h"

namespace app {
namespace {

struct PlayOptions {
  std::string path;
  std::int64_t loops = 0;   // 0: no loop limit
  std::int64_t frames = 0;  // 0: no frame limit
  std::int64_t speed = -1;  // -1: the file's own
};

// Names each frame that play shows, in the order shown. During play the
// control's Paint calls OnPaint inside PaintFlic, after the new frame is on
// the control but before the counters move on to name it. So a paint only
// marks a frame as shown, and the counters are printed once they have
// moved: at the next paint, after the UI turn that ran it, or at the stop,
// whichever comes first. Counters never repeat during one play, so a paint
// that shows the same frame again (a window exposed) prints nothing.
class FrameLog {
 public:
  explicit FrameLog(const TZoetra& player)
      : player_(player), frame_(player.GetCurrentFrame()), loop_(player.GetCurrentLoop()) {}

  void Painted() {
    if (player_.GetStatus() != ZoetraStatus::Playing) return;
    Flush();
    pending_ = true;
  }

  void Flush() {
    if (!pending_) return;
    pending_ = false;
    const std::int32_t frame = player_.GetCurrentFrame();
    const std::int32_t loop = player_.GetCurrentLoop();
    if (frame == frame_ && loop == loop_) return;
    frame_ = frame;
    loop_ = loop;
    std::printf("frame %d loop %d\n", frame, loop);
    std::fflush(stdout);
  }

 private:
  const TZoetra& player_;
  std::int32_t frame_;
  std::int32_t loop_;
  bool pending_ = false;
};

// Runs the UI until the control's stop message arrives.
void RunUntilStopped(TZoetra& player, platform::HWND window, FrameLog& log) {
  for (;;) {
    platform::Application->HandleMessage(20);
    log.Flush();
    platform::MSG msg;
    while (platform::PeekMessage(&msg, window, 0, 0, platform::PM_REMOVE)) {
      if (msg.message == player.StopMessage) return;
    }
    if (!InterruptGuard::Interrupted()) continue;
    if (player.GetStatus() == ZoetraStatus::Paused) player.Resume();
    if (player.GetStatus() == ZoetraStatus::Playing) player.Stop();
  }
}

// Plays with the control on `form`, or on no form at all (headless: the
// control then paints into no framebuffer, and OnPaint still tells us of
// every frame).
int Play(const CommandSpec& cmd, const PlayOptions& options, platform::TForm* form) {
  const std::optional<FlicFile> file = LoadFlic(cmd, options.path);
  if (!file || !AcceptUndamaged(cmd, *file)) return kExitError;

  TZoetra player(nullptr);
  if (form) player.SetParent(form);
  if (!OpenInPlayer(cmd, player, file->path)) return kExitError;
  if (options.frames > player.GetFlicFrames()) {
    return Fail(cmd, "--frames " + std::to_string(options.frames) + ": " +
                          Quoted(file->path) + " has " +
                          std::to_string(player.GetFlicFrames()) + " frames");
  }
  player.SetPlayLoops(static_cast<std::int32_t>(options.loops));
  player.SetPlayFrames(static_cast<std::int32_t>(options.frames));
  if (options.speed >= 0) player.SetSpeed(static_cast<std::uint16_t>(options.speed));

  MessageWindow window;
  player.SetCallbackWindow(window.Handle());
  FrameLog log(player);
  player.OnPaint = [&log](platform::TObject*) { log.Painted(); };
  InterruptGuard interrupt;

  player.Play();
  if (player.GetStatus() != ZoetraStatus::Playing) {
    player.OnPaint = nullptr;
    return Fail(cmd, Quoted(file->path) + ": the control did not start playing");
  }
  RunUntilStopped(player, window.Handle(), log);
  log.Flush();
  player.OnPaint = nullptr;
  // The play thread deletes itself after its last hand-over; let it be gone
  // before the program ends and its statics go.
  platform::TThread::WaitForAllThreads(10000);
  std::printf("stopped at frame %d loop %d\n", player.GetCurrentFrame(),
              player.GetCurrentLoop());
  std::fflush(stdout);
  return SayIfAFrameFailed(cmd, player, file->path) ? kExitError : kExitOk;
}

int PlayHeadless(const CommandSpec& cmd, const PlayOptions& options) {
  return Play(cmd, options, nullptr);
}

int RunPlay(const CommandSpec& cmd, const Arguments& args) {
  PlayOptions options;
  if (!args.positional.empty()) options.path = args.positional[0];
  if (!IntOption(cmd, args, "loops", 0, INT32_MAX, &options.loops) ||
      !IntOption(cmd, args, "frames", 0, 65535, &options.frames) ||
      !IntOption(cmd, args, "speed", 0, 65535, &options.speed)) {
    return kExitError;
  }
  if (args.Has("headless")) {
    if (options.path.empty()) return Fail(cmd, "--headless needs a FILE");
    return PlayHeadless(cmd, options);
  }
  WindowedPlayerOptions windowed;
  windowed.path = options.path;
  windowed.loops = static_cast<int>(options.loops);
  windowed.frames = static_cast<int>(options.frames);
  windowed.speed = static_cast<int>(options.speed);
  if (args.Has("stretch") &&
      !ParseStretch(args.options.at("stretch"), &windowed.stretchWidth, &windowed.stretchHeight)) {
    return Fail(cmd, "--stretch " + Quoted(args.options.at("stretch")) +
                          ": not WxH, each side 1 to 16384");
  }
  if (args.Has("sound")) windowed.sound = args.options.at("sound");
  if (args.Has("screenshot")) windowed.screenshot = args.options.at("screenshot");
  windowed.hide = args.Has("hide");
  const int code = RunWindowedPlayer(windowed);
  if (code != kExitNoDisplay) return code;
  return Fail(cmd, "no display to open a window on (" + NoDisplayReason() +
                        "); zoetra play --headless FILE plays without one");
}

}  // namespace

const Command kPlayCommand = {
    {"play", "play a file through the control",
     "[FILE] [--stretch WxH] [--speed MS] [--loops N] [--frames N] [--sound WAV] [--hide]\n"
     "       [--screenshot PNG] | --headless FILE [--loops N] [--frames N] [--speed MS]",
     "Plays FILE (without one: the demo animation) through the control in a\n"
     "window. Keys: Space or a click pauses and resumes, Enter plays, S stops,\n"
     "Right steps, Left goes back, Home and End go to the first and last\n"
     "frame, F toggles stretching, Q or Escape quits.\n\n"
     "With --headless there is no window: it prints one line a frame shown,\n"
     "\"frame F loop L\", then \"stopped at frame F loop L\" when the control\n"
     "reports the end of play. Without a limit play goes on until Ctrl-C (or\n"
     "Q), which stops it. A damaged file is refused (zoetra info tells why).\n\n"
     "options:\n"
     "  --headless        no window: play into memory and print the frames\n"
     "  --loops N         stop after N loops (0: no limit)\n"
     "  --frames N        stop at frame N of the first loop, 1 to the file's frames\n"
     "                    (0: no limit; wins over --loops)\n"
     "  --speed MS        delay between frames in ms, 0 to 65535 (default: the file's)\n"
     "  --stretch WxH     a window of that size, the picture stretched over it\n"
     "  --sound WAV       a wave file started at every play\n"
     "  --hide            the control stays hidden until play starts, hides at the end\n"
     "  --screenshot PNG  when play ends, write what the window shows",
     {{"headless", nullptr}, {"loops", "N"}, {"frames", "N"}, {"speed", "MS"}, {"stretch", "WxH"},
      {"sound", "WAV"}, {"hide", nullptr}, {"screenshot", "PNG"}}, 0, 1},
    RunPlay,
};

}  // namespace app
