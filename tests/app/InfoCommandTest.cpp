// `zoetra info`, `framemd5` and `bench`, run as the program they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/app/AppRun.h"
#include "FlicWriter/FlicWriter.h"
#include "tests/support/TestSupport.h"

using apptest::Lines;
using apptest::RunResult;
using apptest::RunZoetra;

namespace {

std::vector<std::string> StartingWith(const std::vector<std::string>& lines,
                                      const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(InfoCommand, DescribesRealSamples) {
  const std::string samples = testsupport::SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  struct Case {
    const char* file;
    int frames;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"real/a.fli",
       384,
       {"magic: 0xAF11 (FLI)", "frames: 384", "width: 320", "height: 200", "depth: 8",
        "speed: 5 (1/70 s), 71 ms a frame", "oframe1: 0 (frame 1 at 128)",
        "oframe2: 0 (frame 2 at 6188)",
        "frame 1: offset 128, size 6060, 2 chunks: COLOR_64 BYTE_RUN"}},
      {"real/2422.flc",
       27,
       {"magic: 0xAF12 (FLC)", "frames: 27", "speed: 171, 171 ms a frame", "oframe1: 2906",
        "oframe2: 6508", "frame 1: offset 2906, size 3602, 3 chunks: PSTAMP COLOR_256 BYTE_RUN",
        "frame 28 (ring): offset 14556, size 16, no chunks"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const RunResult run = RunZoetra({"info", samples + "/" + c.file});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = Lines(run.out);
    for (const std::string& line : c.lines) EXPECT_TRUE(Contains(lines, line)) << line;
    // One line a frame record: the frames and the ring frame.
    EXPECT_EQ(StartingWith(lines, "frame ").size(), static_cast<std::size_t>(c.frames + 1));
    EXPECT_TRUE(StartingWith(lines, "damage: ").empty());
    EXPECT_EQ(lines.back(), "no damage found");
  }
}

TEST(InfoCommand, MalformedSamplesOpenButAreDamaged) {
  const std::string samples = testsupport::SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(samples + "/malformed")) {
    SCOPED_TRACE(entry.path().string());
    const RunResult run = RunZoetra({"info", entry.path().string()});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_FALSE(StartingWith(Lines(run.out), "damage: ").empty()) << run.out;
    ++files;
  }
  EXPECT_GT(files, 0);

  const RunResult lying = RunZoetra({"info", samples + "/malformed/oob-02r00.fli"});
  EXPECT_TRUE(Contains(Lines(lying.out),
                       "damage: header: size field says 2734751247 bytes, the file has 400"))
      << lying.out;
}

TEST(InfoCommand, RefusesWhatDoesNotOpenNamingTheFile) {
  apptest::TempDir dir;
  const std::string text = dir.path() + "/notes.txt";
  std::ofstream(text) << "not an animation, only a line of text\n";
  struct Case {
    std::string path;
    const char* cause;
  };
  const Case cases[] = {
      {dir.path() + "/missing.flc", "No such file"},
      {dir.path(), "directory"},
      {text, "not a FLIC file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const RunResult run = RunZoetra({"info", c.path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> err = Lines(run.err);
    ASSERT_EQ(err.size(), 1u) << run.err;
    EXPECT_NE(err[0].find(c.path), std::string::npos) << err[0];
    EXPECT_NE(err[0].find(c.cause), std::string::npos) << err[0];
  }
}

TEST(FrameMd5Command, PrintsOneLineAFrameAsTheSamplesTableHasThem) {
  const std::string samples = testsupport::SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  std::string expected;
  std::ifstream table(samples + "/expected.tsv");
  for (std::string line; std::getline(table, line);) {
    if (line.rfind("2422.flc\t1\t", 0) == 0) {
      expected = line.substr(std::string("2422.flc\t").size());
      break;
    }
  }
  ASSERT_FALSE(expected.empty());

  const RunResult run = RunZoetra({"framemd5", samples + "/real/2422.flc"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 28u);  // 27 frames and the ring frame
  EXPECT_EQ(lines[0], expected);
  EXPECT_EQ(lines[27].substr(0, 3), "28\t");
  // The ring frame shows frame 1 again.
  EXPECT_EQ(lines[27].substr(3), lines[0].substr(2));
}

TEST(BenchCommand, EndsWithTheFramesAndTheirRate) {
  const testsupport::TempFile file(
      flicwriter::FlicWriter(16, 8)
          .AddImageFrame(flicwriter::Image(16, 8, 1))
          .AddImageFrame(flicwriter::Image(16, 8, 2))
          .AddImageFrame(flicwriter::Image(16, 8, 3))
          .AddRingFrame()
          .Build());
  const std::regex last(R"(frames 6 seconds [0-9]+\.[0-9]+ fps [0-9]+\.[0-9]+)");
  for (const bool paint : {false, true}) {
    SCOPED_TRACE(paint ? "--paint" : "render only");
    std::vector<std::string> args = {"bench", file.path(), "--loops", "2"};
    if (paint) args.push_back("--paint");
    const RunResult run = RunZoetra(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines.back(), last)) << lines.back();
  }
}

}  // namespace
