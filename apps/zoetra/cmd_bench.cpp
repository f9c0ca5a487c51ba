// zoetra bench FILE [--loops N] [--paint]: how fast the control renders
// the file, as a whole process, so it can be timed against other decoders.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "Zoetra/Zoetra.h"
#include "apps/zoetra/Commands.h"
#include "flic/Format.h"
#include "platform/controls.h"
#include "platform/system.h"

namespace zoetra::app {
namespace {

int RunBench(const CommandSpec& cmd, const Arguments& args) {
  std::int64_t loops = 10;
  if (!IntOption(cmd, args, "loops", 1, 1000000, &loops)) return kExitError;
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
  const std::int64_t frames = loops * held;
  if (!Print("file: %s, %ux%u, %d frames a loop, %lld loops, %s\n", path.c_str(),
             player.GetFlicWidth(), player.GetFlicHeight(), held,
             static_cast<long long>(loops), paint ? "render and paint" : "render only")) {
    return kExitError;
  }
  const auto start = std::chrono::steady_clock::now();
  bool met = false;
  for (std::int64_t i = 0; i < frames; ++i) {
    player.RenderNextFrame();
    met |= player.GetFrameDamaged();
    if (paint) player.Paint();
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (met && !said) WarnIfDamaged(cmd, path, check(zoetra::flic::FlicCheckDepth::Packets));
  const double seconds = elapsed.count();
  const double fps = seconds > 0 ? static_cast<double>(frames) / seconds : 0.0;
  Print("frames %lld seconds %.6f fps %.1f\n", static_cast<long long>(frames), seconds, fps);
  return kExitOk;
}

}  // namespace

const Command kBenchCommand = {
    {"bench", "how fast the control renders a file", "FILE [--loops N] [--paint]",
     "Opens FILE in the control and renders N loops of it (default 10) through\n"
     "RenderNextFrame, a loop being the frames the file holds (fewer than its\n"
     "header claims when fewer records follow frame 1); with --paint each frame\n"
     "is also painted into a window\n"
     "(in memory, no display needed). The last line is\n"
     "  frames F seconds S fps R\n\n"
     "options:\n"
     "  --loops N   loops to render, 1 or more (default 10)\n"
     "  --paint     paint every frame too",
     {{"loops", "N"}, {"paint", nullptr}}, 1, 1},
    RunBench,
};

}  // namespace zoetra::app
