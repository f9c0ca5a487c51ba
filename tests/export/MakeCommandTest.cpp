// `zoetra make`, run as a program: round trips through it (a FLIC made
// again, PNG frames, a GIF) give back the frames and colours, and what it
// refuses is one line naming the file, with no OUT left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#ifdef ZOETRA_HAVE_GIF
#include <gif_lib.h>
#endif

#include "flic/Writer.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "apps/zoetra/tools/Gif.h"
#include "apps/zoetra/tools/OutputFile.h"
#include "apps/zoetra/tools/Png.h"
#include "tests/app/AppRun.h"
#include "tests/app/PngRead.h"
#include "tests/export/GifRead.h"
#include "tests/support/TestSupport.h"

using apptest::RunResult;
using apptest::RunZoetra;
using apptest::TempDir;

namespace fs = std::filesystem;

namespace {

using Pixels = std::vector<std::uint8_t>;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files a folder holds, hidden ones (temporary files) included.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

RunResult FrameMd5(const std::string& path) { return RunZoetra({"framemd5", path}); }

// A picture with flat areas, a gradient and noise, in few colours.
zoetra::tools::IndexedPicture Picture(int width, int height, int frame, int colours) {
  zoetra::tools::IndexedPicture p;
  p.width = width;
  p.height = height;
  p.indexes.resize(static_cast<std::size_t>(width) * height);
  std::mt19937 random(static_cast<unsigned>(frame + 1));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int v = (x + frame * 3) / 7 + y / 5 + ((random() % 9 == 0) ? static_cast<int>(random() % 3) : 0);
      p.indexes[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(v % colours);
    }
  }
  for (int i = 0; i < 256; ++i) {
    p.colours[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>(i * 3 + frame);
    p.colours[static_cast<std::size_t>(3 * i + 1)] = static_cast<std::uint8_t>(255 - i);
    p.colours[static_cast<std::size_t>(3 * i + 2)] = static_cast<std::uint8_t>(i * 7);
  }
  return p;
}

Pixels Rgb(const zoetra::tools::IndexedPicture& p) {
  Pixels rgb;
  for (const std::uint8_t i : p.indexes) {
    rgb.insert(rgb.end(), p.colours.begin() + 3 * i, p.colours.begin() + 3 * i + 3);
  }
  return rgb;
}

void WritePng(const std::string& path, const zoetra::tools::IndexedPicture& p, zoetra::tools::PngColours colours) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(zoetra::tools::EncodePng(p, colours, &bytes, &error)) << error;
  ASSERT_TRUE(zoetra::tools::WriteWholeFile(path, bytes, true, &error)) << error;
}

// Every frame that `export` writes from FLIC, as R, G, B.
std::vector<Pixels> ExportedPixels(const std::string& flic, const std::string& dir) {
  const RunResult run = RunZoetra({"export", flic, dir});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<Pixels> frames;
  for (const std::string& name : Listing(dir)) {
    const apptest::DecodedPng png = apptest::ReadPng(dir + "/" + name);
    EXPECT_TRUE(png.ok) << png.error;
    frames.push_back(png.rgb);
  }
  return frames;
}

