// The program under conditions it meets outside: output that cannot be
// written, input from a pipe, damaged files, pictures of no pixels or too
// many, memory that cannot be had, and headers that claim far more frames
// than the file holds.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "flic/Writer.h"
#include "tests/app/AppRun.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/ClaimsCorpus.h"
#include "tests/support/PipeFeeder.h"
#include "tests/support/TestSupport.h"

using apptest::Lines;
using apptest::RunOptions;
using apptest::RunResult;
using apptest::RunZoetra;
using zoetra::flic::Bytes;
using zoetra::flic::Chunk;
using zoetra::flic::FlicWriter;
using zoetra::flic::Image;

namespace {

// MD5 of no bytes at all, which is what the indexes of a picture without pixels digest to.
constexpr const char* kEmptyMd5 = "d41d8cd98f00b204e9800998ecf8427e";

// Four records: three 8 x 4 pictures and the ring frame that leads back to the first. Tests below
// count on this: framemd5 prints 4 lines, bench reports 3 frames a loop.
Bytes ThreeFrames() {
  FlicWriter writer(8, 4);
  for (int k = 0; k < 3; ++k) writer.AddImageFrame(testsupport::Pattern(8, 4, k));
  writer.AddRingFrame();
  return writer.Build();
}

// A picture of the given size whose frames are one BLACK each, and a ring
// frame that changes nothing.
Bytes BlackFrames(int width, int height, int frames = 2) {
  FlicWriter writer(width, height);
  for (int k = 0; k < frames; ++k) writer.AddFrame({Chunk::Black()});
  writer.AddFrame(zoetra::flic::Frame{});
  writer.Frames(static_cast<std::uint16_t>(frames));
  return writer.Build();
}

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += arg + " ";
  return text;
}

// One line on standard error, from `zoetra COMMAND`, that says `says`.
void ExpectOneLine(const RunResult& run, const std::string& command, const std::string& says) {
  // The count is asserted first because err[0] is read next; a failed assertion ends this helper
  // but not the test that called it. rfind from position 0 matches only at the start of the line.
  const std::vector<std::string> err = Lines(run.err);
  ASSERT_EQ(err.size(), 1u) << run.err;
  EXPECT_EQ(err[0].rfind("zoetra " + command + ": ", 0), 0u) << err[0];
  EXPECT_NE(err[0].find(says), std::string::npos) << err[0];
}

// What a command says on standard error is output too: export's closing
// line that cannot be written is no success.
TEST(Output, AClosingLineThatCannotBeWrittenIsExitOne) {
  const testsupport::TempFile file(ThreeFrames());
  apptest::TempDir dir;
  RunOptions options;
  options.errors = "/dev/full";
  const RunResult run = RunZoetra({"export", file.path(), dir.path() + "/out"}, {}, {}, options);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/out/frame-0001.png"));
}

