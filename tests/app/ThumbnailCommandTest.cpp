// `zoetra thumbnail`: which frame it shows, how it scales it, its options,
// how it writes its file, and damaged files, which give a thumbnail or one
// line and exit status 1 (this suite runs under the sanitizers too).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flic/Writer.h"
#include "tests/app/AppRun.h"
#include "tests/app/PngRead.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using apptest::DecodedPng;
using apptest::Lines;
using apptest::ReadPng;
using apptest::RunResult;
using apptest::RunZoetra;
using zoetra::flic::Chunk;
using zoetra::flic::FlicWriter;
using zoetra::flic::Image;
using zoetra::flic::Rgb;

namespace {

// 256 colours, each unlike the others.
std::vector<Rgb> Palette() {
  std::vector<Rgb> colours(256);
  for (int i = 0; i < 256; ++i) {
    colours[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                  static_cast<std::uint8_t>((i * 7) % 256)};
  }
  return colours;
}

// R, G, B of an image through a palette, top line first.
std::vector<std::uint8_t> RgbOf(const Image& image, const std::vector<Rgb>& palette) {
  std::vector<std::uint8_t> rgb;
  for (const std::uint8_t index : image.pixels) {
    rgb.insert(rgb.end(), {palette[index].r, palette[index].g, palette[index].b});
  }
  return rgb;
}

// The mean of the pixels each pixel of a width x height picture covers,
// the partly covered ones weighed by how much of them it covers.
std::vector<std::uint8_t> AreaAverage(const std::vector<std::uint8_t>& rgb, int fromWidth,
                                      int fromHeight, int width, int height) {
  const double sx = static_cast<double>(fromWidth) / width;
  const double sy = static_cast<double>(fromHeight) / height;
  std::vector<std::uint8_t> out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sum[3] = {0, 0, 0};
      double weights = 0;
      for (int v = static_cast<int>(y * sy); v < fromHeight && v < (y + 1) * sy; ++v) {
        const double wy = std::min<double>(v + 1, (y + 1) * sy) - std::max<double>(v, y * sy);
        for (int u = static_cast<int>(x * sx); u < fromWidth && u < (x + 1) * sx; ++u) {
          const double w = wy * (std::min<double>(u + 1, (x + 1) * sx) - std::max<double>(u, x * sx));
          for (int c = 0; c < 3; ++c) sum[c] += w * rgb[(static_cast<std::size_t>(v) * fromWidth + u) * 3 + c];
          weights += w;
        }
      }
      for (double s : sum) out.push_back(static_cast<std::uint8_t>(std::lround(s / weights)));
    }
  }
  return out;
}

// The largest difference of one channel of one pixel; 256 when the sizes differ.
int MaxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return 256;
  int most = 0;
  for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

// Runs `zoetra thumbnail ARGS... FILE OUT` and reads OUT.
struct Thumbnail {
  RunResult run;
  DecodedPng png;
};

Thumbnail MakeThumbnail(const std::string& file, const std::vector<std::string>& options = {}) {
  apptest::TempDir dir;
  const std::string out = dir.path() + "/thumbnail.png";
  std::vector<std::string> args = {"thumbnail"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {file, out});
  Thumbnail result;
  result.run = RunZoetra(args);
  if (result.run.exitCode == 0) result.png = ReadPng(out);
  return result;
}

