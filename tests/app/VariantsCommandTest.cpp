// The program on the variants: info names the records, the pixels and the
// overrides, in words and in JSON; framemd5 digests hi-colour pictures as
// R, G, B bytes; export writes RGB PNG files of them and refuses a GIF in
// one line; thumbnail takes a file's postage stamp when it is large enough.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "apps/zoetra/Quantize.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "flic/Decode.h"
#include "tests/app/AppRun.h"
#include "tests/app/PngRead.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VariantFixtures.h"

namespace {

using apptest::Lines;
using apptest::RunResult;
using apptest::RunZoetra;
using apptest::TempDir;

const zoetra::flic::Bytes& Fixture(const std::string& name) {
  static const std::map<std::string, zoetra::flic::Bytes> fixtures = [] {
    std::map<std::string, zoetra::flic::Bytes> m;
    for (auto& f : testsupport::VariantFixtures()) m[f.name] = f.bytes;
    return m;
  }();
  return fixtures.at(name);
}

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST(VariantsInfo, NamesTheRecordsPixelsAndOverrides) {
  struct Case {
    const char* fixture;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"records.flc",
       {"prefix: offset 128, size 64, 2 chunks: CEL_DATA type 76", "segment table: offset",
        "Huffman table: offset", "script: offset", "record type 0x1234: offset",
        "note: a record of type 0x1234 at offset", "frame 4 (ring)", "no damage found"}},
      {"flh16.flh",
       {"magic: 0xAF44 (FLH)", "pixels: 16-bit RGB 5-6-5", "1 chunk: DTA_BRUN", "1 chunk: DTA_LC",
        "1 chunk: DTA_COPY", "2 chunks: COLOR_256 DELTA_FLI",
        "note: frame 8: chunk 1 (COLOR_256) has no meaning in a hi-colour file"}},
      {"flx16.flc", {"depth: 16", "pixels: 15-bit RGB 5-5-5"}},
      {"games.flc", {"frame 1: offset 128, size", ", type 0xF5FA, delay 100 ms,",
                     "frame 2: offset", ", type 0xF5FA, picture 6 x 4,"}},
      {"sound.flc", {"sound: offset 128", "frame 3 (ring)"}},
      {"pstamp.flc", {"3 chunks: PSTAMP COLOR_256 BYTE_RUN"}},
      {"carpet.fli", {"note: header: 12 bytes, of the Magic Carpet kind", "71 ms a frame",
                      "frame 1: offset 12,"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const testsupport::TempFile file(Fixture(c.fixture));
    const RunResult run = RunZoetra({"info", file.path()});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    for (const std::string& line : c.lines) EXPECT_TRUE(HasLine(lines, line)) << line << "\n" << run.out;
    EXPECT_FALSE(HasLine(lines, "damage:")) << run.out;
  }
}

TEST(VariantsInfo, JsonSaysTheSame) {
  const testsupport::TempFile records(Fixture("records.flc"));
  const nlohmann::json doc = nlohmann::json::parse(RunZoetra({"info", "--json", records.path()}).out);
  ASSERT_TRUE(doc.contains("records"));
  ASSERT_EQ(doc["records"].size(), 5u);
  EXPECT_EQ(doc["records"][0]["name"], "prefix");
  EXPECT_EQ(doc["records"][0]["chunks"].size(), 2u);
  EXPECT_EQ(doc["frames"].size(), 4u);
  const testsupport::TempFile flh(Fixture("flh24.flh"));
  const nlohmann::json hi = nlohmann::json::parse(RunZoetra({"info", "--json", flh.path()}).out);
  EXPECT_EQ(hi["header"]["pixels"], "24-bit RGB");
  EXPECT_FALSE(hi.contains("records"));
  const testsupport::TempFile games(Fixture("games.flc"));
  const nlohmann::json g = nlohmann::json::parse(RunZoetra({"info", "--json", games.path()}).out);
  EXPECT_EQ(g["frames"][0]["delayMs"], 100);
  EXPECT_EQ(g["frames"][1]["width"], 6);
  EXPECT_FALSE(g["frames"][2].contains("delayMs")) << "no override, no key";
}

// The library's pictures of a hi-colour file, one loop, as R, G, B bytes.
std::vector<std::vector<std::uint8_t>> Pictures(const zoetra::flic::Bytes& bytes) {
  zoetra::flic::FlicDecoder decoder(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  zoetra::flic::RgbImage picture(decoder.Width(), decoder.Height());
  std::vector<std::vector<std::uint8_t>> pictures;
  for (int f = 0; f <= decoder.Frames(); ++f) {
    decoder.DecodeFrame(picture.View());
    pictures.push_back(picture.RgbBytes());
  }
  return pictures;
}

TEST(VariantsFrameMd5, HiColourPicturesAreTheirRgbBytesWithNoPalette) {
  const zoetra::flic::Bytes& bytes = Fixture("flh15.flh");
  const testsupport::TempFile file(bytes);
  const RunResult run = RunZoetra({"framemd5", file.path()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  const auto pictures = Pictures(bytes);
  ASSERT_EQ(lines.size(), pictures.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i], std::to_string(i + 1) + "\t" +
                            zoetra::tools::Md5Hex(pictures[i].data(), pictures[i].size()) + "\t-");
  }
}

TEST(VariantsExport, RgbPngFramesAndNoGif) {
  const zoetra::flic::Bytes& bytes = Fixture("flc24.flc");
  const testsupport::TempFile file(bytes);
  const TempDir out;
  const RunResult run = RunZoetra({"export", file.path(), out.path()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto pictures = Pictures(bytes);
  for (std::size_t f = 0; f + 1 < pictures.size(); ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04zu.png", f + 1);
    const apptest::DecodedPng png = apptest::ReadPng(out.path() + name);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.rgb, pictures[f]) << name;
  }
  // A GIF of them: each frame reduced to 256 colours where this build can
  // (libimagequant), in one warning line; else refused in one line.
  const RunResult gif = RunZoetra({"export", file.path(), out.path() + "/out.gif"});
  const std::vector<std::string> said = Lines(gif.err);
  if (zoetra::app::QuantizeAvailable()) {
    EXPECT_EQ(gif.exitCode, 0) << gif.err;
    ASSERT_EQ(said.size(), 2u) << gif.err;  // the warning and the closing line
    EXPECT_NE(said[0].find("reduced to 256 (dithered)"), std::string::npos) << gif.err;
    EXPECT_TRUE(std::filesystem::file_size(out.path() + "/out.gif") > 0);
  } else {
    EXPECT_EQ(gif.exitCode, 1);
    ASSERT_EQ(said.size(), 1u) << gif.err;
    EXPECT_NE(said[0].find("more than 256 colours"), std::string::npos) << gif.err;
  }
}

// make takes a hi-colour file's frames as true colours and gives each a
// palette: the file it writes shows the same pictures.
TEST(VariantsMake, AHiColourFileIsMadeAgainInEightBits) {
  const testsupport::TempFile file(Fixture("flh16.flh"));
  const TempDir out;
  const std::string made = out.path() + "/made.flc";
  const RunResult run = RunZoetra({"make", made, file.path()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto digests = [](const std::string& path) {
    std::vector<std::string> md5s;
    for (const std::string& line : Lines(RunZoetra({"framemd5", "--rgb", path}).out)) {
      md5s.push_back(line.substr(line.find('\t') + 1));
    }
    return md5s;
  };
  const std::vector<std::string> want = digests(file.path());
  ASSERT_EQ(want.size(), 9u);
  EXPECT_EQ(digests(made), want);
}

// The control plays a hi-colour file as it plays any other: every frame of
// a loop, the ring frame, and play ends where it was told to.
TEST(VariantsPlay, AHiColourFilePlaysHeadless) {
  const testsupport::TempFile file(Fixture("flh24.flh"));
  const RunResult run = RunZoetra({"play", "--headless", file.path(), "--loops", "2", "--speed", "0"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "stopped at frame 1 loop 3") << run.out;
  EXPECT_TRUE(HasLine(lines, "frame 8 loop 2")) << run.out;
  EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST(VariantsThumbnail, ThePostageStampWhenItIsLargeEnough) {
  const testsupport::TempFile file(Fixture("pstamp.flc"));  // 12 x 8, a 6 x 4 stamp
  const TempDir out;
  const std::string png = out.path() + "/t.png";
  // At 6 the thumbnail is 6 x 4: the stamp, in its six-cube colours.
  ASSERT_EQ(RunZoetra({"thumbnail", "-s", "6", file.path(), png}).exitCode, 0);
  apptest::DecodedPng small = apptest::ReadPng(png);
  ASSERT_TRUE(small.ok) << small.error;
  ASSERT_EQ(small.width, 6);
  EXPECT_EQ(small.rgb[0], 0);    // x 0: red level 0
  EXPECT_EQ(small.rgb[2], 255);  // blue level 5
  EXPECT_EQ(small.rgb[3 * 5], 255);  // x 5: red level 5
  // At 12 the stamp is too small: frame 1, whose colours are (40, 40, 40)
  // and yellow.
  ASSERT_EQ(RunZoetra({"thumbnail", "-s", "12", file.path(), png}).exitCode, 0);
  apptest::DecodedPng large = apptest::ReadPng(png);
  ASSERT_TRUE(large.ok) << large.error;
  ASSERT_EQ(large.width, 12);
  EXPECT_EQ(large.rgb[0], 255) << "frame 1 shows yellow at (0, 0)";
  EXPECT_EQ(large.rgb[2], 0);
}

}  // namespace
