// Hi-colour files and the records around the frames, on the format library
// alone: how pixels widen, the views a true-colour picture is drawn
// through, the damage a mutated or cut file meets (against the checking
// pass), and the walk over records that are no frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "flic/Check.h"
#include "flic/Decode.h"
#include "flic/Writer.h"
#include "tests/decode/DecodeSupport.h"
#include "tests/support/VariantFixtures.h"

namespace {

using decodetest::HeldBytes;
using zoetra::flic::Bytes;
using zoetra::flic::CheckFlicFile;
using zoetra::flic::Chunk;
using zoetra::flic::FlicCheckDepth;
using zoetra::flic::FlicDecoder;
using zoetra::flic::FlicFrameInfo;
using zoetra::flic::FlicPixels;
using zoetra::flic::FlicReport;
using zoetra::flic::FlicWriter;
using zoetra::flic::RgbImage;
using zoetra::flic::RgbPictureView;
namespace FlicChunk = zoetra::flic::FlicChunk;
namespace FlicRecord = zoetra::flic::FlicRecord;

std::vector<testsupport::VariantFixture> TrueColourFixtures() {
  std::vector<testsupport::VariantFixture> fixtures;
  for (auto& f : testsupport::VariantFixtures()) {
    if (f.trueColour) fixtures.push_back(f);
  }
  return fixtures;
}

// Frame 1 of a 1 x 1 file of that magic and depth whose one pixel is `bytes`.
std::uint32_t OnePixel(std::uint16_t magic, std::uint16_t depth, Bytes bytes) {
  FlicWriter w(1, 1);
  w.Magic(magic).Depth(depth);
  // DTA_COPY: one pixel, padded to two.
  Bytes data = bytes;
  data.insert(data.end(), bytes.size(), 0);
  w.AddFrame({Chunk::Raw(FlicChunk::DtaCopy, data)});
  const Bytes file = w.Build();
  const HeldBytes held(file);
  FlicDecoder decoder(held.data(), held.size());
  RgbImage picture(1, 1);
  decoder.DecodeFrame(picture.View());
  EXPECT_FALSE(decoder.Frame().damaged);
  return picture.at(0, 0);
}

TEST(TrueColour, ChannelsWidenByRepeatingTheirTopBits) {
  struct Case {
    std::uint16_t magic, depth;
    Bytes pixel;
    std::uint32_t xrgb;
  };
  const Case cases[] = {
      {0xAF12, 15, {0xFF, 0x7F}, 0xFFFFFF},  // white stays white
      {0xAF12, 15, {0x10, 0x42}, 0x848484},  // 16 of 31: 16 << 3 | 16 >> 2
      {0xAF12, 15, {0x00, 0x7C}, 0xFF0000},  // red in the high bits
      {0xAF12, 16, {0xE0, 0x03}, 0x00FF00},  // the FLX kind's 16 is 5-5-5
      {0xAF44, 15, {0x1F, 0x00}, 0x0000FF},
      {0xAF44, 16, {0xE0, 0x07}, 0x00FF00},  // 5-6-5: green of 6 bits
      {0xAF44, 16, {0x00, 0x04}, 0x008200},  // 32 of 63: 32 << 2 | 32 >> 4
      {0xAF44, 16, {0xFF, 0xFF}, 0xFFFFFF},
      {0xAF44, 24, {1, 2, 3}, 0x030201},     // B, G, R
      {0xAF12, 24, {0xFF, 0x00, 0x80}, 0x8000FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.magic) + " depth " + std::to_string(c.depth));
    EXPECT_EQ(OnePixel(c.magic, c.depth, c.pixel), c.xrgb);
  }
}

