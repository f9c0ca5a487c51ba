// The variants (hi-colour files of every depth and chunk type, Animator
// Pro's records, the games' kinds) against ffmpeg, an independent reader:
// the generated fixtures' frames, as the format library, framemd5 and the
// control give them, are the pictures ffmpeg's decoder gives of the same
// bytes. The digests below are ffmpeg's (`ffmpeg -pix_fmt rgb24 -f
// framemd5`, R, G, B bytes a frame), recorded by bench/check-variants-ffmpeg
// BUILD --table, which regenerates the fixtures and checks them against
// ffmpeg again; a test here runs ffmpeg itself where it is installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VariantFixtures.h"

namespace {

using testsupport::TempFile;
using testsupport::VariantFixture;
using testsupport::VariantFixtures;

// Built once, on the first call, and keyed by fixture name. Each row lists one loop's pictures in
// play order and ends with the ring frame, so its last digest equals its first. The rows of
// flc15.flc, flx16.flc and flh15.flh are the same, as are those of flc24.flc and flh24.flh: the
// container differs, the pictures do not.
const std::map<std::string, std::vector<std::string>>& FfmpegDigests() {
  static const std::map<std::string, std::vector<std::string>> digests = {
    {"flc15.flc", {"774582b754242adfdceea87fd4b39e96", "70949ad9f5785ff74141218525280327", "589513f947462b2be520f751375f596e", "29c05dad689ab88b1ae5a030ffd147d5", "ace49442471dcad9bf06be91bb9aaf7f", "1768fa1e659c708b20527407fb02d155", "0c44a86429b86087825edd1c0d078117", "0c44a86429b86087825edd1c0d078117", "774582b754242adfdceea87fd4b39e96"}},
    {"flx16.flc", {"774582b754242adfdceea87fd4b39e96", "70949ad9f5785ff74141218525280327", "589513f947462b2be520f751375f596e", "29c05dad689ab88b1ae5a030ffd147d5", "ace49442471dcad9bf06be91bb9aaf7f", "1768fa1e659c708b20527407fb02d155", "0c44a86429b86087825edd1c0d078117", "0c44a86429b86087825edd1c0d078117", "774582b754242adfdceea87fd4b39e96"}},
    {"flc24.flc", {"81be9405f1b0e8faf3e2cf7c1249c329", "bd01ac7057c4708bddb78768d1b0695f", "625197ba6c0f5e27a9b0fdb7df47f1a1", "e74428888c96b1f095e147e21afd42f6", "2c016b8a53acedc6de40bab0adaa247e", "282e389af35b705180bd9a3be34069c6", "bff919a02abbabd5a17c366fbd6bf7ed", "bff919a02abbabd5a17c366fbd6bf7ed", "81be9405f1b0e8faf3e2cf7c1249c329"}},
    {"flh15.flh", {"774582b754242adfdceea87fd4b39e96", "70949ad9f5785ff74141218525280327", "589513f947462b2be520f751375f596e", "29c05dad689ab88b1ae5a030ffd147d5", "ace49442471dcad9bf06be91bb9aaf7f", "1768fa1e659c708b20527407fb02d155", "0c44a86429b86087825edd1c0d078117", "0c44a86429b86087825edd1c0d078117", "774582b754242adfdceea87fd4b39e96"}},
    {"flh16.flh", {"795c04fc77f556dc35399870038505e9", "d2acbfecc79e5230e631d96e07c8e486", "cfb74051ae45bc91f3f6b714fa249745", "002b40e7786541516a1c5c35b90148be", "6db98dac16a80c6094f7027b82be61bf", "a2a5c9afaabf932f8c65c68d74544c20", "bfe29c2642ed6acb08133855092b7a24", "bfe29c2642ed6acb08133855092b7a24", "795c04fc77f556dc35399870038505e9"}},
    {"flh24.flh", {"81be9405f1b0e8faf3e2cf7c1249c329", "bd01ac7057c4708bddb78768d1b0695f", "625197ba6c0f5e27a9b0fdb7df47f1a1", "e74428888c96b1f095e147e21afd42f6", "2c016b8a53acedc6de40bab0adaa247e", "282e389af35b705180bd9a3be34069c6", "bff919a02abbabd5a17c366fbd6bf7ed", "bff919a02abbabd5a17c366fbd6bf7ed", "81be9405f1b0e8faf3e2cf7c1249c329"}},
    {"records.flc", {"e96be7272ee7bb99ceb583d34ab4a8c5", "baf1bbb0ea8fd9f80be0f05357a37409", "763f8d6ffef64b703c2d4000197c885b", "e96be7272ee7bb99ceb583d34ab4a8c5"}},
    {"prefix.fli", {"222f7d881ded1871724a1b9a1cb94247", "1fc9cc3f715344d32b99149759a0d09a", "222f7d881ded1871724a1b9a1cb94247"}},
    {"games.flc", {"54ac3f1bed98add4e7710554dbfbd1f7", "056f21ce85327944f389d58931681a2a", "54ac3f1bed98add4e7710554dbfbd1f7"}},
    {"pstamp.flc", {"b224290e5a13ba516fc8ab80337946db", "4f149533eb5684f1286a45023ec28483", "b224290e5a13ba516fc8ab80337946db"}},
    {"carpet.fli", {"6a7a20454e791026a609aaff4b790fcc", "243016fedec8f803ca2fac9c513e388e", "6a7a20454e791026a609aaff4b790fcc"}},
  };
  return digests;
}

// One loop's digests of R, G, B bytes, through the format library.
std::vector<std::string> LibraryDigests(const VariantFixture& fixture) {
  // The decoder gets a pointer into the fixture's own bytes, so the fixture has to outlive it.
  zoetra::flic::FlicDecoder decoder(fixture.bytes.data(),
                                    static_cast<std::int64_t>(fixture.bytes.size()));
  // Set before the loop starts, because the R, G, B bytes of an indexed picture depend on the
  // palette.
  decoder.SetPalette(zoetra::tools::StartingPalette());
  std::vector<std::string> digests;
  // Here indexMd5 carries the digest of the R, G, B bytes, not of an index plane, which is why it
  // can be compared with ffmpeg's.
  zoetra::tools::DigestRgbLoop(decoder, [&](const zoetra::tools::FrameDigest& digest) {
    digests.push_back(digest.indexMd5);
    return true;
  });
  return digests;
}

// The same through the control: the picture it shows after the open and
// after each step, as bytes R, G, B.
std::vector<std::string> ControlDigests(const VariantFixture& fixture) {
  // Declared before the player, so the file is destroyed after it.
  const TempFile file(fixture.bytes, "-" + fixture.name);
  TZoetra player(nullptr);
  player.FileName = file.path();
  player.Open();
  std::vector<std::string> digests;
  // A file that does not load gives an empty list, which the caller's comparison with a recorded
  // row reports as a mismatch.
  if (player.GetStatus() != ZoetraStatus::Loaded) return digests;
  // The open already shows frame 1, so the first pass takes no step. One pass beyond the frame
  // count reaches the ring frame: flh16.flh has 8 frames, so 8 steps give the 9 digests of its
  // row.
  for (int frame = 1; frame <= player.GetFlicFrames() + 1; ++frame) {
    if (frame > 1) player.Step();
    const TFlicPicture picture = player.GetPicture();
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        zoetra::flic::Rgb c;
        // A hi-colour picture has rgb set and holds colours directly; otherwise each pixel is an
        // index into colours. Strides count pixels and may exceed the width: with a stride of 8,
        // pixel (2, 1) is element 10.
        if (picture.rgb) {
          c = zoetra::flic::RgbOf(picture.rgb[y * picture.rgbStride + x]);
        } else {
          c = picture.colours[picture.pixels[y * picture.stride + x]];
        }
        // Packed without row padding, as rgb24 is: a 12 x 8 picture gives 288 bytes.
        rgb.insert(rgb.end(), {c.r, c.g, c.b});
      }
    }
    digests.push_back(zoetra::tools::Md5Hex(rgb.data(), rgb.size()));
  }
  return digests;
}