std::vector<std::string> FolderNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ThumbnailCommand, ShowsTheFirstFrameThatIsNotBlank) {
  const std::vector<Rgb> palette = Palette();
  std::vector<Rgb> grey = palette;  // colours 1 and 2 alike: a picture of both is blank
  grey[1] = grey[2] = {90, 90, 90};
  const Image pattern = testsupport::Pattern(16, 8, 1);
  Image twoIndexes(16, 8, 1);
  for (int x = 0; x < 16; x += 2) twoIndexes.at(x, 3) = 2;

  struct Case {
    const char* name;
    std::vector<Image> frames;
    const std::vector<Rgb>* colours;
    std::vector<std::uint8_t> shows;
  };
  const Case cases[] = {
      {"frame 1 not blank", {pattern, Image(16, 8, 3)}, &palette, RgbOf(pattern, palette)},
      {"two blank frames first", {Image(16, 8, 3), Image(16, 8, 4), pattern}, &palette,
       RgbOf(pattern, palette)},
      {"indexes that differ in one colour", {Image(16, 8, 3), twoIndexes, pattern}, &grey,
       RgbOf(pattern, grey)},
      {"every frame blank: frame 1", {Image(16, 8, 5), Image(16, 8, 6)}, &palette,
       RgbOf(Image(16, 8, 5), palette)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlicWriter writer(16, 8);
    writer.AddImageFrame(c.frames[0], c.colours);
    for (std::size_t i = 1; i < c.frames.size(); ++i) writer.AddImageFrame(c.frames[i]);
    const testsupport::TempFile file(writer.AddRingFrame().Build());
    const Thumbnail thumbnail = MakeThumbnail(file.path());
    ASSERT_EQ(thumbnail.run.exitCode, 0) << thumbnail.run.err;
    EXPECT_EQ(thumbnail.run.err, "");
    ASSERT_TRUE(thumbnail.png.ok) << thumbnail.png.error;
    EXPECT_EQ(thumbnail.png.width, 16);
    EXPECT_EQ(thumbnail.png.height, 8);
    EXPECT_EQ(thumbnail.png.rgb, c.shows);
  }
}

// Blank frames before one that is not blank: the look ends after a bounded
// number of frames, and of pixels, and then frame 1 stands. Blank frames
// that set colour 0 anew are looked at; empty ones change nothing, and
// count as frames all the same.
TEST(ThumbnailCommand, StopsLookingForAFrameThatIsNotBlank) {
  const std::vector<Rgb> palette = Palette();
  struct Case {
    int width, height;
    int blankFrames;  // before the one that is not
    bool empty;       // the blank frames after frame 1 hold no chunks
    bool found;
  };
  const Case cases[] = {
      {8, 8, 150, false, true},     // a long fade from one colour is looked through
      {8, 8, 400, false, false},    // frames: the look ends first
      {8, 8, 400, true, false},
      {1024, 1024, 8, false, true},  // large pictures
      {1024, 1024, 30, false, false},  // pixels: the look ends first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                 std::to_string(c.blankFrames) + (c.empty ? " empty" : "") + " blank frames");
    const Image blank(c.width, c.height, 0);
    const Image pattern = testsupport::Pattern(c.width, c.height, 2);
    FlicWriter writer(c.width, c.height);
    writer.AddImageFrame(blank, &palette);
    for (int i = 1; i < c.blankFrames; ++i) {
      const std::uint8_t level = static_cast<std::uint8_t>(i % 200 + 1);
      writer.AddFrame(c.empty ? std::vector<Chunk>{}
                              : std::vector<Chunk>{Chunk::Color256({{0, {Rgb{level, level, level}}}})});
    }
    writer.AddFrame({Chunk::ByteRunFrom(pattern)});
    const testsupport::TempFile file(writer.Build());
    const Thumbnail thumbnail = MakeThumbnail(file.path(), {"-s", "4096"});
    ASSERT_EQ(thumbnail.run.exitCode, 0) << thumbnail.run.err;
    ASSERT_TRUE(thumbnail.png.ok) << thumbnail.png.error;
    std::vector<Rgb> last = palette;
    const std::uint8_t level = static_cast<std::uint8_t>((c.blankFrames - 1) % 200 + 1);
    if (!c.empty) last[0] = Rgb{level, level, level};
    EXPECT_EQ(thumbnail.png.rgb, c.found ? RgbOf(pattern, last) : RgbOf(blank, palette));
  }
}

TEST(ThumbnailCommand, FitsTheSizeWithTheAspectKeptAndNeverEnlarges) {
  struct Case {
    int width, height;
    std::vector<std::string> options;
    int wantWidth, wantHeight;
  };
  const Case cases[] = {
      {320, 200, {}, 256, 160},  // the default size is 256
      {200, 320, {"-s", "128"}, 80, 128},
      {320, 200, {"-s64"}, 64, 40},
      {320, 200, {"--size", "100"}, 100, 63},  // 62.5 rounds up
      {320, 200, {"--size=160"}, 160, 100},
      {100, 50, {"-s", "256"}, 100, 50},  // it fits: its own size
      {64, 64, {"-s", "64"}, 64, 64},
      {1000, 3, {"-s", "256"}, 256, 1},  // a side never below 1
      {3, 600, {"-s", "100"}, 1, 100},
      {300, 300, {"-s", "1"}, 1, 1},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& option : c.options) shown += option + " ";
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + shown);
    FlicWriter writer(c.width, c.height);
    const std::vector<Rgb> palette = Palette();
    writer.AddImageFrame(testsupport::Pattern(c.width, c.height), &palette);
    const testsupport::TempFile file(writer.AddRingFrame().Build());
    const Thumbnail thumbnail = MakeThumbnail(file.path(), c.options);
    ASSERT_EQ(thumbnail.run.exitCode, 0) << thumbnail.run.err;
    ASSERT_TRUE(thumbnail.png.ok) << thumbnail.png.error;
    EXPECT_EQ(thumbnail.png.width, c.wantWidth);
    EXPECT_EQ(thumbnail.png.height, c.wantHeight);
  }
}

