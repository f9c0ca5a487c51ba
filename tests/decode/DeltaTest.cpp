// DELTA_FLI and DELTA_FLC chunks over the picture left before them.
#include <gtest/gtest.h>

#include "platform/system.h"
#include "tests/decode/DecodeFixture.h"

namespace {

constexpr std::uint8_t kOld = 0xEE;  // what Picture() leaves

std::uint8_t Neg(int count) { return static_cast<std::uint8_t>(-count); }

class DeltaTest : public DecodeTest {
 protected:
  void TearDown() override {
    // SetPixel reports writes outside the buffer in a message box.
    EXPECT_TRUE(platform::TakeShownMessages().empty());
  }
  // A line that kept its old pixels.
  bool Untouched(int y) { return Line(y) == Repeat(kOld, in.FlicWidth); }
  static Bytes FliHeader(unsigned firstLine, unsigned lineCount) {
    Bytes d;
    Word(d, firstLine);
    Word(d, lineCount);
    return d;
  }
  static Bytes FlcHeader(unsigned lineCount) {
    Bytes d;
    Word(d, lineCount);
    return d;
  }
  static void Op(Bytes& d, unsigned word) { Word(d, word); }
  static unsigned Skip(int lines) { return static_cast<std::uint16_t>(-lines); }

  // The chunk data in the buffer, as DELTA_FLC or DELTA_FLI.
  void Decode(bool flc) {
    if (flc) {
      in.DecodeSS2Chunk();
    } else {
      in.DecodeLCChunk();
    }
  }

  // Lays `before` into the surface (as much of each line as its rows
  // hold), decodes the delta with `tail` bytes of other data after it, and
  // checks that it reports nothing and ends at the chunk's end.
  void DecodeOver(const zoetra::flic::Image& before, const zoetra::flic::Chunk& chunk, bool flc, size_t tail) {
    TFlicSurface& s = *in.Surface;
    for (int y = 0; y < before.height; ++y)
      std::memcpy(s.Pixels() + static_cast<std::ptrdiff_t>(before.height - 1 - y) * s.Stride(),
                  before.pixels.data() + static_cast<std::ptrdiff_t>(y) * before.width,
                  static_cast<size_t>(s.ReadWidth()));
    Bytes data = chunk.data;
    data.resize(data.size() + tail, 0xA5);
    ChunkData(data);
    Decode(flc);
    EXPECT_EQ(player.ErrorCode, 0);
    EXPECT_EQ(flc ? in.WordCursor : in.ByteCursor, 6 + static_cast<std::int32_t>(chunk.data.size()));
  }
};

// --- DELTA_FLI ---------------------------------------------------------------

TEST_F(DeltaTest, FliChangesOnlyTheLinesFromFirstLineOn) {
  Picture(4, 16);
  Bytes d = FliHeader(10, 3);
  for (std::uint8_t v : {1, 2, 3}) Append(d, {1, 0, Neg(4), v});
  ChunkData(d);
  in.DecodeLCChunk();
  for (int y = 0; y < 16; ++y) {
    if (y >= 10 && y <= 12)
      EXPECT_EQ(Line(y), Repeat(static_cast<std::uint8_t>(y - 9), 4)) << "line " << y;
    else
      EXPECT_TRUE(Untouched(y)) << "line " << y;
  }
  EXPECT_EQ(in.LineCount, 3);
  EXPECT_EQ(player.ErrorCode, 0);
}

TEST_F(DeltaTest, FliLineWithoutPacketsStaysAndTheNextLineIsBelowIt) {
  Picture(4, 8);
  Bytes d = FliHeader(2, 2);
  Append(d, {0});
  Append(d, {1, 1, 2, 5, 6});
  ChunkData(d);
  in.DecodeLCChunk();
  EXPECT_TRUE(Untouched(2));
  EXPECT_EQ(Line(3), (Bytes{kOld, 5, 6, kOld}));
}

TEST_F(DeltaTest, FliPacketsSkipCopyAndRepeat) {
  Picture(16, 1);
  ChunkData([] {
    Bytes d = FliHeader(0, 1);
    Append(d, {2, 4, 3, 'a', 'b', 'c', 2, Neg(5), 'd'});
    return d;
  }());
  in.DecodeLCChunk();
  const Bytes want = {kOld, kOld, kOld, kOld, 'a', 'b', 'c', kOld,
                      kOld, 'd', 'd', 'd', 'd', 'd', kOld, kOld};
  EXPECT_EQ(Line(0), want);
}

TEST_F(DeltaTest, FliCountMinus128Writes128Pixels) {
  Picture(200, 1);
  Bytes d = FliHeader(0, 1);
  Append(d, {1, 0, 0x80, 3});
  ChunkData(d);
  in.DecodeLCChunk();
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
    ChunkData(d);
    in.DecodeLCChunk();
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
    ChunkData(d);
    in.DecodeSS2Chunk();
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

// Packets past the line's end are clipped but consumed.
TEST_F(DeltaTest, FliClipsPacketsToTheLine) {
  Picture(6, 2);
  Bytes d = FliHeader(0, 2);
  Append(d, {2, 4, 5, 1, 2, 3, 4, 5, 0, Neg(3), 9});
  Append(d, {1, 0, 2, 7, 8});
  ChunkData(d);
  in.DecodeLCChunk();
  EXPECT_EQ(Line(0), (Bytes{kOld, kOld, kOld, kOld, 1, 2}));
  EXPECT_EQ(RowFill(0), Repeat(kOld, 2));
  EXPECT_EQ(Line(1), (Bytes{7, 8, kOld, kOld, kOld, kOld}));
  EXPECT_EQ(player.ErrorCode, 0);
}

// Lines past the bottom end the chunk without an error; the data after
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
    Picture(4, 4);
    player.ErrorCode = 0;
    Bytes d = FliHeader(c.firstLine, c.lineCount);
    for (int i = 0; i < c.changedLines; ++i) Append(d, {1, 0, Neg(4), 1});
    ChunkData(d);
    in.DecodeLCChunk();
    EXPECT_EQ(player.ErrorCode, 0) << c.what;
    for (int y = 0; y < 4; ++y) {
      const bool changed = c.changedLines > 0 && y >= static_cast<int>(c.firstLine);
      EXPECT_EQ(Line(y), changed ? Repeat(1, 4) : Repeat(kOld, 4)) << c.what << ", line " << y;
    }
  }
}