TEST(Variants, EveryFixtureThatFfmpegReadsHasItsRecordedDigests) {
  for (const VariantFixture& fixture : VariantFixtures()) {
    if (!fixture.ffmpegReads) continue;
    SCOPED_TRACE(fixture.name);
    // Checked first because at() throws on a missing name; a newly added fixture that ffmpeg reads
    // needs a row in the table.
    ASSERT_TRUE(FfmpegDigests().count(fixture.name)) << "no digests recorded";
    EXPECT_EQ(LibraryDigests(fixture), FfmpegDigests().at(fixture.name));
  }
}

TEST(Variants, TheControlShowsFfmpegsFramesAndTheDepth) {
  for (const VariantFixture& fixture : VariantFixtures()) {
    if (!fixture.ffmpegReads) continue;
    SCOPED_TRACE(fixture.name);
    EXPECT_EQ(ControlDigests(fixture), FfmpegDigests().at(fixture.name));
  }
  // Copied out of the list, so its bytes stay valid for the rest of the test. The name check below
  // guards the fixed position against a reordered list.
  const VariantFixture flx = VariantFixtures()[1];  // 0xAF12 of depth 16: 15-bit
  ASSERT_EQ(flx.name, "flx16.flc");
  const TempFile file(flx.bytes);
  TZoetra player(nullptr);
  player.FileName = file.path();
  player.Open();
  // The header's 16 is reported as 15, the depth the pixels really have; the recorded digests
  // agree, being those of flc15.flc and not of flh16.flh.
  EXPECT_EQ(player.GetFlicDepth(), 15);
  EXPECT_EQ(player.GetFlicPixels(), zoetra::flic::FlicPixels::Rgb555);
  EXPECT_EQ(player.ErrorCode, ZoetraError::None);
  EXPECT_EQ(player.GetPicture().pixels, nullptr) << "true colours, not indexes";
}