// Each pixel is the mean of those it covers, not a pick of one of them:
// whole blocks (a ratio of 4) and blocks that split pixels (2.5).
TEST(ThumbnailCommand, ScalesDownByAreaAveraging) {
  const std::vector<Rgb> palette = Palette();
  struct Case {
    int width, height, size, wantWidth, wantHeight;
  };
  for (const Case& c : {Case{64, 32, 16, 16, 8}, Case{40, 30, 16, 16, 12}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Image image = testsupport::Pattern(c.width, c.height, 3);
    FlicWriter writer(c.width, c.height);
    writer.AddImageFrame(image, &palette);
    const testsupport::TempFile file(writer.AddRingFrame().Build());
    const Thumbnail thumbnail = MakeThumbnail(file.path(), {"-s", std::to_string(c.size)});
    ASSERT_EQ(thumbnail.run.exitCode, 0) << thumbnail.run.err;
    ASSERT_TRUE(thumbnail.png.ok) << thumbnail.png.error;
    ASSERT_EQ(thumbnail.png.width, c.wantWidth);
    ASSERT_EQ(thumbnail.png.height, c.wantHeight);
    const std::vector<std::uint8_t> expected =
        AreaAverage(RgbOf(image, palette), c.width, c.height, c.wantWidth, c.wantHeight);
    EXPECT_LE(MaxDifference(thumbnail.png.rgb, expected), 1);
  }
}

TEST(ThumbnailCommand, RefusesInOneLineAndWritesNothing) {
  FlicWriter small(8, 4);
  small.AddImageFrame(testsupport::Pattern(8, 4));
  const testsupport::TempFile good(small.AddRingFrame().Build());
  FlicWriter huge(4097, 4096);  // 16 Mpixels and a little more
  huge.AddFrame({Chunk::Black()});
  const testsupport::TempFile tooLarge(huge.Build());
  FlicWriter empty(0, 16);
  empty.AddFrame({Chunk::Black()});
  const testsupport::TempFile noPixels(empty.Build());
  const testsupport::TempFile notFlic(testsupport::Bytes(300, 'x'));
  apptest::TempDir dir;
  const std::string out = dir.path() + "/out.png";
  fs::create_directory(dir.path() + "/folder");

  struct Case {
    std::vector<std::string> args;
    const char* says;
    int code;  // 2: a usage error
  };
  const Case cases[] = {
      {{"-s", "0", good.path(), out}, "--size \"0\": not a whole number from 1 to 16384", 2},
      {{"--size", "16385", good.path(), out}, "--size \"16385\"", 2},
      {{"-s", "big", good.path(), out}, "--size \"big\"", 2},
      {{"-q", good.path(), out}, "unknown option -q", 2},
      {{good.path()}, "missing arguments", 2},
      {{good.path(), out, out}, "too many arguments", 2},
      {{dir.path() + "/nosuch.flc", out}, "nosuch.flc", 1},
      {{notFlic.path(), out}, notFlic.path().c_str(), 1},
      {{tooLarge.path(), out}, "a 4097 x 4096 picture is too large for a thumbnail", 1},
      {{noPixels.path(), out}, "not a FLIC file (its header holds no picture: 0 x 16)", 1},
      {{good.path(), dir.path() + "/nosuch/out.png"}, "cannot create", 1},
      {{good.path(), dir.path() + "/folder"}, "folder", 1},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    std::vector<std::string> args = {"thumbnail"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunZoetra(args);
    EXPECT_EQ(run.exitCode, c.code);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> err = Lines(run.err);
    ASSERT_EQ(err.size(), 1u) << run.err;
    EXPECT_EQ(err[0].rfind("zoetra thumbnail: ", 0), 0u) << err[0];
    EXPECT_NE(err[0].find(c.says), std::string::npos) << err[0];
    // Nothing written, no temporary file left behind.
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"folder"});
    EXPECT_TRUE(fs::is_empty(dir.path() + "/folder"));
  }
}

