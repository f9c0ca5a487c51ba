// FlicDecoder over whole files built in memory: the chunk table, its order
// within a frame, deltas in every later frame, the colours, and BLACK.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/decode/DecodeFixture.h"

namespace decodetest {
namespace {

using zoetra::flic::Chunk;
using zoetra::flic::FlicFrameInfo;
using zoetra::flic::Frame;

// A file held as a reader holds it, its decoder, and a picture buffer of
// the header's size, all 0 as a decoder expects.
class RenderTest : public DecodeBothWays {
 protected:
  void Load(const FlicWriter& writer, std::uint8_t fill = 0) {
    file = std::make_unique<HeldFile>(writer.Build());
    surface = Surface(file->decoder.Width(), file->decoder.Height(), rows, fill);
  }
  FlicFrameInfo Next() { return file->decoder.DecodeFrame(surface.View()); }
  void ExpectPicture(const Image& image, const std::string& where) {
    EXPECT_TRUE(surface.Shows(image)) << where;
  }
  // Every row's padding holds value.
  void ExpectPadding(std::uint8_t value) {
    for (int y = 0; y < surface.Height(); ++y)
      EXPECT_EQ(Padding(y), Repeat(value, surface.Stride() - surface.Width())) << "line " << y;
  }

  std::unique_ptr<HeldFile> file;
};
DECODE_BOTH_WAYS(RenderTest);

// A type that no decoder knows is met and passed over; the frame's other
// chunks are still drawn. In frame 1 it is an unknown first chunk, later a
// chunk not rendered.
TEST_P(RenderTest, UnknownChunkIsMetAndTheFramesOtherChunksAreStillDrawn) {
  const Image first = Pattern(10, 6, 1), second = Pattern(10, 6, 2);
  FlicWriter w(10, 6);
  w.AddFrame({Chunk::Raw(5, {1, 2, 3}), Chunk::ByteRunFrom(first)});
  w.AddFrame({Chunk::DeltaFlcFrom(first, second), Chunk::Raw(0x1234, {})});
  Load(w);
  EXPECT_EQ(Next().issue, FlicIssue::UnknownInFirstFrame);
  ExpectPicture(first, "frame 1 after type 5");
  EXPECT_EQ(Next().issue, FlicIssue::NotRendered);
  ExpectPicture(second, "frame 2 before type 0x1234");
}

// Frame 1 has no picture under it for a delta to change.
TEST_P(RenderTest, DeltaInFrameOneIsNotRendered) {
  for (const bool flc : {false, true}) {
    SCOPED_TRACE(flc ? "DELTA_FLC" : "DELTA_FLI");
    const Image image = Pattern(8, 3, 1);
    FlicWriter w(8, 3);
    w.AddFrame({flc ? Chunk::DeltaFlcFrom(Image(8, 3), image) : Chunk::DeltaFliFrom(Image(8, 3), image)});
    w.AddFrame({flc ? Chunk::DeltaFlcFrom(Image(8, 3), image) : Chunk::DeltaFliFrom(Image(8, 3), image)});
    Load(w);
    const FlicFrameInfo one = Next();
    EXPECT_EQ(one.issue, FlicIssue::NotRendered);
    EXPECT_TRUE(one.lines.Empty());
    ExpectPicture(Image(8, 3), "frame 1");
    const FlicFrameInfo two = Next();
    EXPECT_EQ(two.issue, FlicIssue::None);
    ExpectPicture(image, "frame 2");
  }
}

TEST_P(RenderTest, PostageStampIsPassedOverWithoutAnIssue) {
  const Image image = Pattern(10, 6, 2);
  FlicWriter w(10, 6);
  w.AddFrame({Chunk::PStamp(), Chunk::FliCopy(image)});
  Load(w);
  EXPECT_EQ(Next().issue, FlicIssue::None);
  ExpectPicture(image, "after PSTAMP");
}

TEST_P(RenderTest, BlackClearsBeforeTheDeltaAfterItIsApplied) {
  Image image(9, 5, 0);
  image.at(0, 0) = 7;
  image.at(8, 2) = 9;  // odd width: the last-pixel opcode
  image.at(3, 4) = 4;
  FlicWriter w(9, 5);
  w.AddFrame({Chunk::ByteRunFrom(Pattern(9, 5, 1))});
  w.AddFrame({Chunk::Black(), Chunk::DeltaFlcFrom(Image(9, 5, 0), image)});
  Load(w, kOld);
  Next();
  const FlicFrameInfo info = Next();
  EXPECT_EQ(info.issue, FlicIssue::None);
  ExpectPicture(image, "BLACK then DELTA_FLC");
  ExpectPadding(0);  // BLACK clears whole rows
  EXPECT_EQ(info.lines, (LineRange{0, 4}));
}

// BLACK clears what was drawn since the last clear, and only that: a
// buffer whose lines the decoder never drew keeps them, and a frame tells
// the lines its BLACK cleared.
TEST_P(RenderTest, BlackClearsOnlyTheLinesDrawnSinceTheLastClear) {
  const Image before(6, 5, kOld);
  Image after = before;
  for (int x = 0; x < 6; ++x) after.at(x, 2) = after.at(x, 3) = static_cast<std::uint8_t>(x + 1);
  FlicWriter w(6, 5);
  w.AddFrame({Chunk::PStamp()});
  w.AddFrame({Chunk::Black()});
  w.AddFrame({Chunk::DeltaFliFrom(before, after)});
  w.AddFrame({Chunk::Black()});
  w.AddFrame({Chunk::Black()});
  Load(w, kOld);
  EXPECT_TRUE(Next().lines.Empty());
  const FlicFrameInfo nothingDrawn = Next();
  EXPECT_TRUE(nothingDrawn.lines.Empty());
  EXPECT_EQ(surface.Memory(), Surface(6, 5, rows, kOld).Memory()) << "BLACK with nothing drawn";
  EXPECT_EQ(Next().lines, (LineRange{2, 3}));
  const FlicFrameInfo cleared = Next();
  EXPECT_EQ(cleared.lines, (LineRange{2, 3}));
  for (int y = 0; y < 5; ++y) {
    const bool wasDrawn = y == 2 || y == 3;
    EXPECT_EQ(surface.Row(y), Repeat(wasDrawn ? 0 : kOld, surface.Stride())) << "line " << y;
  }
  EXPECT_TRUE(Next().lines.Empty()) << "a second BLACK finds nothing drawn";
}

TEST_P(RenderTest, ColourChunksSetThePaletteInTheFrameThatHoldsThem) {
  std::vector<Rgb> colours(256);
  for (int i = 0; i < 256; ++i)
    colours[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2), 200};
  FlicWriter w(4, 4);
  w.AddFrame({Chunk::Color256({{0, colours}}), Chunk::Black()});
  w.AddFrame({Chunk::Color64({{3, {{1, 2, 63}}}})});
  w.AddFrame({Chunk::Black()});
  Load(w);
  zoetra::flic::Palette start{};
  start[3] = {9, 9, 9};
  start[4] = {8, 8, 8};
  file->decoder.SetPalette(start);

