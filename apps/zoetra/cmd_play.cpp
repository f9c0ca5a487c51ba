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
int PlayHeadless(const CommandDef& cmd, const PlayOptions& options) {
  int refused = kExitError;
  const std::optional<PlayFile> file = PlaySession::Check(cmd, options, options.path, &refused);
  if (!file) return refused;
  if (!PlaySession::CheckSound(cmd, options)) return kExitError;
  TZoetra player(nullptr);
  PlaySession session(cmd, player, options);
  session.SetUpSound(file->path);
  if (!session.Open(*file)) return kExitError;

  FrameLog log(player);
  player.OnPaint = [&log, &session](platform::TObject*) {
    session.Shown();
    log.Painted();
  };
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

int RunPlay(const CommandDef& cmd, const Arguments& args) {
  WindowedPlayerOptions options;
  if (!args.positional.empty()) options.path = args.positional[0];
  if (!IntOption(cmd, args, "loops", 0, INT32_MAX, &options.loops) ||
      !IntOption(cmd, args, "frames", 0, 65535, &options.frames) ||
      !IntOption(cmd, args, "speed", 0, 65535, &options.speed)) {
    return kExitUsage;
  }
  if (args.Has("sound")) options.sound = args.options.at("sound");
  if (args.Has("headless")) {
    if (options.path.empty()) return Usage(cmd, "--headless needs a FILE");
    if (const std::string given = WindowOnlyOptions(args); !given.empty())
      return Usage(cmd, given + "; --headless has none");
    // A play with a limit ends by itself, so a file of delay 0 still plays
    // as fast as it can (tools and tests count on it); one without would
    // show the same frames as fast as it can for ever.
    if (options.loops > 0 || options.frames > 0) options.zeroDelayFloorMs = 0;
    return PlayHeadless(cmd, options);
  }
  if (args.Has("stretch") &&
      !ParseStretch(args.options.at("stretch"), &options.stretchWidth, &options.stretchHeight)) {
    return Usage(cmd, "--stretch " + Quoted(args.options.at("stretch")) +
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
     "[FILE]",
     "Plays FILE (without one: the demo animation) through the control in a\n"
     "window, the picture fitted to it with its aspect kept. Keys: Space, P or\n"
     "a click pauses and resumes, Enter plays, S stops; Right or . steps, Left\n"
     "or , goes back, Home and End go to the first and last frame (stopping\n"
     "play first); [ and ] halve and double the speed; F or a double click\n"
     "toggles fullscreen, A stretching over the window, 1, 2 and 3 set the\n"
     "window to that many times the picture (as far as the screen holds);\n"
     "Escape leaves fullscreen, and quits outside it; Q quits. A line with the\n"
     "frame, the loop, the state and the speed, and a progress bar, show over\n"
     "the picture for two seconds after a key or while the pointer moves; a\n"
     "click or a drag on the bar seeks. A file dropped on the window plays\n"
     "instead. A file of delay 0 plays at 60 frames a second unless --speed\n"
     "says otherwise.\n\n"
     "With --headless there is no window: it prints one line a frame shown,\n"
     "\"frame F loop L\", then \"stopped at frame F loop L\" when the control\n"
     "reports the end of play. Without a limit play goes on until Ctrl-C,\n"
     "which stops it (a file of delay 0 then plays at 60 frames a second;\n"
     "with a limit, as fast as it can). A damaged file plays as far as it\n"
     "goes, after one warning line naming its first damage (zoetra info lists\n"
     "all of it). --stretch, --hide and --screenshot need a window.",
     {{"headless", nullptr, 0, "no window: play into memory and print the frames"},
      {"loops", "N", 'l', "stop after N loops (0: no limit)"},
      {"frames", "N", 'f', "stop at frame N of the first loop, 1 to the file's\n"
                           "frames (0: no limit; wins over --loops)"},
      {"speed", "MS", 's', "delay between frames in ms, 0 to 65535 (default: the\n"
                           "file's)"},
      {"sound", "WAV", 0, "a wave file started at every play (one that cannot be\n"
                          "read or is no WAV file is refused; without a sound\n"
                          "device one line says so and play goes on)"},
      {"stretch", "WxH", 0, "a window of that size, the picture stretched over it"},
      {"hide", nullptr, 0, "the control stays hidden until play starts, hides at\n"
                           "the end"},
      {"screenshot", "PNG", 0, "when play ends, write what the window shows"}},
     0, 1},
    RunPlay,
};

}  // namespace zoetra::app
