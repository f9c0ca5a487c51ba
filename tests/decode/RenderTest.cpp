// RenderNextFrame over whole files built in memory: the chunk table, its
// order within a frame, and deltas in every later frame.
#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "tests/decode/DecodeFixture.h"

namespace {

using zoetra::flic::Chunk;
using zoetra::flic::FlicWriter;
using zoetra::flic::Image;
using zoetra::flic::Rgb;

class RenderTest : public DecodeTest {
 protected:
  void ExpectPicture(const Image& image, const std::string& where) {
    for (int y = 0; y < image.height; ++y) {
      const auto begin = image.pixels.begin() + y * image.width;
      ASSERT_EQ(Line(y), Bytes(begin, begin + image.width)) << where << ", line " << y;
    }
  }
  // The colour table of the surface's bitmap, R G B per entry.
  Bytes SurfaceColours() {
    platform::DibView view;
    EXPECT_TRUE(platform::InspectSelectedDib(in.Surface->MemDC(), &view));
    Bytes rgb;
    for (const platform::RGBQUAD& q : view.colours) Append(rgb, {q.rgbRed, q.rgbGreen, q.rgbBlue});
    return rgb;
  }
};

TEST_F(RenderTest, UnknownChunkSets770AndTheFramesOtherChunksAreStillDrawn) {
  const Image image = Pattern(10, 6, 1);
  FlicWriter w(10, 6);
  w.AddFrame({Chunk::Raw(5, {1, 2, 3}), Chunk::ByteRunFrom(image)});
  Load(w, 10, 6);
  player.RenderNextFrame();
  EXPECT_EQ(player.ErrorCode, ZoetraError::ChunkNotRendered);
  ExpectPicture(image, "after type 5");
}

TEST_F(RenderTest, PostageStampIsPassedOverWithoutError) {
  const Image image = Pattern(10, 6, 2);
  FlicWriter w(10, 6);
  w.AddFrame({Chunk::PStamp(), Chunk::FliCopy(image)});
  Load(w, 10, 6);
  player.RenderNextFrame();
  EXPECT_EQ(player.ErrorCode, 0);
  ExpectPicture(image, "after PSTAMP");
}

TEST_F(RenderTest, BlackClearsBeforeTheDeltaAfterItIsApplied) {
  Image image(9, 5, 0);
  image.at(0, 0) = 7;
  image.at(8, 2) = 9;  // odd width: the last-pixel opcode
  image.at(3, 4) = 4;
  FlicWriter w(9, 5);
  w.AddFrame({Chunk::Black(), Chunk::DeltaFlcFrom(Image(9, 5, 0), image)});
  Load(w, 9, 5);
  player.RenderNextFrame();
  ExpectPicture(image, "BLACK then DELTA_FLC");
  for (int y = 0; y < 5; ++y) EXPECT_EQ(RowFill(y), Repeat(0, 3)) << "line " << y;
}

TEST_F(RenderTest, PaletteChunksReachTheSurfaceAtOnce) {
  std::vector<Rgb> colours(256);
  for (int i = 0; i < 256; ++i)
    colours[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2), 200};
  FlicWriter w(4, 4);
  w.AddFrame({Chunk::Color256({{0, colours}}), Chunk::Black()});
  w.AddFrame({Chunk::Color64({{3, {{1, 2, 63}}}})});
  Load(w, 4, 4);

  player.RenderNextFrame();
  Bytes want;
  for (const Rgb& c : colours) Append(want, {c.r, c.g, c.b});
  EXPECT_EQ(SurfaceColours(), want);

  player.RenderNextFrame();
  want[9] = 4;
  want[10] = 8;
  want[11] = 252;
  EXPECT_EQ(SurfaceColours(), want);
  EXPECT_EQ(in.Surface->Palette().LogPalette.palPalEntry[3].peBlue, 252);
  EXPECT_EQ(player.ErrorCode, 0);
}

