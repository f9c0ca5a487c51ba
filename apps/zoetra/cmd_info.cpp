// zoetra info FILE: the header, the frame records in file order, and the
// damage found, in words.
#include <cstdio>

#include "apps/zoetra/Commands.h"
#include "apps/zoetra/tools/FileReport.h"

namespace app {
namespace {

int RunInfo(const CommandSpec& cmd, const Arguments& args) {
  const std::optional<FlicFile> file = LoadFlic(cmd, args.positional[0]);
  if (!file) return kExitError;
  std::printf("file: %s\n", file->path.c_str());
  for (const std::string& line : tools::FormatReport(file->report)) {
    std::printf("%s\n", line.c_str());
  }
  return file->report.Damaged() ? kExitDamaged : kExitOk;
}

}  // namespace

const Command kInfoCommand = {
    {"info", "what a FLIC file holds, frame by frame, and any damage", "FILE",
     "Prints the header (size, magic and layout, frames, width, height, depth,\n"
     "the speed as stored and the delay in ms that play uses, the frame offsets),\n"
     "one line a frame record in file order (offset, size, chunk types), then\n"
     "the damage found (\"damage: ...\") and harmless inconsistencies (\"note: ...\").\n\n"
     "exit status: 0 a good file, 2 a damaged file that still opens,\n"
     "1 a file that does not open (missing, unreadable, not a FLIC file).",
     {}, 1, 1},
    RunInfo,
};

}  // namespace app
