// `zoetra export`, run as a program: PNG frames (paletted and RGB) and one
// animated GIF, each frame what Paint shows; the checks on the output paths
// and the frame range; progress on a terminal only; write failures; damage.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "flic/Writer.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "apps/zoetra/tools/Gif.h"
#include "apps/zoetra/tools/Png.h"
#include "platform/controls.h"
#include "platform/windows.h"
#include "tests/app/AppRun.h"
#include "tests/app/PngRead.h"
#include "tests/export/GifRead.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/TestSupport.h"

using apptest::RunResult;
using apptest::RunZoetra;
using zoetra::flic::Chunk;
using zoetra::flic::FlicWriter;
using zoetra::flic::Image;
using zoetra::flic::Rgb;

namespace fs = std::filesystem;

namespace {

using Pixels = std::vector<std::uint8_t>;

// What the old export wrote and the player shows: each frame painted into
// a window of the picture's size and read back from its framebuffer, one
// after another.
class FramePainter {
 public:
  // The window must have its size before the player exists, so Width and Height each open the file
  // once more with a player of their own. The player is then given its parent before it opens the
  // file, and Next reads the pixels back from this form's handle.
  explicit FramePainter(const std::string& path) : form_(nullptr, Width(path), Height(path), "painted") {
    player_.SetParent(&form_);
    form_.Show();
    player_.FileName = path;
    player_.Open();
  }
  // The next frame, from frame 1.
  Pixels Next() {
    // The first call paints the frame that Open left the player on; each later call steps once
    // first, so call n gives frame n. Frames cannot be skipped or asked for again: a caller that
    // wants frame 5 has to call this five times.
    if (painted_++ > 0) player_.Step();
    player_.Paint();
    platform::Framebuffer fb;
    EXPECT_TRUE(platform::GetFramebuffer(form_.Handle(), &fb));
    const int width = player_.GetFlicWidth(), height = player_.GetFlicHeight();
    Pixels rgb;
    rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The pitch counts pixels, not bytes, and is taken from the framebuffer and not from the
        // picture's width, as rows may be longer than the picture. Red sits in bits 16 to 23,
        // green in 8 to 15 and blue in 0 to 7: 0x00C80000 becomes 200, 0, 0. The top byte is
        // dropped.
        const std::uint32_t p = fb.pixels[static_cast<std::size_t>(y) * fb.pitch + x];
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(p >> 16),
                               static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)});
      }
    }
    return rgb;
  }

 private:
  // Static, as is Height, because both run in the constructor's initializer list, before form_ or
  // player_ has been built.
  static int Width(const std::string& path) {
    TZoetra probe(nullptr);
    probe.FileName = path;
    probe.Open();
    return probe.GetFlicWidth();
  }
  static int Height(const std::string& path) {
    TZoetra probe(nullptr);
    probe.FileName = path;
    probe.Open();
    return probe.GetFlicHeight();
  }
  // Declared before player_ so that it is destroyed after it: the player goes while the form it
  // has as its parent still exists.
  platform::TForm form_;
  TZoetra player_{nullptr};
  int painted_ = 0;
};

// Frames first to last, both included, so the result's index 0 is frame first. The frames before
// it are painted too and thrown away, since the painter only moves forward: for 5 to 7 it paints
// seven and returns three. All the frames returned are held in memory at once.
std::vector<Pixels> PaintedFrames(const std::string& path, int first, int last) {
  std::vector<Pixels> frames;
  FramePainter painter(path);
  for (int frame = 1; frame <= last; ++frame) {
    Pixels rgb = painter.Next();
    if (frame >= first) frames.push_back(std::move(rgb));
  }
  return frames;
}

int FrameCount(const std::string& path) {
  TZoetra probe(nullptr);
  probe.FileName = path;
  probe.Open();
  return probe.GetFlicFrames();
}

// Milliseconds per frame. The GIF tests compare it with delays in hundredths of a second, hence
// the (time + 5) / 10 they use to round to the nearest hundredth.
int Speed(const std::string& path) {
  TZoetra probe(nullptr);
  probe.FileName = path;
  probe.Open();
  return probe.GetSpeed();
}

