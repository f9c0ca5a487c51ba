// DELTA_FLI and DELTA_FLC chunks over the picture left before them.
#include <gtest/gtest.h>

#include <vector>

#include "tests/decode/DecodeFixture.h"

namespace decodetest {
namespace {

using zoetra::flic::Chunk;
using zoetra::flic::DecodeLCChunk;
using zoetra::flic::DecodeSS2Chunk;

Bytes FliHeader(unsigned firstLine, unsigned lineCount) {
  Bytes d;
  Word(d, firstLine);
  Word(d, lineCount);
  return d;
}
Bytes FlcHeader(unsigned lineCount) {
  Bytes d;
  Word(d, lineCount);
  return d;
}
void Op(Bytes& d, unsigned word) { Word(d, word); }
unsigned Skip(int lines) { return static_cast<std::uint16_t>(-lines); }

class DeltaTest : public DecodeTest {
 protected:
  FlicIssue Fli(const Bytes& data) { return Decode(&DecodeLCChunk, data); }
  FlicIssue Flc(const Bytes& data) { return Decode(&DecodeSS2Chunk, data); }
};

class DeltaBothWays : public DecodeBothWays {};
DECODE_BOTH_WAYS(DeltaBothWays);

// --- DELTA_FLI ---------------------------------------------------------------

TEST_F(DeltaTest, FliChangesOnlyTheLinesFromFirstLineOn) {
  Picture(4, 16);
  Bytes d = FliHeader(10, 3);
  for (std::uint8_t v : {1, 2, 3}) Append(d, {1, 0, Neg(4), v});
  EXPECT_EQ(Fli(d), FlicIssue::None);
  for (int y = 0; y < 16; ++y) {
    if (y >= 10 && y <= 12)
      EXPECT_EQ(Line(y), Repeat(static_cast<std::uint8_t>(y - 9), 4)) << "line " << y;
    else
      EXPECT_TRUE(Untouched(y)) << "line " << y;
  }
  EXPECT_EQ(drawn, (LineRange{10, 12}));
}

TEST_F(DeltaTest, FliLineWithoutPacketsStaysAndTheNextLineIsBelowIt) {
  Picture(4, 8);
  Bytes d = FliHeader(2, 2);
  Append(d, {0});
  Append(d, {1, 1, 2, 5, 6});
  EXPECT_EQ(Fli(d), FlicIssue::None);
  EXPECT_TRUE(Untouched(2));
  EXPECT_EQ(Line(3), (Bytes{kOld, 5, 6, kOld}));
}

TEST_F(DeltaTest, FliPacketsSkipCopyAndRepeat) {
  Picture(16, 1);
  Bytes d = FliHeader(0, 1);
  Append(d, {2, 4, 3, 'a', 'b', 'c', 2, Neg(5), 'd'});
  EXPECT_EQ(Fli(d), FlicIssue::None);
  const Bytes want = {kOld, kOld, kOld, kOld, 'a', 'b', 'c', kOld,
                      kOld, 'd', 'd', 'd', 'd', 'd', kOld, kOld};
  EXPECT_EQ(Line(0), want);
}

TEST_F(DeltaTest, FliCountMinus128Writes128Pixels) {
  Picture(200, 1);
  Bytes d = FliHeader(0, 1);
  Append(d, {1, 0, 0x80, 3});
  EXPECT_EQ(Fli(d), FlicIssue::None);
  Bytes want = Repeat(3, 128);
  Append(want, Repeat(kOld, 72));
  EXPECT_EQ(Line(0), want);
}

// Every literal and run length writes exactly its pixels: nothing before,
// nothing after, at an odd column.
TEST_F(DeltaTest, FliPacketsOfEveryLengthWriteExactlyTheirPixels) {
  for (int n = 1; n <= 128; ++n) {
    Picture(300, 2);
    Bytes d = FliHeader(0, 2);
    if (n <= 127) {
      Append(d, {1, 3, static_cast<std::uint8_t>(n)});
      for (int i = 0; i < n; ++i) d.push_back(static_cast<std::uint8_t>(i + 1));
    } else {
      Append(d, {0});
    }
    Append(d, {1, 5, Neg(n), 7});
    ASSERT_EQ(Fli(d), FlicIssue::None) << "packets of " << n;
    const Bytes literal = Line(0), run = Line(1);
    for (int x = 0; x < 300; ++x) {
      const bool inLiteral = n <= 127 && x >= 3 && x < 3 + n;
      ASSERT_EQ(literal[x], inLiteral ? x - 2 : kOld) << "literal of " << n << " at " << x;
      ASSERT_EQ(run[x], x >= 5 && x < 5 + n ? 7 : kOld) << "run of " << n << " at " << x;
    }
  }
}

TEST_F(DeltaTest, FlcPacketsOfEveryLengthWriteExactlyTheirPixels) {
  for (int n = 1; n <= 128; ++n) {
    Picture(300, 3);
    Bytes d = FlcHeader(3);
    Op(d, n <= 127 ? 1 : 0);
    if (n <= 127) {
      Append(d, {3, static_cast<std::uint8_t>(n)});
      for (int i = 0; i < 2 * n; ++i) d.push_back(static_cast<std::uint8_t>(i + 1));
    }
    Op(d, 1);
    Append(d, {5, Neg(n), 7, 8});
    Op(d, 1);
    Append(d, {1, Neg(n), 9, 9});
    ASSERT_EQ(Flc(d), FlicIssue::None) << "packets of " << n;
    const Bytes literal = Line(0), pairs = Line(1), same = Line(2);
    for (int x = 0; x < 300; ++x) {
      const bool inLiteral = n <= 127 && x >= 3 && x < 3 + 2 * n;
      ASSERT_EQ(literal[x], inLiteral ? x - 2 : kOld) << "literal of " << n << " at " << x;
      const bool inPairs = x >= 5 && x < 5 + 2 * n;
      ASSERT_EQ(pairs[x], inPairs ? ((x - 5) % 2 ? 8 : 7) : kOld) << "pairs of " << n << " at " << x;
      ASSERT_EQ(same[x], x >= 1 && x < 1 + 2 * n ? 9 : kOld) << "pairs of " << n << " at " << x;
    }
  }
}

// Packets past the line's end are clipped but consumed; the row's padding
// is never written.
TEST_P(DeltaBothWays, FliClipsPacketsToTheLine) {
  Picture(6, 2);
  Bytes d = FliHeader(0, 2);
  Append(d, {2, 4, 5, 1, 2, 3, 4, 5, 0, Neg(3), 9});
  Append(d, {1, 0, 2, 7, 8});
  EXPECT_EQ(Decode(&DecodeLCChunk, d), FlicIssue::None);
  EXPECT_EQ(Line(0), (Bytes{kOld, kOld, kOld, kOld, 1, 2}));
  EXPECT_EQ(Padding(0), Repeat(kOld, 2));
  EXPECT_EQ(Line(1), (Bytes{7, 8, kOld, kOld, kOld, kOld}));
  EXPECT_EQ(Padding(1), Repeat(kOld, 2));
}

// Lines past the bottom end the chunk without an issue; the data after
// them is never needed.
TEST_F(DeltaTest, FliLinesOutsideThePictureEndTheChunk) {
  struct Case {
    const char* what;
    unsigned firstLine, lineCount;
    int changedLines;
  };
  const Case cases[] = {
      {"first line at the bottom edge", 4, 1, 0},
      {"first line far past it", 0xFFFF, 1, 0},
      {"line count past the bottom", 2, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture(4, 4);
    Bytes d = FliHeader(c.firstLine, c.lineCount);
    for (int i = 0; i < c.changedLines; ++i) Append(d, {1, 0, Neg(4), 1});
    EXPECT_EQ(Fli(d), FlicIssue::None);
    for (int y = 0; y < 4; ++y) {
      const bool changed = c.changedLines > 0 && y >= static_cast<int>(c.firstLine);
      EXPECT_EQ(Line(y), changed ? Repeat(1, 4) : Repeat(kOld, 4)) << "line " << y;
    }
  }
}

TEST_F(DeltaTest, FliCutShortIsDamagedAndKeepsEarlierLines) {
  const auto firstLine = [] {
    Bytes d = FliHeader(0, 2);
    Append(d, {1, 0, Neg(4), 1});
    return d;
  };
  Bytes packetCountCut = firstLine();
  Bytes headerCut = firstLine();
  Append(headerCut, {2, 0});
  Bytes literalCut = firstLine();
  Append(literalCut, {1, 0, 3, 1, 2});
  Bytes runCut = firstLine();
  Append(runCut, {1, 0, Neg(3)});
  for (const Bytes& data : {Bytes{}, Bytes{0, 0, 2}, packetCountCut, headerCut, literalCut, runCut}) {
    SCOPED_TRACE(testing::Message() << "data of " << data.size());
    Picture(4, 3);
    EXPECT_EQ(Fli(data), FlicIssue::Damaged);
    EXPECT_EQ(Line(0), data.size() > 4 ? Repeat(1, 4) : Repeat(kOld, 4));
    EXPECT_TRUE(Untouched(1));
    EXPECT_TRUE(Untouched(2));
  }
}

// --- DELTA_FLC ---------------------------------------------------------------

TEST_F(DeltaTest, FlcLineCountCountsOnlyLinesWithPackets) {
  Picture(4, 8);
  Bytes d = FlcHeader(1);
  Op(d, Skip(5));
  Op(d, 1);
  Append(d, {0, 2, 1, 2, 3, 4});
  EXPECT_EQ(Flc(d), FlicIssue::None);
  for (int y = 0; y < 8; ++y) {
    if (y == 5)
      EXPECT_EQ(Line(y), (Bytes{1, 2, 3, 4}));
    else
      EXPECT_TRUE(Untouched(y)) << "line " << y;
  }
  EXPECT_EQ(drawn, (LineRange{5, 5}));
}

// A delta reports the lines from its first line with a packet count to
// its last (a partial paint shows just those), lines that the buffer does
// not hold left out.
TEST_F(DeltaTest, DeltasReportTheLinesTheyDrew) {
  struct Case {
    const char* what;
    bool flc;
    int bufferLines;  // of a picture 8 lines high
    Bytes data;
    LineRange lines;
  };
  Bytes fli = FliHeader(2, 3);  // lines 2, 3, 4
  Append(fli, {1, 0, 1, 9, 0, 2, 0, 1, 9, 1, 1, 9});
  Bytes flc = FlcHeader(2);  // lines 1 and 5
  Op(flc, Skip(1));
  Op(flc, 1);
  Append(flc, {0, 1, 9, 9});
  Op(flc, Skip(3));
  Op(flc, 2);
  Append(flc, {0, 1, 9, 9, 0, Neg(1), 9, 9});
  Bytes flcTop = FlcHeader(3);  // lines 0, 3 and 5
  Op(flcTop, 0);
  Op(flcTop, Skip(2));
  Op(flcTop, 1);
  Append(flcTop, {0, 1, 9, 9});
  Op(flcTop, Skip(1));
  Op(flcTop, 1);
  Append(flcTop, {2, 1, 9, 9});
  const Case cases[] = {
      {"FLI lines 2 to 4", false, 8, fli, {2, 4}},
      {"FLI lines 2 to 4 on 3 lines", false, 3, fli, {2, 2}},
      {"FLI lines 2 to 4 on 2 lines", false, 2, fli, {}},
      {"FLC lines 1 and 5", true, 8, flc, {1, 5}},
      {"FLC lines 1 and 5 on 1 line", true, 1, flc, {}},
      {"FLC lines 0, 3 and 5", true, 8, flcTop, {0, 5}},
      {"FLC lines 0, 3 and 5 on 4 lines", true, 4, flcTop, {0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture(4, 8);
    Buffer(4, c.bufferLines);
    EXPECT_EQ(DecodeDelta(c.flc, c.data), FlicIssue::None);
    EXPECT_EQ(drawn.Empty(), c.lines.Empty());
    if (!c.lines.Empty()) {
      EXPECT_EQ(drawn, c.lines);
    }
  }
}

TEST_F(DeltaTest, FlcSkipThenNoPacketsLeavesThatLineAndGoesOnBelow) {
  Picture(4, 8);
  Bytes d = FlcHeader(2);
  Op(d, Skip(3));
  Op(d, 0);
  Op(d, 1);
  Append(d, {2, 1, 7, 8});
  EXPECT_EQ(Flc(d), FlicIssue::None);
  for (int y : {0, 1, 2, 3, 5, 6, 7}) EXPECT_TRUE(Untouched(y)) << "line " << y;
  EXPECT_EQ(Line(4), (Bytes{kOld, kOld, 7, 8}));
}

TEST_F(DeltaTest, FlcWordPacketsCopyAndRepeatPairsLowByteFirst) {
  Picture(16, 2);
  Bytes d = FlcHeader(2);
  Op(d, 1);
  Append(d, {10, 2, 1, 2, 3, 4});
  Op(d, 1);
  Append(d, {10, Neg(2), 7, 8});
  EXPECT_EQ(Flc(d), FlicIssue::None);
  const Bytes top = Line(0), second = Line(1);
  EXPECT_EQ(Bytes(top.begin() + 9, top.begin() + 15), (Bytes{kOld, 1, 2, 3, 4, kOld}));
  EXPECT_EQ(Bytes(second.begin() + 9, second.begin() + 15), (Bytes{kOld, 7, 8, 7, 8, kOld}));
}

TEST_F(DeltaTest, FlcCountMinus128Writes256Pixels) {
  Picture(300, 2);
  Bytes d = FlcHeader(2);
  Op(d, 1);
  Append(d, {0, 0x80, 5, 6});
  Op(d, 1);
  Append(d, {0, 0x80, 9, 9});
  EXPECT_EQ(Flc(d), FlicIssue::None);
  for (int x = 0; x < 300; ++x) {
    ASSERT_EQ(Pixel(x, 0), x < 256 ? (x % 2 ? 6 : 5) : kOld) << "x " << x;
    ASSERT_EQ(Pixel(x, 1), x < 256 ? 9 : kOld) << "x " << x;
  }
}

// A run of pairs cut by the line's end keeps its left byte on an odd end.
TEST_P(DeltaBothWays, FlcClipsPacketsToTheLine) {
  Picture(7, 2);
  Bytes d = FlcHeader(2);
  Op(d, 2);
  Append(d, {0, Neg(12), 1, 2, 0, 1, 3, 4});
  Op(d, 1);
  Append(d, {5, 3, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(Decode(&DecodeSS2Chunk, d), FlicIssue::None);
  EXPECT_EQ(Line(0), (Bytes{1, 2, 1, 2, 1, 2, 1}));
  EXPECT_EQ(Padding(0), Bytes{kOld});
  EXPECT_EQ(Line(1), (Bytes{kOld, kOld, kOld, kOld, kOld, 5, 6}));
  EXPECT_EQ(Padding(1), Bytes{kOld});
}

// Width 321: packets cover pixels 0 to 319 at most, the opcode gives 320.
TEST_P(DeltaBothWays, FlcLastPixelLandsOnTheLastColumnHoweverThePacketsEnd) {
  Picture(321, 3);
  Bytes d = FlcHeader(3);
  Op(d, 0x8000 | 0x41);
  Op(d, 2);
  Append(d, {0, 127});
  Append(d, Repeat(1, 254));
  Append(d, {0, 33});
  Append(d, Repeat(2, 66));
  Op(d, 0x8000 | 0x42);
  Op(d, 1);
  Append(d, {0, 1, 3, 3});
  Op(d, 0x8000 | 0x43);
  Op(d, 0);
  EXPECT_EQ(Decode(&DecodeSS2Chunk, d), FlicIssue::None);
  EXPECT_EQ(Pixel(319, 0), 2);
  EXPECT_EQ(Pixel(320, 0), 0x41);
  EXPECT_EQ(Pixel(2, 1), kOld);
  EXPECT_EQ(Pixel(319, 1), kOld);
  EXPECT_EQ(Pixel(320, 1), 0x42);
  EXPECT_EQ(Line(2), [] {
    Bytes want = Repeat(kOld, 320);
    want.push_back(0x43);
    return want;
  }());
  for (int y = 0; y < 3; ++y) EXPECT_EQ(Padding(y), Repeat(kOld, 3)) << "line " << y;
}

// The last pixel is the header's picture's, not the buffer's: a narrower
// buffer does not hold it, a wider one takes it at column width - 1 of the
// picture.
TEST_F(DeltaTest, FlcLastPixelIsThePicturesLastColumn) {
  Bytes d = FlcHeader(1);
  Op(d, 0x8000 | 0x41);
  Op(d, 0);
  for (const int bufferWidth : {4, 5, 9}) {
    SCOPED_TRACE(testing::Message() << "a buffer " << bufferWidth << " wide");
    Picture(5, 1);
    Buffer(bufferWidth, 1);
    EXPECT_EQ(Flc(d), FlicIssue::None);
    Bytes want = Repeat(kOld, bufferWidth);
    if (bufferWidth >= 5) want[4] = 0x41;
    EXPECT_EQ(Line(0), want);
    EXPECT_EQ(Padding(0), Repeat(kOld, surface.Stride() - bufferWidth));
  }
}

// The last-pixel value belongs to the line whose packet count ends the
// opcodes, after any skips between them; a later value replaces an earlier.
TEST_F(DeltaTest, FlcLastPixelBelongsToTheLineItsOpcodesEnd) {
  Picture(5, 4);
  Bytes d = FlcHeader(1);
  Op(d, 0x8000 | 0x10);
  Op(d, Skip(2));
  Op(d, 0x8000 | 0x11);
  Op(d, 0);
  EXPECT_EQ(Flc(d), FlicIssue::None);
  EXPECT_TRUE(Untouched(0));
  EXPECT_TRUE(Untouched(1));
  EXPECT_EQ(Line(2), (Bytes{kOld, kOld, kOld, kOld, 0x11}));
  EXPECT_TRUE(Untouched(3));
}

// Skips past the bottom end the chunk without an issue, also those that a
// 16-bit line number would wrap back into the picture.
TEST_F(DeltaTest, FlcSkipsPastTheBottomEndTheChunk) {
  struct Case {
    const char* what;
    std::vector<unsigned> skips;
  };
  const Case cases[] = {
      {"one line past", {Skip(3)}},
      {"far past", {Skip(16384)}},
      {"four skips adding to 65536", {Skip(16384), Skip(16384), Skip(16384), Skip(16384)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture(4, 4);
    Bytes d = FlcHeader(2);
    Op(d, 1);
    Append(d, {0, 2, 1, 1, 1, 1});
    for (unsigned skip : c.skips) Op(d, skip);
    Op(d, 1);
    Append(d, {0, 2, 2, 2, 2, 2});
    EXPECT_EQ(Flc(d), FlicIssue::None);
    EXPECT_EQ(Line(0), Repeat(1, 4));
    for (int y = 1; y < 4; ++y) EXPECT_TRUE(Untouched(y)) << "line " << y;
  }
}

TEST_F(DeltaTest, FlcLinesPastTheBottomEndTheChunk) {
  Picture(4, 2);
  Bytes d = FlcHeader(100);
  for (int i = 0; i < 2; ++i) {
    Op(d, 0x8000 | 9);
    Op(d, 1);
    Append(d, {0, 2, 1, 1, 1, 1});
  }
  EXPECT_EQ(Flc(d), FlicIssue::None);
  EXPECT_EQ(Line(0), (Bytes{1, 1, 1, 9}));
  EXPECT_EQ(Line(1), (Bytes{1, 1, 1, 9}));
}

TEST_F(DeltaTest, FlcCutShortIsDamagedAndKeepsEarlierLines) {
  const auto firstLine = [] {
    Bytes d = FlcHeader(2);
    Op(d, 0x8000 | 9);
    Op(d, 1);
    Append(d, {0, 2, 1, 1, 1, 1});
    return d;
  };
  Bytes opcodeCut = firstLine();
  Append(opcodeCut, {0x80});
  Bytes literalCut = firstLine();
  Op(literalCut, 0x8000 | 5);
  Op(literalCut, 1);
  Append(literalCut, {0, 2, 3, 3, 3});
  Bytes pairCut = firstLine();
  Op(pairCut, 1);
  Append(pairCut, {0, Neg(2), 3});
  Bytes headerCut = firstLine();
  Op(headerCut, 1);
  Append(headerCut, {0});
  for (const Bytes& data : {Bytes{}, Bytes{1}, firstLine(), opcodeCut, literalCut, pairCut, headerCut}) {
    SCOPED_TRACE(testing::Message() << "data of " << data.size());
    Picture(4, 3);
    EXPECT_EQ(Flc(data), FlicIssue::Damaged);
    EXPECT_EQ(Line(0), data.size() > 2 ? (Bytes{1, 1, 1, 9}) : Repeat(kOld, 4));
    EXPECT_TRUE(Untouched(1));  // no last pixel either
    EXPECT_TRUE(Untouched(2));
  }
}

}  // namespace

namespace {

// next(low, high): a repeatable stream of numbers from low to high.
auto RandomInts(unsigned seed) {
  return [state = seed](int low, int high) mutable {
    state = state * 1664525u + 1013904223u;
    return low + static_cast<int>((state >> 8) % static_cast<unsigned>(high - low + 1));
  };
}

// A picture after `before` with changes of every kind the delta packets
// carry: short and long literals, short and long runs (past 128, so a run
// takes several packets), gaps past 255 pixels (skip-only packets), and
// lines left alone.
Image Changed(const Image& before, unsigned seed) {
  Image after = before;
  auto next = RandomInts(seed);
  for (int y = 0; y < after.height; ++y) {
    if (next(0, 5) == 0) continue;
    for (int x = next(0, 300); x < after.width; x += next(1, y % 7 == 0 ? 400 : 12)) {
      const int n = next(0, 9) == 0 ? next(100, 300) : next(1, 9);
      const bool run = next(0, 1) == 1;
      const auto value = static_cast<std::uint8_t>(next(0, 255));
      for (int i = 0; i < n && x < after.width; ++i, ++x)
        after.at(x, y) = run ? value : static_cast<std::uint8_t>(before.at(x, y) + 1 + i);
    }
  }
  return after;
}

// A line is read without a check a read when all its packets fit in what
// is left of the data, and through the checked reader near the end: with
// the chunk alone in its block (its last lines checked) and with plenty
// after it (every line unchecked) every delta draws the same picture, the
// one it was made for, and reads the chunk to its end.
TEST_P(DeltaBothWays, LinesReadWithAndWithoutChecksDrawTheSame) {
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{320, 40}, Case{641, 33}, Case{1920, 12}}) {
    for (const bool flc : {false, true}) {
      for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (flc ? " FLC" : " FLI")
                                        << " seed " << seed);
        const Image before = Pattern(c.width, c.height, static_cast<int>(seed));
        const Image after = Changed(before, seed);
        const Chunk chunk = flc ? Chunk::DeltaFlcFrom(before, after) : Chunk::DeltaFliFrom(before, after);
        for (const std::size_t tail : {std::size_t{0}, std::size_t{1} << 20}) {
          SCOPED_TRACE(tail ? "plenty after the chunk" : "the chunk alone");
          Picture(c.width, c.height);
          surface.Put(before);
          Bytes data = chunk.data;
          data.resize(data.size() + tail, 0xA5);
          EXPECT_EQ(DecodeDelta(flc, data), FlicIssue::None);
          ASSERT_TRUE(surface.Shows(after));
          for (int y = 0; y < c.height; ++y) ASSERT_EQ(Padding(y), Repeat(kOld, surface.Stride() - c.width));
          if (tail == 0) {
            Picture(c.width, c.height);
            surface.Put(before);
            EXPECT_EQ(DecodeDelta(flc, Bytes(data.begin(), data.end() - 1)), FlicIssue::Damaged)
                << "the chunk less its last byte";
          }
        }
      }
    }
  }
}

// Lines of many short packets (over a hundred, most of 1 to 20 pixels,
// gaps of 0 to 40), some of them ending on the line's last pixel.
Image ManyShortPackets(const Image& before, unsigned seed) {
  Image after = before;
  auto next = RandomInts(seed);
  const int gap = after.width / 110;  // so that a DELTA_FLI line keeps under 255 packets
  for (int y = 0; y < after.height; ++y) {
    int x = next(0, 3 * gap);
    for (int stretch = 0; stretch < 100 && x < after.width; ++stretch) {
      const int n = next(0, 7) == 0 ? next(17, 40) : next(1, 16);
      const bool run = next(0, 1) == 1;
      const auto value = static_cast<std::uint8_t>(next(0, 255));
      for (int i = 0; i < n && x < after.width; ++i, ++x)
        after.at(x, y) = run ? value : static_cast<std::uint8_t>(before.at(x, y) + 1 + i);
      x += next(1, 2 * gap);
    }
    if (y % 2 == 0)
      for (int x2 = after.width - next(1, 20); x2 < after.width; ++x2)
        after.at(x2, y) = static_cast<std::uint8_t>(before.at(x2, y) + 1);
  }
  return after;
}

// Lines of many short packets go through the line buffer; they draw what
// packet by packet would, on pictures narrower and wider than the line
// buffer, into buffers as wide as the picture and narrower (then the rest
// of each row stays).
TEST_P(DeltaBothWays, LinesOfManyShortPacketsDrawEveryPacketAndNothingElse) {
  struct Case {
    int width, bufferWidth;
  };
  constexpr int kHeight = 6;
  for (const Case c : {Case{1100, 1100}, Case{1100, 1037}, Case{4301, 4301}, Case{4301, 2070}}) {
    for (const bool flc : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.width << " on " << c.bufferWidth << (flc ? " FLC" : " FLI"));
      const Image before = Pattern(c.width, kHeight, 2);
      const Image after = ManyShortPackets(before, static_cast<unsigned>(c.width));
      const Chunk chunk = flc ? Chunk::DeltaFlcFrom(before, after) : Chunk::DeltaFliFrom(before, after);
      Picture(c.width, kHeight);
      Buffer(c.bufferWidth, kHeight);
      surface.Put(before);
      // Data after the chunk, so that every line is read without a check.
      Bytes data = chunk.data;
      data.resize(data.size() + (std::size_t{1} << 20), 0xA5);
      EXPECT_EQ(DecodeDelta(flc, data), FlicIssue::None);
      ASSERT_TRUE(surface.Shows(after));
      for (int y = 0; y < kHeight; ++y)
        ASSERT_EQ(Padding(y), Repeat(kOld, surface.Stride() - c.bufferWidth)) << "line " << y;
    }
  }
}

}  // namespace
}  // namespace decodetest