  zoetra::flic::Palette want{};
  std::copy(colours.begin(), colours.end(), want.begin());
  EXPECT_TRUE(Next().paletteChanged);
  EXPECT_EQ(file->decoder.GetPalette(), want);
  EXPECT_TRUE(Next().paletteChanged);
  want[3] = {4, 8, 252};
  EXPECT_EQ(file->decoder.GetPalette(), want);
  EXPECT_FALSE(Next().paletteChanged);
  EXPECT_EQ(file->decoder.GetPalette(), want);
}

TEST_P(RenderTest, ColoursNotSetStayThoseTheDecoderWasGiven) {
  FlicWriter w(4, 4);
  w.AddFrame({Chunk::Color256({{10, {{1, 2, 3}}}})});
  Load(w);
  zoetra::flic::Palette start;
  for (int i = 0; i < 256; ++i) start[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), 5, 6};
  file->decoder.SetPalette(start);
  EXPECT_EQ(Next().issue, FlicIssue::None);
  zoetra::flic::Palette want = start;
  want[10] = {1, 2, 3};
  EXPECT_EQ(file->decoder.GetPalette(), want);
}

TEST_P(RenderTest, FrameWithoutChunksKeepsThePictureAndMovesOn) {
  const Image image = Pattern(6, 3, 3);
  FlicWriter w(6, 3);
  w.AddFrame({Chunk::FliCopy(image)});
  w.AddFrame(std::vector<Chunk>{});
  w.AddFrame({Chunk::Black()});
  Load(w);
  Next();
  const FlicFrameInfo empty = Next();
  EXPECT_EQ(empty.issue, FlicIssue::None);
  EXPECT_TRUE(empty.lines.Empty());
  ExpectPicture(image, "after the empty frame");
  EXPECT_EQ(Next().offset, w.FrameOffset(2));
}

