// BYTE_RUN and FLI_COPY chunks into the surface.
#include <gtest/gtest.h>

#include "tests/decode/DecodeFixture.h"

namespace {

using FullFrameTest = DecodeTest;

Bytes Ramp(size_t count, int start = 0) {
  Bytes b(count);
  for (size_t i = 0; i < count; ++i) b[i] = static_cast<std::uint8_t>(start + static_cast<int>(i) * 7);
  return b;
}

TEST_F(FullFrameTest, ByteRunCountsCopyRepeatOrDoNothing) {
  Picture(300, 1);
  Bytes data = {0, 0x80};  // start byte, then -128: 128 literal bytes
  const Bytes literal = Ramp(128);
  Append(data, literal);
  Append(data, {127, 9});  // 127 times 9
  Append(data, {0});       // count 0: nothing, not even a byte after it
  Append(data, {static_cast<std::uint8_t>(-45)});
  Append(data, Ramp(45, 3));
  ChunkData(data);
  in.DecodeBRUNChunk();

  Bytes want = literal;
  Append(want, Repeat(9, 127));
  Append(want, Ramp(45, 3));
  EXPECT_EQ(Line(0), want);
  EXPECT_EQ(in.LineCount, 1);
  EXPECT_EQ(player.ErrorCode, 0);
}

// 300 one-pixel packets: more than a start byte can count, so whatever it
// holds must not matter.
TEST_F(FullFrameTest, ByteRunIgnoresTheLineStartByte) {
  for (std::uint8_t start : {0, 44, 255}) {
    Picture(300, 1);
    Bytes data = {start};
    for (int x = 0; x < 300; ++x) Append(data, {1, static_cast<std::uint8_t>(x)});
    ChunkData(data);
    in.DecodeBRUNChunk();
    for (int x = 0; x < 300; ++x) ASSERT_EQ(Pixel(x, 0), x & 0xFF) << "start byte " << int{start};
  }
}

TEST_F(FullFrameTest, ByteRunDrawsTopLineFirstAndLeavesRowFill) {
  Picture(3, 2);
  ChunkData({0, 3, 1, 0, static_cast<std::uint8_t>(-3), 4, 5, 6});
  in.DecodeBRUNChunk();
  EXPECT_EQ(Line(0), (Bytes{1, 1, 1}));
  EXPECT_EQ(Line(1), (Bytes{4, 5, 6}));
  EXPECT_EQ(in.Surface->ReadPixel(0, 1), 1);  // line 0 is the top row
  EXPECT_EQ(RowFill(0), Bytes{0xEE});
  EXPECT_EQ(RowFill(1), Bytes{0xEE});
}

// Runs that pass the line's end write up to it, and their bytes are still
// consumed so the next line starts where it should.
TEST_F(FullFrameTest, ByteRunClipsRunsToTheLine) {
  Picture(4, 3);
  ChunkData({0, 10, 5,                                   // run of 10
             0, 2, 7, static_cast<std::uint8_t>(-5), 1, 2, 3, 4, 5,  // literal past the end
             0, static_cast<std::uint8_t>(-4), 9, 8, 7, 6});
  in.DecodeBRUNChunk();
  EXPECT_EQ(Line(0), (Bytes{5, 5, 5, 5}));
  EXPECT_EQ(Line(1), (Bytes{7, 7, 1, 2}));
  EXPECT_EQ(Line(2), (Bytes{9, 8, 7, 6}));
  EXPECT_EQ(player.ErrorCode, 0);
}

TEST_F(FullFrameTest, ByteRunCutShortStopsWith772AndKeepsEarlierLines) {
  Picture(4, 3);
  ChunkData({0, 4, 3, 0, static_cast<std::uint8_t>(-4), 1, 2});
  in.DecodeBRUNChunk();
  EXPECT_EQ(player.ErrorCode, ZoetraError::Damaged);
  EXPECT_EQ(Line(0), (Bytes{3, 3, 3, 3}));
  EXPECT_EQ(Line(1), Repeat(0xEE, 4));  // the literal that was cut writes nothing
  EXPECT_EQ(Line(2), Repeat(0xEE, 4));
}

TEST_F(FullFrameTest, CopyWithOddWidthStartsEveryLineAtItsRow) {
  Picture(321, 3);
  const Bytes picture = Ramp(321 * 3);
  ChunkData(picture);
  in.DecodeCopyChunk();
  for (int y = 0; y < 3; ++y) {
    const auto begin = picture.begin() + y * 321;
    EXPECT_EQ(Line(y), Bytes(begin, begin + 321)) << "line " << y;
    EXPECT_EQ(RowFill(y), Repeat(0xEE, 3)) << "line " << y;
  }
  EXPECT_EQ(player.ErrorCode, 0);
}

TEST_F(FullFrameTest, CopyCutShortStopsWith772AndKeepsEarlierLines) {
  Picture(321, 3);
  const Bytes picture = Ramp(321 + 100);
  ChunkData(picture);
  in.DecodeCopyChunk();
  EXPECT_EQ(player.ErrorCode, ZoetraError::Damaged);
  EXPECT_EQ(Line(0), Bytes(picture.begin(), picture.begin() + 321));
  EXPECT_EQ(Line(1), Repeat(0xEE, 321));
}

}  // namespace
