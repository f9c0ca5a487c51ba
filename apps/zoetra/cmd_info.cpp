// zoetra info FILE... [--json]: for each file the header, the frame records
// in file order, and the damage found, in words or as one JSON document.
#include <cstdio>
#include <limits>

#include "apps/zoetra/Commands.h"
#include "flic/Check.h"
#include "apps/zoetra/tools/ReportJson.h"

namespace zoetra::app {
namespace {

// The exit status of one file.
int Describe(const CommandSpec& cmd, const std::string& path, bool json) {
  std::string error;
  const std::optional<FlicFile> file = ReadFlic(path, &error);
  if (!file) {
    if (json) Print("%s\n", tools::ErrorJson(path, error).c_str());
    FlushOutput();
    return Fail(cmd, error);
  }
  if (json) {
    Print("%s\n", tools::ReportJson(file->path, file->report).c_str());
  } else {
    bool written = Print("file: %s\n", file->path.c_str());
    for (const std::string& line : zoetra::flic::FormatFlicReport(file->report)) {
      written = written && Print("%s\n", line.c_str());
    }
  }
  FlushOutput();
  return file->report.Damaged() ? kExitDamaged : kExitOk;
}

// The worst of the files: one that does not open, then a damaged one.
int Worse(int a, int b) {
  if (a == kExitError || b == kExitError) return kExitError;
  return a == kExitDamaged || b == kExitDamaged ? kExitDamaged : kExitOk;
}

int RunInfo(const CommandSpec& cmd, const Arguments& args) {
  const bool json = args.Has("json");
  int status = kExitOk;
  // A write that fails ends the command (EndOutput says why).
  for (std::size_t i = 0; i < args.positional.size() && FlushOutput(); ++i) {
    if (i > 0 && !json) Print("\n");
    status = Worse(status, Describe(cmd, args.positional[i], json));
  }
  return status;
}

}  // namespace

const Command kInfoCommand = {
    {"info", "what FLIC files hold, frame by frame, and any damage", "FILE... [--json]",
     "For each FILE prints the header (size, magic and layout, frames, width,\n"
     "height, depth, the speed as stored and the delay in ms that play uses, the\n"
     "duration of one loop at that delay and the frames a second, the frame offsets),\n"
     "one line a frame record in file order (offset, size, chunk types), then\n"
     "the damage found (\"damage: ...\") and harmless inconsistencies (\"note: ...\").\n"
     "Files follow one another, a blank line between them.\n\n"
     "options:\n"
     "  --json   one JSON document a file, one a line: \"file\", \"header\",\n"
     "           \"frames\" (offset, size, chunks), \"damage\", \"notes\" and\n"
     "           \"damaged\"; a file that does not open gives \"file\" and \"error\"\n\n"
     "exit status: 0 good files, 2 a damaged file that still opens,\n"
     "1 a file that does not open (missing, unreadable, not a FLIC file).",
     {{"json", nullptr}}, 1, std::numeric_limits<int>::max()},
    RunInfo,
};

}  // namespace zoetra::app