TEST(MakeCommand, EverySampleMadeAgainShowsTheSameFramesInFewerBytes) {
  const std::string samples = testsupport::SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  // The most each may take: the sample's own size, and for two of them the
  // figures the encoder is held to.
  const std::map<std::string, std::uintmax_t> limits = {{"2422.flc", 8000}, {"life_800x600.flc", 1600000}};
  TempDir dir;
  for (const char* name : {"real/2422.flc", "real/a.fli", "real/hopper.fli", "real/hopper_palette_chunk_second.fli",
                           "real/lena.fli", "generated/cellauto_1024x768.flc", "generated/life_800x600.flc",
                           "generated/smptebars_640x480.flc"}) {
    SCOPED_TRACE(name);
    const std::string sample = samples + "/" + name;
    const std::string out = dir.path() + "/out.flc";
    const RunResult made = RunZoetra({"make", out, sample, "--force"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(apptest::Lines(made.err).size(), 1u) << made.err;
    EXPECT_EQ(FrameMd5(out).out, FrameMd5(sample).out);
    const std::uintmax_t size = fs::file_size(out);
    EXPECT_LE(size, fs::file_size(sample));
    const std::string base = fs::path(name).filename().string();
    if (limits.count(base)) {
      EXPECT_LE(size, limits.at(base));
    }
  }
  // The FLI layout keeps them too: a.fli's colours are 6-bit.
  const std::string out = dir.path() + "/out.fli";
  ASSERT_EQ(RunZoetra({"make", out, samples + "/real/a.fli", "--fli"}).exitCode, 0);
  EXPECT_EQ(FrameMd5(out).out, FrameMd5(samples + "/real/a.fli").out);
}

// A FLIC made again from fixtures of every layout and frame range.
TEST(MakeCommand, AFlicMadeAgainKeepsItsFramesSpeedAndRange) {
  TempDir dir;
  zoetra::flic::FlicWriter writer(40, 30, /*fliLayout=*/true);
  std::vector<zoetra::flic::Rgb> colours(256);
  for (int i = 0; i < 256; ++i) colours[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i & 0xFC), 8, 16};
  for (int f = 0; f < 5; ++f) {
    zoetra::flic::Image image = testsupport::Pattern(40, 30, f);
    writer.AddImageFrame(image, f == 0 ? &colours : nullptr);
  }
  writer.AddRingFrame().Speed(3);
  const std::string in = dir.path() + "/in.fli";
  ASSERT_TRUE(writer.WriteTo(in));
  const std::string out = dir.path() + "/out.flc";
  ASSERT_EQ(RunZoetra({"make", out, in}).exitCode, 0);
  EXPECT_EQ(FrameMd5(out).out, FrameMd5(in).out);
  // An FLI file stays FLI: its 6-bit colours and its speed in 1/70 s.
  EXPECT_EQ(testsupport::Peek16(testsupport::ReadFileBytes(out), 4), zoetra::flic::FliMagic);
  EXPECT_EQ(testsupport::Peek32(testsupport::ReadFileBytes(out), 16), 3);

  // From standard input (-), read once as the other commands read it.
  const std::string piped = dir.path() + "/piped.flc";
  apptest::RunOptions options;
  options.input = open(in.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(options.input, 0);
  const RunResult fromStdin = RunZoetra({"make", piped, "-"}, {}, {}, options);
  close(options.input);
  ASSERT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
  EXPECT_EQ(testsupport::ReadFileBytes(piped), testsupport::ReadFileBytes(out));

  const std::string range = dir.path() + "/range.fli";
  ASSERT_EQ(RunZoetra({"make", range, in, "--frames", "2-4", "--fli"}).exitCode, 0);
  const std::vector<std::string> all = apptest::Lines(FrameMd5(in).out);
  const std::vector<std::string> some = apptest::Lines(FrameMd5(range).out);
  ASSERT_EQ(some.size(), 4u);
  const auto digest = [](const std::string& line) { return line.substr(line.find('\t')); };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(digest(some[static_cast<std::size_t>(i)]), digest(all[static_cast<std::size_t>(i + 1)]));
  EXPECT_EQ(digest(some[3]), digest(some[0]));  // the ring frame goes back to its frame 1
  EXPECT_EQ(testsupport::Peek32(testsupport::ReadFileBytes(range), 16), 3);
}

TEST(MakeCommand, PngFramesComeBackFromExportPixelForPixel) {
  if (!zoetra::tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  for (const zoetra::tools::PngColours kind : {zoetra::tools::PngColours::Paletted, zoetra::tools::PngColours::Rgb}) {
    TempDir dir;
    fs::create_directory(dir.path() + "/frames");
    std::vector<Pixels> given;
    for (int f = 0; f < 6; ++f) {
      // Frames 3 and 4 alike: an empty frame between.
      const zoetra::tools::IndexedPicture p = Picture(61, 37, f == 3 ? 2 : f, kind == zoetra::tools::PngColours::Rgb ? 200 : 256);
      char name[32];
      std::snprintf(name, sizeof name, "/frames/f%02d.png", 9 - f);  // names in the order of the frames
      WritePng(dir.path() + name, p, kind);
      given.insert(given.begin(), Rgb(p));
    }
    const std::string out = dir.path() + "/out.flc";
    const RunResult made = RunZoetra({"make", out, dir.path() + "/frames", "--fps", "25"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(made.err.find("6 frames"), std::string::npos) << made.err;
    EXPECT_EQ(testsupport::Peek32(testsupport::ReadFileBytes(out), 16), 40);
    EXPECT_EQ(ExportedPixels(out, dir.path() + "/back"), given);
  }
}

// GIF written by export, made into a FLIC, exported again: the same images
// on screen with the same delays.
TEST(MakeCommand, AGifComesBackFromExportFrameForFrame) {
  if (!zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without giflib";
  TempDir dir;
  zoetra::flic::FlicWriter writer(50, 20);
  for (int f = 0; f < 4; ++f) writer.AddImageFrame(testsupport::Pattern(50, 20, f % 3));
  writer.AddRingFrame().Speed(30);
  const std::string flic = dir.path() + "/in.flc";
  ASSERT_TRUE(writer.WriteTo(flic));
  const std::string in = dir.path() + "/in.gif";
  ASSERT_EQ(RunZoetra({"export", flic, in}).exitCode, 0);
  const std::string made = dir.path() + "/made.flc";
  const RunResult run = RunZoetra({"make", made, in});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string out = dir.path() + "/out.gif";
  ASSERT_EQ(RunZoetra({"export", made, out}).exitCode, 0);
  const exporttest::DecodedGif a = exporttest::ReadGif(in);
  const exporttest::DecodedGif b = exporttest::ReadGif(out);
  ASSERT_TRUE(a.ok && b.ok) << a.error << b.error;
  ASSERT_EQ(a.images.size(), b.images.size());
  for (std::size_t i = 0; i < a.images.size(); ++i) {
    EXPECT_EQ(a.images[i].screen, b.images[i].screen) << "image " << i;
    EXPECT_EQ(a.images[i].delay, b.images[i].delay) << "image " << i;
  }
}

#ifdef ZOETRA_HAVE_GIF

// A GIF of 4 x 2 pixels, written with giflib: images with their place,
// transparent index, disposal and delay.
struct GifImagePlan {
  int left, top, width, height;
  std::vector<std::uint8_t> indexes;
  int transparent;  // -1: none
  int disposal;
  int delay;  // hundredths
};

void WriteGif(const std::string& path, const std::vector<GifImagePlan>& images) {
  int code = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &code);
  ASSERT_NE(gif, nullptr);
  EGifSetGifVersion(gif, true);
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  ASSERT_EQ(EGifPutScreenDesc(gif, 4, 2, 2, 0, map), GIF_OK);
  for (const GifImagePlan& image : images) {
    GraphicsControlBlock control{image.disposal, false, image.delay, image.transparent};
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension), GIF_OK);
    ASSERT_EQ(EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, false, nullptr), GIF_OK);
    std::vector<GifPixelType> line(image.indexes);
    for (int y = 0; y < image.height; ++y) {
      ASSERT_EQ(EGifPutLine(gif, line.data() + y * image.width, image.width), GIF_OK);
    }
  }
  GifFreeMapObject(map);
  ASSERT_EQ(EGifCloseFile(gif, &code), GIF_OK);
}

// Transparency over the frame before, the three disposals, and delays that
// become one speed with longer frames repeated.
TEST(MakeCommand, AGifIsComposedAsAViewerShowsIt) {
  TempDir dir;
  const std::string in = dir.path() + "/in.gif";
  WriteGif(in, {
                   {0, 0, 4, 2, {1, 1, 2, 2, 3, 3, 1, 1}, -1, 1, 10},  // whole, kept
                   {1, 0, 2, 2, {0, 3, 3, 0}, 0, 2, 20},              // 0 transparent, then cleared
                   {0, 1, 1, 1, {2}, -1, 3, 10},                      // then the picture before again
                   {3, 0, 1, 1, {3}, -1, 1, 30},
               });
  const std::string out = dir.path() + "/out.flc";
  const RunResult run = RunZoetra({"make", out, in});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const testsupport::Bytes file = testsupport::ReadFileBytes(out);
  EXPECT_EQ(testsupport::Peek32(file, 16), 100);  // the common step of 100, 200, 100, 300 ms
  EXPECT_EQ(testsupport::Peek16(file, 6), 7);     // 1 + 2 + 1 + 3 steps
  // The pictures as colours, R G B K for the four colours.
  const std::vector<std::string> expected = {
      "RRGG" "BBRR",                  // image 1
      "RRBG" "BBRR", "RRBG" "BBRR",  // image 2: its 0s leave image 1's pixels
      "RKKG" "GKKR",                  // image 2's area cleared, then image 3
      "RKKB" "BKKR", "RKKB" "BKKR", "RKKB" "BKKR",  // image 3 undone, then image 4
  };
  const std::map<char, std::vector<std::uint8_t>> colour = {
      {'K', {0, 0, 0}}, {'R', {255, 0, 0}}, {'G', {0, 255, 0}}, {'B', {0, 0, 255}}};
  std::vector<Pixels> want;
  for (const std::string& picture : expected) {
    Pixels rgb;
    for (const char c : picture) rgb.insert(rgb.end(), colour.at(c).begin(), colour.at(c).end());
    want.push_back(rgb);
  }
  // export writes each of the 7 frames; frames that repeat are the same.
  EXPECT_EQ(ExportedPixels(out, dir.path() + "/back"), want);
}

#endif

TEST(MakeCommand, MoreThan256ColoursIsOneLineUnlessQuantized) {
  if (!zoetra::tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  TempDir dir;
  // 300 colours in an RGB picture.
  std::string error;
  Pixels rgb(30 * 10 * 3);
  for (int i = 0; i < 300; ++i) {
    rgb[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>(i % 256);
    rgb[static_cast<std::size_t>(3 * i + 1)] = static_cast<std::uint8_t>(i / 256);
  }
  const std::string png = dir.path() + "/many.png";
  ASSERT_TRUE(zoetra::tools::WritePng(png, 30, 10, rgb.data(), &error)) << error;
  const std::string out = dir.path() + "/out.flc";
  const RunResult refused = RunZoetra({"make", out, png});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "zoetra make: \"" + png + "\" has 300 colours; a FLIC frame holds 256 (--quantize reduces them)\n");
  EXPECT_FALSE(fs::exists(out));
  const RunResult quantized = RunZoetra({"make", out, png, "--quantize"});
  EXPECT_EQ(quantized.exitCode, 0) << quantized.err;
  EXPECT_TRUE(fs::exists(out));
}

// Refusals: one line naming the file, exit status 1 (2 for a command line
// that cannot be done as written), no OUT and no temporary file left.
TEST(MakeCommand, RefusesInOneLineAndLeavesNothing) {
  if (!zoetra::tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  TempDir dir;
  const std::string a = dir.path() + "/a.png", b = dir.path() + "/b.png", text = dir.path() + "/notes.txt";
  WritePng(a, Picture(20, 10, 0, 16), zoetra::tools::PngColours::Paletted);
  WritePng(b, Picture(21, 10, 1, 16), zoetra::tools::PngColours::Paletted);
  std::ofstream(text) << "not a picture\n";
  const std::string out = dir.path() + "/out.flc";
  const std::string existing = dir.path() + "/existing.flc";
  std::ofstream(existing) << "keep me";
  fs::create_directory(dir.path() + "/empty");

  const struct {
    std::vector<std::string> args;
    std::string says;
    int code;
  } cases[] = {
      {{"make", out, a, b}, "\"" + b + "\" is 21 x 10, the frames before it 20 x 10", 1},
      {{"make", out, text}, "\"" + text + "\" is no PNG, GIF or FLIC file", 1},
      {{"make", out, dir.path() + "/missing.png"}, "cannot read \"" + dir.path() + "/missing.png\"", 1},
      {{"make", out, dir.path() + "/empty"}, "the folder \"" + dir.path() + "/empty\" holds no PNG files", 1},
      {{"make", existing, a}, "\"" + existing + "\" exists (--force replaces it)", 1},
      {{"make", out, a, "--speed", "10", "--fps", "5"}, "--speed and --fps both", 2},
      {{"make", out, a, "--frames", "2-3"}, "--frames \"2-3\": the input has only frame 1", 2},
      {{"make", out, a, "--frames", "2-"}, "--frames \"2-\": the input has only frame 1", 2},
  };
  const std::vector<std::string> before = Listing(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[2]);
    const RunResult run = RunZoetra(c.args);
    EXPECT_EQ(run.exitCode, c.code);
    EXPECT_EQ(apptest::Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(Listing(dir.path()), before);
  }
  EXPECT_EQ(Slurp(existing), "keep me");
  const RunResult forced = RunZoetra({"make", existing, a, "--force"});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(testsupport::Peek16(testsupport::ReadFileBytes(existing), 4), zoetra::flic::FlcMagic);
}

// A write that fails (files limited to 2 kB, as a full disk) is one line
// with its cause, and leaves no part of OUT.
TEST(MakeCommand, AFailedWriteIsOneLineAndLeavesNoPart) {
  TempDir dir;
  zoetra::flic::FlicWriter writer(120, 100);
  for (int f = 0; f < 3; ++f) writer.AddImageFrame(testsupport::Pattern(120, 100, f));
  writer.AddRingFrame();
  const std::string in = dir.path() + "/in.flc";
  ASSERT_TRUE(writer.WriteTo(in));
  fs::create_directory(dir.path() + "/out");
  const std::string out = dir.path() + "/out/out.flc";
  const std::string err = dir.path() + "/err.txt";
  const std::string command = "ulimit -f 4; trap '' XFSZ; exec '" + apptest::ZoetraPath() + "' make '" +
                              out + "' '" + in + "' 2>'" + err + "'";
  const int status = std::system(("sh -c \"" + command + "\"").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string said = Slurp(err);
  EXPECT_EQ(said, "zoetra make: cannot write \"" + out + "\": File too large\n");
  EXPECT_TRUE(Listing(dir.path() + "/out").empty());
}

// An FLI palette holds 6 bits a component: others are refused, or rounded
// with --quantize.
TEST(MakeCommand, FliColoursAreSixBits) {
  if (!zoetra::tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  TempDir dir;
  const std::string png = dir.path() + "/a.png";
  const zoetra::tools::IndexedPicture picture = Picture(8, 8, 1, 8);  // colour 0 is (1, 255, 0)
  WritePng(png, picture, zoetra::tools::PngColours::Paletted);
  const std::string out = dir.path() + "/out.fli";
  const RunResult refused = RunZoetra({"make", out, png, "--fli"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("frame 1: colour 0 (1, 255, 0) needs 8 bits"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(out));
  ASSERT_EQ(RunZoetra({"make", out, png, "--fli", "--quantize"}).exitCode, 0);
  // Each component to the nearest multiple of 4, 255 to 252.
  zoetra::tools::Colours rounded = picture.colours;
  for (std::uint8_t& c : rounded) c = static_cast<std::uint8_t>(std::min(252, (c + 2) & ~3));
  const std::vector<std::string> digests = apptest::Lines(FrameMd5(out).out);
  ASSERT_EQ(digests.size(), 2u);  // frame 1, then frame 1 again
  EXPECT_EQ(digests[0].substr(digests[0].rfind('\t') + 1), zoetra::tools::Md5Hex(rounded.data(), rounded.size()));
  const testsupport::Bytes file = testsupport::ReadFileBytes(out);
  EXPECT_EQ(testsupport::Peek16(file, 4), zoetra::flic::FliMagic);
}

// ffmpeg, a decoder written apart from ours, shows what the control shows
// (FLC files, whose colours it takes as 8 bits; widths where the last-pixel
// opcode cannot occur, which ffmpeg misplaces).
TEST(MakeCommand, FfmpegShowsTheSameFrames) {
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  fs::create_directory(dir.path() + "/frames");
  for (int f = 0; f < 5; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "/frames/f%d.png", f);
    zoetra::tools::IndexedPicture p = Picture(2000, 24, f, 256);
    // One pixel in six changes from frame to frame.
    for (std::size_t i = static_cast<std::size_t>(f); i < p.indexes.size(); i += 6) p.indexes[i] ^= 0x40;
    WritePng(dir.path() + name, p, zoetra::tools::PngColours::Paletted);
  }
  const std::string out = dir.path() + "/out.flc";
  ASSERT_EQ(RunZoetra({"make", out, dir.path() + "/frames"}).exitCode, 0);
  const std::string raw = dir.path() + "/ffmpeg.rgb";
  ASSERT_EQ(std::system(("ffmpeg -v error -i '" + out + "' -f rawvideo -pix_fmt rgb24 '" + raw + "'").c_str()), 0);
  const std::string theirs = Slurp(raw);
  std::string ours;
  for (const Pixels& frame : ExportedPixels(out, dir.path() + "/back")) ours.append(frame.begin(), frame.end());
  ours.append(ours.begin(), ours.begin() + 2000 * 24 * 3);  // ffmpeg shows the ring frame too
  EXPECT_TRUE(theirs == ours) << theirs.size() << " bytes against " << ours.size();
}

}  // namespace