// Bare names, without the folder, sorted by the set so that the order of the directory does not
// matter. Hidden files are listed too, which lets a comparison with the expected names catch a
// temporary file left behind. Subfolders are named but not entered, and a folder that does not
// exist throws.
std::set<std::string> FileNames(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// The name expected when no --name is given. Four digits are the least, not the most: frame 12 is
// frame-0012.png, frame 12345 is frame-12345.png.
std::string DefaultName(int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%04d.png", frame);
  return name;
}

// The PNG's colour type (IHDR byte 25): 3 paletted, 2 RGB.
int PngColourType(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The 26 bytes reach just past the colour type: 8 of signature, 4 of chunk length, 4 of chunk
  // type, 4 of width, 4 of height and 1 of bit depth put it at offset 25. A file that is missing
  // or shorter fails the read and gives -1, which matches no colour type.
  char header[26] = {};
  in.read(header, sizeof header);
  return in ? static_cast<unsigned char>(header[25]) : -1;
}

// A file that cannot be opened gives an empty string, not a failure. A test that compares two
// files must therefore check first that one of them is not empty.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string Samples() { return testsupport::SamplesDir(); }

// A macro and not a function, because both the return and GTEST_SKIP have to leave the test's own
// body. It expands to two if statements, so it belongs on a line of its own at the start of a
// test, not under another if.
#define SKIP_WITHOUT_SAMPLES()                                   \
  if (Samples().empty()) return testsupport::MissingSamples(); \
  if (!zoetra::tools::PngAvailable()) GTEST_SKIP() << "built without libpng"

// --- PNG frames -------------------------------------------------------------

TEST(ExportPng, EveryFrameDecodesToThePaintedColoursPalettedOrRgb) {
  SKIP_WITHOUT_SAMPLES();
  struct Case {
    const char* file;
    const char* option;  // "" or "--rgb"
    int colourType;
  };
  // COLOR_256 and DELTA_FLC; COLOR_64 and DELTA_FLI; an odd size.
  for (const Case& c : {Case{"real/2422.flc", "", 3}, Case{"real/2422.flc", "--rgb", 2},
                        Case{"real/a.fli", "", 3}, Case{"generated/smptebars_640x480.flc", "", 3}}) {
    SCOPED_TRACE(std::string(c.file) + " " + c.option);
    const std::string file = Samples() + "/" + c.file;
    const int frames = FrameCount(file);
    apptest::TempDir dir;
    // None of these folders exists yet, so the export has to make the whole chain.
    const std::string out = dir.path() + "/made/on/the/way";
    std::vector<std::string> args = {"export", file, out};
    // The empty option is left out, as it would otherwise reach the program as an argument of its
    // own.
    if (*c.option) args.push_back(c.option);
    const RunResult run = RunZoetra(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Pixels> painted = PaintedFrames(file, 1, frames);
    std::set<std::string> names;
    for (int frame = 1; frame <= frames; ++frame) names.insert(DefaultName(frame));
    // The whole set is compared, so an extra file fails the test just as a missing one does.
    EXPECT_EQ(FileNames(out), names);
    for (int frame = 1; frame <= frames; ++frame) {
      SCOPED_TRACE(frame);
      const std::string path = out + "/" + DefaultName(frame);
      EXPECT_EQ(PngColourType(path), c.colourType);
      const apptest::DecodedPng png = apptest::ReadPng(path);
      ASSERT_TRUE(png.ok) << png.error;
      // The decoded picture has three bytes a pixel for both colour types, so a paletted file is
      // judged by the colours it shows and not by its indices. The first wrong frame ends the
      // test, and the trace names its number.
      ASSERT_TRUE(png.rgb == painted[frame - 1]);
    }
  }
}

TEST(ExportPng, WritesARangeUnderTheNamesOfThePattern) {
  SKIP_WITHOUT_SAMPLES();
  const std::string file = Samples() + "/real/a.fli";
  struct Case {
    const char* range;
    const char* pattern;
    std::set<std::string> names;
    int first;
  };
  // The first case keeps a space in the name and takes a range of three. The second gives a single
  // number as a range of one frame, and its pattern has a literal percent sign, a padded number
  // and no extension: 384 gives %000384.
  for (const Case& c : {Case{"5-7", "shot %d.png", {"shot 5.png", "shot 6.png", "shot 7.png"}, 5},
                        Case{"384", "%%%06d", {"%000384"}, 384}}) {
    SCOPED_TRACE(c.range);
    apptest::TempDir dir;
    const RunResult run =
        RunZoetra({"export", file, dir.path(), "--frames", c.range, "--name", c.pattern});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FileNames(dir.path()), c.names);
    // The last frame follows from the number of names: 5 + 3 - 1 = 7. Entry 0 of the result is
    // c.first, which is why the index below subtracts it.
    const std::vector<Pixels> painted = PaintedFrames(file, c.first, c.first + int(c.names.size()) - 1);
    int frame = c.first;
    for (const std::string& name : c.names) {  // sorted as the frames are here
      const apptest::DecodedPng png = apptest::ReadPng(dir.path() + "/" + name);
      ASSERT_TRUE(png.ok) << png.error;
      EXPECT_TRUE(png.rgb == painted[frame++ - c.first]) << name;
    }
  }
}

// Frames that change nothing are written from the frame before's encoding.
TEST(ExportPng, AFrameThatChangedNothingIsTheFrameBeforeAgain) {
  if (!zoetra::tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  Image image(9, 5, 1);
  image.at(3, 2) = 7;
  std::vector<Rgb> palette(256, Rgb{10, 20, 30});
  palette[7] = Rgb{200, 0, 0};
  FlicWriter writer(9, 5);
  // Frames 2 and 3 hold no chunks, so the picture stays that of frame 1. Frame 4 then changes one
  // pixel, to show that the reuse stops there. The ring frame at the end leads back to frame 1 and
  // is not exported.
  writer.AddImageFrame(image, &palette).AddFrame(zoetra::flic::Frame{}).AddFrame(zoetra::flic::Frame{});
  image.at(4, 2) = 7;
  writer.AddImageFrame(image).AddRingFrame();
  const testsupport::TempFile flic(writer.Build());
  apptest::TempDir dir;
  const RunResult run = RunZoetra({"export", flic.path(), dir.path()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string first = ReadAll(dir.path() + "/" + DefaultName(1));
  // ReadAll gives an empty string for a missing file, so without this check the two comparisons
  // below would also hold when no frame was written.
  EXPECT_FALSE(first.empty());
  // The files are compared byte for byte, as the encoding itself is reused; the pixels are checked
  // against the painted frames further down.
  EXPECT_EQ(ReadAll(dir.path() + "/" + DefaultName(2)), first);
  EXPECT_EQ(ReadAll(dir.path() + "/" + DefaultName(3)), first);
  EXPECT_NE(ReadAll(dir.path() + "/" + DefaultName(4)), first);
  const std::vector<Pixels> painted = PaintedFrames(flic.path(), 1, 4);
  for (int frame = 1; frame <= 4; ++frame) {
    EXPECT_TRUE(apptest::ReadPng(dir.path() + "/" + DefaultName(frame)).rgb == painted[frame - 1])
        << frame;
  }
}

// --- the GIF ----------------------------------------------------------------

struct GifRun {
  // The gif member is filled only when the run ended with 0. Tests therefore check the exit code
  // first, then gif.ok, and only then look at the images; path is set either way.
  RunResult run;
  exporttest::DecodedGif gif;
  std::string path;
};

// small: keep the screen after every image.
GifRun ExportGif(const std::string& file, const std::string& dir,
                 std::vector<std::string> more = {}, bool small = true) {
  std::vector<std::string> args = {"export", file, dir + "/out.gif"};
  args.insert(args.end(), more.begin(), more.end());
  GifRun result;
  result.run = RunZoetra(args);
  result.path = dir + "/out.gif";
  if (result.run.exitCode == 0) result.gif = exporttest::ReadGif(result.path, small);
  return result;
}

// Every frame shows, from the rounded start of its time, what Paint shows
// (the GIF's images composed as a viewer does, one frame's images ending
// in the one with its delay); the delays add up to the frames' time; the
// colours the frames show make the global table. The GIF is read again with its screens, frame
// by frame, so no more than a frame is held.
void ExpectFramesShown(const std::string& file, const std::string& gifPath,
                       const exporttest::DecodedGif& gif, int first = 1, int last = 0) {
  // A last of 0 means the file's last frame. An ASSERT that fails in this function leaves this
  // function only, and the calling test goes on after it.
  if (last == 0) last = FrameCount(file);
  const int frames = last - first + 1;
  const int speed = Speed(file);
  ASSERT_GT(speed, 0);
  std::vector<long> starts;
  long total = 0;
  for (const exporttest::GifImage& image : gif.images) {
    EXPECT_EQ(image.disposal, DISPOSE_DO_NOT);
    starts.push_back(total);
    total += image.delay;
  }
  // The whole time is rounded once, not frame by frame: three frames of 33 ms are 99 ms, so the
  // delays must add up to 10 hundredths and not to 3 + 3 + 3.
  EXPECT_EQ(total, (static_cast<long>(frames) * speed + 5) / 10);
  // The image on show at each frame's start.
  std::vector<std::size_t> shownAt;
  for (int frame = 0; frame < frames; ++frame) {
    const long at = (static_cast<long>(frame) * speed + 5) / 10;
    // Finds the last image that starts at or before this time. With delays 3, 6 and 3 the starts
    // are 0, 3 and 9; at 30 ms a frame, frames 1 to 4 begin at 0, 3, 6 and 9 and so see images 0,
    // 1, 1 and 2. When images with no delay share a start, upper_bound passes them all and the
    // last one, with the picture complete, is taken.
    const auto after = std::upper_bound(starts.begin(), starts.end(), at);
    // The first start is 0 and no time is below it, so this fails only for a GIF without images.
    // It keeps the subtraction below from going under zero.
    ASSERT_NE(after, starts.begin());
    shownAt.push_back(static_cast<std::size_t>(after - starts.begin()) - 1);
  }
  FramePainter painter(file);
  // The painter starts at frame 1, so the frames before the range are painted and dropped to bring
  // it to the first one exported.
  for (int frame = 1; frame < first; ++frame) painter.Next();
  std::set<std::uint32_t> shownColours;
  std::size_t frame = 0;
  int mismatches = 0;
  const exporttest::DecodedGif again = exporttest::ReadGif(
      gifPath, true, [&](std::size_t index, const exporttest::GifImage&, const Pixels& screen) {
        // The entries of shownAt never go down, so one pass over the images with a single running
        // index meets every frame in order. An image that covers several frames is compared with
        // each of them; one that only builds up a picture, with no frame at its index, is passed
        // over.
        for (; frame < shownAt.size() && shownAt[frame] == index; ++frame) {
          const Pixels painted = painter.Next();
          // Every mismatch is counted, but only the first five are reported, so a GIF that is
          // wrong throughout does not flood the log. The number printed is the frame's place in
          // the file, not in the range.
          if (screen != painted && mismatches++ < 5) ADD_FAILURE() << "frame " << frame + first;
          for (std::size_t i = 0; i < painted.size(); i += 3) {
            shownColours.insert(std::uint32_t{painted[i]} << 16 | std::uint32_t{painted[i + 1]} << 8 |
                                painted[i + 2]);
          }
        }
      });
  ASSERT_TRUE(again.ok) << again.error;
  // Catches a second reading that ended before each frame had met its image, which would otherwise
  // leave the last frames uncompared without a word.
  EXPECT_EQ(frame, shownAt.size());
  EXPECT_EQ(mismatches, 0);
  // While they fit, a local table is only there to code an image's few
  // colours in fewer bits.
  if (shownColours.size() <= 256) {
    // A GIF colour table holds a power of two of entries, and at least two: 1 colour needs a table
    // of 2, 4 colours a table of 4, and 5 colours one of 8. A larger table would mean that colours
    // no frame shows were counted.
    EXPECT_EQ(gif.globalColours,
              static_cast<int>(std::bit_ceil(std::max<std::size_t>(shownColours.size(), 2))));
    for (const exporttest::GifImage& image : gif.images) {
      if (image.localColours) {
        // A local table may have at most a quarter of the global one's entries, which saves at
        // least two bits an index: beside a global table of 256 (8 bits) it may have 64 (6 bits)
        // at most.
        EXPECT_LE(image.tableColours * 4, gif.globalColours);
      }
    }
  }
}

// Every sample, real and generated, each a test of its own, so that they
// run side by side; one test, which says so, when the samples are absent.
std::vector<std::string> GifSampleNames() {
  std::set<std::string> names;
  if (!Samples().empty()) {
    for (const char* folder : {"real", "generated"}) {
      std::error_code ec;
      // The error code makes a missing folder an empty listing instead of an exception. This runs
      // while the tests are being registered, where no test could report the exception.
      for (const auto& entry : fs::directory_iterator(Samples() + "/" + folder, ec))
        names.insert(std::string(folder) + "/" + entry.path().filename().string());
    }
  }
  if (names.empty()) return {""};
  return {names.begin(), names.end()};
}

// The parameter is a path below the samples folder, such as real/a.fli.
class ExportGifSample : public ::testing::TestWithParam<std::string> {};

TEST_P(ExportGifSample, EveryFrameIsShownExactlyOnTime) {
  if (GetParam().empty()) return testsupport::MissingSamples();
  if (!zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without giflib";
  apptest::TempDir dir;
  const std::string file = Samples() + "/" + GetParam();
  // Asks the reader not to keep the screen after each image, as the samples can be long;
  // ExpectFramesShown reads the file again and looks at one screen at a time.
  const GifRun result = ExportGif(file, dir.path(), {}, false);
  ASSERT_EQ(result.run.exitCode, 0) << result.run.err;
  EXPECT_EQ(FileNames(dir.path()), std::set<std::string>{"out.gif"});  // one file, no folder
  ASSERT_TRUE(result.gif.ok) << result.gif.error;
  EXPECT_EQ(result.gif.loops, 0);  // forever
  ExpectFramesShown(file, result.path, result.gif);
}

INSTANTIATE_TEST_SUITE_P(Samples, ExportGifSample, ::testing::ValuesIn(GifSampleNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // GoogleTest takes only letters, digits and underscores in a test's
                           // name, so real/a.fli becomes real_a_fli. The names must also differ
                           // from one another: two samples that differ only in punctuation would
                           // clash here.
                           std::string name = info.param.empty() ? "none" : info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The samples the tests above export: all of them, not a folder misread.
TEST(ExportGif, EverySampleIsExported) {
  if (Samples().empty()) return testsupport::MissingSamples();
  // A floor, not an exact count, so samples can be added freely. It is needed because
  // GifSampleNames passes over a folder it cannot read.
  EXPECT_GE(GifSampleNames().size(), 8u);
}

// A small animation: a palette, a rectangle that changes, a frame that
// changes nothing, then a new colour for the background.
TEST(ExportGif, StoresChangedRegionsInTheColoursShownAndMergedDelays) {
  if (!zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without giflib";
  std::vector<Rgb> palette(256);
  // Every index has a colour of its own, so the number of indices in use is also the number of
  // colours shown. Index 1, the background, is 1, 254, 9.
  for (int i = 0; i < 256; ++i) palette[i] = Rgb{std::uint8_t(i), std::uint8_t(255 - i), 9};
  Image image(31, 17, 1);
  FlicWriter writer(31, 17);
  writer.Speed(30).AddImageFrame(image, &palette);
  // Columns 10 to 19 and rows 5 to 8: the changed region is 10 by 4 with its corner at 10, 5. The
  // one pixel of colour 3 lies inside and does not widen it.
  for (int y = 5; y < 9; ++y)
    for (int x = 10; x < 20; ++x) image.at(x, y) = 2;
  image.at(12, 6) = 3;
  writer.AddImageFrame(image).AddFrame(zoetra::flic::Frame{});
  // No pixel's index changes here, only what index 1 looks like. The background shows on all four
  // sides of the rectangle, so the region that changes on screen is the whole picture.
  writer.AddFrame({Chunk::Color256({{1, {Rgb{1, 2, 3}}}})});  // colour 1: the background
  const testsupport::TempFile flic(writer.AddRingFrame().Build());
  apptest::TempDir dir;
  const GifRun result = ExportGif(flic.path(), dir.path());
  ASSERT_EQ(result.run.exitCode, 0) << result.run.err;
  ASSERT_TRUE(result.gif.ok) << result.gif.error;
  const auto& images = result.gif.images;
  ASSERT_EQ(images.size(), 3u);  // frame 3 changed nothing
  struct Expected {
    int left, top, width, height;
    int delay;
  };
  // Each frame lasts 30 ms, or 3 hundredths. The second image stands for frames 2 and 3 and so has
  // a delay of 6; the first and the last cover the full 31 by 17.
  const Expected expected[] = {{0, 0, 31, 17, 3}, {10, 5, 10, 4, 6}, {0, 0, 31, 17, 3}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Expected& e = expected[i];
    EXPECT_EQ(images[i].left, e.left);
    EXPECT_EQ(images[i].top, e.top);
    EXPECT_EQ(images[i].width, e.width);
    EXPECT_EQ(images[i].height, e.height);
    EXPECT_EQ(images[i].delay, e.delay);
  }
  // Four colours, the new one among them, in one global table of four:
  // the first frame's one colour is index 0.
  EXPECT_EQ(result.gif.globalColours, 4);
  const std::vector<std::uint8_t> firstColour = {1, 254, 9}, newColour = {1, 2, 3};
  EXPECT_TRUE(std::equal(firstColour.begin(), firstColour.end(), images[0].colours.begin()));
  bool found = false;
  // The test does not fix where in the table a later colour goes, so all four entries of three
  // bytes are searched.
  for (int i = 0; i < 4; ++i) found = found || std::equal(newColour.begin(), newColour.end(), images[2].colours.begin() + 3 * i);
  EXPECT_TRUE(found);
  ExpectFramesShown(flic.path(), result.path, result.gif);
}

TEST(ExportGif, DelaysCarryTheirRoundingAndLongStillsSplit) {
  if (!zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without giflib";
  struct Case {
    int speed;
    int frames;
    bool still;  // every frame after the first changes nothing
  };
  // At 33 ms a frame, rounding each delay alone would give ten times 3, or 30 hundredths instead
  // of 33. Twelve still frames of 65535 ms make 786420 ms, or 78642 hundredths, more than the
  // 65535 that one delay can hold.
  for (const Case& c : {Case{33, 10, false}, Case{65535, 12, true}}) {
    SCOPED_TRACE(c.speed);
    Image image(4, 3, 5);
    FlicWriter writer(4, 3);
    writer.Speed(c.speed).AddImageFrame(image);
    for (int f = 1; f < c.frames; ++f) {
      // Each step puts a new value in its pixel, so no two neighbouring frames are equal and none
      // can be merged; the count of images below relies on that. In the still case the image
      // changes here too but is not written.
      image.at(f % 4, 1) = static_cast<std::uint8_t>(f);
      if (c.still) writer.AddFrame(zoetra::flic::Frame{});
      else writer.AddImageFrame(image);
    }
    const testsupport::TempFile flic(writer.AddRingFrame().Build());
    apptest::TempDir dir;
    const GifRun result = ExportGif(flic.path(), dir.path());
    ASSERT_EQ(result.run.exitCode, 0) << result.run.err;
    ASSERT_TRUE(result.gif.ok) << result.gif.error;
    // After each image the time shown is within half a hundredth of the
    // frames' time; no delay passes the format's limit.
    long shown = 0;
    for (const exporttest::GifImage& i : result.gif.images) {
      EXPECT_LE(i.delay, 65535);
      shown += i.delay;
    }
    EXPECT_EQ(shown, (static_cast<long>(c.frames) * c.speed + 5) / 10);
    if (c.still) {
      ASSERT_EQ(result.gif.images.size(), 2u);  // 786.42 s in two images
      // The second image is there only to carry the rest of the time. One pixel is the smallest an
      // image can be, and it must repeat the colour already there, which the equal screens show.
      EXPECT_EQ(result.gif.images[1].width * result.gif.images[1].height, 1);
      EXPECT_TRUE(result.gif.images[1].screen == result.gif.images[0].screen);
      // The loop below pairs image f with frame f, which holds only when every frame has an image
      // of its own.
      continue;
    }
    ASSERT_EQ(result.gif.images.size(), static_cast<std::size_t>(c.frames));
    long elapsed = 0;
    for (int f = 0; f < c.frames; ++f) {
      elapsed += result.gif.images[f].delay;
      // Both sides are in milliseconds, and 5 ms is half a hundredth. After two frames of 33 ms
      // the time is 66 ms: delays of 3 and 4 give 70, which is 4 off, while 3 and 3 give 60, which
      // is 6 off and fails.
      EXPECT_LE(std::abs(elapsed * 10 - static_cast<long>(f + 1) * c.speed), 5) << f;
    }
  }
}

TEST(ExportGif, ARangeStartsWholeInTheColoursOfItsFrames) {
  if (Samples().empty()) return testsupport::MissingSamples();
  if (!zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without giflib";
  // Frame 275 alone has other colours than the rest: the global table
  // holds the colours of frames 275 to 290, so none needs a local one.
  const std::string file = Samples() + "/real/a.fli";
  apptest::TempDir dir;
  const GifRun result = ExportGif(file, dir.path(), {"--frames", "275-290"});
  ASSERT_EQ(result.run.exitCode, 0) << result.run.err;
  ASSERT_TRUE(result.gif.ok) << result.gif.error;
  ASSERT_GE(result.gif.images.size(), 2u);
  // The first image has to cover the whole 320 by 200 picture, because the GIF holds nothing of
  // frames 1 to 274 that a smaller region could build on.
  EXPECT_EQ(result.gif.images[0].width * result.gif.images[0].height, 320 * 200);
  ExpectFramesShown(file, result.path, result.gif, 275, 290);
}

// The colours are counted on a walk of the frames of its own before the
// export's: what the export writes starts from frame 1 again whatever the
// ring frame shows, and a range is counted and written from its own
// first frame.
TEST(ExportGif, EveryFrameShownAfterTheColoursAreCounted) {
  if (!zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without giflib";
  std::vector<Rgb> palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = Rgb{std::uint8_t(i), std::uint8_t(i / 2), 200};
  Image image(23, 11, 3);
  FlicWriter writer(23, 11);
  writer.Speed(50).AddImageFrame(image, &palette);
  for (int f = 1; f < 5; ++f) {
    // Frame f + 1 colours the first 4 * f pixels of row f with an index of its own, and the rows
    // of earlier frames stay. Each frame thus adds one colour, and its picture depends on the
    // frames before it.
    for (int x = 0; x < 4 * f; ++x) image.at(x, f) = static_cast<std::uint8_t>(10 + f);
    writer.AddImageFrame(image);
  }
  struct Case {
    const char* what;
    bool brokenRing;
    std::vector<std::string> more;
    int first, last;
  };
  for (const Case& c : {Case{"a ring frame of black", true, {}, 1, 5},
                        Case{"a range near the end", false, {"--frames", "3-5"}, 3, 5},
                        Case{"a ring frame of black, a range", true, {"--frames", "2-4"}, 2, 4}}) {
    SCOPED_TRACE(c.what);
    // A copy, so that each case puts its own ending on the same five frames.
    FlicWriter file = writer;
    if (c.brokenRing) {
      // The black frame is the sixth in the file, but the count is set to five, so it stands in
      // the ring frame's place. An export that went on through it for its second walk would start
      // from black instead of from frame 1's picture.
      file.AddFrame({Chunk::Black()}).Frames(5);
    } else {
      file.AddRingFrame();
    }
    const testsupport::TempFile flic(file.Build());
    apptest::TempDir dir;
    const GifRun result = ExportGif(flic.path(), dir.path(), c.more);
    ASSERT_EQ(result.run.exitCode, 0) << result.run.err;
    ASSERT_TRUE(result.gif.ok) << result.gif.error;
    ExpectFramesShown(flic.path(), result.path, result.gif, c.first, c.last);
  }
}

TEST(ExportGif, LoopsAsAsked) {
  if (Samples().empty()) return testsupport::MissingSamples();
  if (!zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without giflib";
  const std::string file = Samples() + "/real/2422.flc";
  // The option counts plays and the file counts repeats after the first: 3 plays are 2 repeats,
  // and 0 is forever in both. A single play reads back as -1.
  for (const auto& [loops, repeats] : {std::pair{"1", -1}, std::pair{"3", 2}, std::pair{"0", 0}}) {
    SCOPED_TRACE(loops);
    apptest::TempDir dir;
    const GifRun result = ExportGif(file, dir.path(), {"--loops", loops});
    ASSERT_EQ(result.run.exitCode, 0) << result.run.err;
    ASSERT_TRUE(result.gif.ok) << result.gif.error;
    EXPECT_EQ(result.gif.loops, repeats);
  }
}

// --- refusals ---------------------------------------------------------------

struct Refusal {
  const char* what;
  std::vector<std::string> args;  // after "export FILE"; OUT is relative to the scratch folder
  // A part of the message, looked for anywhere in the one line; paths in the scratch folder differ
  // from run to run, so the whole line is not compared.
  std::string says;
  int code;  // 2: the command line cannot be done as written
};

TEST(ExportCommand, RefusesInOneLineBeforeAnyWork) {
  if (!zoetra::tools::PngAvailable() || !zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without an encoder";
  Image image(8, 4, 3);
  // Two frames and a ring frame: the file has frames 1 to 2, the numbers the range cases below
  // count on.
  const testsupport::TempFile flic(FlicWriter(8, 4).AddImageFrame(image).AddImageFrame(image).AddRingFrame().Build());
  const std::string quoted = "\"" + flic.path() + "\"";
  const std::vector<Refusal> cases = {
      {"A after B", {"out", "--frames", "2-1"}, "--frames \"2-1\": the first frame (2) comes after the last (1)", 2},
      {"past the end", {"out", "--frames", "2-3"}, "--frames \"2-3\": " + quoted + " has frames 1 to 2", 2},
      {"frame 0", {"out", "--frames", "0"}, "--frames \"0\": frames count from 1", 2},
      {"not a range", {"out", "--frames", "x"}, "not a range A-B", 2},
      {"OUTDIR is a file", {"file"}, "is a file, not a folder", 1},
      {"a folder under a file", {"file/sub"}, "cannot make the folder", 1},
      {"a frame exists", {"taken"}, "taken/frame-0002.png\" exists (--force replaces it)", 1},
      {"a folder in a frame's place", {"blocked", "--force"}, "frame-0001.png\" is a folder", 1},
      {"the GIF exists", {"taken/old.gif"}, "old.gif\" exists (--force replaces it)", 1},
      {"the GIF is a folder", {"folder.gif"}, "folder.gif\" is a folder", 1},
      {"a pattern without a number", {"out", "--name", "x.png"}, "no frame number", 2},
      {"two numbers", {"out", "--name", "%d-%d.png"}, "one frame number only", 2},
      {"a folder in the pattern", {"out", "--name", "a/%d.png"}, "without a folder", 2},
      {"RGB GIF", {"out.gif", "--rgb"}, "--rgb is for PNG frames", 2},
      {"loops of PNGs", {"out", "--loops", "2"}, "--loops is for a GIF", 2},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so nothing one refusal might leave can affect the next.
    apptest::TempDir dir;
    std::ofstream(dir.path() + "/file") << "a file";
    fs::create_directories(dir.path() + "/taken");
    std::ofstream(dir.path() + "/taken/frame-0002.png") << "kept";
    std::ofstream(dir.path() + "/taken/old.gif") << "kept";
    // A folder with the very name of the first frame, for the case that shows --force does not
    // replace folders.
    fs::create_directories(dir.path() + "/blocked/frame-0001.png");
    fs::create_directories(dir.path() + "/folder.gif");
    // Taken once everything is in place. Comparing it again after the run shows that a refusal did
    // not even make the output folder.
    const std::set<std::string> before = FileNames(dir.path());
    // Only the first argument is an output path and is put under the scratch folder; the others go
    // to the program as written.
    std::vector<std::string> args = {"export", flic.path(), dir.path() + "/" + c.args[0]};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const RunResult run = RunZoetra(args);
    EXPECT_EQ(run.exitCode, c.code);
    EXPECT_EQ(apptest::Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(FileNames(dir.path()), before);
    EXPECT_EQ(ReadAll(dir.path() + "/taken/frame-0002.png"), "kept");
    EXPECT_EQ(ReadAll(dir.path() + "/taken/old.gif"), "kept");
    EXPECT_EQ(FileNames(dir.path() + "/taken").size(), 2u);
  }
}

TEST(ExportCommand, ForceReplacesWhatExists) {
  if (!zoetra::tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  Image image(8, 4, 3);
  const testsupport::TempFile flic(FlicWriter(8, 4).AddImageFrame(image).AddRingFrame().Build());
  apptest::TempDir dir;
  std::ofstream(dir.path() + "/frame-0001.png") << "old";
  const RunResult run = RunZoetra({"export", flic.path(), dir.path(), "--force"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(FileNames(dir.path()), std::set<std::string>{"frame-0001.png"});
  // The text put there before is no PNG, so a file that decodes proves it was replaced.
  EXPECT_TRUE(apptest::ReadPng(dir.path() + "/frame-0001.png").ok);
}

TEST(ExportCommand, PicturesWithoutPixelsAreSaidInOneLine) {
  struct Case {
    int width, height;
    const char* says;
  };
  // One case for each side of zero, then the largest size the 16-bit header fields can state:
  // 65535 by 65535 is 4294836225 pixels, more than a signed 32-bit int holds.
  for (const Case& c : {Case{0, 10, "not a FLIC file (its header holds no picture: 0 x 10)"},
                        Case{12, 0, "not a FLIC file (its header holds no picture: 12 x 0)"},
                        Case{65535, 65535, "a 65535 x 65535 picture is too large for the surface to hold"}}) {
    SCOPED_TRACE(c.says);
    const testsupport::TempFile flic(FlicWriter(c.width, c.height).AddFrame(zoetra::flic::Frame{}).Build());
    apptest::TempDir dir;
    const RunResult run = RunZoetra({"export", flic.path(), dir.path() + "/out"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(apptest::Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir.path() + "/out"));
  }
}

// --- damage, progress, failures ---------------------------------------------

TEST(ExportCommand, ADamagedFileIsExportedAfterAWarningInInfosWords) {
  if (Samples().empty()) return testsupport::MissingSamples();
  if (!zoetra::tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  const std::string file = Samples() + "/malformed/oob-initial.fli";
  const RunResult info = RunZoetra({"info", file});
  ASSERT_EQ(info.exitCode, 2) << info.err;
  std::string firstDamage;
  for (const std::string& line : apptest::Lines(info.out)) {
    // Only the first such line is kept, without its prefix of 8 characters, as the warning quotes
    // one damage and refers to info for the rest.
    if (firstDamage.empty() && line.rfind("damage: ", 0) == 0) firstDamage = line.substr(8);
  }
  ASSERT_FALSE(firstDamage.empty()) << info.out;
  // A GIF's frames are walked twice, the colours counted first: the damage
  // is still said once.
  for (const bool gif : {false, true}) {
    SCOPED_TRACE(gif ? "GIF" : "PNG");
    if (gif && !zoetra::tools::GifAvailable()) continue;
    apptest::TempDir dir;
    const std::string out = gif ? dir.path() + "/out.gif" : dir.path();
    const RunResult run = RunZoetra({"export", file, out});
    // Damage is a warning to export, which still ends with 0, while info ends with 2 on the same
    // file.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = apptest::Lines(run.err);
    ASSERT_EQ(lines.size(), 2u) << run.err;  // the warning, the closing line
    EXPECT_EQ(lines[0], "zoetra export: warning: \"" + file + "\" is damaged: " + firstDamage +
                            " (zoetra info lists all damage)");
    if (!gif) {
      // The damage costs no frame: there is a PNG for each one the player counts.
      EXPECT_EQ(FileNames(dir.path()).size(), static_cast<std::size_t>(FrameCount(file)));
      continue;
    }
    const exporttest::DecodedGif decoded = exporttest::ReadGif(out, false);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    EXPECT_FALSE(decoded.images.empty());
  }
}

TEST(ExportCommand, OffATerminalOnlyTheClosingLine) {
  if (Samples().empty()) return testsupport::MissingSamples();
  if (!zoetra::tools::PngAvailable() || !zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without an encoder";
  const std::string file = Samples() + "/real/2422.flc";
  apptest::TempDir dir;
  for (const std::string& out : {dir.path() + "/frames", dir.path() + "/all.gif"}) {
    const RunResult run = RunZoetra({"export", file, out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::int64_t bytes = 0;
    if (fs::is_directory(out)) {
      for (const auto& entry : fs::directory_iterator(out)) bytes += entry.file_size();
    } else {
      bytes = fs::file_size(out);
    }
    const std::string what = fs::is_directory(out) ? "27 frames as PNG files in \"" + out + "\""
                                                   : "27 frames as \"" + out + "\"";
    const std::string start = "zoetra export: wrote " + what + ", " + std::to_string(bytes) + " bytes, in ";
    ASSERT_EQ(apptest::Lines(run.err).size(), 1u) << run.err;
    // The time taken differs on each run, so the line is checked from both ends: all up to the
    // seconds here, and the closing unit below.
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - 3), " s\n") << run.err;
  }
}

// Starts `zoetra ARGS` with standard error on errFd and standard output on
// /dev/null; inChild runs in the child before the program starts. The
// child is killed after 60 s, so no hang outlives the test.
pid_t Spawn(const std::vector<std::string>& args, int errFd, void (*inChild)() = nullptr) {
  // Built before the fork, so that the child has little to do but system calls before execv. The
  // pointers in cargv lead into the strings of argv, which must therefore stay alive and unchanged
  // until then.
  std::vector<std::string> argv = apptest::ZoetraArgv(args);
  std::vector<char*> cargv = apptest::CArgv(argv);
  const pid_t pid = fork();
  if (pid == 0) {
    // The copy made by dup2 does not have the close-on-exec flag, so descriptor 2 stays open in
    // the program while a descriptor opened with O_CLOEXEC closes.
    dup2(errFd, 2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    if (inChild) inChild();
    // A pending alarm survives execv, so the limit set here holds for the program itself. Resource
    // limits and ignored signals survive it too, which is what the inChild functions build on.
    alarm(60);
    execv(cargv[0], cargv.data());
    // Reached only when execv fails. _exit skips the exit handlers and does not flush the output
    // buffers copied from the test, which could otherwise print their text twice.
    _exit(127);
  }
  return pid;
}

// Reads until every writer has closed its end or the read fails, then closes fd, so a descriptor
// can be handed in only once.
std::string ReadToEnd(int fd) {
  std::string seen;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
  close(fd);
  return seen;
}

// Gives -1 when the fork failed, when the wait failed, and when a signal ended the child. A crash
// or the alarm therefore cannot be taken for an exit code of the program.
int ExitStatus(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Standard error on a pipe: the child's end is closed here once started.
struct ErrPipe {
  int fds[2] = {-1, -1};
  // With close-on-exec the program does not inherit the pipe's own descriptors, only the copy on
  // its standard error.
  ErrPipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); }
  pid_t Start(const std::vector<std::string>& args, void (*inChild)() = nullptr) {
    const pid_t pid = Spawn(args, fds[1], inChild);
    // If this end stayed open here, Read would wait for ever, as a pipe ends only when its last
    // writer is gone. Each object therefore serves one Start and one Read.
    close(fds[1]);
    return pid;
  }
  std::string Read() { return ReadToEnd(fds[0]); }
};

TEST(ExportCommand, OnATerminalTheProgressThenTheClosingLine) {
  if (Samples().empty()) return testsupport::MissingSamples();
  if (!zoetra::tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  apptest::TempDir dir;
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t pid = Spawn({"export", Samples() + "/real/2422.flc", dir.path()}, slave);
  // The terminal's side must be closed here as well, or reading the master would go on waiting
  // after the child had ended.
  close(slave);
  const std::string seen = ReadToEnd(master);  // ends in EIO when the child is gone
  ASSERT_EQ(ExitStatus(pid), 0) << seen;
  EXPECT_NE(seen.find("\rframe 1 of 27, "), std::string::npos) << seen;
  EXPECT_NE(seen.find(" frames/s, "), std::string::npos) << seen;
  EXPECT_NE(seen.find(" left"), std::string::npos) << seen;
  // The running line is cleared, then the closing line stands alone.
  EXPECT_NE(seen.find("\r\033[Kzoetra export: wrote 27 frames as PNG files in"), std::string::npos)
      << seen;
}

// Files limited to a few kilobytes: writes past that fail with EFBIG, as
// on a full disk.
void LimitFiles() {
  // Without this the first write past the limit would end the program by signal, and there would
  // be no error for it to report. An ignored signal stays ignored across execv.
  signal(SIGXFSZ, SIG_IGN);
  const rlimit files{2000, 2000};
  setrlimit(RLIMIT_FSIZE, &files);
}

TEST(ExportCommand, AFailedWriteIsOneLineWithItsCauseAndLeavesNoPart) {
  if (Samples().empty()) return testsupport::MissingSamples();
  if (!zoetra::tools::PngAvailable() || !zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without an encoder";
  const std::string file = Samples() + "/generated/smptebars_640x480.flc";
  for (const std::string out : {"frames", "all.gif"}) {
    SCOPED_TRACE(out);
    apptest::TempDir dir;
    ErrPipe err;
    // The wait comes before the read, so what the child says has to fit in the pipe's buffer; one
    // line is expected.
    const int status = ExitStatus(err.Start({"export", file, dir.path() + "/" + out}, LimitFiles));
    const std::string said = err.Read();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(apptest::Lines(said).size(), 1u) << said;
    // The path is left open at its end: for PNG frames the name of the file that failed follows
    // the folder.
    EXPECT_NE(said.find("cannot write \"" + dir.path() + "/" + out), std::string::npos) << said;
    EXPECT_NE(said.find(": File too large"), std::string::npos) << said;
    if (out == "all.gif") {
      EXPECT_TRUE(FileNames(dir.path()).empty());
      continue;
    }
    for (const std::string& name : FileNames(dir.path() + "/frames")) {
      // Frames small enough for the limit may have been written before the failure; those must
      // have their final name and decode in full.
      EXPECT_EQ(name.rfind("frame-", 0), 0u) << name;  // no temporary file left
      EXPECT_TRUE(apptest::ReadPng(dir.path() + "/frames/" + name).ok) << name;
    }
  }
}

// A variable at file scope because Spawn takes a plain function pointer, which cannot carry a
// value with it. The test sets it before the fork, and the child reads its own copy.
rlim_t addressSpace = 0;  // for LimitAddressSpace, in the child
void LimitAddressSpace() {
  const rlimit limit{addressSpace, addressSpace};
  setrlimit(RLIMIT_AS, &limit);
}

// With too little memory, for the surface, the frames' copies or the
// encoder threads, the export says so in one line; it never crashes.
TEST(ExportCommand, WithTooLittleMemoryItSaysSoInOneLine) {
  if (!testsupport::kAddressSpaceLimitWorks) GTEST_SKIP() << testsupport::kAddressSpaceLimitSkip;
  if (!zoetra::tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  // A 64 MB picture from a file of 160 bytes.
  FlicWriter writer(8192, 8192);
  // At one byte a pixel, 8192 by 8192 is 67108864 bytes. The header counts one frame, so the
  // second empty one is the ring frame.
  writer.Frames(1).AddFrame(zoetra::flic::Frame{}).AddFrame(zoetra::flic::Frame{});
  const testsupport::TempFile flic(writer.Build());
  int refused = 0;
  // Nineteen limits, 20 MB apart, so that memory runs out at different points of the export. The
  // shift below turns megabytes into bytes: 40 becomes 41943040.
  for (rlim_t megabytes = 40; megabytes <= 400; megabytes += 20) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    apptest::TempDir dir;
    addressSpace = megabytes << 20;
    ErrPipe err;
    const int status = ExitStatus(err.Start({"export", flic.path(), dir.path(), "--force"}, LimitAddressSpace));
    const std::string said = err.Read();
    // Ending by a signal reads as -1 and fails here. Success is allowed at any limit, as how much
    // memory is enough depends on the system.
    ASSERT_TRUE(status == 0 || status == 1) << "exit " << status << ": " << said;
    if (status == 0) continue;
    ++refused;
    EXPECT_EQ(apptest::Lines(said).size(), 1u) << said;
    EXPECT_NE(said.find(flic.path()), std::string::npos) << said;
    EXPECT_NE(said.find("ut of memory"), std::string::npos) << said;  // "Out of", "out of"
  }
  // If no run had been refused, the checks above would not have been made at all.
  EXPECT_GT(refused, 0);
}

TEST(ExportCommand, AnInterruptedExportLeavesOnlyWholeFrames) {
  if (!zoetra::tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  // A noisy picture that changes one pixel a frame: each frame takes a
  // while to compress, and the file stays small.
  Image image(640, 480);
  std::uint32_t seed = 12345;
  for (std::uint8_t& p : image.pixels) {
    // A fixed seed gives the same picture on each run, and the unsigned product wraps as defined.
    // The top byte is used because the low bits of such a generator repeat after short periods,
    // which would make the picture easier to compress.
    p = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 24);
  }
  FlicWriter writer(640, 480);
  for (int frame = 0; frame < 1000; ++frame) {
    // Flipping all bits always changes the pixel, also when frame 640 comes back to column 0. No
    // frame equals the one before, so none can be written from an encoding already made.
    image.at(frame % 640, 0) ^= 0xFF;
    writer.AddImageFrame(image);
  }
  const testsupport::TempFile flic(writer.AddRingFrame().Build());
  // Ctrl-C, and the signal a service manager or `kill` sends.
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    apptest::TempDir dir;
    ErrPipe err;
    // One thread keeps the export slow enough for the signal to arrive long before frame 1000.
    const pid_t pid = err.Start({"export", flic.path(), dir.path(), "--threads", "1"});
    // Waits for the first frame's file, then interrupts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(dir.path() + "/" + DefaultName(1)) && std::chrono::steady_clock::now() < deadline) {
      usleep(1000);
    }
    kill(pid, signal);
    const std::string said = err.Read();
    // The program has to catch the signal and exit by itself, with 130 for SIGINT and 143 for
    // SIGTERM; a child that the signal ended would read as -1.
    ASSERT_EQ(ExitStatus(pid), 128 + signal) << said;
    const std::set<std::string> names = FileNames(dir.path());  // hidden ones too
    ASSERT_EQ(apptest::Lines(said).size(), 1u) << said;
    // The number comes from the files found, so the message must agree with what is really in the
    // folder, down to the singular for one frame.
    const std::string count = std::to_string(names.size()) + (names.size() == 1 ? " frame" : " frames");
    EXPECT_NE(said.find("interrupted; " + count + " written in \"" + dir.path() + "\", each whole"),
              std::string::npos)
        << said;
    // Shows that the signal did cut the export short; with all 1000 frames there, the test would
    // have shown nothing about interrupts.
    EXPECT_LT(names.size(), 1000u);
    for (const std::string& name : names) {
      EXPECT_EQ(name.rfind("frame-", 0), 0u) << name;  // no temporary file left
      EXPECT_TRUE(apptest::ReadPng(dir.path() + "/" + name).ok) << name;
    }
  }
}

}  // namespace
