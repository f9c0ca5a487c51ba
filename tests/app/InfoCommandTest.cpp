// `zoetra info`, `framemd5` and `bench`, run as the program they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "flic/Writer.h"
#include "tests/app/AppRun.h"
#include "tests/support/TestSupport.h"

using apptest::Lines;
using apptest::RunResult;
using apptest::RunZoetra;

namespace {

// Runs the zoetra program through RunZoetra and judges it by what a shell would see: exit status,
// standard output and standard error. For info, status 0 means a sound file, 2 one that opens but
// is damaged, and 1 one that does not open. Lines splits the output, and StartingWith and Contains
// pick from it the lines a test is about. The files come from the sample folder, where there is
// one, or are built on the spot, as InfoFiles does with a sound, a damaged and a still one. The
// JSON test also runs the text form, to hold the two to the same words.
std::vector<std::string> StartingWith(const std::vector<std::string>& lines,
                                      const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

// Compares whole lines, so a changed digit, unit or blank in the printed text fails the test.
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
  // The figures follow from one another. A speed of 5/70 s rounds to 71 ms, 384 x 71 ms is 27.264
  // s, and 1000 / 71 gives 14.08 fps; 27 x 171 ms is 4.617 s. The ring frame adds nothing to the
  // duration. Frame 2 begins where frame 1 ends: 128 + 6060 = 6188 in the first file, 2906 + 3602
  // = 6508 in the second.
  const Case cases[] = {
      {"real/a.fli",
       384,
       {"magic: 0xAF11 (FLI)", "frames: 384", "width: 320", "height: 200", "depth: 8",
        "speed: 5 (1/70 s), 71 ms a frame", "duration: 27.264 s (384 frames x 71 ms)",
        "fps: 14.08", "oframe1: 0 (frame 1 at 128)",
        "oframe2: 0 (frame 2 at 6188)",
        "frame 1: offset 128, size 6060, 2 chunks: COLOR_64 BYTE_RUN"}},
      {"real/2422.flc",
       27,
       {"magic: 0xAF12 (FLC)", "frames: 27", "speed: 171, 171 ms a frame",
        "duration: 4.617 s (27 frames x 171 ms)", "fps: 5.85", "oframe1: 2906",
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
    // Status 2 and not 1: the file could be opened and described, and the report goes to standard
    // output.
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_FALSE(StartingWith(Lines(run.out), "damage: ").empty()) << run.out;
    ++files;
  }
  // An empty folder would run no check in the loop at all, so the count makes sure that there was
  // something to test.
  EXPECT_GT(files, 0);

  const RunResult lying = RunZoetra({"info", samples + "/malformed/oob-02r00.fli"});
  EXPECT_TRUE(Contains(Lines(lying.out),
                       "damage: header: size field says 2734751247 bytes, the file has 400"))
      << lying.out;
}

TEST(InfoCommand, RefusesWhatDoesNotOpenNamingTheFile) {
  apptest::TempDir dir;
  const std::string text = dir.path() + "/notes.txt";
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // program starts.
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
    // One line for one file, and an ASSERT because err[0] is read next.
    ASSERT_EQ(err.size(), 1u) << run.err;
    EXPECT_NE(err[0].find(c.path), std::string::npos) << err[0];
    EXPECT_NE(err[0].find(c.cause), std::string::npos) << err[0];
  }
}

// A good file of three frames and the ring frame, its writer kept for the
// offsets, and the same file with its second frame's delta cut short.
struct InfoFiles {
  // The order of these members matters, as they are initialised in the order declared. The writer
  // comes first, the initialiser of good fills it, and damaged then builds from the filled writer.
  // With damaged ahead of good, it would be built from a writer without frames.
  zoetra::flic::FlicWriter writer{24, 10};
  testsupport::TempFile good;
  testsupport::TempFile damaged;
  testsupport::TempFile still;  // one frame, no delay

  // Fills the caller's writer in place and returns the same one, so a second call on it would add
  // the frames again.
  static zoetra::flic::FlicWriter& Filled(zoetra::flic::FlicWriter& w) {
    const std::vector<zoetra::flic::Rgb> palette(256, zoetra::flic::Rgb{1, 2, 3});
    for (int k = 0; k < 3; ++k)
      w.AddImageFrame(testsupport::Pattern(24, 10, k), k == 0 ? &palette : nullptr);
    return w.Speed(40).AddRingFrame();
  }
  static zoetra::flic::Bytes Cut(zoetra::flic::Bytes bytes, std::int64_t frame2) {
    // A frame record opens with its own 32-bit size. Keeping half of that size ends the file
    // inside frame 2, and the third frame and the ring go with the rest.
    const std::size_t size = static_cast<std::size_t>(testsupport::Peek32(bytes, frame2));
    bytes.resize(static_cast<std::size_t>(frame2) + size / 2);
    return bytes;
  }
  InfoFiles()
      : good(Filled(writer).Build()),
        damaged(Cut(writer.Build(), writer.FrameOffset(1))),
        still(zoetra::flic::FlicWriter(8, 4)
                  .Speed(0)
                  .AddImageFrame(zoetra::flic::Image(8, 4, 3))
                  .Build()) {}
};

TEST(InfoCommand, DescribesSeveralFilesEachUnderItsOwnHeader) {
  const InfoFiles files;
  const RunResult run = RunZoetra({"info", files.good.path(), files.damaged.path()});
  EXPECT_EQ(run.exitCode, 2) << run.err;  // the worst: damaged, but it opens
  const std::vector<std::string> lines = Lines(run.out);
  const std::vector<std::string> headers = StartingWith(lines, "file: ");
  // Compares the whole list, which fixes the order of the reports as that of the arguments.
  // headers[1] is used below, hence the ASSERT.
  ASSERT_EQ(headers, (std::vector<std::string>{"file: " + files.good.path(),
                                               "file: " + files.damaged.path()}));
  // The first report ends, a blank line, then the second begins.
  const auto second = std::find(lines.begin(), lines.end(), headers[1]);
  // The two lines before the second header are read next; without them the iterator would step in
  // front of the vector.
  ASSERT_GE(second - lines.begin(), 2);
  EXPECT_EQ(*(second - 1), "");
  EXPECT_EQ(*(second - 2), "no damage found");
  // 3 x 40 ms, the ring frame left out, and 1000 / 40 = 25 frames a second.
  EXPECT_TRUE(Contains(lines, "duration: 0.120 s (3 frames x 40 ms)"));
  EXPECT_TRUE(Contains(lines, "fps: 25.00"));
  // Searches from the second header on, so that the damage is known to stand in the report of the
  // damaged file.
  EXPECT_FALSE(StartingWith(std::vector<std::string>(second, lines.end()), "damage: ").empty());

  // A file that does not open is said on standard error; the others are
  // still described, and the exit status is that of the worst.
  const RunResult missing = RunZoetra({"info", "/nonexistent/zoetra.flc", files.still.path()});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("/nonexistent/zoetra.flc"), std::string::npos) << missing.err;
  EXPECT_TRUE(Contains(Lines(missing.out), "file: " + files.still.path()));
  EXPECT_TRUE(Contains(Lines(missing.out),
                       "fps: none (no delay between frames)"));
}

TEST(InfoCommand, JsonIsOneDocumentAFileThatSaysWhatTheTextSays) {
  const InfoFiles files;
  const RunResult run = RunZoetra({"info", "--json", files.good.path(), files.damaged.path(),
                                   "/nonexistent/zoetra.flc", files.still.path()});
  // The files include a damaged one, worth 2, and a missing one, worth 1. The missing one decides,
  // so the worst status is not the highest number.
  EXPECT_EQ(run.exitCode, 1);
  const std::vector<std::string> lines = Lines(run.out);
  // The file that does not open gets its line as well, so docs can be indexed by the place of the
  // file on the command line.
  ASSERT_EQ(lines.size(), 4u) << run.out;
  std::vector<nlohmann::json> docs;
  for (const std::string& line : lines) {
    // accept only answers yes or no, while parse throws on bad text. Asking first makes broken
    // output a failure that shows the line.
    ASSERT_TRUE(nlohmann::json::accept(line)) << line;
    docs.push_back(nlohmann::json::parse(line));
  }

  const nlohmann::json& good = docs[0];
  EXPECT_EQ(good["file"], files.good.path());
  const nlohmann::json& header = good["header"];
  EXPECT_EQ(header["layout"], "FLC");
  EXPECT_EQ(header["magic"], 0xAF12);
  EXPECT_EQ(header["frames"], 3);
  EXPECT_EQ(header["width"], 24);
  EXPECT_EQ(header["height"], 10);
  EXPECT_EQ(header["delayMs"], 40);
  EXPECT_EQ(header["durationMs"], 120);
  EXPECT_DOUBLE_EQ(header["fps"].get<double>(), 25.0);
  // The size stored in the header must agree with the length found on disk, as this file is whole.
  EXPECT_EQ(header["size"], header["fileLength"]);
  ASSERT_EQ(good["frames"].size(), 4u);  // three frames and the ring frame
  for (std::size_t i = 0; i < 4; ++i) {
    const nlohmann::json& frame = good["frames"][i];
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    EXPECT_EQ(frame["number"], i + 1);
    EXPECT_EQ(frame["ring"], i == 3);
    EXPECT_EQ(frame["offset"], files.writer.FrameOffset(i));
    // A record reaches up to the next one. For the ring frame, i = 3, this asks the writer for
    // FrameOffset(4), the end of the last record.
    EXPECT_EQ(frame["size"], files.writer.FrameOffset(i + 1) - files.writer.FrameOffset(i));
    ASSERT_EQ(frame["chunks"].size(), frame["chunkCount"]);
    // The first chunk comes right after the 16-byte frame header: a frame at 128 has its first
    // chunk at 144.
    EXPECT_EQ(frame["chunks"][0]["offset"], files.writer.FrameOffset(i) + 16);
  }
  EXPECT_EQ(good["frames"][0]["chunks"][0]["name"], "COLOR_256");
  EXPECT_EQ(good["frames"][0]["chunks"][1]["name"], "BYTE_RUN");
  EXPECT_EQ(good["frames"][1]["chunks"][0]["name"], "DELTA_FLC");
  EXPECT_EQ(good["damaged"], false);
  EXPECT_TRUE(good["damage"].empty());

  // The damage is the text report's, word for word.
  const nlohmann::json& damaged = docs[1];
  EXPECT_EQ(damaged["damaged"], true);
  std::vector<std::string> said;
  // Runs info again without --json and strips the "damage: " prefix, which leaves the bare words
  // that the JSON array should hold.
  for (const std::string& line : StartingWith(Lines(RunZoetra({"info", files.damaged.path()}).out),
                                              "damage: "))
    said.push_back(line.substr(std::string("damage: ").size()));
  EXPECT_EQ(damaged["damage"].get<std::vector<std::string>>(), said);
  // Two empty lists would also be equal, so this makes the comparison above count for something.
  EXPECT_FALSE(said.empty());

  EXPECT_EQ(docs[2]["file"], "/nonexistent/zoetra.flc");
  EXPECT_NE(docs[2]["error"].get<std::string>().find("No such file"), std::string::npos);
  // A file that did not open has a name and an error but no header, which lets a reader of the
  // JSON tell the two kinds of document apart.
  EXPECT_FALSE(docs[2].contains("header"));

  EXPECT_TRUE(docs[3]["header"]["fps"].is_null());  // no delay: no rate
  EXPECT_EQ(docs[3]["header"]["durationMs"], 0);
}

TEST(FrameMd5Command, PrintsOneLineAFrameAsTheSamplesTableHasThem) {
  const std::string samples = testsupport::SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  std::string expected;
  std::ifstream table(samples + "/expected.tsv");
  for (std::string line; std::getline(table, line);) {
    // The table's columns are split by tabs, with the file name first and the frame number second.
    // Dropping the name leaves "1", a tab and the rest, which is the form framemd5 prints.
    if (line.rfind("2422.flc\t1\t", 0) == 0) {
      expected = line.substr(std::string("2422.flc\t").size());
      break;
    }
  }
  // Without this, a table that is absent or lacks the row would show up as a wrong digest.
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
      zoetra::flic::FlicWriter(16, 8)
          .AddImageFrame(zoetra::flic::Image(16, 8, 1))
          .AddImageFrame(zoetra::flic::Image(16, 8, 2))
          .AddImageFrame(zoetra::flic::Image(16, 8, 3))
          .AddRingFrame()
          .Build());
  // Three frames played for two loops make 6, with the ring frame not counted as one more. The
  // times change from run to run, so only their form is fixed, and fps may come without decimals.
  const std::regex last(R"(frames 6 seconds [0-9]+\.[0-9]+ fps [0-9]+(\.[0-9]+)? us_per_frame [0-9]+\.[0-9]+)");
  for (const bool paint : {false, true}) {
    SCOPED_TRACE(paint ? "--paint" : "render only");
    std::vector<std::string> args = {"bench", file.path(), "--loops", "2"};
    if (paint) args.push_back("--paint");
    const RunResult run = RunZoetra(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    // regex_match wants the whole last line to fit, so extra text before or after the figures
    // fails, with --paint as without it.
    EXPECT_TRUE(std::regex_match(lines.back(), last)) << lines.back();
  }
}

}  // namespace
