// `zoetra export`: one PNG a frame, named by frame number, each holding the
// frame's colour indexes through the surface's colour table.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "apps/zoetra/tools/Png.h"
#include "tests/app/AppRun.h"
#include "tests/app/PngRead.h"
#include "FlicWriter/FlicWriter.h"
#include "tests/support/TestSupport.h"

using apptest::RunResult;
using apptest::RunZoetra;

namespace {

// Frames `first` to `last` of the file, each as IndexPlane mapped through
// PaletteBytes.
std::vector<std::vector<std::uint8_t>> ExpectedPictures(const std::string& path, int first,
                                                        int last) {
  std::vector<std::vector<std::uint8_t>> pictures;
  // A control of the test's own decodes the file independently of the program under test, through
  // the same tools functions that define a picture.
  TZoetra player(nullptr);
  player.FileName = path;
  player.Open();
  for (int frame = 1; frame <= last; ++frame) {
    // Open already shows frame 1, so stepping starts at frame 2. Frames before `first` are stepped
    // through as well, though not kept, because the control only decodes forward.
    if (frame > 1) player.Step();
    if (frame < first) continue;
    const std::vector<std::uint8_t> plane = tools::IndexPlane(player);
    const std::vector<std::uint8_t> palette = tools::PaletteBytes(player);
    std::vector<std::uint8_t> rgb(plane.size() * 3);
    for (std::size_t i = 0; i < plane.size(); ++i) {
      // Three palette bytes per index: a pixel of index 5 takes bytes 15, 16 and 17.
      for (std::size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = palette[plane[i] * 3 + c];
    }
    pictures.push_back(std::move(rgb));
  }
  return pictures;
}

// A set, because directory_iterator gives entries in no fixed order.
std::set<std::string> FileNames(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Pads the number to four digits: frame 7 is frame-0007.png.
std::string FrameName(int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%04d.png", frame);
  return name;
}

// Checks the folder's names first, then each picture against ExpectedPictures, with both ends of
// the range included.
void ExpectExported(const std::string& file, const std::string& dir, int first, int last,
                    int width, int height) {
  const auto expected = ExpectedPictures(file, first, last);
  std::set<std::string> names;
  for (int frame = first; frame <= last; ++frame) names.insert(FrameName(frame));
  // Compares the whole set, so a surplus file fails as surely as a missing one.
  EXPECT_EQ(FileNames(dir), names);
  for (int frame = first; frame <= last; ++frame) {
    SCOPED_TRACE(FrameName(frame));
    const apptest::DecodedPng png = apptest::ReadPng(dir + "/" + FrameName(frame));
    // Leaves this helper at the first PNG that cannot be decoded, before its size and pixels are
    // compared; the calling test goes on.
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, width);
    EXPECT_EQ(png.height, height);
    // expected starts at `first`, so for the range 5-7 frame 6 is element 1. EXPECT_TRUE keeps a
    // mismatch from printing whole pixel arrays.
    EXPECT_TRUE(png.rgb == expected[frame - first]);
  }
}

TEST(ExportCommand, WritesEveryFrameOfOneLoopAsThePainterShowsIt) {
  if (!tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  const std::string samples = testsupport::SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  struct Case {
    const char* file;
    int frames;
  };
  // COLOR_256 and DELTA_FLC; DELTA_FLI at an odd size (a.fli's COLOR_64 is
  // in the range test).
  for (const Case& c : {Case{"real/2422.flc", 27}, Case{"generated/smptebars_640x480.flc", 100}}) {
    SCOPED_TRACE(c.file);
    apptest::TempDir dir;
    const std::string out = dir.path() + "/made/on/the/way";  // created as needed
    const std::string file = samples + "/" + c.file;
    const RunResult run = RunZoetra({"export", file, out});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");  // no progress line off a terminal
    // Opened only to learn the picture size, which differs between the samples.
    TZoetra probe(nullptr);
    probe.FileName = file;
    probe.Open();
    // The frame count comes from the table, not from the probe, so a wrong count in the control
    // cannot hide a missing or extra picture.
    ExpectExported(file, out, 1, c.frames, probe.GetFlicWidth(), probe.GetFlicHeight());
  }
}

TEST(ExportCommand, WritesARangeOfFrames) {
  if (!tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  const std::string samples = testsupport::SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  const std::string file = samples + "/real/a.fli";
  // A lone number is a range of one frame, so 384 must give frame-0384.png and nothing else.
  for (const auto& [range, first, last] :
       {std::tuple{"5-7", 5, 7}, std::tuple{"384", 384, 384}}) {
    SCOPED_TRACE(range);
    apptest::TempDir dir;
    // The folder already exists and is empty here, whereas the test above has export create its
    // own.
    const RunResult run = RunZoetra({"export", file, dir.path(), "--frames", range});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectExported(file, dir.path(), first, last, 320, 200);
  }
}

// Has no PngAvailable check, so the refusal is expected with or without libpng.
TEST(ExportCommand, RefusesDamagedFiles) {
  const std::string samples = testsupport::SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  apptest::TempDir dir;
  const RunResult run =
      RunZoetra({"export", samples + "/malformed/oob-initial.fli", dir.path() + "/out"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("is damaged: "), std::string::npos) << run.err;
  // The refusal must come before the output folder is made.
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/out"));
}

}  // namespace