TEST(TrueColour, WhichFilesHoldTrueColours) {
  using zoetra::flic::FlicHeaderIsFlic;
  using zoetra::flic::FlicPixelsOf;
  EXPECT_EQ(FlicPixelsOf(0xAF12, 15), FlicPixels::Rgb555);
  EXPECT_EQ(FlicPixelsOf(0xAF12, 16), FlicPixels::Rgb555);
  EXPECT_EQ(FlicPixelsOf(0xAF44, 16), FlicPixels::Rgb565);
  EXPECT_EQ(FlicPixelsOf(0xAF44, 24), FlicPixels::Bgr24);
  EXPECT_EQ(FlicPixelsOf(0xAF11, 16), FlicPixels::Indexed8) << "FLI files are 8-bit whatever the depth";
  EXPECT_EQ(FlicPixelsOf(0xAF12, 255), FlicPixels::Indexed8);
  EXPECT_TRUE(FlicHeaderIsFlic(0xAF44, 8, 8, 24));
  EXPECT_TRUE(FlicHeaderIsFlic(0xAF44, 8, 8, 0));
  EXPECT_FALSE(FlicHeaderIsFlic(0xAF44, 8, 8, 32)) << "no depth such files have";
  EXPECT_TRUE(FlicHeaderIsFlic(0xAF12, 8, 8, 32)) << "FLC files are read whatever they say";
}

// One loop of a hi-colour file into a picture of its own.
std::vector<RgbImage> Loop(const Bytes& bytes) {
  const HeldBytes held(bytes);
  FlicDecoder decoder(held.data(), held.size());
  RgbImage picture(decoder.Width(), decoder.Height());
  std::vector<RgbImage> frames;
  for (int frame = 1; frame <= decoder.Frames() + 1; ++frame) {
    decoder.DecodeFrame(picture.View());
    frames.push_back(picture);
  }
  return frames;
}

TEST(TrueColour, AnyViewShowsThePicturesTopLeftAndAPictureOfIndexesNothing) {
  for (const auto& fixture : TrueColourFixtures()) {
    SCOPED_TRACE(fixture.name);
    const std::vector<RgbImage> whole = Loop(fixture.bytes);
    const HeldBytes held(fixture.bytes);
    FlicDecoder decoder(held.data(), held.size());
    const int w = decoder.Width(), h = decoder.Height();
    // Bottom-up, with padding that only BLACK writes (it clears whole
    // rows), and one smaller.
    const std::ptrdiff_t stride = w + 3;
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(stride * h), 0xEEEEEEEE);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) buffer[static_cast<std::size_t>(y * stride + x)] = 0;
    const RgbPictureView bottomUp{buffer.data() + (h - 1) * stride, -stride, w, h};
    for (std::size_t f = 0; f < whole.size(); ++f) {
      decoder.DecodeFrame(bottomUp);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w + 3; ++x) {
          const std::uint32_t got = bottomUp.Line(y)[x];
          if (x < w) {
            ASSERT_EQ(got, whole[f].at(x, y)) << "frame " << f + 1 << " at " << x << "," << y;
          } else {
            ASSERT_TRUE(got == 0xEEEEEEEE || got == 0) << "padding written at " << x << "," << y;
          }
        }
      }
    }
    FlicDecoder small(held.data(), held.size());
    RgbImage corner(w - 2, h - 1);
    for (std::size_t f = 0; f < whole.size(); ++f) {
      small.DecodeFrame(corner.View());
      for (int y = 0; y < h - 1; ++y)
        for (int x = 0; x < w - 2; ++x) ASSERT_EQ(corner.at(x, y), whole[f].at(x, y));
    }
    FlicDecoder indexed(held.data(), held.size());
    zoetra::flic::Image indexes(w, h, 7);
    for (std::size_t f = 0; f < whole.size(); ++f) indexed.DecodeFrame(indexes.View());
    EXPECT_EQ(indexes, zoetra::flic::Image(w, h, 7));
  }
}