// The thumbnail factory may make the output file before it runs the
// command: it is replaced, whole, and nothing else is left in the folder.
// Standard input reads as a file does.
TEST(ThumbnailCommand, ReplacesTheOutputAndReadsStandardInput) {
  FlicWriter writer(40, 20);
  const std::vector<Rgb> palette = Palette();
  writer.AddImageFrame(testsupport::Pattern(40, 20), &palette);
  const testsupport::TempFile file(writer.AddRingFrame().Build());
  apptest::TempDir dir;
  const std::string out = dir.path() + "/made-before.png";
  std::ofstream(out).put('\0');

  const RunResult run = RunZoetra({"thumbnail", "-s", "20", file.path(), out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const DecodedPng png = ReadPng(out);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.width, 20);
  EXPECT_EQ(png.height, 10);
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"made-before.png"});

  const int input = open(file.path().c_str(), O_RDONLY);
  ASSERT_GE(input, 0);
  const std::string piped = dir.path() + "/piped.png";
  apptest::RunOptions options;
  options.input = input;
  const RunResult fromStdin = RunZoetra({"thumbnail", "-s", "20", "-", piped}, {}, {}, options);
  close(input);
  ASSERT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
  const DecodedPng same = ReadPng(piped);
  ASSERT_TRUE(same.ok) << same.error;
  EXPECT_EQ(same.rgb, png.rgb);
}

// However damaged, a file gives a thumbnail that fits, or one line and
// exit status 1; nothing else is left in the folder either way.
TEST(ThumbnailCommand, DamagedSamplesGiveAThumbnailOrOneLine) {
  if (testsupport::SamplesDir().empty()) return testsupport::MissingSamples();
  int written = 0;
  for (const auto& entry : fs::directory_iterator(testsupport::SamplesDir() + "/malformed")) {
    SCOPED_TRACE(entry.path().filename().string());
    apptest::TempDir dir;
    const std::string out = dir.path() + "/out.png";
    const RunResult run = RunZoetra({"thumbnail", "-s", "128", entry.path().string(), out});
    const std::vector<std::string> err = Lines(run.err);
    if (run.exitCode == 1) {
      EXPECT_EQ(err.size(), 1u) << run.err;
      EXPECT_TRUE(fs::is_empty(dir.path()));
      continue;
    }
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_LE(err.size(), 1u) << run.err;  // a warning naming the damage
    const DecodedPng png = ReadPng(out);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_GE(std::min(png.width, png.height), 1);
    EXPECT_LE(std::max(png.width, png.height), 128);
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"out.png"});
    ++written;
  }
  EXPECT_GT(written, 0);
}

}  // namespace
