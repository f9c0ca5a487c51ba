// The commands of the `zoetra` program and what they share: one parser for
// their options, one way to read and check a FLIC file, one way to report
// an error (a line on standard error naming the file and the cause).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flic/Check.h"
#include "flic/Decode.h"
#include "platform/system.h"

class TZoetra;

namespace zoetra::app {

struct OptionDef {
  const char* name;         // without the leading "--"
  const char* placeholder;  // nullptr for a flag, else the value's name ("N")
  char letter = 0;          // a one-letter form as well ('s': -s N, -sN), or 0
  const char* help = "";    // what it does, for the help (lines split by \n)
};

struct CommandDef {
  const char* name;
  const char* summary;    // one line for `zoetra --help`
  const char* arguments;  // the arguments that are not options, e.g. "FILE OUT"
  const char* help;       // what the command does, for `zoetra NAME --help`
  std::vector<OptionDef> options;
  int minArgs;  // arguments that are not options
  int maxArgs;
  // The help's last paragraph; nullptr: the exit status of most commands.
  const char* exitStatus = nullptr;
};

struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;  // name -> value ("" for flags)
  bool Has(const std::string& name) const { return options.count(name) != 0; }
};

struct Command {
  CommandDef cmd;
  int (*run)(const CommandDef& cmd, const Arguments& args);
};

extern const Command kInfoCommand;
extern const Command kFrameMd5Command;
extern const Command kBenchCommand;
extern const Command kPlayCommand;
extern const Command kExportCommand;
extern const Command kThumbnailCommand;
extern const Command kMakeCommand;

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitError = 1;    // a file that does not open, a failure
constexpr int kExitUsage = 2;    // the command line cannot be done as written
constexpr int kExitDamaged = 2;  // `info`: damaged, but it opens

// The program's version (the project's).
const char* Version();
// The exit status of export and make, for their help.
extern const char* const kInterruptibleExitStatus;

// Reads the arguments after the command's name into *out (CommandLine.cpp,
// on CLI11). Returns kParsed to go on, kExitOk after printing the help
// (-h, --help) or the version (--version), kExitUsage after one line that
// says what is wrong: an unknown option, one given twice, one that lacks
// its value or is a flag given one, too few or too many arguments.
constexpr int kParsed = -1;
int ParseArguments(const CommandDef& cmd, const std::vector<std::string>& args,
                   Arguments* out);
// `zoetra NAME --help`: the usage line, what the command does, its
// options as they are defined, its exit status.
std::string HelpText(const CommandDef& cmd);
void PrintHelp(const CommandDef& cmd);

// Prints "zoetra NAME: message" on standard error; returns kExitError.
int Fail(const CommandDef& cmd, const std::string& message);
// A usage error: "zoetra NAME: message (see zoetra NAME --help)" on
// standard error; returns kExitUsage.
int Usage(const CommandDef& cmd, const std::string& message);
// Prints "zoetra NAME: warning: message" on standard error: the command
// goes on.
void Warn(const CommandDef& cmd, const std::string& message);

// Standard output, checked: Print writes and returns false once a write
// has failed (a full disk, a closed pipe), now or before. EndOutput flushes
// it and returns code, or, when a write failed, says so in one line naming
// the cause and returns kExitError.
bool Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Flushes it now, for lines that must show at once; false as Print.
bool FlushOutput();
int EndOutput(const CommandDef& cmd, int code);

// An integer option within [min, max]; *value keeps its default when the
// option is absent. False (after Usage) when it is not such a number.
bool IntOption(const CommandDef& cmd, const Arguments& args, const char* name,
               std::int64_t min, std::int64_t max, std::int64_t* value);

// Frames first to last, counted from 1; last 0 stands for the file's last
// frame until FitRange knows it.
struct FrameRange {
  int first = 1;
  int last = 0;
};
// A range option ("--frames"): "A-B", "A-" (A to the last frame), "-B" (1
// to B) or "N" (frame N alone). *range is left as it is when the option is
// absent; false (after Usage) when the value is none of these.
bool RangeOption(const CommandDef& cmd, const Arguments& args, const char* name,
                 std::optional<FrameRange>* range);
// Puts the range in the frames 1 to `frames` of `what` ("\"a.flc\"", "the
// input"), an open end at the last; false (after Usage) when the range
// reaches outside them, said in one line.
bool FitRange(const CommandDef& cmd, const Arguments& args, const char* name,
              const std::string& what, int frames, FrameRange* range);
// "1 frame", "2 frames": a count and its noun, singular for one.
std::string Counted(std::int64_t count, const char* singular, const char* plural = nullptr);

// FILE as the commands take it: "-" is standard input.
std::string InputPath(const std::string& file);

// Bytes as a file in memory, which the control opens by its name (Path())
// while the object lives. Throws the stand-in's error naming the file "of"
// when the file cannot be made or written.
class MemoryCopy {
 public:
  MemoryCopy(const std::string& of, const std::uint8_t* bytes, std::size_t size);
  ~MemoryCopy();
  MemoryCopy(const MemoryCopy&) = delete;
  MemoryCopy& operator=(const MemoryCopy&) = delete;
  std::string Path() const;