TEST(Output, AWriteThatFailsIsOneLineNamingTheCauseAndExitOne) {
  const testsupport::TempFile file(ThreeFrames());
  const std::vector<std::vector<std::string>> cases = {
      {"info", file.path()},
      {"framemd5", file.path()},
      {"bench", file.path(), "--loops", "1"},
      {"play", "--headless", file.path(), "--speed", "0"},  // no limit: only the output ends it
      {"--help"},
      {"info", "--help"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(Joined(args));
    RunOptions options;
    // On Linux /dev/full opens normally and fails each write with ENOSPC, so the error shows up
    // while output is written, not when it is opened.
    options.output = "/dev/full";
    const RunResult run = RunZoetra(args, {}, {}, options);
    EXPECT_EQ(run.exitCode, 1);
    // A bare --help reports itself as help, while info --help keeps the name of its command.
    const std::string command = args[0] == "--help" ? "help" : args[0];
    ExpectOneLine(run, command, "cannot write to standard output: No space left on device");
  }
}

// The same command on the file and on a pipe that gives its bytes.
struct BothWays {
  RunResult fromFile;
  RunResult fromPipe;
};

BothWays RunOnFileAndPipe(const Bytes& bytes, const std::vector<std::string>& before,
                          const std::vector<std::string>& after = {}) {
  const testsupport::TempFile file(bytes);
  // The file's path goes in at index before.size(), and that one slot is later swapped for a dash,
  // so both runs share all other arguments. With bench before and --loops 2 after, the runs are
  // bench PATH --loops 2 and bench - --loops 2.
  std::vector<std::string> args = before;
  args.push_back(file.path());
  args.insert(args.end(), after.begin(), after.end());
  BothWays runs;
  runs.fromFile = RunZoetra(args);
  testsupport::Feeder feeder(std::string(bytes.begin(), bytes.end()), /*endless=*/false);
  args[before.size()] = "-";
  RunOptions options;
  options.input = feeder.ReadEnd();
  runs.fromPipe = RunZoetra(args, {}, {}, options);
  return runs;
}

TEST(Input, DashReadsStandardInputInEveryCommand) {
  const Bytes bytes = ThreeFrames();
  {
    SCOPED_TRACE("info");
    const BothWays runs = RunOnFileAndPipe(bytes, {"info"});
    EXPECT_EQ(runs.fromPipe.exitCode, 0) << runs.fromPipe.err;
    std::vector<std::string> file = Lines(runs.fromFile.out);
    std::vector<std::string> pipe = Lines(runs.fromPipe.out);
    ASSERT_FALSE(pipe.empty());
    EXPECT_EQ(pipe[0], "file: /dev/stdin");
    // The first line names the input and so differs; it is dropped from both before the rest is
    // compared.
    file.erase(file.begin());
    pipe.erase(pipe.begin());
    EXPECT_EQ(pipe, file);
  }
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"framemd5"},
        std::vector<std::string>{"play", "--headless", "--loops", "2", "--speed", "0"}}) {
    SCOPED_TRACE(command[0]);
    const BothWays runs = RunOnFileAndPipe(bytes, command);
    EXPECT_EQ(runs.fromPipe.exitCode, 0) << runs.fromPipe.err;
    EXPECT_EQ(runs.fromPipe.err, "");
    EXPECT_FALSE(runs.fromPipe.out.empty());
    // The outputs must be equal as a whole, so neither command may print the name of its input
    // there.
    EXPECT_EQ(runs.fromPipe.out, runs.fromFile.out);
  }
  {
    SCOPED_TRACE("bench");
    const BothWays runs = RunOnFileAndPipe(bytes, {"bench"}, {"--loops", "2"});
    EXPECT_EQ(runs.fromPipe.exitCode, 0) << runs.fromPipe.err;
    const std::vector<std::string> lines = Lines(runs.fromPipe.out);
    ASSERT_EQ(lines.size(), 2u) << runs.fromPipe.out;
    EXPECT_EQ(lines[0].rfind("file: /dev/stdin, 8x4, 3 frames a loop", 0), 0u) << lines[0];
    // Timings change from run to run, so the output is not compared with the file's. The count is
    // fixed: 3 frames a loop times 2 loops gives 6.
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("frames 6 seconds .*"))) << lines[1];
  }
  {
    SCOPED_TRACE("export");
    apptest::TempDir dir;
    // Both runs write the same out.gif, and the second finds the first one's file in place, hence
    // --force.
    const BothWays runs = RunOnFileAndPipe(bytes, {"export"}, {dir.path() + "/out.gif", "--force"});
    EXPECT_EQ(runs.fromPipe.exitCode, 0) << runs.fromPipe.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/out.gif"));
  }
}

TEST(Input, AStreamWhoseHeaderIsNoFlicFilesEndsAfterIt) {
  if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
  for (const char* command : {"info", "framemd5"}) {
    SCOPED_TRACE(command);
    const RunResult run = RunZoetra({command, "/dev/zero"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    ExpectOneLine(run, command, "\"/dev/zero\": not a FLIC file (magic 0x0000");
  }
  // A header of another magic that claims 4 GB, on a pipe that would give
  // far more: every command refuses it after the header, leaving the rest.
  Bytes header = ThreeFrames();
  header.resize(zoetra::flic::FlicHeaderSize);
  testsupport::Poke32(header, 0, 0xFFFFFFFFu);
  header[4] = 0x34;
  header[5] = 0x12;
  constexpr int kMore = 32 << 10;
  apptest::TempDir dir;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"info", "-"}, {"framemd5", "-"}, {"bench", "-"}, {"play", "--headless", "-"},
           {"export", "-", dir.path() + "/out"}}) {
    SCOPED_TRACE(args[0]);
    std::string bytes(header.begin(), header.end());
    bytes.append(kMore, '\0');
    testsupport::Feeder feeder(bytes, /*endless=*/false);
    RunOptions options;
    options.input = feeder.ReadEnd();
    const RunResult run = RunZoetra(args, {}, {}, options);
    EXPECT_EQ(run.exitCode, 1);
    ExpectOneLine(run, args[0], "\"/dev/stdin\": not a FLIC file");
    int left = 0;
    ASSERT_EQ(ioctl(feeder.ReadEnd(), FIONREAD, &left), 0);
    EXPECT_GE(left, kMore) << "read past the header";
  }
}

