// FlicDecoder's walk through a file's bytes: the header, frame records in
// play order (frame 1, then file order, after the record that ends the
// file the second frame again) over real files (FLC, the FLI layout, a
// file shorter than its header says) and fixtures, Rewind, the records a
// file holds, and damaged fixtures, which must be met as damage and never
// leave the walk on the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/decode/DecodeFixture.h"

namespace decodetest {
namespace {

using zoetra::flic::Chunk;
using zoetra::flic::CountFlicFrameRecords;
using zoetra::flic::FlicChunkHeader;
using zoetra::flic::FlicFrameInfo;
using zoetra::flic::FlicFramesHeld;
using zoetra::flic::FlicHeader;
using zoetra::flic::FlcMagic;
using zoetra::flic::FliMagic;
using zoetra::flic::Frame;

constexpr std::int32_t kInt32Min = -2147483647 - 1;

// One frame begun and its chunk headers read, nothing decoded.
struct Walked {
  FlicFrameInfo frame;
  FlicIssue headerIssue = FlicIssue::None;  // what beginning it met
  std::vector<FlicChunkHeader> chunks;
  FlicIssue chunkIssue = FlicIssue::None;  // what the chunk walk ended with
};

Walked WalkFrame(FlicDecoder& decoder) {
  Walked w;
  decoder.GetNextFrameHeader();
  w.headerIssue = decoder.LastIssue();
  while (decoder.GetNextChunk()) {
    EXPECT_EQ(decoder.LastIssue(), FlicIssue::None);
    w.chunks.push_back(decoder.Chunk());
  }
  w.chunkIssue = decoder.LastIssue();
  w.frame = decoder.Frame();
  return w;
}

// The frame is the record found by hand: its place, and its chunks' types
// and sizes in order, with nothing met.
void ExpectRecord(const Walked& w, const Record& r) {
  EXPECT_EQ(w.frame.offset, r.offset);
  EXPECT_EQ(w.headerIssue, FlicIssue::None) << "record at " << r.offset;
  EXPECT_EQ(w.chunkIssue, FlicIssue::None) << "record at " << r.offset;
  ASSERT_EQ(w.chunks.size(), std::size_t{r.chunks}) << "record at " << r.offset;
  for (std::size_t i = 0; i < w.chunks.size(); ++i) {
    EXPECT_EQ(w.chunks[i].type, r.types[i]) << "record at " << r.offset << " chunk " << i;
    EXPECT_EQ(w.chunks[i].size, r.sizes[i]) << "record at " << r.offset << " chunk " << i;
  }
}

// Walks `frames` frames from frame 1 three ways (chunk headers read, frame
// headers only, frames decoded) and expects the records in file order from
// `first`, wrapping to `wrapTo` after a record that reaches `end`. How the
// chunks are read does not move the frame walk. Decoding meets nothing but
// `firstIssue` in frame 1.
void ExpectPlayOrder(const Bytes& bytes, const std::vector<Record>& records, std::int32_t first,
                     std::int32_t end, std::int32_t wrapTo, int frames,
                     FlicIssue firstIssue = FlicIssue::None) {
  auto indexOf = [&](std::int32_t offset) {
    for (std::size_t i = 0; i < records.size(); ++i)
      if (records[i].offset == offset) return static_cast<int>(i);
    return -1;
  };
  HeldFile chunks(bytes), headers(bytes), decoded(bytes);
  Surface picture(decoded.decoder.Width(), decoded.decoder.Height(), Rows::BottomUp, 0);
  std::int32_t expected = first;
  for (int k = 0; k < frames; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k + 1) + " of play");
    const int i = indexOf(expected);
    ASSERT_GE(i, 0) << "no record at " << expected;
    const Record& r = records[static_cast<std::size_t>(i)];
    const Walked w = WalkFrame(chunks.decoder);
    ExpectRecord(w, r);
    const std::int64_t after = std::int64_t{r.offset} + r.size;
    EXPECT_EQ(w.frame.wraps, after >= end);
    EXPECT_EQ(w.frame.ring, after >= end);
    headers.decoder.GetNextFrameHeader();
    EXPECT_EQ(headers.decoder.Frame().offset, r.offset);
    const FlicFrameInfo info = decoded.decoder.DecodeFrame(picture.View());
    EXPECT_EQ(info.offset, r.offset);
    EXPECT_EQ(info.issue, k == 0 ? firstIssue : FlicIssue::None);
    expected = after >= end ? wrapTo : static_cast<std::int32_t>(after);
  }
}

// --- the header ----------------------------------------------------------------