 private:
  int fd_;
};

// A file held whole and walked.
struct FlicFile {
  std::string path;    // as named (standard input as /dev/stdin)
  std::string source;  // what the control opens: path, or a copy in memory
  platform::TFileBlock block;  // the bytes: a regular file mapped, a stream read
  zoetra::flic::FlicReport report;
  std::shared_ptr<const void> copy;  // holds the copy open
};
// Maps or reads and walks the file ("-": standard input). A regular file is
// mapped; one that is not is read as the control reads it, once: the
// header, then to its end or to the size the header claims; the control
// then opens a copy of those bytes. The walk goes as deep as `depth` says:
// info's reads every packet, the commands that decode read the records
// only and meet the rest as they decode (DamageWatch). A file that cannot
// be read or is no FLIC file at all gives std::nullopt, after Fail
// (LoadFlic) or with *error set to what Fail would say (ReadFlic).
std::optional<FlicFile> LoadFlic(const CommandDef& cmd, const std::string& path,
                                 zoetra::flic::FlicCheckDepth depth =
                                     zoetra::flic::FlicCheckDepth::Records);
std::optional<FlicFile> ReadFlic(const std::string& path, std::string* error,
                                 zoetra::flic::FlicCheckDepth depth =
                                     zoetra::flic::FlicCheckDepth::Packets);
// The checking pass over a file's bytes, guarded when they are mapped (a
// file cut meanwhile is checked as far as it is left).
zoetra::flic::FlicReport CheckFile(const platform::TFileBlock& block,
                                   zoetra::flic::FlicCheckDepth depth);

// Says a file's damage once, in one warning line in info's words (its
// first damage): at once when the walk of its records found some, else
// when a decoded frame first meets it, whose damage the packet-level pass
// then names. A command that decodes calls Frame after every frame.
class DamageWatch {
 public:
  // `said`: the file's damage was said already.
  DamageWatch(const CommandDef& cmd, const FlicFile& file, bool said = false)
      : cmd_(cmd), path_(file.path), block_(file.block), records_(&file.report), said_(said) {}
  // Over bytes another reader holds (the control's), the records already
  // walked.
  DamageWatch(const CommandDef& cmd, std::string path, const platform::TFileBlock& block,
              bool said)
      : cmd_(cmd), path_(std::move(path)), block_(block), said_(said) {}
  // Says what the walk of the records found; true when it said something.
  bool Start();
  void Frame(const zoetra::flic::FlicFrameInfo& info) { Frame(info.damaged); }
  void Frame(bool damaged) {
    if (damaged && !said_) Say();
  }
  bool Said() const { return said_; }

 private:
  void Say();
  const CommandDef& cmd_;
  std::string path_;
  const platform::TFileBlock& block_;
  const zoetra::flic::FlicReport* records_ = nullptr;
  bool said_;
};
// The commands that show frames refuse a damaged file with its first
// damage; false after Fail.
bool AcceptUndamaged(const CommandDef& cmd, const FlicFile& file);
// The commands that go on through damage say its first in one warning line
// on standard error.
void WarnIfDamaged(const CommandDef& cmd, const FlicFile& file);
void WarnIfDamaged(const CommandDef& cmd, const std::string& path, const zoetra::flic::FlicReport& report);
// Sets FileName and opens; false after Fail when the control does not open
// the file (a platform error, or no file open afterwards).
bool OpenInPlayer(const CommandDef& cmd, TZoetra& player, const std::string& path);

// Commands that need the picture's pixels refuse a picture of no pixels
// (a side 0) or one the surface cannot hold (no bitmap); false after Fail.
bool CheckPictureHeld(const CommandDef& cmd, const TZoetra& player);
// Those that go on through a picture of no pixels refuse only the second.
bool CheckSurfaceHolds(const CommandDef& cmd, const TZoetra& player);

// After play: one line on standard error when a frame of play failed
// (ErrorCode 773), which ended play. Returns whether one did.
bool SayIfAFrameFailed(const CommandDef& cmd, const TZoetra& player, const std::string& name);

// Commands that decode the file's picture themselves refuse one the
// control's surface could not hold either (above 2^31 - 1 bytes with its
// rows' padding), in the same words; false after Fail.
bool CheckPictureFits(const CommandDef& cmd, const std::string& path, int width, int height);
// What is said when memory for a picture cannot be had, as the control
// says it.
std::string PictureOutOfMemory(const std::string& path, int width, int height);

// Commands that paint the file's picture into a window of width x height
// refuse framebuffers that would be absurd (above 64 Mpixels); false after
// Fail, naming the file.
bool CheckFormSize(const CommandDef& cmd, const std::string& path, int width, int height);

std::string Quoted(const std::string& path);

}  // namespace zoetra::app