// The frames of a mutated hi-colour file meet the damage the packet check
// names of them, and no other, as for 8-bit files.
TEST(TrueColour, TheDecoderMeetsWhatThePacketCheckNames) {
  std::mt19937 random(20270103);
  int mutated = 0, withDamage = 0;
  for (const auto& fixture : TrueColourFixtures()) {
    SCOPED_TRACE(fixture.name);
    for (int round = 0; round < 300; ++round) {
      Bytes bytes = fixture.bytes;
      const int flips = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < flips; ++i) {
        bytes[128 + random() % (bytes.size() - 128)] = static_cast<std::uint8_t>(random());
      }
      const HeldBytes held(bytes);
      const auto size = static_cast<std::size_t>(held.size());
      const FlicReport records = CheckFlicFile(held.data(), size, FlicCheckDepth::Records);
      if (!records.isFlic || records.Damaged() || !records.others.empty()) continue;
      ++mutated;
      const FlicReport packets = CheckFlicFile(held.data(), size);
      std::set<int> named(packets.damageFrames.begin(), packets.damageFrames.end());
      withDamage += !named.empty();
      FlicDecoder decoder(held.data(), held.size());
      RgbImage picture(decoder.Width(), decoder.Height());
      std::set<int> met;
      for (std::size_t record = 1; record <= packets.records.size(); ++record) {
        const FlicFrameInfo& info = decoder.DecodeFrame(picture.View());
        ASSERT_EQ(info.offset, packets.records[record - 1].offset);
        if (info.damaged) met.insert(static_cast<int>(record));
      }
      EXPECT_EQ(met, named) << "round " << round;
    }
  }
  EXPECT_GT(mutated, 300);
  EXPECT_GT(withDamage, 100);
}

// A file cut anywhere decodes the frames before the cut as the whole file
// does, and the checking pass names the cut.
TEST(TrueColour, ACutFileKeepsTheFramesBeforeTheCut) {
  for (const auto& fixture : TrueColourFixtures()) {
    SCOPED_TRACE(fixture.name);
    const std::vector<RgbImage> whole = Loop(fixture.bytes);
    const FlicReport full = CheckFlicFile(fixture.bytes.data(), fixture.bytes.size());
    ASSERT_FALSE(full.Damaged()) << full.damage.front();
    for (std::size_t cut = 128; cut < fixture.bytes.size(); cut += 5) {
      const HeldBytes held(fixture.bytes.data(), cut);
      EXPECT_TRUE(CheckFlicFile(held.data(), cut).Damaged()) << "cut at " << cut;
      FlicDecoder decoder(held.data(), held.size());
      RgbImage picture(decoder.Width(), decoder.Height());
      for (std::size_t f = 0; f < full.records.size(); ++f) {
        decoder.DecodeFrame(picture.View());
        const std::int64_t end = full.records[f].offset + full.records[f].size;
        if (end > static_cast<std::int64_t>(cut)) break;
        ASSERT_EQ(picture, whole[f]) << "cut at " << cut << ", frame " << f + 1;
      }
    }
  }
}