TEST_F(RenderTest, FrameWithoutChunksKeepsThePictureAndMovesOn) {
  const Image image = Pattern(6, 3, 3);
  FlicWriter w(6, 3);
  w.AddFrame({Chunk::FliCopy(image)});
  w.AddFrame(std::vector<Chunk>{});
  w.AddFrame({Chunk::Black()});
  Load(w, 6, 3);
  player.RenderNextFrame();
  player.RenderNextFrame();
  ExpectPicture(image, "after the empty frame");
  EXPECT_EQ(in.NextFrameOffset, w.FrameOffset(2));
  EXPECT_EQ(player.ErrorCode, 0);
}

// Frames 1 to 3, the ring frame (which shows frame 1 again), then frame 2:
// every delta is decoded, in the ring frame and after the wrap too.
TEST_F(RenderTest, DeltasAreDecodedInEveryLaterFrameAndTheRingFrame) {
  for (bool fli : {false, true}) {
    const Image frames[] = {Pattern(33, 9, 1), Pattern(33, 9, 4), Pattern(33, 9, 7)};
    FlicWriter w(33, 9, fli);
    for (const Image& f : frames) w.AddImageFrame(f);
    w.AddRingFrame();
    Load(w, 33, 9);
    const char* layout = fli ? "FLI" : "FLC";
    const int order[] = {0, 1, 2, 0, 1, 2};
    for (int i = 0; i < 6; ++i) {
      player.RenderNextFrame();
      ExpectPicture(frames[order[i]], std::string(layout) + " render " + std::to_string(i + 1));
    }
    EXPECT_EQ(player.ErrorCode, 0) << layout;
  }
}

// A frame that claims more chunks than the file holds: the chunks that are
// there are drawn, the walk stops at the end of the file with 772.
TEST_F(RenderTest, ChunkWalkEndsWhereTheFileEnds) {
  const Image image = Pattern(8, 4, 5);
  zoetra::flic::Frame frame;
  frame.chunks = {Chunk::FliCopy(image)};
  frame.chunkCountOverride = 5;
  FlicWriter w(8, 4);
  w.AddFrame(frame);
  Load(w, 8, 4);
  player.RenderNextFrame();
  ExpectPicture(image, "truncated frame");
  EXPECT_EQ(player.ErrorCode, ZoetraError::Damaged);
}

}  // namespace

// BLACK clears what was drawn since the last clear, and only that: a frame
// of many BLACK chunks costs no more than its bytes, and the picture is the
// same as clearing everything each time.
TEST_F(RenderTest, BlackAfterBlackOrAfterSmallDeltasClearsWhatWasDrawn) {
  Image first(9, 6, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) first.at(x, y) = static_cast<std::uint8_t>(1 + x + y);
  Image dot(9, 6, 0);
  dot.at(5, 3) = 42;
  Image otherDot(9, 6, 0);
  otherDot.at(1, 1) = 17;
  FlicWriter w(9, 6);
  std::vector<Chunk> chunks = {Chunk::FliCopy(first)};
  for (int i = 0; i < 2000; ++i) chunks.push_back(Chunk::Black());
  chunks.push_back(Chunk::DeltaFlcFrom(Image(9, 6, 0), dot));
  chunks.push_back(Chunk::Black());
  chunks.push_back(Chunk::DeltaFlcFrom(Image(9, 6, 0), otherDot));
  w.AddFrame(std::move(chunks));
  Load(w, 9, 6);
  player.RenderNextFrame();
  EXPECT_EQ(player.ErrorCode, 0);
  ExpectPicture(otherDot, "copy, 2000 x BLACK, dot, BLACK, other dot");
  for (int y = 0; y < 6; ++y) EXPECT_EQ(RowFill(y), Repeat(0, 3)) << "line " << y;
}

// A few hundred kilobytes of BLACK chunks on a large picture: each clear
// after the first finds nothing drawn, so the frame ends at once instead of
// clearing 64 MB 65535 times.
TEST_F(RenderTest, ManyBlackChunksOnALargePictureEnd) {
  FlicWriter w(8192, 8192);
  std::vector<Chunk> chunks(65535, Chunk::Black());
  w.AddFrame(std::move(chunks));
  Load(w, 8192, 8192);
  player.RenderNextFrame();
  EXPECT_EQ(player.ErrorCode, 0);
  EXPECT_EQ(in.Surface->ReadPixel(0, 0), 0);
  EXPECT_EQ(in.Surface->ReadPixel(8191, 8191), 0);
}