// Sound records between frames change nothing of the pictures.
TEST(Variants, SoundRecordsArePassedOver) {
  // sound.flc has no recorded row, so the pictures of games.flc are its standard. Whole lists are
  // compared, so a sound record taken for a frame would show as an extra digest.
  std::map<std::string, VariantFixture> byName;
  for (VariantFixture& f : VariantFixtures()) byName[f.name] = f;
  EXPECT_EQ(LibraryDigests(byName.at("sound.flc")), LibraryDigests(byName.at("games.flc")));
  EXPECT_EQ(ControlDigests(byName.at("sound.flc")), LibraryDigests(byName.at("games.flc")));
}

// ffmpeg's digests of a file's frames, or nothing when it cannot be run.
std::vector<std::string> RunFfmpeg(const std::string& path) {
  // The single quotes keep a path with spaces in one piece, so the path itself must contain none.
  // Passthrough stops ffmpeg from repeating or dropping frames to suit their timing, which would
  // shift the list.
  const std::string command = "ffmpeg -nostdin -v fatal -i '" + path +
                              "' -map 0:v -fps_mode passthrough -pix_fmt rgb24 -f framemd5 - 2>/dev/null";
  // pclose runs on every return, but not for a null pipe, since unique_ptr skips its deleter then.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> digests;
  if (!pipe) return digests;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::string text(line);
    // framemd5 output opens with header lines that start with '#'.
    if (text.empty() || text[0] == '#') continue;
    // The digest is the last comma-separated field: from "0, 0, 0, 1, 288, abc" and a newline, the
    // text after the last comma is trimmed to "abc".
    const std::size_t comma = text.rfind(',');
    if (comma == std::string::npos) continue;
    std::string md5 = text.substr(comma + 1);
    md5.erase(0, md5.find_first_not_of(' '));
    md5.erase(md5.find_last_not_of(" \n") + 1);
    digests.push_back(md5);
  }
  return digests;
}

TEST(Variants, FfmpegItselfAgreesWhereInstalled) {
  // The shell returns a nonzero status when it finds no ffmpeg, so the test is skipped there and
  // does not fail.
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  for (const VariantFixture& fixture : VariantFixtures()) {
    if (!fixture.ffmpegReads) continue;
    SCOPED_TRACE(fixture.name);
    const TempFile file(fixture.bytes, "-" + fixture.name);
    // Compared with the library directly and not with the table, so this holds even for a fixture
    // whose recorded row is out of date.
    EXPECT_EQ(RunFfmpeg(file.path()), LibraryDigests(fixture));
  }
}

}  // namespace