TEST_F(DeltaTest, FliCutShortStopsWith772AndKeepsEarlierLines) {
  const Bytes cuts[] = {
      {0, 0, 2},                                  // header cut
      [] { Bytes d = FliHeader(0, 2); Append(d, {1, 0, Neg(4), 1}); return d; }(),
      [] { Bytes d = FliHeader(0, 2); Append(d, {1, 0, Neg(4), 1, 1, 0, 3, 1, 2}); return d; }(),
  };
  for (const Bytes& data : cuts) {
    Picture(4, 3);
    player.ErrorCode = 0;
    ChunkData(data);
    in.DecodeLCChunk();
    EXPECT_EQ(player.ErrorCode, ZoetraError::Damaged);
    EXPECT_EQ(Line(0), data.size() > 4 ? Repeat(1, 4) : Repeat(kOld, 4));
    EXPECT_TRUE(Untouched(1));
  }
}

// --- DELTA_FLC ---------------------------------------------------------------

TEST_F(DeltaTest, FlcLineCountCountsOnlyLinesWithPackets) {
  Picture(4, 8);
  Bytes d = FlcHeader(1);
  Op(d, Skip(5));
  Op(d, 1);
  Append(d, {0, 2, 1, 2, 3, 4});
  ChunkData(d);
  in.DecodeSS2Chunk();
  for (int y = 0; y < 8; ++y) {
    if (y == 5)
      EXPECT_EQ(Line(y), (Bytes{1, 2, 3, 4}));
    else
      EXPECT_TRUE(Untouched(y)) << "line " << y;
  }
  EXPECT_EQ(in.LineCount, 1);
}

