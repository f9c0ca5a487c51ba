// What the decoders tell of the damage they meet beside their issue: the
// bytes a chunk's data took, and drawing clipped at the picture's edges
// (FlicChunkRead); and a frame's `damaged`, which a reader that skips the
// packet-level check relies on to say the damage when a frame meets it.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "flic/Check.h"
#include "tests/decode/DecodeFixture.h"

namespace decodetest {
namespace {

using zoetra::flic::CheckFlicFile;
using zoetra::flic::Chunk;
using zoetra::flic::DecodeBRUNChunk;
using zoetra::flic::DecodeLCChunk;
using zoetra::flic::DecodePalette256;
using zoetra::flic::DecodeSS2Chunk;
using zoetra::flic::FlicCheckDepth;
using zoetra::flic::FlicChunkRead;
using zoetra::flic::FlicFrameInfo;
using zoetra::flic::FlicReport;
using zoetra::flic::Palette;

class ChunkReadTest : public DecodeTest {};

// A DELTA_FLI line of `packets` one-pixel literals two pixels apart, the
// last at pixel `last`.
Bytes FliLine(int packets, int last) {
  Bytes d;
  d.push_back(static_cast<std::uint8_t>(packets));
  const int start = last - 2 * (packets - 1);
  for (int p = 0; p < packets; ++p) Append(d, {static_cast<std::uint8_t>(p == 0 ? start : 1), 1, 7});
  return d;
}

TEST_F(ChunkReadTest, SaysWhatWasClippedAtThePicturesEdgesAndWhatItRead) {
  struct Case {
    const char* name;
    ImageDecoder decode;
    Bytes data;
    bool clipped;
    int unread = 0;  // bytes at the end that the decoder had no need of
  };
  const auto fli = [](unsigned first, unsigned count, const Bytes& lines) {
    Bytes d;
    Word(d, first);
    Word(d, count);
    Append(d, lines);
    return d;
  };
  const auto flc = [](std::vector<unsigned> words, const Bytes& rest) {
    Bytes d;
    for (unsigned w : words) Word(d, w);
    Append(d, rest);
    return d;
  };
  // 10 x 4 pictures. BYTE_RUN lines of 10 pixels, or 12.
  Bytes run10;
  Bytes run12;
  for (int y = 0; y < 4; ++y) {
    Append(run10, {1, 10, 3});
    Append(run12, {1, 12, 3});
  }
  const Case cases[] = {
      {"BYTE_RUN inside", &DecodeBRUNChunk, run10, false},
      {"BYTE_RUN past the right edge", &DecodeBRUNChunk, run12, true},
      {"DELTA_FLI inside", &DecodeLCChunk, fli(1, 2, Bytes{1, 0, 2, 5, 5, 1, 9, 1, 4}), false},
      // The second line lies below: its packet count is never read.
      {"DELTA_FLI past the bottom", &DecodeLCChunk, fli(3, 2, Bytes{0, 0}), true, 1},
      {"DELTA_FLI packet past the right edge", &DecodeLCChunk, fli(0, 1, Bytes{1, 8, 3, 1, 2, 3}),
       true},
      {"DELTA_FLI packet to the right edge", &DecodeLCChunk, fli(0, 1, Bytes{1, 7, 3, 1, 2, 3}),
       false},
      {"DELTA_FLC inside", &DecodeSS2Chunk, flc({1, 1}, Bytes{0, 0xFB, 4, 5}), false},
      {"DELTA_FLC pairs past the right edge", &DecodeSS2Chunk, flc({1, 1}, Bytes{4, 0xFC, 4, 5}),
       true},
      {"DELTA_FLC line below the picture", &DecodeSS2Chunk, flc({1, 0xFFF0}, Bytes{}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture(10, 4);
    EXPECT_EQ(Decode(c.decode, c.data), FlicIssue::None);
    EXPECT_EQ(read.clipped, c.clipped);
    EXPECT_EQ(read.used, static_cast<std::int64_t>(c.data.size()) - c.unread);
  }
}

// Lines of 64 packets or more go through the line buffer: their last
// packet is checked as the others' are.
TEST_F(ChunkReadTest, ALineOfManyPacketsIsCheckedAtItsEnd) {
  for (const int last : {199, 200}) {
    SCOPED_TRACE("the last packet at pixel " + std::to_string(last));
    Picture(200, 2);
    Bytes d;
    Word(d, 0);
    Word(d, 1);
    Append(d, FliLine(80, last));
    EXPECT_EQ(Decode(&DecodeLCChunk, d), FlicIssue::None);
    EXPECT_EQ(read.clipped, last >= 200);
    EXPECT_EQ(Pixel(199, 0), last == 199 ? 7 : kOld);
  }
}

TEST_F(ChunkReadTest, AColourPastEntry255IsClipped) {
  for (const bool past : {false, true}) {
    Bytes d;
    Word(d, 1);
    Append(d, {static_cast<std::uint8_t>(past ? 255 : 254), 2, 1, 2, 3, 4, 5, 6});
    const HeldBytes held(d);
    Palette colours{};
    FlicChunkRead got;
    EXPECT_EQ(DecodePalette256(held.data(), held.size(), colours, &got), FlicIssue::None);
    EXPECT_EQ(got.clipped, past);
    EXPECT_EQ(colours[255], (past ? Rgb{1, 2, 3} : Rgb{4, 5, 6}));
  }
}

// Damage that drawing can read through: data that ends early, and the
// bytes a chunk's counts take from beyond its own end.
TEST_F(ChunkReadTest, TellsTheBytesReadWhereTheDataEnds) {
  Picture(10, 4);
  const Bytes cut{1, 10, 3, 1, 10};  // a second line's run without its value
  EXPECT_EQ(Decode(&DecodeBRUNChunk, cut), FlicIssue::Damaged);
  EXPECT_EQ(read.used, 5) << "up to the value that is not there";
}

// A chunk whose counts take bytes from beyond its own end reads on into
// the next (as readers of the format do); the frame met damage all the
// same, which the checking pass names, though ErrorCode's issue is none.
TEST(FrameDamage, ACountThatTakesTheNextChunksBytesIsDamage) {
  for (const bool shortened : {false, true}) {
    SCOPED_TRACE(shortened ? "one byte short" : "whole");
    FlicWriter w(10, 4);
    w.AddImageFrame(Pattern(10, 4, 1), nullptr);
    // Without its last byte, the run reads the next chunk's first.
    Chunk run = Chunk::ByteRunFrom(Pattern(10, 4, 2));
    if (shortened) run.data.pop_back();
    w.AddFrame({run, Chunk::PStamp()});
    w.Frames(1);  // the second record is the ring frame
    const Bytes bytes = w.Build();
    const HeldBytes held(bytes);
    FlicDecoder decoder(held.data(), held.size());
    Image picture(10, 4);
    EXPECT_FALSE(decoder.DecodeFrame(picture.View()).damaged);
    const FlicFrameInfo& second = decoder.DecodeFrame(picture.View());
    EXPECT_EQ(second.issue, FlicIssue::None);
    EXPECT_EQ(second.damaged, shortened);
    const FlicReport report = CheckFlicFile(held.data(), static_cast<std::size_t>(held.size()));
    EXPECT_EQ(report.Damaged(), shortened);
  }
}

// Frames decoded in file order meet the damage the checking pass names of
// their records, and no other: a mutated file whose records are sound
// (so that the walk of records said nothing) has its damaged frames told
// by the decoder alone.
TEST(FrameDamage, TheDecoderMeetsWhatThePacketCheckNames) {
  FlicWriter w = Animation(24, 10, 5);
  const Bytes good = w.Build();
  std::mt19937 random(20270102);
  int mutated = 0;
  int withDamage = 0;
  for (int round = 0; round < 600; ++round) {
    Bytes bytes = good;
    const int flips = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < flips; ++i) {
      const std::size_t at = 128 + random() % (bytes.size() - 128);
      bytes[at] = static_cast<std::uint8_t>(random());
    }
    const HeldBytes held(bytes);
    const std::size_t size = static_cast<std::size_t>(held.size());
    const FlicReport records = CheckFlicFile(held.data(), size, FlicCheckDepth::Records);
    if (!records.isFlic || records.Damaged()) continue;
    ++mutated;
    const FlicReport packets = CheckFlicFile(held.data(), size);
    std::set<int> named;
    for (const int frame : packets.damageFrames) named.insert(frame);
    withDamage += !named.empty();
    ASSERT_EQ(named.count(0), 0u) << "the records are sound";

    FlicDecoder decoder(held.data(), held.size());
    Image picture(decoder.Width(), decoder.Height());
    std::set<int> met;
    for (std::size_t record = 1; record <= packets.records.size(); ++record) {
      const FlicFrameInfo& info = decoder.DecodeFrame(picture.View());
      ASSERT_EQ(info.offset, packets.records[record - 1].offset) << "file order";
      if (info.damaged) met.insert(static_cast<int>(record));
    }
    EXPECT_EQ(met, named) << "round " << round;
  }
  EXPECT_GT(mutated, 100) << "the mutations must leave records sound often enough";
  EXPECT_GT(withDamage, 20) << "and damage their packets often enough";
}

}  // namespace
}  // namespace decodetest
