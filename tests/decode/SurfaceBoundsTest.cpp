// Every chunk decoder that draws, against a picture buffer that does not
// match the header's picture: smaller (the view holds its top left
// corner), larger, of no width or height, or without pixels at all.
// Writes stay inside what the view holds, at the right places; every
// other byte of the buffer, the rows' padding included, stays.
#include <gtest/gtest.h>

#include <functional>

#include "tests/decode/DecodeFixture.h"

namespace decodetest {
namespace {

using zoetra::flic::Chunk;

struct Decoder {
  const char* name;
  std::function<Chunk(const Image& before, const Image& after)> encode;
  ImageDecoder decode;
};

const Decoder kDecoders[] = {
    {"BYTE_RUN", [](const Image&, const Image& a) { return Chunk::ByteRunFrom(a); },
     &zoetra::flic::DecodeBRUNChunk},
    {"FLI_COPY", [](const Image&, const Image& a) { return Chunk::FliCopy(a); },
     &zoetra::flic::DecodeCopyChunk},
    {"DELTA_FLI", [](const Image& b, const Image& a) { return Chunk::DeltaFliFrom(b, a); },
     &zoetra::flic::DecodeLCChunk},
    {"DELTA_FLC", [](const Image& b, const Image& a) { return Chunk::DeltaFlcFrom(b, a); },
     &zoetra::flic::DecodeSS2Chunk},
};

class SurfaceBoundsTest : public DecodeBothWays {
 protected:
  // The picture of the header is width x height, the buffer another size;
  // the chunk draws Pattern(width, height) over a picture all kOld.
  FlicIssue DecodeInto(const Decoder& d, int width, int height, int bufferWidth,
                       int bufferHeight) {
    Picture(width, height);
    Buffer(bufferWidth, bufferHeight);
    return Decode(d.decode, d.encode(Image(width, height, kOld), Pattern(width, height)).data);
  }
};
DECODE_BOTH_WAYS(SurfaceBoundsTest);

TEST_P(SurfaceBoundsTest, SmallerOrLargerBufferGetsTheOverlapAndNothingElse) {
  const Image want = Pattern(9, 7);
  const int sizes[][2] = {{4, 3}, {9, 2}, {3, 7}, {16, 12}, {9, 7}};
  for (const Decoder& d : kDecoders) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(testing::Message() << d.name << " into " << size[0] << "x" << size[1]);
      EXPECT_EQ(DecodeInto(d, 9, 7, size[0], size[1]), FlicIssue::None);
      for (int y = 0; y < surface.Height(); ++y) {
        const Bytes row = surface.Row(y);
        for (int x = 0; x < surface.Stride(); ++x) {
          const bool drawn = y < 7 && x < 9 && x < surface.Width();
          ASSERT_EQ(row[static_cast<std::size_t>(x)], drawn ? want.at(x, y) : kOld)
              << "at " << x << "," << y;
        }
      }
      // The lines reported are those the buffer holds.
      EXPECT_EQ(drawn, (LineRange{0, std::min(7, surface.Height()) - 1}));
    }
  }
}

// A picture too big for any buffer: the view has no pixels, the data is
// still read (so damage is still told) and nothing is written.
TEST_P(SurfaceBoundsTest, ViewWithoutPixelsIsNeverWritten) {
  // As DELTA_FLC: one line with a last-pixel value and no packets; the
  // others run out of data on so big a picture.
  const Bytes data = {1, 0, 5, 0x80, 0, 0, 1, 2, 3, 4};
  const HeldBytes held(data);
  for (const Decoder& d : kDecoders) {
    SCOPED_TRACE(d.name);
    LineRange lines;
    const PictureView nothing{nullptr, 65535, 65535, 65535};
    const FlicIssue issue = d.decode(held.data(), held.size(), {65535, 65535}, nothing, lines, nullptr);
    const bool runsOut = d.decode != &zoetra::flic::DecodeSS2Chunk;
    EXPECT_EQ(issue, runsOut ? FlicIssue::Damaged : FlicIssue::None);
    EXPECT_TRUE(lines.Empty());
  }
}

// A view of no width or no height over a real buffer, and a header whose
// picture has no width or no height: nothing to draw into.
TEST_P(SurfaceBoundsTest, NoWidthOrNoHeightDrawsNothing) {
  const Bytes untouched = Surface(8, 4, rows).Memory();
  for (const Decoder& d : kDecoders) {
    const Bytes data = d.encode(Image(8, 4, kOld), Pattern(8, 4)).data;
    const HeldBytes held(data);
    for (const auto& size : {std::pair{0, 4}, std::pair{8, 0}}) {
      SCOPED_TRACE(testing::Message() << d.name << ", " << size.first << "x" << size.second);
      // The view's.
      Picture(8, 4);
      PictureView view = surface.View();
      view.width = size.first;
      view.height = size.second;
      LineRange lines;
      d.decode(held.data(), held.size(), geometry, view, lines, nullptr);
      EXPECT_EQ(surface.Memory(), untouched) << "a view of " << view.width << "x" << view.height;
      EXPECT_TRUE(lines.Empty());
      // The header's.
      Picture(8, 4);
      geometry = {size.first, size.second};
      Decode(d.decode, data);
      EXPECT_EQ(surface.Memory(), untouched) << "a picture of " << geometry.width << "x" << geometry.height;
    }
  }
}

}  // namespace
}  // namespace decodetest