// Records that are no frames are passed over wherever they stand, frames of
// type 0xF5FA are frames, and the frames' overrides are reported.
TEST(Records, PassedOverAndNamed) {
  std::map<std::string, Bytes> fixtures;
  for (auto& f : testsupport::VariantFixtures()) fixtures[f.name] = f.bytes;
  const Bytes& records = fixtures.at("records.flc");
  const FlicReport report = CheckFlicFile(records.data(), records.size());
  EXPECT_FALSE(report.Damaged()) << report.damage.front();
  ASSERT_EQ(report.records.size(), 4u) << "three frames and the ring";
  ASSERT_EQ(report.others.size(), 5u);
  EXPECT_EQ(report.others[0].type, FlicRecord::Prefix);
  EXPECT_EQ(report.others[0].offset, 128);
  EXPECT_EQ(report.others[0].chunks.size(), 2u) << "its settings chunks";
  EXPECT_EQ(report.others[1].type, FlicRecord::SegmentTable);
  EXPECT_EQ(report.others[2].type, FlicRecord::HuffmanTable);
  EXPECT_EQ(report.others[3].type, FlicRecord::Script);
  EXPECT_EQ(report.others[4].type, 0x1234);
  EXPECT_EQ(report.firstFrameAt, report.records[0].offset);

  const Bytes& fli = fixtures.at("prefix.fli");
  const HeldBytes held(fli);
  FlicDecoder decoder(held.data(), held.size());
  EXPECT_GT(decoder.FirstFrameOffset(), 128) << "the prefix at 128 is not frame 1";
  const FlicReport fliReport = CheckFlicFile(fli.data(), fli.size());
  EXPECT_FALSE(fliReport.Damaged());
  EXPECT_EQ(fliReport.records.size(), 3u);

  const Bytes& games = fixtures.at("games.flc");
  const FlicReport gamesReport = CheckFlicFile(games.data(), games.size());
  EXPECT_FALSE(gamesReport.Damaged());
  EXPECT_TRUE(gamesReport.notes.empty()) << "0xF5FA frames are frames: " << gamesReport.notes.front();
  ASSERT_EQ(gamesReport.records.size(), 3u);
  EXPECT_EQ(gamesReport.records[0].delay, 100);
  EXPECT_EQ(gamesReport.records[1].width, 6);
  EXPECT_EQ(gamesReport.records[1].height, 4);
  const HeldBytes gamesHeld(games);
  FlicDecoder gamesDecoder(gamesHeld.data(), gamesHeld.size());
  zoetra::flic::Image picture(6, 4);
  EXPECT_EQ(gamesDecoder.DecodeFrame(picture.View()).delay, 100);
  EXPECT_EQ(gamesDecoder.DecodeFrame(picture.View()).width, 6);

  const Bytes& carpet = fixtures.at("carpet.fli");
  const FlicReport carpetReport = CheckFlicFile(carpet.data(), carpet.size());
  EXPECT_EQ(carpetReport.headerSize, 12);
  EXPECT_EQ(carpetReport.firstFrameAt, 12);
  EXPECT_EQ(carpetReport.playSpeedMs, 71) << "5/70 s";
  EXPECT_FALSE(carpetReport.Damaged());
}

// A postage stamp of frame 1, in the six-cube colours or the frame's.
TEST(PostageStamp, DecodedInItsColours) {
  std::map<std::string, Bytes> fixtures;
  for (auto& f : testsupport::VariantFixtures()) fixtures[f.name] = f.bytes;
  RgbImage stamp;
  ASSERT_TRUE(zoetra::flic::ReadPostageStamp(fixtures.at("pstamp.flc").data(),
                                             static_cast<std::int64_t>(fixtures.at("pstamp.flc").size()), &stamp));
  ASSERT_EQ(stamp.width, 6);
  ASSERT_EQ(stamp.height, 4);
  // Index 36 r + 6 g + b of levels 0 to 5: r = x, g = y, b = 5.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(stamp.at(x, y), zoetra::flic::XrgbOf(51 * x, 51 * y, 255));
  EXPECT_FALSE(zoetra::flic::ReadPostageStamp(fixtures.at("games.flc").data(),
                                              static_cast<std::int64_t>(fixtures.at("games.flc").size()), &stamp))
      << "no stamp";
  // The frame's own colours (translation 0), and a stamp cut short.
  FlicWriter w(4, 4);
  zoetra::flic::Image indexes(2, 2, 1);
  zoetra::flic::PalettePacket packet{0, {{0, 0, 0}, {200, 100, 50}}};
  w.AddFrame({Chunk::PStampOf(indexes, 0), Chunk::Color256({packet}), Chunk::Black()});
  const Bytes own = w.Build();
  ASSERT_TRUE(zoetra::flic::ReadPostageStamp(own.data(), static_cast<std::int64_t>(own.size()), &stamp));
  EXPECT_EQ(stamp.at(1, 1), zoetra::flic::XrgbOf(200, 100, 50));
  for (std::size_t cut = 128; cut < own.size(); ++cut) {
    const HeldBytes held(own.data(), cut);
    RgbImage part;
    if (cut < 128 + 16 + 6 + 6 + 6 + 5) {
      EXPECT_FALSE(zoetra::flic::ReadPostageStamp(held.data(), held.size(), &part)) << cut;
    } else {
      zoetra::flic::ReadPostageStamp(held.data(), held.size(), &part);  // safe, whatever it finds
    }
  }
}

}  // namespace

