// zoetra play [FILE] ...: plays the file through the control in a window
// (WindowedPlayer.h), or with --headless into memory, printing one line a
// frame shown, then where play stopped.
//
// Everything here runs on the UI thread: the loop waits in the
// application's HandleMessage, which carries out the play thread's
// hand-overs (each frame's PaintFlic); the messages the control posts
// reach the play session's message-only window. Ctrl-C only sets a flag;
// the loop stops play through the session, so the control ends play as it
// always does.
#include <cstdio>
#include <string>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "apps/zoetra/Commands.h"
#include "apps/zoetra/PlayerSupport.h"
#include "apps/zoetra/WindowedPlayer.h"
#include "platform/application.h"
#include "platform/threads.h"

namespace zoetra::app {
namespace {

// Names each frame that play shows, in the order shown. During play the
// control's Paint calls OnPaint inside PaintFlic, after the new frame is on
// the control but before the counters move on to name it. So a paint only
// marks a frame as shown, and the counters are printed once they have
// moved: at the next paint, after the UI turn that ran it, or at the stop,
// whichever comes first. Counters never repeat during one play, so a paint
// that shows the same frame again prints nothing.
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
    written_ = Print("frame %d loop %d\n", frame, loop) && FlushOutput();
  }

  // A line could not be written: play has no one to tell of its frames.
  bool Failed() const { return !written_; }

 private:
  const TZoetra& player_;
  std::int32_t frame_;
  std::int32_t loop_;
  bool pending_ = false;
  bool written_ = true;
};

// The control on no form at all: it paints into no framebuffer, and
// OnPaint still tells of every frame.
int PlayHeadless(const CommandSpec& cmd, const PlayOptions& options) {
  const std::optional<PlayFile> file = PlaySession::Check(cmd, options, options.path);
  if (!file) return kExitError;
  TZoetra player(nullptr);
  PlaySession session(cmd, player, options);
  session.SetUpSound(file->path);
  if (!session.Open(*file)) return kExitError;

  FrameLog log(player);
  player.OnPaint = [&log](platform::TObject*) { log.Painted(); };
  InterruptGuard interrupt;
  const bool playing = session.Play();
  while (playing) {
    platform::Application->HandleMessage(20);
    log.Flush();
    if (session.Ended()) break;
    // Ctrl-C, or a line that cannot be written (EndOutput says so), stops play.
    if (!InterruptGuard::Interrupted() && !log.Failed()) continue;
    session.Stop();
    break;
  }
  log.Flush();
  player.OnPaint = nullptr;
  // The play thread deletes itself after its last hand-over; let it be gone
  // before the program ends and its statics go.
  platform::TThread::WaitForAllThreads(10000);
  if (!playing) return kExitError;
  Print("stopped at frame %d loop %d\n", player.GetCurrentFrame(), player.GetCurrentLoop());
  return SayIfAFrameFailed(cmd, player, file->path) ? kExitError : kExitOk;
}

// The options given that need a window, as a sentence: "--stretch and
// --hide need a window"; "" when none is given.
std::string WindowOnlyOptions(const Arguments& args) {
  std::vector<std::string> given;
  for (const char* name : {"stretch", "hide", "screenshot"})
    if (args.Has(name)) given.push_back(std::string("--") + name);
  std::string text;
  for (std::size_t i = 0; i < given.size(); ++i)
    text += (i == 0 ? "" : i + 1 == given.size() ? " and " : ", ") + given[i];
  if (given.empty()) return text;
  return text + (given.size() == 1 ? " needs a window" : " need a window");
}

int RunPlay(const CommandSpec& cmd, const Arguments& args) {
  WindowedPlayerOptions options;
  if (!args.positional.empty()) options.path = args.positional[0];
  if (!IntOption(cmd, args, "loops", 0, INT32_MAX, &options.loops) ||
      !IntOption(cmd, args, "frames", 0, 65535, &options.frames) ||
      !IntOption(cmd, args, "speed", 0, 65535, &options.speed)) {
    return kExitError;
  }
  if (args.Has("sound")) options.sound = args.options.at("sound");
  if (args.Has("headless")) {
    if (options.path.empty()) return Fail(cmd, "--headless needs a FILE");
    if (const std::string given = WindowOnlyOptions(args); !given.empty())
      return Fail(cmd, given + "; --headless has none");
    return PlayHeadless(cmd, options);
  }
  if (args.Has("stretch") &&
      !ParseStretch(args.options.at("stretch"), &options.stretchWidth, &options.stretchHeight)) {
    return Fail(cmd, "--stretch " + Quoted(args.options.at("stretch")) +
                          ": not WxH, each side 1 to 16384");
  }
  if (args.Has("screenshot")) options.screenshot = args.options.at("screenshot");
  options.hide = args.Has("hide");
  const int code = RunWindowedPlayer(options);
  if (code != kExitNoDisplay) return code;
  return Fail(cmd, "no display to open a window on (" + NoDisplayReason() +
                        "); zoetra play --headless FILE plays without one");
}

}  // namespace

const Command kPlayCommand = {
    {"play", "play a file through the control",
     "[FILE] [--stretch WxH] [--speed MS] [--loops N] [--frames N] [--sound WAV] [--hide]\n"
     "       [--screenshot PNG] | --headless FILE [--loops N] [--frames N] [--speed MS]\n"
     "       [--sound WAV]",
     "Plays FILE (without one: the demo animation) through the control in a\n"
     "window. Keys: Space or a click pauses and resumes, Enter plays, S stops;\n"
     "Right or . steps, Left or , goes back, Home and End go to the first and\n"
     "last frame (stopping play first); F toggles fullscreen, A stretching over\n"
     "the window, 1, 2 and 3 set the window to that many times the picture;\n"
     "Q or Escape quits. A line with the frame, the loop and the state shows\n"
     "over the picture for two seconds after a key. A file dropped on the\n"
     "window plays instead.\n\n"
     "With --headless there is no window: it prints one line a frame shown,\n"
     "\"frame F loop L\", then \"stopped at frame F loop L\" when the control\n"
     "reports the end of play. Without a limit play goes on until Ctrl-C (or\n"
     "Q), which stops it. A damaged file plays as far as it goes, after one\n"
     "warning line naming its first damage (zoetra info lists all of it).\n\n"
     "options:\n"
     "  --headless        no window: play into memory and print the frames\n"
     "  --loops N         stop after N loops (0: no limit)\n"
     "  --frames N        stop at frame N of the first loop, 1 to the file's frames\n"
     "                    (0: no limit; wins over --loops)\n"
     "  --speed MS        delay between frames in ms, 0 to 65535 (default: the file's)\n"
     "  --sound WAV       a wave file started at every play (when a sound device\n"
     "                    can be had; else one line says so and play goes on)\n"
     "  --stretch WxH     a window of that size, the picture stretched over it\n"
     "  --hide            the control stays hidden until play starts, hides at the end\n"
     "  --screenshot PNG  when play ends, write what the window shows",
     {{"headless", nullptr}, {"loops", "N"}, {"frames", "N"}, {"speed", "MS"}, {"stretch", "WxH"},
      {"sound", "WAV"}, {"hide", nullptr}, {"screenshot", "PNG"}}, 0, 1},
    RunPlay,
};

}  // namespace zoetra::app