TEST(Input, StandardInputIsNamedAsSuchInEveryMessage) {
  const BothWays runs = RunOnFileAndPipe(ThreeFrames(), {"export"}, {"/tmp/unused", "--frames", "9"});
  EXPECT_EQ(runs.fromPipe.exitCode, 2);
  ExpectOneLine(runs.fromPipe, "export", "\"/dev/stdin\" has frames 1 to 3");
}

// framemd5 and bench go on through damage after one warning line in the
// words of info's first damage line.
TEST(Damage, IsSaidOnceInTheWordsOfInfoAndTheCommandGoesOn) {
  Bytes cut = ThreeFrames();
  // 128 bytes are the whole FLIC header, so it still claims three frames while no frame record is
  // left to read.
  cut.resize(128);
  const testsupport::TempFile file(cut);
  const RunResult info = RunZoetra({"info", file.path()});
  ASSERT_EQ(info.exitCode, 2);
  std::string first;
  // Only the first damage line is kept, as first is no longer empty after it; 8 is the length of
  // the prefix cut off.
  for (const std::string& line : Lines(info.out))
    if (first.empty() && line.rfind("damage: ", 0) == 0) first = line.substr(8);
  ASSERT_FALSE(first.empty()) << info.out;
  const std::string warning = "warning: \"" + file.path() + "\" is damaged: " + first +
                              " (zoetra info lists all damage)";

  const RunResult digests = RunZoetra({"framemd5", file.path()});
  EXPECT_EQ(digests.exitCode, 0);
  // Comparing all of standard error, newline included, also proves that there is a single warning.
  // The digests still number four, as for the whole file: three frames and the ring frame.
  EXPECT_EQ(digests.err, "zoetra framemd5: " + warning + "\n");
  EXPECT_EQ(Lines(digests.out).size(), 4u) << digests.out;

  const RunResult bench = RunZoetra({"bench", file.path(), "--loops", "1"});
  EXPECT_EQ(bench.exitCode, 0);
  EXPECT_EQ(bench.err, "zoetra bench: " + warning + "\n");
  EXPECT_EQ(Lines(bench.out).size(), 2u) << bench.out;
}

// A header whose picture has no pixels is no FLIC file to any command,
// as to the control: one line, exit 1, nothing written.
TEST(Pictures, OfNoPixelsAreNoFlicFile) {
  for (const auto& [width, height] : {std::pair{0, 5}, {6, 0}, {0, 0}}) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    SCOPED_TRACE(size);
    const testsupport::TempFile file(BlackFrames(width, height));
    apptest::TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"info", file.path()},
        {"framemd5", file.path()},
        {"bench", file.path(), "--loops", "2"},
        {"bench", file.path(), "--loops", "2", "--paint"},
        {"play", "--headless", file.path(), "--loops", "1", "--speed", "0"},
        {"export", file.path(), dir.path() + "/out"},
    };
    for (const std::vector<std::string>& args : cases) {
      SCOPED_TRACE(Joined(args));
      const RunResult run = RunZoetra(args);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.out, "");
      ExpectOneLine(run, args[0], "\"" + file.path() + "\": not a FLIC file");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/out"));
  }
}

TEST(Pictures, TooLargeForTheSurfaceAreOneLineAndExitOne) {
  // Rows of 65536 bytes, 65535 of them: above what the surface holds.
  const testsupport::TempFile file(BlackFrames(65535, 65535));
  const std::string says = "a 65535 x 65535 picture is too large for the surface to hold";
  apptest::TempDir dir;
  const std::vector<std::vector<std::string>> cases = {
      {"framemd5", file.path()},
      {"bench", file.path()},
      {"play", "--headless", file.path(), "--loops", "1"},
      {"export", file.path(), dir.path() + "/out"},
  };
  // Bench gets no loop count and play no speed, since the picture must be refused before either
  // starts. Standard output stays empty, without even the file line that bench prints first.
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(Joined(args));
    const RunResult run = RunZoetra(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    ExpectOneLine(run, args[0], says);
  }
  EXPECT_EQ(RunZoetra({"info", file.path()}).exitCode, 0) << "info needs no pixels";
}

