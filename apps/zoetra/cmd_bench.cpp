// zoetra bench FILE [--loops N] [--paint]: how fast the control renders
// the file, as a whole process, so it can be timed against other decoders.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "Zoetra/Zoetra.h"
#include "apps/zoetra/Commands.h"
#include "flic/Format.h"
#include "platform/controls.h"
#include "platform/system.h"

namespace zoetra::app {
namespace {

// Without --loops, whole loops for at least this long: a tiny file's loop
// takes microseconds, too few for a figure.
constexpr double kLeastSeconds = 0.5;

// A figure to six significant digits, in plain decimals ("0.512345",
// "3520943", "0.0000284015"), which any reader takes.
std::string Figure(double value) {
  if (!(value > 0) || !std::isfinite(value)) return "0";
  const int magnitude = static_cast<int>(std::floor(std::log10(value)));
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", std::clamp(5 - magnitude, 0, 15), value);
  return text;
}

int RunBench(const CommandDef& cmd, const Arguments& args) {
  std::int64_t loops = 0;  // 0: as many as take kLeastSeconds
  if (!IntOption(cmd, args, "loops", 1, 1000000, &loops)) return kExitUsage;
  const bool paint = args.Has("paint");
  const std::string path = InputPath(args.positional[0]);

  // The control maps or reads the file, and the walk of its records goes
  // over the control's bytes: the file is held once. Damage that only the
  // packets hold is said after the frames that met it were timed, so the
  // check costs the time nothing. The form is declared before the control,
  // so the control leaves it first.
  std::unique_ptr<platform::TForm> form;
  TZoetra player(nullptr);
  if (!OpenInPlayer(cmd, player, path) || !CheckSurfaceHolds(cmd, player)) return kExitError;
  const auto check = [&](zoetra::flic::FlicCheckDepth depth) {
    zoetra::flic::FlicReport report;
    platform::GuardedRead([&] {
      report = zoetra::flic::CheckFlicFile(
          player.FileData(), static_cast<std::size_t>(std::max(player.GetFileSize(), 0)), depth);
    });
    return report;
  };
  const zoetra::flic::FlicReport report = check(zoetra::flic::FlicCheckDepth::Records);
  if (!report.isFlic) return Fail(cmd, Quoted(path) + ": " + report.notFlic);
  bool said = report.Damaged();
  if (said) WarnIfDamaged(cmd, path, check(zoetra::flic::FlicCheckDepth::Packets));
  if (paint) {
    if (!CheckFormSize(cmd, path, report.width, report.height)) return kExitError;
    form = std::make_unique<platform::TForm>(nullptr, report.width, report.height,
                                             "zoetra bench");
    player.SetParent(form.get());
    form->Show();
  }

  // A loop of the frames the file holds: a header that claims more frames
  // than it has records only repeats them, and its claim is no measure.
  const std::int32_t held = zoetra::flic::FlicFramesHeld(
      player.GetFlicFrames(),
      zoetra::flic::CountFlicFrameRecords(player.FileData(), player.GetFileSize(),
                                          player.GetFirstFrameOffset()));
  const std::string plan = loops > 0 ? Counted(loops, "loop") : "whole loops for half a second";
  if (!Print("file: %s, %ux%u, %s a loop, %s, %s\n", path.c_str(), player.GetFlicWidth(),
             player.GetFlicHeight(), Counted(held, "frame").c_str(), plan.c_str(),
             paint ? "render and paint" : "render only")) {
    return kExitError;
  }
  bool met = false;
  const auto render = [&](std::int64_t count) {
    for (std::int64_t i = 0; i < count * held; ++i) {
      player.RenderNextFrame();
      met |= player.GetFrameDamaged();
      if (paint) player.Paint();
    }
  };
  const auto start = std::chrono::steady_clock::now();
  const auto since = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::int64_t done = 0;
  double seconds = 0;
  if (loops > 0) {
    render(loops);
    done = loops;
    seconds = since();
  } else {
    // The clock is read after batches of loops that grow towards the time
    // left, so that reading it costs a tiny file's loops nothing.
    for (std::int64_t batch = 1; held > 0; ) {
      render(batch);
      done += batch;
      seconds = since();
      if (seconds >= kLeastSeconds) break;
      const double loopsDone = static_cast<double>(done);
      const double wanted =
          seconds > 0 ? (kLeastSeconds - seconds) / seconds * loopsDone + 1 : 2.0 * loopsDone;
      batch = static_cast<std::int64_t>(std::clamp(wanted, 1.0, 4.0 * loopsDone));
    }
  }
  if (met && !said) WarnIfDamaged(cmd, path, check(zoetra::flic::FlicCheckDepth::Packets));
  const std::int64_t frames = done * held;
  const double fps = seconds > 0 ? static_cast<double>(frames) / seconds : 0.0;
  const double microseconds = frames > 0 ? seconds * 1e6 / static_cast<double>(frames) : 0.0;
  Print("frames %lld seconds %s fps %s us_per_frame %s\n", static_cast<long long>(frames),
        Figure(seconds).c_str(), Figure(fps).c_str(), Figure(microseconds).c_str());
  return kExitOk;
}

}  // namespace

const Command kBenchCommand = {
    {"bench", "how fast the control renders a file", "FILE",
     "Opens FILE in the control and renders whole loops of it through\n"
     "RenderNextFrame, a loop being the frames the file holds (fewer than its\n"
     "header claims when fewer records follow frame 1): as many loops as take\n"
     "half a second or more, or exactly N with --loops. With --paint each frame\n"
     "is also painted into a window (in memory, no display needed). The last\n"
     "line is\n"
     "  frames F seconds S fps R us_per_frame U\n"
     "the frames rendered, the seconds they took, the frames a second and the\n"
     "microseconds a frame, each to six significant digits.",
     {{"loops", "N", 'l',
       "exactly N loops, 1 or more (default: whole loops\nfor half a second or more)"},
      {"paint", nullptr, 'p', "paint every frame too"}},
     1, 1},
    RunBench,
};

}  // namespace zoetra::app
