// Every frame decoder against a surface that does not match the picture:
// smaller (the host resized the control), larger, or without a bitmap at
// all. Writes stay inside what the surface holds, at the right places.
#include <gtest/gtest.h>

#include <functional>

#include "platform/system.h"
#include "tests/decode/DecodeFixture.h"

namespace {

using zoetra::flic::Chunk;
using zoetra::flic::Image;

constexpr std::uint8_t kOld = 0xEE;

struct Decoder {
  const char* name;
  std::function<Chunk(const Image& before, const Image& after)> encode;
  void (TZoetraInside::*decode)();
};

const Decoder kDecoders[] = {
    {"BYTE_RUN", [](const Image&, const Image& a) { return Chunk::ByteRunFrom(a); },
     &TZoetraInside::DecodeBRUNChunk},
    {"FLI_COPY", [](const Image&, const Image& a) { return Chunk::FliCopy(a); },
     &TZoetraInside::DecodeCopyChunk},
    {"DELTA_FLI", [](const Image& b, const Image& a) { return Chunk::DeltaFliFrom(b, a); },
     &TZoetraInside::DecodeLCChunk},
    {"DELTA_FLC", [](const Image& b, const Image& a) { return Chunk::DeltaFlcFrom(b, a); },
     &TZoetraInside::DecodeSS2Chunk},
};

class SurfaceBoundsTest : public DecodeTest {
 protected:
  void TearDown() override { EXPECT_TRUE(platform::TakeShownMessages().empty()); }

  // The picture is width x height; the surface is then resized.
  void Decode(const Decoder& d, int width, int height, int surfaceWidth, int surfaceHeight) {
    Picture(width, height);
    in.Surface->Resize(surfaceWidth, surfaceHeight);
    if (in.Surface->Pixels())
      std::memset(in.Surface->Pixels(), kOld, static_cast<size_t>(in.Surface->ImageSize()));
    ChunkData(d.encode(Image(width, height, kOld), Pattern(width, height)).data);
    player.ErrorCode = 0;
    (in.*d.decode)();
  }
};

// Surface row r holds FLIC line FlicHeight - 1 - r where both exist.
TEST_F(SurfaceBoundsTest, SmallerOrLargerSurfaceGetsTheOverlapAndNothingElse) {
  const Image want = Pattern(9, 7);
  const int sizes[][2] = {{4, 3}, {9, 2}, {3, 7}, {16, 12}};
  for (const Decoder& d : kDecoders) {
    for (const auto& size : sizes) {
      Decode(d, 9, 7, size[0], size[1]);
      const TFlicSurface& s = *in.Surface;
      for (int r = 0; r < s.ReadHeight(); ++r) {
        for (int x = 0; x < s.Stride(); ++x) {
          const int y = 7 - 1 - r;
          const bool inPicture = y >= 0 && x < 9;
          const std::uint8_t expected = inPicture && x < s.ReadWidth() ? want.at(x, y) : kOld;
          ASSERT_EQ(s.Pixels()[r * s.Stride() + x], expected)
              << d.name << " on " << size[0] << "x" << size[1] << " at " << x << "," << r;
        }
      }
      EXPECT_EQ(player.ErrorCode, 0) << d.name;
    }
  }
}

// A picture too big for any bitmap: the surface has no pixels, the data is
// still walked (so damage is still told) and nothing is written.
TEST_F(SurfaceBoundsTest, SurfaceWithoutBitmapIsNeverWritten) {
  // As DELTA_FLC: one line with a last-pixel value and no packets; the
  // others run out of data on so big a picture.
  const Bytes data = {1, 0, 5, 0x80, 0, 0, 1, 2, 3, 4};
  for (const Decoder& d : kDecoders) {
    Picture(65535, 65535);
    ASSERT_EQ(in.Surface->Pixels(), nullptr);
    ChunkData(data);
    player.ErrorCode = 0;
    (in.*d.decode)();
    const bool runsOut = d.decode != &TZoetraInside::DecodeSS2Chunk;
    EXPECT_EQ(player.ErrorCode, runsOut ? ZoetraError::Damaged : 0) << d.name;
  }
  // Width or height 0: there is no picture to draw either.
  for (const Decoder& d : kDecoders) {
    for (const auto& size : {std::pair{0, 5}, std::pair{5, 0}}) {
      Picture(size.first, size.second);
      ChunkData(data);
      (in.*d.decode)();
    }
  }
}

}  // namespace