// A delta reports the surface rows from its first drawn line to its last
// (a partial paint shows just those), lines that the surface does not hold
// left out, and leaves the last line's packet count. Surface row r is FLIC
// line height - 1 - r.
TEST_F(DeltaTest, DeltasReportTheRowsTheyDrewAndTheLastLinesPackets) {
  struct Case {
    const char* what;
    bool flc;
    int surfaceHeight;  // of a picture 8 lines high
    Bytes data;
    TRowRange rows;
    int lastPackets;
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
      {"FLI lines 2 to 4", false, 8, fli, {3, 5}, 2},
      {"FLC lines 1 and 5", true, 8, flc, {2, 6}, 2},
      {"FLC lines 0, 3 and 5", true, 8, flcTop, {2, 7}, 1},
      // Rows 6 and 7 (lines 0 and 1) are not in a surface of 6 rows.
      {"FLC lines 0, 3 and 5 on 6 rows", true, 6, flcTop, {2, 4}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture(4, 8);
    in.Surface->Resize(4, c.surfaceHeight);
    in.FrameRows = {};
    in.LinePackets = 99;
    ChunkData(c.data);
    Decode(c.flc);
    EXPECT_EQ(player.ErrorCode, 0);
    EXPECT_EQ(in.FrameRows.Low, c.rows.Low);
    EXPECT_EQ(in.FrameRows.High, c.rows.High);
    EXPECT_EQ(in.LinePackets, c.lastPackets);
  }
}

TEST_F(DeltaTest, FlcSkipThenNoPacketsLeavesThatLineAndGoesOnBelow) {
  Picture(4, 8);
  Bytes d = FlcHeader(2);
  Op(d, Skip(3));
  Op(d, 0);
  Op(d, 1);
  Append(d, {2, 1, 7, 8});
  ChunkData(d);
  in.DecodeSS2Chunk();
  for (int y : {0, 1, 2, 3, 5}) EXPECT_TRUE(Untouched(y)) << "line " << y;
  EXPECT_EQ(Line(4), (Bytes{kOld, kOld, 7, 8}));
}

TEST_F(DeltaTest, FlcWordPacketsCopyAndRepeatPairsLowByteFirst) {
  Picture(16, 2);
  Bytes d = FlcHeader(2);
  Op(d, 1);
  Append(d, {10, 2, 1, 2, 3, 4});
  Op(d, 1);
  Append(d, {10, Neg(2), 7, 8});
  ChunkData(d);
  in.DecodeSS2Chunk();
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
  ChunkData(d);
  in.DecodeSS2Chunk();
  for (int x = 0; x < 300; ++x) {
    ASSERT_EQ(Pixel(x, 0), x < 256 ? (x % 2 ? 6 : 5) : kOld) << "x " << x;
    ASSERT_EQ(Pixel(x, 1), x < 256 ? 9 : kOld) << "x " << x;
  }
}

// A run of pairs cut by the line's end keeps its left byte on an odd end.
TEST_F(DeltaTest, FlcClipsPacketsToTheLine) {
  Picture(7, 2);
  Bytes d = FlcHeader(2);
  Op(d, 2);
  Append(d, {0, Neg(12), 1, 2, 0, 1, 3, 4});
  Op(d, 1);
  Append(d, {5, 3, 5, 6, 7, 8, 9, 10});
  ChunkData(d);
  in.DecodeSS2Chunk();
  EXPECT_EQ(Line(0), (Bytes{1, 2, 1, 2, 1, 2, 1}));
  EXPECT_EQ(RowFill(0), Bytes{kOld});
  EXPECT_EQ(Line(1), (Bytes{kOld, kOld, kOld, kOld, kOld, 5, 6}));
  EXPECT_EQ(player.ErrorCode, 0);
}

// Width 321: packets cover pixels 0 to 319 at most, the opcode gives 320.
TEST_F(DeltaTest, FlcLastPixelLandsOnTheLastColumnHoweverThePacketsEnd) {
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
  ChunkData(d);
  in.DecodeSS2Chunk();
  EXPECT_EQ(Pixel(319, 0), 2);
  EXPECT_EQ(Pixel(320, 0), 0x41);
  EXPECT_EQ(Pixel(2, 1), kOld);
  EXPECT_EQ(Pixel(319, 1), kOld);
  EXPECT_EQ(Pixel(320, 1), 0x42);
  EXPECT_EQ(Pixel(319, 2), kOld);
  EXPECT_EQ(Pixel(320, 2), 0x43);
  EXPECT_EQ(RowFill(2), Repeat(kOld, 3));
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
  ChunkData(d);
  in.DecodeSS2Chunk();
  EXPECT_TRUE(Untouched(0));
  EXPECT_TRUE(Untouched(1));
  EXPECT_EQ(Line(2), (Bytes{kOld, kOld, kOld, kOld, 0x11}));
  EXPECT_TRUE(Untouched(3));
}

// Skips past the bottom end the chunk without an error, also those that a
// 16-bit row would wrap back into the picture.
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
    Picture(4, 4);
    player.ErrorCode = 0;
    Bytes d = FlcHeader(2);
    Op(d, 1);
    Append(d, {0, 2, 1, 1, 1, 1});
    for (unsigned skip : c.skips) Op(d, skip);
    Op(d, 1);
    Append(d, {0, 2, 2, 2, 2, 2});
    ChunkData(d);
    in.DecodeSS2Chunk();
    EXPECT_EQ(player.ErrorCode, 0) << c.what;
    EXPECT_EQ(Line(0), Repeat(1, 4)) << c.what;
    for (int y = 1; y < 4; ++y) EXPECT_TRUE(Untouched(y)) << c.what << ", line " << y;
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
  ChunkData(d);
  in.DecodeSS2Chunk();
  EXPECT_EQ(player.ErrorCode, 0);
  EXPECT_EQ(Line(0), (Bytes{1, 1, 1, 9}));
  EXPECT_EQ(Line(1), (Bytes{1, 1, 1, 9}));
}