TEST(Header, ReadsTheFieldsAndTestsNone) {
  Bytes header(128, 0xCC);  // every byte not read is junk
  Poke32(header, 0, 0x87654321u);  // negative as 32-bit signed
  Poke16(header, 4, 0xBEEF);       // magic: neither FLI nor FLC
  Poke16(header, 6, 0x1234);       // frames
  Poke16(header, 8, 320);          // width
  Poke16(header, 10, 0xFFFF);      // height
  Poke16(header, 12, 16);          // depth
  Poke32(header, 16, 0x00020005u);
  Poke32(header, 80, 0xFFFFFFF0u);
  Poke32(header, 84, 0x7FFFFFFFu);
  const HeldBytes held(header);
  const FlicHeader h = zoetra::flic::ReadFlicHeader(held.data(), static_cast<std::size_t>(held.size()));
  EXPECT_EQ(h.size, static_cast<std::int32_t>(0x87654321u));
  EXPECT_EQ(h.magic, 0xBEEF);
  EXPECT_EQ(h.frames, 0x1234);
  EXPECT_EQ(h.width, 320);
  EXPECT_EQ(h.height, 65535);
  EXPECT_EQ(h.depth, 16);
  EXPECT_EQ(h.speed, 0x00020005);
  EXPECT_EQ(h.frame1Offset, -16);
  EXPECT_EQ(h.frame2Offset, 0x7FFFFFFF);

  // The decoder reads the same, and takes the offsets as stored.
  FlicDecoder decoder(held.data(), held.size());
  EXPECT_FALSE(decoder.IsFlic());
  EXPECT_EQ(decoder.Header().size, h.size);
  EXPECT_EQ(decoder.Width(), 320);
  EXPECT_EQ(decoder.Height(), 65535);
  EXPECT_EQ(decoder.Frames(), 0x1234);
  EXPECT_EQ(decoder.FirstFrameOffset(), -16);
  EXPECT_EQ(decoder.SecondFrameOffset(), 0x7FFFFFFF);
  EXPECT_EQ(decoder.FileSize(), 128);
}

// Bytes short of a header read as 0 past their end.
TEST(Header, AShortFileReadsAsZeroPastItsEnd) {
  Bytes bytes = {0x10, 0x00, 0x00, 0x00, 0x12, 0xAF, 0x03, 0x00, 0x40};
  for (std::size_t size = 0; size <= bytes.size(); ++size) {
    SCOPED_TRACE(testing::Message() << size << " bytes");
    const HeldBytes held(bytes.data(), size);
    const FlicHeader h = zoetra::flic::ReadFlicHeader(held.data(), size);
    EXPECT_EQ(h.magic, size >= 6 ? FlcMagic : (size == 5 ? 0x0012 : 0));
    EXPECT_EQ(h.width, size >= 9 ? 0x40 : 0);
    EXPECT_EQ(h.height, 0);
    EXPECT_EQ(h.frame1Offset, 0);
    FlicDecoder decoder(held.data(), held.size());
    EXPECT_FALSE(decoder.IsFlic()) << "no height";
    EXPECT_EQ(decoder.FileSize(), static_cast<std::int32_t>(size));
    // Frames of such bytes are damaged and empty, and the walk stays put.
    Surface picture(1, 1, Rows::BottomUp, kOld);
    for (int k = 0; k < 3; ++k) {
      const FlicFrameInfo info = decoder.DecodeFrame(picture.View());
      EXPECT_EQ(info.issue, FlicIssue::Damaged);
      EXPECT_TRUE(info.lines.Empty());
    }
    EXPECT_EQ(picture.Pixel(0, 0), kOld);
  }
}

// --- real files ------------------------------------------------------------------

struct RealFile {
  const char* name;
  std::int32_t firstFrame;  // where frame 1 is found
  std::int32_t wrapTo;      // where the walk goes after the last record
  bool ringFrame;           // the records are frames 1..N and a ring frame
};

void PrintTo(const RealFile& f, std::ostream* os) { *os << f.name; }

class RealFiles : public ::testing::TestWithParam<RealFile> {};

TEST_P(RealFiles, FrameOffsetsInFileOrderAndTheWrap) {
  const RealFile& c = GetParam();
  const std::string samples = SamplesDir();
  if (samples.empty()) return MissingSamples();
  const std::string path = samples + "/real/" + c.name;
  const Bytes file = ReadFileBytes(path);
  ASSERT_FALSE(file.empty()) << path << " is missing from the samples";

  const HeldFile held(file);
  const auto end = static_cast<std::int32_t>(file.size());
  EXPECT_EQ(held.decoder.FileSize(), end) << "the decoder reads the bytes the file has";
  EXPECT_EQ(held.decoder.FirstFrameOffset(), c.firstFrame);
  EXPECT_EQ(held.decoder.SecondFrameOffset(), c.wrapTo);
  const std::vector<Record> records = WalkRecords(file, c.firstFrame, end);
  ASSERT_FALSE(records.empty());
  if (c.ringFrame) {
    EXPECT_EQ(records.size(), std::size_t{held.decoder.Frames()} + 1);
    EXPECT_EQ(std::int64_t{records.back().offset} + records.back().size, end)
        << "the ring frame ends the file";
  }
  EXPECT_EQ(CountFlicFrameRecords(held.decoder.File(), held.decoder.FileSize(), c.firstFrame),
            static_cast<std::int32_t>(records.size()));
  // Frames 1..N, the ring, the wrap, and a second pass round the ring.
  ExpectPlayOrder(file, records, c.firstFrame, end, c.wrapTo, 2 * (held.decoder.Frames() + 1) + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, RealFiles,
    ::testing::Values(
        // FLC with a prefix chunk before frame 1; offset 84 names frame 2.
        RealFile{"2422.flc", 2906, 6508, true},
        // FLI layout: offsets 80 and 84 hold 0. Frame 1 follows the header,
        // the second frame follows frame 1.
        RealFile{"a.fli", 128, 128 + 6060, true},
        // One frame, no ring, offset 84 holds 0, and the frame's size runs one
        // byte past the file: nothing follows frame 1, so the walk comes back
        // to frame 1 itself.
        RealFile{"hopper.fli", 128, 128, false}),
    [](const ::testing::TestParamInfo<RealFile>& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == '.') ch = '_';
      return n;
    });

