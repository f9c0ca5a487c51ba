// `zoetra play --headless`: the frames it names are the ones shown, in the
// order shown, and it stops where the control says play stopped.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/app/AppRun.h"
#include "FlicWriter/FlicWriter.h"
#include "tests/support/TestSupport.h"

using apptest::Lines;
using apptest::RunResult;
using apptest::RunZoetra;

namespace {

// "frame F loop L" for `count` frames shown from frame 1 of loop 1 of an
// animation of `frames` frames a loop.
std::vector<std::string> ShownFrom1(int frames, int count) {
  std::vector<std::string> lines;
  int frame = 1;
  int loop = 1;
  for (int i = 0; i < count; ++i) {
    if (++frame > frames) {
      frame = 1;
      ++loop;
    }
    lines.push_back("frame " + std::to_string(frame) + " loop " + std::to_string(loop));
  }
  return lines;
}

std::vector<std::string> Then(std::vector<std::string> lines, const std::string& last) {
  lines.push_back(last);
  return lines;
}

flicwriter::Bytes ThreeFrames() {
  flicwriter::FlicWriter writer(8, 4);
  for (int k = 1; k <= 3; ++k) writer.AddImageFrame(flicwriter::Image(8, 4, static_cast<std::uint8_t>(k)));
  writer.AddRingFrame();
  return writer.Build();
}

TEST(PlayCommand, NamesEveryFrameShownThenWherePlayStopped) {
  const testsupport::TempFile three(ThreeFrames());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> out;
  };
  std::vector<Case> cases = {
      {"two loops", {"--loops", "2", "--speed", "0"},
       Then(ShownFrom1(3, 6), "stopped at frame 1 loop 3")},
      {"to frame 3", {"--frames", "3", "--speed", "0"},
       Then(ShownFrom1(3, 2), "stopped at frame 3 loop 1")},
      // A limit at the frame on show renders nothing.
      {"to frame 1", {"--frames", "1"}, {"stopped at frame 1 loop 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"play", "--headless", three.path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunZoetra(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Lines(run.out), c.out);
  }
}

TEST(PlayCommand, PlaysTheRealSampleToItsLimits) {
  const std::string samples = testsupport::SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  const std::string file = samples + "/real/2422.flc";

  const RunResult frames = RunZoetra({"play", "--headless", file, "--frames", "5"});
  EXPECT_EQ(frames.exitCode, 0) << frames.err;
  EXPECT_EQ(Lines(frames.out), Then(ShownFrom1(27, 4), "stopped at frame 5 loop 1"));

  const RunResult loop = RunZoetra({"play", "--headless", file, "--loops", "1", "--speed", "0"});
  EXPECT_EQ(loop.exitCode, 0) << loop.err;
  const std::vector<std::string> lines = Lines(loop.out);
  EXPECT_EQ(lines, Then(ShownFrom1(27, 27), "stopped at frame 1 loop 2"));
}

TEST(PlayCommand, CtrlCStopsPlayCleanly) {
  const testsupport::TempFile three(ThreeFrames());
  bool interrupted = false;
  // Endless play; interrupt it once a few frames have been shown.
  const RunResult run =
      RunZoetra({"play", "--headless", three.path(), "--speed", "2"},
                [&](const std::string& out, pid_t pid) {
                  if (!interrupted && Lines(out).size() >= 5) {
                    interrupted = true;
                    kill(pid, SIGINT);
                  }
                });
  ASSERT_TRUE(interrupted);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 6u);
  const std::string stopped = lines.back();
  lines.pop_back();
  // Every frame shown, in order, and play stopped on the last of them.
  EXPECT_EQ(lines, ShownFrom1(3, static_cast<int>(lines.size())));
  EXPECT_EQ(stopped, "stopped at " + lines.back());
}

TEST(PlayCommand, RefusesDamagedFilesInTheWordsOfInfo) {
  const std::string samples = testsupport::SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  const std::string file = samples + "/malformed/oob-02r00.fli";
  const RunResult run = RunZoetra({"play", "--headless", file});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  const RunResult info = RunZoetra({"info", file});
  const std::vector<std::string> infoLines = Lines(info.out);
  std::string firstDamage;
  for (const std::string& line : infoLines) {
    if (line.rfind("damage: ", 0) == 0) {
      firstDamage = line.substr(8);
      break;
    }
  }
  ASSERT_FALSE(firstDamage.empty());
  EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(firstDamage), std::string::npos) << run.err;
}

}  // namespace