TEST_F(DeltaTest, FlcCutShortStopsWith772AndKeepsEarlierLines) {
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
  for (const Bytes& data : {Bytes{1}, firstLine(), opcodeCut, literalCut, pairCut}) {
    Picture(4, 3);
    player.ErrorCode = 0;
    ChunkData(data);
    in.DecodeSS2Chunk();
    EXPECT_EQ(player.ErrorCode, ZoetraError::Damaged) << "data of " << data.size();
    EXPECT_EQ(Line(0), data.size() > 1 ? (Bytes{1, 1, 1, 9}) : Repeat(kOld, 4));
    EXPECT_TRUE(Untouched(1)) << "data of " << data.size();  // no last pixel either
  }
}

}  // namespace

namespace {

using zoetra::flic::Image;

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

}  // namespace

// A line is read without a check a read when all its packets fit in what
// is left of the data, and through the checked reader near the end: with
// the chunk alone in the buffer (its last lines checked) and with plenty
// after it (every line unchecked) every delta draws the same picture, the
// one it was made for, and leaves the cursor at the chunk's end.
TEST_F(DeltaTest, LinesReadWithAndWithoutChecksDrawTheSame) {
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
        const zoetra::flic::Chunk chunk = flc ? zoetra::flic::Chunk::DeltaFlcFrom(before, after)
                                            : zoetra::flic::Chunk::DeltaFliFrom(before, after);
        for (const size_t tail : {size_t{0}, size_t{1} << 20}) {
          SCOPED_TRACE(tail ? "plenty after the chunk" : "the chunk alone");
          Picture(c.width, c.height);
          DecodeOver(before, chunk, flc, tail);
          for (int y = 0; y < c.height; ++y) {
            const auto line = after.pixels.begin() + static_cast<std::ptrdiff_t>(y) * c.width;
            ASSERT_EQ(Line(y), Bytes(line, line + c.width)) << "line " << y;
          }
        }
      }
    }
  }
}

namespace {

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

}  // namespace

// Lines of many short packets draw what packet by packet would, on
// pictures narrower and wider than a line buffer, into surfaces as wide
// as the picture and narrower (then the rest of each row stays).
TEST_F(DeltaTest, LinesOfManyShortPacketsDrawEveryPacketAndNothingElse) {
  struct Case {
    int width, surfaceWidth;
  };
  constexpr int kHeight = 6;
  for (const Case c : {Case{1100, 1100}, Case{1100, 1037}, Case{4301, 4301}, Case{4301, 2070}}) {
    for (const bool flc : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.width << " on " << c.surfaceWidth
                                      << (flc ? " FLC" : " FLI"));
      const Image before = Pattern(c.width, kHeight, 2);
      const Image after = ManyShortPackets(before, static_cast<unsigned>(c.width));
      const zoetra::flic::Chunk chunk = flc ? zoetra::flic::Chunk::DeltaFlcFrom(before, after)
                                          : zoetra::flic::Chunk::DeltaFliFrom(before, after);
      Picture(c.width, kHeight);
      in.Surface->Resize(c.surfaceWidth, kHeight);
      TFlicSurface& s = *in.Surface;
      std::memset(s.Pixels(), kOld, static_cast<size_t>(s.ImageSize()));
      // Data after the chunk, so that every line is read without a check.
      DecodeOver(before, chunk, flc, size_t{1} << 20);
      for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = s.Pixels() + static_cast<std::ptrdiff_t>(kHeight - 1 - y) * s.Stride();
        const auto line = after.pixels.begin() + static_cast<std::ptrdiff_t>(y) * c.width;
        ASSERT_EQ(Bytes(row, row + s.ReadWidth()), Bytes(line, line + s.ReadWidth())) << "line " << y;
        ASSERT_EQ(Bytes(row + s.ReadWidth(), row + s.Stride()), Repeat(kOld, s.Stride() - s.ReadWidth()))
            << "line " << y;
      }
    }
  }
}
