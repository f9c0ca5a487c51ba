// One chunk's data handed to one chunk decoder, drawing into a picture
// buffer of the test's. The data is held in a block that ends exactly where
// the data ends: a read past it is a sanitizer report, not a lucky zero.
// So is a write past the picture's block; the bytes inside it that no
// decoder may touch (the rows' padding, lines outside the picture) start
// as kOld and are checked to stay so.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "flic/Decode.h"
#include "tests/decode/DecodeSupport.h"

namespace decodetest {

using zoetra::flic::FlicGeometry;
using zoetra::flic::FlicIssue;
using zoetra::flic::LineRange;

// A chunk decoder that draws.
using ImageDecoder = FlicIssue (*)(const std::uint8_t*, std::int64_t, FlicGeometry,
                                   const PictureView&, LineRange&, zoetra::flic::FlicChunkRead*);

class DecodeTest : public ::testing::Test {
 protected:
  // The header's picture, and a buffer of exactly that size (rows in the
  // fixture's order) every byte of which is `fill`.
  void Picture(int width, int height, std::uint8_t fill = kOld) {
    geometry = {width, height};
    surface = Surface(width, height, rows, fill);
  }
  // A buffer of another size than the header's picture.
  void Buffer(int width, int height, std::uint8_t fill = kOld) {
    surface = Surface(width, height, rows, fill);
  }

  // Decodes data, alone in its block, into the buffer; `drawn` takes the
  // lines the decoder reports, `read` what else it met.
  FlicIssue Decode(ImageDecoder decode, const Bytes& data) {
    const HeldBytes held(data);
    drawn = {};
    read = {};
    return decode(held.data(), held.size(), geometry, surface.View(), drawn, &read);
  }
  FlicIssue DecodeDelta(bool flc, const Bytes& data) {
    return Decode(flc ? &zoetra::flic::DecodeSS2Chunk : &zoetra::flic::DecodeLCChunk, data);
  }

  Bytes Line(int y) const { return surface.Line(y); }
  std::uint8_t Pixel(int x, int y) const { return surface.Pixel(x, y); }
  Bytes Padding(int y) const { return surface.Padding(y); }
  // A line that kept its old pixels.
  bool Untouched(int y) const { return Line(y) == Repeat(kOld, surface.Width()); }

  static Bytes Repeat(std::uint8_t value, std::size_t count) { return Bytes(count, value); }
  static Bytes Repeat(std::uint8_t value, int count) {
    return Bytes(static_cast<std::size_t>(count), value);
  }
  static std::uint8_t Neg(int count) { return static_cast<std::uint8_t>(-count); }

  Rows rows = Rows::BottomUp;
  FlicGeometry geometry;
  Surface surface;
  LineRange drawn;
  zoetra::flic::FlicChunkRead read;
};

// The same tests on a bottom-up buffer and a top-down one, where the
// difference could matter.
class DecodeBothWays : public DecodeTest, public ::testing::WithParamInterface<Rows> {
 protected:
  DecodeBothWays() { rows = GetParam(); }
};

inline std::string RowsParamName(const ::testing::TestParamInfo<Rows>& info) {
  return RowsName(info.param);
}

#define DECODE_BOTH_WAYS(suite)                                                              \
  INSTANTIATE_TEST_SUITE_P(Rows, suite,                                                      \
                           ::testing::Values(::decodetest::Rows::BottomUp,                   \
                                             ::decodetest::Rows::TopDown),                   \
                           ::decodetest::RowsParamName)

}  // namespace decodetest
