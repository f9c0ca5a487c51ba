// BYTE_RUN and FLI_COPY chunks into a picture.
#include <gtest/gtest.h>

#include "tests/decode/DecodeFixture.h"

namespace decodetest {
namespace {

using zoetra::flic::DecodeBRUNChunk;
using zoetra::flic::DecodeCopyChunk;

using FullFrameTest = DecodeTest;
class FullFrameBothWays : public DecodeBothWays {};
DECODE_BOTH_WAYS(FullFrameBothWays);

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
  Append(data, {Neg(45)});
  Append(data, Ramp(45, 3));
  EXPECT_EQ(Decode(&DecodeBRUNChunk, data), FlicIssue::None);

  Bytes want = literal;
  Append(want, Repeat(9, 127));
  Append(want, Ramp(45, 3));
  EXPECT_EQ(Line(0), want);
  EXPECT_EQ(drawn, (LineRange{0, 0}));
}

// 300 one-pixel packets: more than a start byte can count, so whatever it
// holds must not matter.
TEST_F(FullFrameTest, ByteRunIgnoresTheLineStartByte) {
  for (std::uint8_t start : {0, 44, 255}) {
    Picture(300, 1);
    Bytes data = {start};
    for (int x = 0; x < 300; ++x) Append(data, {1, static_cast<std::uint8_t>(x)});
    EXPECT_EQ(Decode(&DecodeBRUNChunk, data), FlicIssue::None);
    for (int x = 0; x < 300; ++x) ASSERT_EQ(Pixel(x, 0), x & 0xFF) << "start byte " << int{start};
  }
}

// Line 0 is the top line: the last row in memory of a bottom-up buffer,
// the first of a top-down one. The rows' padding is never written.
TEST_P(FullFrameBothWays, ByteRunDrawsTopLineFirstAndLeavesThePadding) {
  Picture(3, 2);
  EXPECT_EQ(Decode(&DecodeBRUNChunk, {0, 3, 1, 0, Neg(3), 4, 5, 6}), FlicIssue::None);
  Bytes firstRow = {1, 1, 1, kOld}, lastRow = {4, 5, 6, kOld};
  if (rows == Rows::BottomUp) std::swap(firstRow, lastRow);
  Bytes memory = firstRow;
  Append(memory, lastRow);
  EXPECT_EQ(surface.Memory(), memory);
  EXPECT_EQ(drawn, (LineRange{0, 1}));
}

// Runs that pass the line's end write up to it, and their bytes are still
// consumed so the next line starts where it should.
TEST_F(FullFrameTest, ByteRunClipsRunsToTheLine) {
  Picture(4, 3);
  const Bytes data = {0, 10, 5,                       // run of 10
                      0, 2, 7, Neg(5), 1, 2, 3, 4, 5,  // literal past the end
                      0, Neg(4), 9, 8, 7, 6};
  EXPECT_EQ(Decode(&DecodeBRUNChunk, data), FlicIssue::None);
  EXPECT_EQ(Line(0), (Bytes{5, 5, 5, 5}));
  EXPECT_EQ(Line(1), (Bytes{7, 7, 1, 2}));
  EXPECT_EQ(Line(2), (Bytes{9, 8, 7, 6}));
  EXPECT_EQ(drawn, (LineRange{0, 2}));
}

TEST_P(FullFrameBothWays, ByteRunClipsAtTheLineEndAndNotAtThePadding) {
  Picture(5, 2);  // rows of 8 bytes
  EXPECT_EQ(Decode(&DecodeBRUNChunk, {0, 9, 5, 0, 3, 1, Neg(4), 2, 3, 4, 6}), FlicIssue::None);
  EXPECT_EQ(Line(0), Repeat(5, 5));
  EXPECT_EQ(Line(1), (Bytes{1, 1, 1, 2, 3}));
  for (int y : {0, 1}) EXPECT_EQ(Padding(y), Repeat(kOld, 3)) << "line " << y;
}

TEST_F(FullFrameTest, ByteRunCutShortIsDamagedAndKeepsEarlierLines) {
  const Bytes cuts[] = {
      {},                                  // not even a start byte
      {0, 4, 3, 0},                        // the second line's packets missing
      {0, 4, 3, 0, Neg(4), 1, 2},          // a literal cut
      {0, 4, 3, 0, 4},                     // a run's value missing
  };
  for (const Bytes& data : cuts) {
    SCOPED_TRACE(testing::Message() << "data of " << data.size());
    Picture(4, 3);
    EXPECT_EQ(Decode(&DecodeBRUNChunk, data), FlicIssue::Damaged);
    EXPECT_EQ(Line(0), data.size() > 3 ? Repeat(3, 4) : Repeat(kOld, 4));
    EXPECT_TRUE(Untouched(1));  // the packet that was cut writes nothing
    EXPECT_TRUE(Untouched(2));
  }
}

TEST_P(FullFrameBothWays, CopyWithOddWidthStartsEveryLineAtItsRow) {
  Picture(321, 3);
  const Bytes picture = Ramp(321 * 3);
  EXPECT_EQ(Decode(&DecodeCopyChunk, picture), FlicIssue::None);
  for (int y = 0; y < 3; ++y) {
    const auto begin = picture.begin() + y * 321;
    EXPECT_EQ(Line(y), Bytes(begin, begin + 321)) << "line " << y;
    EXPECT_EQ(Padding(y), Repeat(kOld, 3)) << "line " << y;
  }
  EXPECT_EQ(drawn, (LineRange{0, 2}));
}

TEST_F(FullFrameTest, CopyCutShortIsDamagedAndKeepsEarlierLines) {
  Picture(321, 3);
  const Bytes picture = Ramp(321 + 100);
  EXPECT_EQ(Decode(&DecodeCopyChunk, picture), FlicIssue::Damaged);
  EXPECT_EQ(Line(0), Bytes(picture.begin(), picture.begin() + 321));
  EXPECT_TRUE(Untouched(1));
  EXPECT_TRUE(Untouched(2));
  EXPECT_EQ(drawn, (LineRange{0, 0}));
}

}  // namespace
}  // namespace decodetest