TEST(RealFiles, FliFrameOffsetsFollowFromFrameOne) {
  const std::string samples = SamplesDir();
  if (samples.empty()) return MissingSamples();
  const std::string path = samples + "/real/a.fli";
  const Bytes file = ReadFileBytes(path);
  ASSERT_FALSE(file.empty()) << path << " is missing from the samples";
  ASSERT_EQ(Peek32(file, 80), 0);
  ASSERT_EQ(Peek32(file, 84), 0);
  const HeldFile held(file);
  EXPECT_EQ(held.decoder.FirstFrameOffset(), 128);
  EXPECT_EQ(held.decoder.SecondFrameOffset(), 128 + Peek32(file, 128));
}

// --- fixtures: the walk of sound files ---------------------------------------------

// Walks 3 loops' worth of frames of `bytes` and checks them by hand.
void ExpectFixtureOrder(const Bytes& bytes, std::int32_t first, std::int32_t wrapTo, std::int32_t end,
                        FlicIssue firstIssue = FlicIssue::None) {
  const HeldFile held(bytes);
  EXPECT_EQ(held.decoder.FileSize(), end);
  EXPECT_EQ(held.decoder.FirstFrameOffset(), first);
  EXPECT_EQ(held.decoder.SecondFrameOffset(), wrapTo);
  const std::vector<Record> records = WalkRecords(bytes, first, end);
  ASSERT_FALSE(records.empty());
  ExpectPlayOrder(bytes, records, first, end, wrapTo, 3 * static_cast<int>(records.size()) + 1,
                  firstIssue);
}

TEST(Fixtures, StandardLayoutWrapsAfterTheRingToFrameTwo) {
  FlicWriter w = Animation(8, 4, 4);
  const Bytes bytes = w.Build();
  ExpectFixtureOrder(bytes, 128, static_cast<std::int32_t>(w.FrameOffset(1)),
                     static_cast<std::int32_t>(bytes.size()));
}

TEST(Fixtures, EmptyFramesAndFramesOfTheGamesTypeAreWalked) {
  FlicWriter w(8, 4);
  w.AddImageFrame(Pattern(8, 4), nullptr);
  w.AddFrame(std::vector<Chunk>{});  // 16 bytes, no chunks
  Frame odd;
  odd.type = zoetra::flic::FlicRecord::GameFrame;
  odd.chunks = {Chunk::Black(), Chunk::PStamp()};
  w.AddFrame(odd);
  w.AddFrame(std::vector<Chunk>{});
  const Bytes bytes = w.Build();
  ExpectFixtureOrder(bytes, 128, static_cast<std::int32_t>(w.FrameOffset(1)),
                     static_cast<std::int32_t>(bytes.size()));
}

TEST(Fixtures, BytesAfterTheRingAreWalkedIntoAsFrames) {
  FlicWriter w = Animation(8, 4, 3);
  const auto ringEnd = static_cast<std::int32_t>(w.Build().size());
  // An empty frame record stored after the ring frame.
  Bytes extra(16, 0);
  Poke32(extra, 0, 16);
  Poke16(extra, 4, zoetra::flic::FlicFrameType);
  w.AppendRaw(extra);
  HeldFile held(w.Build());
  for (int i = 1; i <= 4; ++i) {
    const Walked frame = WalkFrame(held.decoder);  // frames 1, 2, 3, ring
    EXPECT_FALSE(frame.frame.wraps) << "the ring frame ends short of the file: no wrap";
  }
  const Walked after = WalkFrame(held.decoder);
  EXPECT_EQ(after.frame.offset, ringEnd);
  EXPECT_TRUE(after.chunks.empty());
  EXPECT_EQ(after.headerIssue, FlicIssue::None);
  EXPECT_TRUE(after.frame.wraps);
  EXPECT_EQ(WalkFrame(held.decoder).frame.offset, w.FrameOffset(1));
}

TEST(Fixtures, FrameOneIsLookedForAtOffset80InBothLayouts) {
  for (std::uint16_t magic : {FliMagic, FlcMagic}) {
    SCOPED_TRACE("magic " + std::to_string(magic));
    FlicWriter w = Animation(8, 4, 4);
    // Frame 1 of the header is the writer's second record (a delta, which
    // frame 1 does not render).
    w.Magic(magic)
        .FirstFrameOffset(static_cast<std::int32_t>(w.FrameOffset(1)))
        .SecondFrameOffset(static_cast<std::int32_t>(w.FrameOffset(2)));
    const Bytes bytes = w.Build();
    ExpectFixtureOrder(bytes, static_cast<std::int32_t>(w.FrameOffset(1)),
                       static_cast<std::int32_t>(w.FrameOffset(2)), static_cast<std::int32_t>(bytes.size()),
                       FlicIssue::NotRendered);
  }
}

// The FLI layout keeps 0 in offsets 80 and 84: frame 1 follows the header
// and the second frame follows frame 1.
TEST(Fixtures, FliLayoutFixture) {
  FlicWriter w(8, 4, /*fliLayout=*/true);
  const std::vector<Rgb> palette = TestPalette();
  for (int k = 0; k < 3; ++k) w.AddImageFrame(Pattern(8, 4, k), k == 0 ? &palette : nullptr);
  w.AddRingFrame();
  const Bytes bytes = w.Build();
  ASSERT_EQ(Peek32(bytes, 80), 0);
  ASSERT_EQ(Peek32(bytes, 84), 0);
  ExpectFixtureOrder(bytes, 128, static_cast<std::int32_t>(w.FrameOffset(1)),
                     static_cast<std::int32_t>(bytes.size()));
}