TEST(Pictures, WhoseMemoryCannotBeHadAreOneLineAndExitOne) {
  if (!testsupport::kAddressSpaceLimitWorks) GTEST_SKIP() << testsupport::kAddressSpaceLimitSkip;
  RunOptions options;
  // 512 MiB is 536,870,912 bytes. The huge picture needs 30000 * 30000 = 900,000,000, so not even
  // one copy of it fits.
  options.addressSpace = 512ll << 20;
  const testsupport::TempFile small(ThreeFrames());
  const testsupport::TempFile huge(BlackFrames(30000, 30000));  // 900 MB of pixels
  apptest::TempDir dir;
  const std::vector<std::vector<std::string>> commands = {
      {"framemd5"}, {"bench"}, {"play", "--headless"}, {"export"}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> args = command;
    args.push_back(small.path());
    if (command[0] == "export") args.push_back(dir.path() + "/small");
    if (command[0] == "play") args.insert(args.end(), {"--loops", "1", "--speed", "0"});
    // The small file runs first under the same limit to show that the program itself fits, so the
    // failure that follows is due to the size of the picture.
    const RunResult fits = RunZoetra(args, {}, {}, options);
    EXPECT_EQ(fits.exitCode, 0) << "the limit leaves room for a small file: " << fits.err;

    // Starts again from the bare command, which drops the small file's path and the options that
    // went with it.
    args = command;
    args.push_back(huge.path());
    if (command[0] == "export") args.push_back(dir.path() + "/huge");
    const RunResult run = RunZoetra(args, {}, {}, options);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    ExpectOneLine(run, command[0],
                  "Out of memory for the 30000 x 30000 picture of \"" + huge.path() + "\"");
  }
}

// A file of a few hundred bytes whose header claims 65535 frames of a
// 4096 x 4096 picture: play wraps around its two records again and again,
// and nothing changes after the first frame. Hashing the whole picture at
// every frame would take about an hour; the deadline is RunZoetra's.
TEST(Work, FollowsTheBytesOfTheFileNotTheFramesItsHeaderClaims) {
  FlicWriter writer(4096, 4096);
  writer.AddFrame({Chunk::Black()});
  writer.AddFrame(zoetra::flic::Frame{});
  writer.Frames(65535);
  const testsupport::TempFile file(writer.Build());
  const RunResult run = RunZoetra({"framemd5", file.path()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 65536u);
  const std::string digests = lines[0].substr(lines[0].find('\t'));
  EXPECT_EQ(lines.back(), "65536" + digests);
}

// Files that claim far more than they hold (the corpus bench/bounded-work
// times): each command ends, as on any damaged file, having said the
// damage once (info lists it; the others warn in one line and go on).
TEST(Work, EveryCommandEndsOnFilesThatClaimFarMoreThanTheyHoldAndSaysTheDamageOnce) {
  const std::vector<std::string> picked = {"27-frames-claiming-65535", "65535x200-claiming-65535",
                                           "mutated-2"};
  int files = 0;
  for (const testsupport::ClaimsFile& claims : testsupport::ClaimsCorpus()) {
    if (std::find(picked.begin(), picked.end(), claims.name) == picked.end()) continue;
    ++files;
    SCOPED_TRACE(claims.name);
    const testsupport::TempFile file(claims.bytes);
    const RunResult info = RunZoetra({"info", file.path()});
    EXPECT_EQ(info.exitCode, 2);
    EXPECT_NE(info.out.find("damage: header says 65535 frames"), std::string::npos) << info.out;
    const RunResult json = RunZoetra({"info", "--json", file.path()});
    EXPECT_EQ(json.exitCode, 2);
    EXPECT_NE(json.out.find("\"damage\""), std::string::npos);

    apptest::TempDir dir;
    struct Command {
      std::vector<std::string> args;
      std::string lastLine;  // how its standard output ends ("": anything)
    };
    const std::vector<Command> commands = {
        {{"framemd5", file.path()}, ""},
        {{"bench", file.path(), "--loops", "2"}, ""},
        {{"export", file.path(), dir.path() + "/png"}, ""},
        {{"export", file.path(), dir.path() + "/out.gif"}, ""},
        {{"play", "--headless", file.path(), "--loops", "1", "--speed", "0"}, "stopped at frame 1 loop 2"},
    };
    for (const Command& c : commands) {
      SCOPED_TRACE(Joined(c.args));
      const RunResult run = RunZoetra(c.args);
      EXPECT_EQ(run.exitCode, 0) << run.err;
      const std::vector<std::string> err = Lines(run.err);
      ASSERT_FALSE(err.empty());
      EXPECT_NE(err[0].find("warning: \"" + file.path() + "\" is damaged: "), std::string::npos)
          << err[0];
      int warnings = 0;
      for (const std::string& line : err) warnings += line.find("is damaged") != std::string::npos;
      EXPECT_EQ(warnings, 1) << run.err;
      const std::vector<std::string> out = Lines(run.out);
      if (!c.lastLine.empty()) {
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), c.lastLine);
      }
    }
  }
  EXPECT_EQ(files, static_cast<int>(picked.size()));
}

}  // namespace
