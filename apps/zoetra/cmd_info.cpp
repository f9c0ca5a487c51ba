// zoetra info FILE... [--brief | --json]: for each file the header, the
// frame records in file order, and the damage found, in words, in one line
// or as one JSON document.
#include <cstdio>
#include <limits>
#include <string>

#include "apps/zoetra/Commands.h"
#include "flic/Check.h"
#include "apps/zoetra/tools/ReportJson.h"

namespace zoetra::app {
namespace {

// The form is picked once from the options in RunInfo and handed to Describe for every file. It
// decides only what is printed: the exit status of a file is worked out the same way in all three
// forms.
enum class Form { Words, Brief, Json };

// --brief: "a.fli: FLI 320x200, 4 frames, 70 ms a frame (14.29 fps), 0.280 s
// a loop, no damage".
std::string BriefLine(const std::string& path, const flic::FlicReport& report) {
  char rate[64];
  // A delay of 0 has no finite frame rate, so it gets words in place of a number.
  if (report.playSpeedMs == 0) {
    std::snprintf(rate, sizeof rate, "no delay");
  } else {
    std::snprintf(rate, sizeof rate, "%.2f fps", flic::FramesPerSecond(report));
  }
  const std::int64_t loop = flic::LoopMilliseconds(report);
  char duration[64];
  // The remainder is padded to three digits because it is a decimal fraction: 280 ms gives "0.280"
  // and 1050 ms gives "1.050", where an unpadded 50 would read as "1.50".
  std::snprintf(duration, sizeof duration, "%lld.%03lld s a loop",
                static_cast<long long>(loop / 1000), static_cast<long long>(loop % 1000));
  const auto faults = static_cast<std::int64_t>(report.damage.size());
  const std::string damage =
      report.Damaged() ? "damaged (" + Counted(faults, "fault") + ")" : std::string("no damage");
  return path + ": " + flic::LayoutName(report.magic) + " " + std::to_string(report.width) + "x" +
         std::to_string(report.height) + ", " + Counted(report.frames, "frame") + ", " +
         std::to_string(report.playSpeedMs) + " ms a frame (" + rate + "), " + duration + ", " +
         damage;
}

// The exit status of one file.
int Describe(const CommandDef& cmd, const std::string& path, Form form) {
  const bool json = form == Form::Json;
  std::string error;
  const std::optional<FlicFile> file = ReadFlic(path, &error);
  if (!file) {
    // In JSON form a file that does not open still yields a document on standard output, so a
    // reader finds one line for it there, besides the message from Fail.
    if (json) Print("%s\n", tools::ErrorJson(path, error).c_str());
    // Flushed before Fail writes its message, so that output of earlier files comes out ahead of
    // the error when both streams go to the same place.
    FlushOutput();
    return Fail(cmd, error);
  }
  if (json) {
    Print("%s\n", tools::ReportJson(file->path, file->report).c_str());
  } else if (form == Form::Brief) {
    Print("%s\n", BriefLine(file->path, file->report).c_str());
  } else {
    bool written = Print("file: %s\n", file->path.c_str());
    for (const std::string& line : zoetra::flic::FormatFlicReport(file->report)) {
      // Once a Print fails, the && skips the remaining ones; the loop just runs out.
      written = written && Print("%s\n", line.c_str());
    }
  }
  // The result is not needed here, as RunInfo calls FlushOutput again before it goes on to another
  // file.
  FlushOutput();
  return file->report.Damaged() ? kExitDamaged : kExitOk;
}

// The worst of the files: one that does not open, then a damaged one.
int Worse(int a, int b) {
  // kExitError is tested first because the statuses do not rank by number: the help gives 1 for a
  // file that does not open and 2 for a damaged one, so a plain maximum would let damage win. One
  // of each gives 1.
  if (a == kExitError || b == kExitError) return kExitError;
  return a == kExitDamaged || b == kExitDamaged ? kExitDamaged : kExitOk;
}

int RunInfo(const CommandDef& cmd, const Arguments& args) {
  // Refused before any file is read, so this usage error comes with no partial output.
  if (args.Has("brief") && args.Has("json")) return Usage(cmd, "--brief and --json: give one");
  const Form form = args.Has("json") ? Form::Json : args.Has("brief") ? Form::Brief : Form::Words;
  int status = kExitOk;
  // A write that fails ends the command (EndOutput says why).
  for (std::size_t i = 0; i < args.positional.size() && FlushOutput(); ++i) {
    // Brief and JSON output stay strictly one line a file, so only the words form gets the
    // separating blank line, and none before the first file.
    if (i > 0 && form == Form::Words) Print("\n");
    status = Worse(status, Describe(cmd, args.positional[i], form));
  }
  return status;
}

}  // namespace

// Takes one FILE or more, with no practical upper limit. The names "brief" and "json" must match
// the strings RunInfo passes to args.Has.
const Command kInfoCommand = {
    {"info", "what FLIC files hold, frame by frame, and any damage", "FILE...",
     "For each FILE prints the header (size, magic and layout, frames, width,\n"
     "height, depth, the speed as stored and the delay in ms that play uses, the\n"
     "duration of one loop at that delay and the frames a second, the frame offsets),\n"
     "one line a frame record in file order (offset, size, chunk types), then\n"
     "the damage found (\"damage: ...\") and harmless inconsistencies (\"note: ...\").\n"
     "Files follow one another, a blank line between them. A file that does not\n"
     "open is said in one line on standard error.",
     {{"brief", nullptr, 'b', "one line a file: its name, layout, size, frames, delay\n"
                              "and frames a second, the duration of a loop, and\n"
                              "\"no damage\" or \"damaged (N faults)\""},
      {"json", nullptr, 0, "one JSON document a file, one a line: \"file\", \"header\",\n"
                           "\"frames\" (offset, size, chunks), \"damage\", \"notes\" and\n"
                           "\"damaged\"; a file that does not open gives \"file\" and\n"
                           "\"error\""}},
     1, std::numeric_limits<int>::max(),
     "exit status: 0 good files; 1 a file that does not open (missing, unreadable,\n"
     "not a FLIC file); 2 a damaged file that still opens, or a usage error (an\n"
     "unknown option, an option given twice, no FILE, a bad value), which is said\n"
     "in one line on standard error. The worst file decides."},
    RunInfo,
};

}  // namespace zoetra::app