// One frame and no ring in the FLI layout, the frame ending the file or
// claiming a byte more than it has: nothing follows frame 1, so the walk
// comes back to frame 1's record, again and again.
TEST(Fixtures, FliLayoutOfOneFrameComesBackToIt) {
  for (const int extra : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "frame size " << extra << " past the file");
    FlicWriter w(8, 4, /*fliLayout=*/true);
    w.AddImageFrame(Pattern(8, 4, 1));
    Bytes bytes = w.Build();
    Poke32(bytes, 128, static_cast<std::uint32_t>(bytes.size() - 128 + extra));
    HeldFile held(bytes);
    EXPECT_EQ(held.decoder.FirstFrameOffset(), 128);
    EXPECT_EQ(held.decoder.SecondFrameOffset(), 128);
    Surface picture(8, 4, Rows::BottomUp, 0);
    for (int k = 0; k < 4; ++k) {
      const FlicFrameInfo info = held.decoder.DecodeFrame(picture.View());
      EXPECT_EQ(info.offset, 128);
      EXPECT_TRUE(info.wraps);
      EXPECT_EQ(info.issue, FlicIssue::None);
      EXPECT_TRUE(picture.Shows(Pattern(8, 4, 1)));
    }
  }
}

TEST(Fixtures, FrameOffsetsResolveAsTheLayoutSays) {
  FlicWriter w = Animation(8, 4, 2);
  const Bytes bytes = w.Build();
  const HeldBytes held(bytes);
  const auto size = static_cast<std::int32_t>(bytes.size());
  const auto second = static_cast<std::int32_t>(w.FrameOffset(1));
  const auto third = static_cast<std::int32_t>(w.FrameOffset(2));
  struct Case {
    const char* what;
    std::int32_t storedFirst, storedSecond, size;
    std::int32_t first, wrapTo;
  };
  const Case cases[] = {
      {"both stored", 128, third, size, 128, third},
      {"both 0", 0, 0, size, 128, second},
      {"second 0: the record after frame 1", second, 0, size, second, third},
      {"second 0, frame 1 the last record", third, 0, size, third, third},
      {"second 0, frame 1 outside the bytes", 0, 0, 130, 128, 128},
      {"second 0, frame 1 ending the bytes", 0, 0, second, 128, 128},
      {"first stored outside, second 0", 1 << 30, 0, size, 1 << 30, 1 << 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const zoetra::flic::FlicFrameOffsets offsets =
        zoetra::flic::ResolveFlicFrameOffsets(held.data(), c.size, c.storedFirst, c.storedSecond);
    EXPECT_EQ(offsets.first, c.first);
    EXPECT_EQ(offsets.second, c.wrapTo);
  }
}

TEST(Fixtures, TheWrapWorksOnAFileShorterThanItsHeaderSays) {
  for (std::uint32_t extra : {1u, 1000u, 0x7FFFFFFFu}) {
    SCOPED_TRACE("claims " + std::to_string(extra) + " bytes more");
    FlicWriter w = Animation(8, 4, 3);
    const auto length = static_cast<std::uint32_t>(w.Build().size());
    const Bytes bytes = w.Size(length + extra).Build();
    ExpectFixtureOrder(bytes, 128, static_cast<std::int32_t>(w.FrameOffset(1)), static_cast<std::int32_t>(length));
  }
}

// A reader holds the bytes up to the header's size; the walk wraps there.
TEST(Fixtures, TheWrapComesAtTheHeaderSizeWhenTheFileIsLonger) {
  FlicWriter w = Animation(8, 4, 3);
  const auto length = static_cast<std::int32_t>(w.Build().size());
  w.AppendRaw(Bytes(64, 0x10));  // would read as a frame of 0x10101010 bytes
  const Bytes bytes = w.Size(static_cast<std::uint32_t>(length)).Build();
  ExpectFixtureOrder(bytes, 128, static_cast<std::int32_t>(w.FrameOffset(1)), length);
}

// --- Rewind ---------------------------------------------------------------------------

// Back to before frame 1: the next frame is frame 1 again, what was drawn
// is 0 again, the colours stay; play then goes as it went the first time.
TEST(Rewind, StartsAgainAtFrameOne) {
  for (const Rows rows : {Rows::BottomUp, Rows::TopDown}) {
    SCOPED_TRACE(RowsName(rows));
    FlicWriter w = Animation(9, 5, 3);
    HeldFile held(w.Build());
    FlicDecoder& decoder = held.decoder;
    Surface picture(9, 5, rows, 0);
    EXPECT_TRUE(decoder.AtFirstFrame());
    std::vector<FlicFrameInfo> first;
    for (int k = 0; k < 6; ++k) {
      first.push_back(decoder.DecodeFrame(picture.View()));
      EXPECT_FALSE(decoder.AtFirstFrame());
    }
    const zoetra::flic::Palette colours = decoder.GetPalette();
    decoder.Rewind(picture.View());
    EXPECT_TRUE(decoder.AtFirstFrame());
    EXPECT_EQ(picture.Memory(), Surface(9, 5, rows, 0).Memory()) << "what was drawn is 0 again";
    EXPECT_EQ(decoder.GetPalette(), colours);
    for (int k = 0; k < 6; ++k) {
      const FlicFrameInfo again = decoder.DecodeFrame(picture.View());
      EXPECT_EQ(again.offset, first[static_cast<std::size_t>(k)].offset) << "frame " << k + 1;
      EXPECT_EQ(again.lines, first[static_cast<std::size_t>(k)].lines) << "frame " << k + 1;
      EXPECT_EQ(again.issue, FlicIssue::None) << "frame " << k + 1;
      EXPECT_TRUE(picture.Shows(Pattern(9, 5, k % 3))) << "frame " << k + 1;
    }
  }
}

// Rewind clears as BLACK does: only the lines drawn since the last clear.
TEST(Rewind, ClearsOnlyWhatWasDrawn) {
  const Image before(6, 5, kOld);
  Image after = before;
  after.at(1, 3) = 7;
  FlicWriter w(6, 5);
  w.AddFrame({Chunk::PStamp()});
  w.AddFrame({Chunk::DeltaFliFrom(before, after)});
  HeldFile held(w.Build());
  Surface picture(6, 5, Rows::BottomUp, kOld);
  held.decoder.DecodeFrame(picture.View());
  held.decoder.DecodeFrame(picture.View());
  ASSERT_EQ(picture.Pixel(1, 3), 7);
  held.decoder.Rewind(picture.View());
  for (int y = 0; y < 5; ++y)
    EXPECT_EQ(picture.Row(y), Bytes(8, static_cast<std::uint8_t>(y == 3 ? 0 : kOld))) << "line " << y;
  // Nothing drawn since: a second Rewind clears nothing.
  Surface untouched(6, 5, Rows::BottomUp, kOld);
  held.decoder.Rewind(untouched.View());
  EXPECT_EQ(untouched.Memory(), Surface(6, 5, Rows::BottomUp, kOld).Memory());
}

// Rewind in the middle of a frame ends that frame's chunks.
TEST(Rewind, MidFrameEndsTheFramesChunks) {
  const Image image = Pattern(8, 4, 2);
  FlicWriter w(8, 4);
  w.AddFrame({Chunk::PStamp(), Chunk::FliCopy(image), Chunk::Black()});
  w.AddFrame({Chunk::Black()});
  HeldFile held(w.Build());
  FlicDecoder& decoder = held.decoder;
  Surface picture(8, 4, Rows::BottomUp, 0);
  decoder.GetNextFrameHeader();
  ASSERT_TRUE(decoder.GetNextChunk());
  ASSERT_TRUE(decoder.GetNextChunk());
  decoder.ApplyChunk(picture.View());
  ASSERT_TRUE(picture.Shows(image));
  decoder.Rewind(picture.View());
  EXPECT_FALSE(decoder.GetNextChunk()) << "the rest of the frame is not read";
  EXPECT_EQ(decoder.LastIssue(), FlicIssue::None);
  EXPECT_TRUE(picture.Shows(Image(8, 4)));
  const FlicFrameInfo one = decoder.DecodeFrame(picture.View());
  EXPECT_EQ(one.offset, 128);
  EXPECT_TRUE(picture.Shows(Image(8, 4))) << "frame 1 whole: its BLACK after the copy";
  EXPECT_EQ(one.lines, (LineRange{0, 3}));
}

// --- the records a file holds ------------------------------------------------------

TEST(FrameRecords, CountedInFileOrderUpToTheFirstThatIsNotWhole) {
  const FlicWriter base = Animation(8, 4, 3);  // 4 records: 3 frames and the ring
  const Bytes good = base.Build();
  Bytes empty(16, 0);
  Poke32(empty, 0, 16);
  Poke16(empty, 4, zoetra::flic::FlicFrameType);
  Bytes table = empty;
  Poke16(table, 4, zoetra::flic::FlicRecord::SegmentTable);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    std::int32_t first;
    std::int32_t records;
  };
  const Case cases[] = {
      {"a sound file", [](Bytes&) {}, 128, 4},
      {"a segment table after the ring", [&](Bytes& b) { Append(b, table); }, 128, 4},
      {"a segment table, then an empty frame", [&](Bytes& b) { Append(b, table); Append(b, empty); }, 128, 5},
      {"a tail short of a header", [](Bytes& b) { b.resize(b.size() + 15, 7); }, 128, 4},
      {"an empty record after the ring", [&](Bytes& b) { Append(b, empty); }, 128, 5},
      {"from the second record", [](Bytes&) {}, static_cast<std::int32_t>(base.FrameOffset(1)), 3},
      {"the ring cut in its header", [&](Bytes& b) { b.resize(static_cast<std::size_t>(base.FrameOffset(3)) + 8); }, 128, 3},
      {"the ring cut after its header", [&](Bytes& b) { b.resize(static_cast<std::size_t>(base.FrameOffset(3)) + 16); }, 128, 4},
      {"frame 3 of size 0", [&](Bytes& b) { Poke32(b, static_cast<std::size_t>(base.FrameOffset(2)), 0); }, 128, 3},
      {"frame 3 of size -1", [&](Bytes& b) { Poke32(b, static_cast<std::size_t>(base.FrameOffset(2)), 0xFFFFFFFFu); }, 128, 3},
      {"frame 2 of size 2^31 - 16", [&](Bytes& b) { Poke32(b, static_cast<std::size_t>(base.FrameOffset(1)), 0x7FFFFFF0u); }, 128, 2},
      {"frame 1 before the file", [](Bytes&) {}, -16, 0},
      {"frame 1 at the file's end", [&](Bytes&) {}, static_cast<std::int32_t>(good.size()), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = good;
    c.damage(bytes);
    const HeldBytes held(bytes);
    EXPECT_EQ(CountFlicFrameRecords(held.data(), static_cast<std::int32_t>(held.size()), c.first),
              c.records);
  }
  EXPECT_EQ(CountFlicFrameRecords(nullptr, 0, 128), 0);
}

// The frames a file holds: the header's count, unless fewer records follow
// frame 1; then the records up to the last, taken for the ring frame.
TEST(FrameRecords, FramesHeldAreTheHeadersOrTheRecordsBeforeTheRing) {
  struct Case {
    std::uint16_t frames;
    std::int32_t records;
    std::int32_t held;
  };
  const Case cases[] = {
      {3, 4, 3},       // three frames and the ring
      {3, 3, 3},       // no ring frame
      {1, 1, 1},       // a still picture
      {65535, 28, 27}, // a header that claims far more
      {5, 2, 1},
      {5, 1, 1},       // at least one frame
      {5, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FlicFramesHeld(c.frames, c.records), c.held)
        << c.frames << " frames, " << c.records << " records";
  }
  // The same through a file whose header claims 65535 frames of 3.
  FlicWriter w = Animation(8, 4, 3);
  const HeldFile held(w.Frames(65535).Build());
  const std::int32_t records = CountFlicFrameRecords(held.decoder.File(), held.decoder.FileSize(),
                                                     held.decoder.FirstFrameOffset());
  EXPECT_EQ(FlicFramesHeld(held.decoder.Frames(), records), 3);
}

// --- damaged fixtures: frames -----------------------------------------------------------

TEST(DamagedFrames, AFrameHeaderThatDoesNotFitIsAFrameWithoutChunks) {
  for (std::size_t tail : {std::size_t{1}, std::size_t{6}, std::size_t{15}}) {
    SCOPED_TRACE("tail of " + std::to_string(tail) + " bytes after the ring frame");
    FlicWriter w = Animation(8, 4, 3);
    const auto ringEnd = static_cast<std::int32_t>(w.Build().size());
    w.AppendRaw(Bytes(tail, 0x07));
    HeldFile held(w.Build());
    for (int i = 1; i <= 4; ++i) {  // frames 1, 2, 3, ring
      const Walked frame = WalkFrame(held.decoder);
      ASSERT_EQ(frame.frame.issue, FlicIssue::None);
      ASSERT_FALSE(frame.frame.wraps);
    }
    const Walked damaged = WalkFrame(held.decoder);
    EXPECT_EQ(damaged.frame.offset, ringEnd);
    EXPECT_EQ(damaged.headerIssue, FlicIssue::Damaged);
    EXPECT_TRUE(damaged.chunks.empty());
    EXPECT_EQ(damaged.frame.issue, FlicIssue::Damaged);
    EXPECT_TRUE(damaged.frame.wraps);
    // And the walk goes on with frame 2.
    const Walked two = WalkFrame(held.decoder);
    EXPECT_EQ(two.frame.offset, w.FrameOffset(1));
    EXPECT_EQ(two.frame.issue, FlicIssue::None);
    EXPECT_FALSE(two.chunks.empty());
  }
}

TEST(DamagedFrames, AFrameSizeBelow16IsAFrameWithoutChunks) {
  for (std::uint32_t size : {0u, 1u, 15u, 0xFFFFFFFFu, 0x80000000u}) {
    SCOPED_TRACE("frame size " + std::to_string(static_cast<std::int32_t>(size)));
    FlicWriter w = Animation(8, 4, 4);
    Bytes bytes = w.Build();
    Poke32(bytes, static_cast<std::size_t>(w.FrameOffset(2)), size);  // frame 3
    HeldFile held(bytes);
    for (int i = 1; i <= 2; ++i) ASSERT_EQ(WalkFrame(held.decoder).frame.issue, FlicIssue::None);
    const Walked damaged = WalkFrame(held.decoder);
    EXPECT_EQ(damaged.frame.offset, w.FrameOffset(2));
    EXPECT_EQ(damaged.headerIssue, FlicIssue::Damaged);
    EXPECT_TRUE(damaged.chunks.empty());
    EXPECT_TRUE(damaged.frame.wraps);
    EXPECT_FALSE(damaged.frame.ring);
    EXPECT_EQ(WalkFrame(held.decoder).frame.offset, w.FrameOffset(1));
  }
}

TEST(DamagedFrames, FrameOneOutsideTheFile) {
  const auto length = static_cast<std::int32_t>(Animation(8, 4, 3).Build().size());
  for (std::int32_t first : {-16, kInt32Min, 1 << 30, length, length - 8}) {
    SCOPED_TRACE("frame 1 at " + std::to_string(first));
    FlicWriter w = Animation(8, 4, 3);
    w.FirstFrameOffset(first);
    HeldFile held(w.Build());
    Surface picture(8, 4, Rows::BottomUp, 0);
    const FlicFrameInfo one = held.decoder.DecodeFrame(picture.View());
    EXPECT_EQ(one.offset, first);
    EXPECT_EQ(one.issue, FlicIssue::Damaged);
    EXPECT_TRUE(one.lines.Empty());
    EXPECT_FALSE(one.paletteChanged);
    EXPECT_TRUE(picture.Shows(Image(8, 4)));
    EXPECT_EQ(held.decoder.DecodeFrame(picture.View()).offset, w.FrameOffset(1));
  }
}

TEST(DamagedFrames, ASecondFrameOffsetOutsideTheFileNeverReadsThere) {
  for (std::int32_t second : {-1, kInt32Min, 1 << 30, 0x7FFFFFFF}) {
    SCOPED_TRACE("second frame at " + std::to_string(second));
    FlicWriter w = Animation(8, 4, 3);
    w.SecondFrameOffset(second);
    HeldFile held(w.Build());
    for (int i = 1; i <= 4; ++i) {  // frames 1, 2, 3, ring: wraps
      ASSERT_EQ(WalkFrame(held.decoder).frame.issue, FlicIssue::None);
    }
    for (int i = 0; i < 3; ++i) {
      const Walked frame = WalkFrame(held.decoder);
      EXPECT_EQ(frame.frame.offset, second);
      EXPECT_TRUE(frame.chunks.empty());
      EXPECT_EQ(frame.headerIssue, FlicIssue::Damaged);
    }
  }
}

// --- damaged fixtures: chunks -------------------------------------------------------------

// Frames 1 (the picture) and 2, the last record of the file, whose chunks
// are given; returns the file, with the offset of frame 2's first chunk.
Bytes LastFrameWith(std::vector<Chunk> chunks, std::int64_t chunkCount, std::size_t& firstChunk,
                    const Bytes& tail = {}) {
  FlicWriter w(8, 4);
  w.AddImageFrame(Pattern(8, 4), nullptr);
  Frame f;
  f.chunks = std::move(chunks);
  f.chunkCountOverride = chunkCount;
  w.AddFrame(f);
  w.AppendRaw(tail);
  firstChunk = static_cast<std::size_t>(w.FrameOffset(1)) + 16;
  return w.Build();
}

// Walks to frame 2 and reads `good` chunks that must be found, then
// expects the next GetNextChunk to end the walk, damaged.
void ExpectChunkWalkEnds(const Bytes& bytes, int good) {
  HeldFile held(bytes);
  FlicDecoder& decoder = held.decoder;
  ASSERT_EQ(WalkFrame(decoder).frame.issue, FlicIssue::None);
  decoder.GetNextFrameHeader();
  ASSERT_EQ(decoder.LastIssue(), FlicIssue::None);
  for (int i = 0; i < good; ++i) {
    ASSERT_TRUE(decoder.GetNextChunk()) << "chunk " << i;
    EXPECT_GE(decoder.Chunk().size, 6);
  }
  EXPECT_FALSE(decoder.GetNextChunk());
  EXPECT_EQ(decoder.LastIssue(), FlicIssue::Damaged);
  EXPECT_EQ(decoder.Frame().issue, FlicIssue::Damaged);
  EXPECT_FALSE(decoder.GetNextChunk()) << "the walk stays ended";
}

TEST(DamagedChunks, AChunkHeaderThatDoesNotFitEndsTheWalk) {
  for (std::size_t tail : {std::size_t{0}, std::size_t{3}, std::size_t{5}}) {
    SCOPED_TRACE("tail " + std::to_string(tail));
    std::size_t first = 0;
    // Three chunks claimed, one stored, then `tail` bytes: too few for a header.
    const Bytes bytes = LastFrameWith({Chunk::PStamp()}, 3, first, Bytes(tail, 0x22));
    ExpectChunkWalkEnds(bytes, 1);
  }
}

TEST(DamagedChunks, AChunkSizeBelow6EndsTheWalk) {
  for (std::uint32_t size : {0u, 1u, 5u, 0xFFFFFFFFu, 0xFFFFFFFAu, 0x80000000u}) {
    for (int which : {0, 1}) {
      SCOPED_TRACE("chunk " + std::to_string(which) + " of size " + std::to_string(static_cast<std::int32_t>(size)));
      std::size_t first = 0;
      Bytes bytes = LastFrameWith({Chunk::PStamp(), Chunk::Black(), Chunk::PStamp()}, -1, first);
      std::size_t at = first;
      if (which == 1) at += static_cast<std::size_t>(Peek32(bytes, first));
      Poke32(bytes, at, size);
      ExpectChunkWalkEnds(bytes, which);
    }
  }
}

TEST(DamagedChunks, AChunkSizePastTheFileEndsTheWalkAtTheNextChunk) {
  for (std::uint32_t size : {0x7FFFFFFFu, 0x7FFFFFF0u, 100000u}) {
    SCOPED_TRACE("size " + std::to_string(size));
    std::size_t first = 0;
    Bytes bytes = LastFrameWith({Chunk::PStamp(), Chunk::Black()}, -1, first);
    Poke32(bytes, first, size);
    ExpectChunkWalkEnds(bytes, 1);
  }
}

TEST(DamagedChunks, ChunksAreWalkedBySizeAloneAcrossTheFrameEnd) {
  // Frame 2 claims two chunks but holds one; the second is read from the
  // bytes of the next record, which is inside the file, so it is found.
  FlicWriter w(8, 4);
  w.AddImageFrame(Pattern(8, 4), nullptr);
  Frame f;
  f.chunks = {Chunk::PStamp()};
  f.chunkCountOverride = 2;
  w.AddFrame(f);
  w.AddFrame({Chunk::Black()});
  const Bytes bytes = w.Build();
  HeldFile held(bytes);
  FlicDecoder& decoder = held.decoder;
  Surface picture(8, 4, Rows::BottomUp, 0);
  decoder.DecodeFrame(picture.View());
  decoder.GetNextFrameHeader();
  ASSERT_TRUE(decoder.GetNextChunk());
  ASSERT_TRUE(decoder.GetNextChunk());
  // Frame 3's record header, read as a chunk's.
  EXPECT_EQ(decoder.Chunk().size, Peek32(bytes, static_cast<std::size_t>(w.FrameOffset(2))));
  EXPECT_EQ(decoder.Chunk().type, zoetra::flic::FlicFrameType);
  decoder.ApplyChunk(picture.View());
  EXPECT_EQ(decoder.LastIssue(), FlicIssue::NotRendered);
  EXPECT_FALSE(decoder.GetNextChunk());
  EXPECT_EQ(decoder.DecodeFrame(picture.View()).offset, w.FrameOffset(2));
}

// --- decoding damaged files never loops on the same bytes -------------------------------------

void CutTail(Bytes& b, std::size_t count) { b.erase(b.end() - static_cast<std::ptrdiff_t>(count), b.end()); }

struct Damage {
  const char* name;
  std::function<void(FlicWriter&, Bytes&)> apply;  // on the writer, then on the bytes
  bool damaged;  // some frame meets damage
};

TEST(DamagedDecode, TheFrameWalkAlwaysAdvancesOrWraps) {
  // Frames 1..4 and a ring: frame i (0-based) is at FrameOffset(i); frame 2
  // holds two chunks (PSTAMP, DELTA_FLC) so that chunk damage has a
  // follower.
  auto build = [](FlicWriter& w) {
    const std::vector<Rgb> palette = TestPalette();
    w.AddImageFrame(Pattern(8, 4, 0), &palette);
    w.AddFrame({Chunk::PStamp(), Chunk::DeltaFlcFrom(Pattern(8, 4, 0), Pattern(8, 4, 1))});
    w.AddFrame({Chunk::DeltaFlcFrom(Pattern(8, 4, 1), Pattern(8, 4, 2))});
    w.AddFrame({Chunk::DeltaFlcFrom(Pattern(8, 4, 2), Pattern(8, 4, 3))});
    w.AddFrame({Chunk::DeltaFlcFrom(Pattern(8, 4, 3), Pattern(8, 4, 0))});
    w.Frames(4);
  };
  auto frameAt = [](const FlicWriter& w, int i) { return static_cast<std::size_t>(w.FrameOffset(i)); };
  auto pokeFrameSize = [&](int i, std::uint32_t v) {
    return [=](FlicWriter& w, Bytes& b) { Poke32(b, frameAt(w, i), v); };
  };
  auto pokeChunkSize = [&](int chunk, std::uint32_t v) {
    return [=](FlicWriter& w, Bytes& b) {
      std::size_t at = frameAt(w, 1) + 16;
      if (chunk == 1) at += static_cast<std::size_t>(Peek32(b, at));
      Poke32(b, at, v);
    };
  };
  const Damage damages[] = {
      {"tail after the ring", [](FlicWriter& w, Bytes& b) { w.AppendRaw(Bytes(10, 3)); b = w.Build(); }, true},
      {"frame 3 size 8", pokeFrameSize(2, 8), true},
      {"frame 3 size 0", pokeFrameSize(2, 0), true},
      {"frame 2 size -1", pokeFrameSize(1, 0xFFFFFFFFu), true},
      {"frame 2 size 0x7FFFFFF0", pokeFrameSize(1, 0x7FFFFFF0u), false},
      {"ring size 0x80000000", pokeFrameSize(4, 0x80000000u), true},
      {"chunk size 0", pokeChunkSize(0, 0), true},
      {"chunk size 3", pokeChunkSize(0, 3), true},
      {"second chunk size -6", pokeChunkSize(1, 0xFFFFFFFAu), true},
      {"chunk size 0x7FFFFFFF", pokeChunkSize(0, 0x7FFFFFFFu), true},
      {"chunk size INT32_MIN", pokeChunkSize(0, 0x80000000u), true},
      {"too many chunks", [&](FlicWriter& w, Bytes& b) { Poke32(b, frameAt(w, 3) + 6, 0xFFFF); }, false},
      {"second frame offset -1", [](FlicWriter& w, Bytes& b) { b = w.SecondFrameOffset(-1).Build(); }, true},
      {"second frame offset 2^30", [](FlicWriter& w, Bytes& b) { b = w.SecondFrameOffset(1 << 30).Build(); }, true},
      {"second frame offset mid-record",
       [&](FlicWriter& w, Bytes& b) { b = w.SecondFrameOffset(static_cast<std::int32_t>(frameAt(w, 1) + 3)).Build(); },
       false},
      {"first frame offset -16", [](FlicWriter& w, Bytes& b) { b = w.FirstFrameOffset(-16).Build(); }, true},
      {"cut in the ring frame", [](FlicWriter&, Bytes& b) { CutTail(b, 7); }, false},
      {"cut in frame 3 header", [&](FlicWriter& w, Bytes& b) { CutTail(b, b.size() - (frameAt(w, 2) + 9)); }, true},
      {"claims 2.7 GB, cut", [](FlicWriter& w, Bytes& b) {
         b = w.Size(2700000000u).Build();
         CutTail(b, 20);
       }, false},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    FlicWriter w(8, 4);
    build(w);
    Bytes bytes = w.Build();
    d.apply(w, bytes);
    HeldFile held(bytes);
    const FlicDecoder& decoder = held.decoder;
    Surface picture(8, 4, Rows::BottomUp, 0);
    const std::int32_t second = decoder.SecondFrameOffset();
    bool damaged = false;
    std::int64_t before = 0;
    for (int k = 0; k < 3 * 6 + 1; ++k) {
      const FlicFrameInfo info = held.decoder.DecodeFrame(picture.View());
      damaged = damaged || info.issue == FlicIssue::Damaged;
      if (k == 0) {
        EXPECT_EQ(info.offset, decoder.FirstFrameOffset());
      } else {
        EXPECT_TRUE(info.offset > before || info.offset == second)
            << "frame " << k + 1 << ": " << before << " -> " << info.offset << " (second frame " << second << ")";
        EXPECT_TRUE(info.offset == second || (info.offset >= 0 && info.offset < decoder.FileSize()))
            << "frame " << k + 1 << " at " << info.offset << " of " << decoder.FileSize();
      }
      before = info.offset;
    }
    if (d.damaged) {
      EXPECT_TRUE(damaged) << "no damage met";
    }
  }
}

}  // namespace
}  // namespace decodetest