// Frames 1 to 3, the ring frame (which shows frame 1 again), then frames 2
// and 3: every delta is decoded, in the ring frame and after the wrap too.
TEST_P(RenderTest, DeltasAreDecodedInEveryLaterFrameAndTheRingFrame) {
  for (bool fli : {false, true}) {
    const char* layout = fli ? "FLI" : "FLC";
    const Image frames[] = {Pattern(33, 9, 1), Pattern(33, 9, 4), Pattern(33, 9, 7)};
    FlicWriter w(33, 9, fli);
    for (const Image& f : frames) w.AddImageFrame(f);
    w.AddRingFrame();
    Load(w, kOld);  // frame 1 draws every line
    const int order[] = {0, 1, 2, 0, 1, 2, 0};
    for (int i = 0; i < 7; ++i) {
      const FlicFrameInfo info = Next();
      EXPECT_EQ(info.issue, FlicIssue::None) << layout << " frame " << i + 1;
      ExpectPicture(frames[order[i]], std::string(layout) + " render " + std::to_string(i + 1));
      EXPECT_EQ(info.ring, i == 3 || i == 6) << layout << " render " << i + 1;
    }
    ExpectPadding(kOld);
  }
}

// A frame that claims more chunks than the file holds: the chunks that are
// there are drawn, the walk stops at the end of the file, damaged.
TEST_P(RenderTest, ChunkWalkEndsWhereTheFileEnds) {
  const Image image = Pattern(8, 4, 5);
  Frame frame;
  frame.chunks = {Chunk::FliCopy(image)};
  frame.chunkCountOverride = 5;
  FlicWriter w(8, 4);
  w.AddFrame(frame);
  Load(w);
  EXPECT_EQ(Next().issue, FlicIssue::Damaged);
  ExpectPicture(image, "truncated frame");
}

// BLACK after BLACK, or after small deltas, clears what was drawn: the
// picture is the same as clearing everything each time.
TEST_P(RenderTest, BlackAfterBlackOrAfterSmallDeltasClearsWhatWasDrawn) {
  Image first(9, 6, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) first.at(x, y) = static_cast<std::uint8_t>(1 + x + y);
  Image dot(9, 6, 0);
  dot.at(5, 3) = 42;
  Image otherDot(9, 6, 0);
  otherDot.at(1, 1) = 17;
  FlicWriter w(9, 6);
  w.AddFrame({Chunk::FliCopy(first)});
  std::vector<Chunk> chunks;
  for (int i = 0; i < 2000; ++i) chunks.push_back(Chunk::Black());
  chunks.push_back(Chunk::DeltaFlcFrom(Image(9, 6, 0), dot));
  chunks.push_back(Chunk::Black());
  chunks.push_back(Chunk::DeltaFlcFrom(Image(9, 6, 0), otherDot));
  w.AddFrame(std::move(chunks));
  Load(w);
  Next();
  const FlicFrameInfo info = Next();
  EXPECT_EQ(info.issue, FlicIssue::None);
  EXPECT_EQ(info.lines, (LineRange{0, 5}));
  ExpectPicture(otherDot, "copy; 2000 x BLACK, dot, BLACK, other dot");
  ExpectPadding(0);
}

// 65535 BLACK chunks on a large picture: each clear after the first finds
// nothing drawn, so the frame ends at once instead of clearing 64 MB 65535
// times.
TEST_P(RenderTest, ManyBlackChunksOnALargePictureEnd) {
  constexpr int kSide = 8192;
  // Every line a run of colour 5: 64 runs of 127 and one of 64.
  Bytes lines;
  for (int y = 0; y < kSide; ++y) {
    lines.push_back(0);
    for (int i = 0; i < 64; ++i) Append(lines, {127, 5});
    Append(lines, {64, 5});
  }
  FlicWriter w(kSide, kSide);
  w.AddFrame({Chunk::Raw(zoetra::flic::FlicChunk::ByteRun, lines)});
  w.AddFrame(std::vector<Chunk>(65535, Chunk::Black()));
  Load(w);
  const FlicFrameInfo drawn = Next();
  ASSERT_EQ(drawn.issue, FlicIssue::None);
  ASSERT_EQ(surface.Pixel(kSide - 1, kSide - 1), 5);
  const FlicFrameInfo cleared = Next();
  EXPECT_EQ(cleared.issue, FlicIssue::None);
  EXPECT_EQ(cleared.lines, (LineRange{0, kSide - 1}));
  const Bytes memory = surface.Memory();
  EXPECT_TRUE(std::all_of(memory.begin(), memory.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace decodetest