namespace {

// FLI_SBSRSC, of Animator's development versions: DELTA_FLI's packets at
// offsets into the picture taken as one line.
TEST(LegacyChunks, LinearDeltaDrawsAcrossLinesAndClipsAtTheEnd) {
  FlicWriter w(4, 3);
  w.AddFrame({Chunk::ByteRunFrom(zoetra::flic::Image(4, 3))});
  // From offset 5: 1, 2, 3; then one pixel on, 9 twice; then a run past the
  // picture's end.
  w.AddFrame({Chunk::Raw(FlicChunk::LinearDelta,
                         {5, 0, 3, 0, 0, 3, 1, 2, 3, 1, 0xFE, 9, 0, 0xFD, 7})});
  const Bytes bytes = w.Build();
  const HeldBytes held(bytes);
  FlicDecoder decoder(held.data(), held.size());
  zoetra::flic::Image picture(4, 3);
  decoder.DecodeFrame(picture.View());
  const FlicFrameInfo& info = decoder.DecodeFrame(picture.View());
  EXPECT_EQ(info.issue, zoetra::flic::FlicIssue::None);
  const std::vector<std::uint8_t> expected = {0, 0, 0, 0, 0, 1, 2, 3, 0, 9, 9, 7};
  EXPECT_EQ(picture.pixels, expected);
  EXPECT_EQ(info.lines, (zoetra::flic::LineRange{1, 2}));
  EXPECT_TRUE(info.damaged) << "the last run passes the picture's end";
  const FlicReport report = CheckFlicFile(bytes.data(), bytes.size());
  ASSERT_TRUE(report.Damaged());
  EXPECT_NE(report.damage.front().find("FLI_SBSRSC"), std::string::npos) << report.damage.front();
  EXPECT_NE(report.damage.front().find("passes the end of the picture"), std::string::npos);
}

}  // namespace

namespace {

// Animator wrote FLI_COPY's size 4 bytes short of its pixels: the chunk is
// read whole, the next chunk after its pixels, and the report notes it.
TEST(LegacyChunks, AnimatorsShortCopyIsReadWhole) {
  zoetra::flic::Image image(4, 2);
  for (int i = 0; i < 8; ++i) image.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
  Chunk copy = Chunk::FliCopy(image);
  copy.sizeOverride = 6 + 8 - 4;
  zoetra::flic::PalettePacket red{1, {{255, 0, 0}}};
  zoetra::flic::Frame frame;
  frame.chunks = {copy, Chunk::Color256({red})};
  frame.sizeOverride = 16 + 14 + 6 + 6 + 5;  // the record counts the pixels whole
  FlicWriter fixed(4, 2);
  fixed.AddFrame(frame);
  const Bytes bytes = fixed.Build();
  const HeldBytes held(bytes);
  FlicDecoder decoder(held.data(), held.size());
  zoetra::flic::Image picture(4, 2);
  const FlicFrameInfo& info = decoder.DecodeFrame(picture.View());
  EXPECT_EQ(picture, image);
  EXPECT_TRUE(info.paletteChanged) << "the chunk after the pixels is read";
  EXPECT_EQ(decoder.GetPalette()[1], (zoetra::flic::Rgb{255, 0, 0}));
  EXPECT_FALSE(info.damaged);
  const FlicReport report = CheckFlicFile(bytes.data(), bytes.size());
  EXPECT_FALSE(report.Damaged()) << report.damage.front();
  EXPECT_TRUE(std::any_of(report.notes.begin(), report.notes.end(), [](const std::string& note) {
    return note.find("chunk 1 (FLI_COPY): its size field says 4 bytes less than its pixels") !=
           std::string::npos;
  }));
}

}  // namespace
