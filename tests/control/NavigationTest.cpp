// Moving through the file in memory: the header reader, frame records in
// file order with the ring wrap over real files (FLC, the FLI layout, a file
// shorter than its header says), and damaged fixtures, which must set 772
// and never leave the walk on the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ControlFixtures.h"
#include "platform/system.h"
#include "tests/support/ZoetraInside.h"

using namespace ctl;

namespace {

// Compares the control's walk through a FLIC file with a second walk made straight from the file's
// bytes. A test writes a file with FlicWriter or takes a sample, opens it, and then pulls frame
// headers and chunks through Inside(z), which reaches the control's internal offsets. Opening
// already consumes frame 1, so expectations start at the record after it, and a record that
// reaches the end of the data leads back to the second frame. The damaged fixtures change one
// size, offset or count at a time. They expect error 772, a frame without chunks, and a next
// offset that still moves on or wraps.
constexpr std::int32_t kInt32Min = -2147483647 - 1;

// Reads the next frame header and its whole chunk walk, and checks both
// against the record found by hand.
void ExpectRecord(TZoetra& z, const Record& r) {
  // NextFrameOffset is checked before the read, because GetNextFrameHeader moves it on to the
  // following record.
  EXPECT_EQ(Inside(z).NextFrameOffset, r.offset);
  Inside(z).GetNextFrameHeader();
  EXPECT_EQ(Inside(z).FrameSize, r.size) << "record at " << r.offset;
  // An ASSERT in a helper leaves only the helper. The caller ExpectFileOrder carries on and makes
  // its own check of the next offset.
  ASSERT_EQ(Inside(z).FrameChunks, r.chunks) << "record at " << r.offset;
  EXPECT_EQ(Inside(z).NextChunkOffset, r.offset + 16);
  // Saved after the header read, when it already names the following record. The chunk walk below
  // has its own offset and must leave this one alone, even when a chunk's size leads elsewhere.
  const std::int32_t next = Inside(z).NextFrameOffset;
  std::vector<std::uint16_t> types;
  for (int i = 0; i < Inside(z).FrameChunks; ++i) {
    ASSERT_TRUE(Inside(z).GetNextChunk()) << "record at " << r.offset << " chunk " << i;
    types.push_back(Inside(z).ChunkType);
  }
  EXPECT_EQ(types, r.types) << "record at " << r.offset;
  EXPECT_EQ(Inside(z).NextFrameOffset, next) << "the chunk walk moved the frame walk";
}

// Walks `reads` frames after Open and expects the records in file order,
// wrapping to `wrapTo` when a record reaches `end`.
void ExpectFileOrder(TZoetra& z, const std::vector<Record>& records, std::int32_t end, std::int32_t wrapTo,
                     int reads) {
  // Gives the index of the record that starts exactly at the offset, or -1 when the control has
  // landed between records.
  auto indexOf = [&](std::int32_t offset) {
    for (std::size_t i = 0; i < records.size(); ++i)
      if (records[i].offset == offset) return static_cast<int>(i);
    return -1;
  };
  auto after = [&](const Record& r) {
    // Added in 64 bits, since an offset plus a size near INT32_MAX would overflow 32. A record
    // that ends exactly at the end wraps as well: with end 1000, a record of 200 bytes at 800
    // gives 1000 and so wrapTo.
    const std::int64_t next = std::int64_t{r.offset} + r.size;
    return next >= end ? wrapTo : static_cast<std::int32_t>(next);
  };
  // records[0] is frame 1, which Open has already read, so the first read made here is the record
  // after it. That is why the trace below counts from k + 2.
  std::int32_t expected = after(records[0]);
  ASSERT_EQ(Inside(z).NextFrameOffset, expected) << "after frame 1";
  for (int k = 0; k < reads; ++k) {
    SCOPED_TRACE("read " + std::to_string(k + 2));
    const int i = indexOf(expected);
    // Must stop here on -1: cast to size_t below, it would index far outside the vector.
    ASSERT_GE(i, 0) << "no record at " << expected;
    ExpectRecord(z, records[static_cast<std::size_t>(i)]);
    expected = after(records[static_cast<std::size_t>(i)]);
    ASSERT_EQ(Inside(z).NextFrameOffset, expected);
  }
}

// --- the header ----------------------------------------------------------------

TEST(Header, GetFlicHeaderReadsTheSevenFieldsAndTestsNone) {
  // A field taken from a wrong offset would show up as 0xCC bytes instead of a plausible zero.
  Bytes header(128, 0xCC);  // every byte not read is junk
  Poke32(header, 0, 0x87654321u);  // negative as 32-bit signed
  header[4] = 0xEF;                // magic: neither FLI nor FLC
  header[5] = 0xBE;
  // Little-endian, low byte first: 0x34, 0x12 is 0x1234, and 0x40, 0x01 on the next line is 64 +
  // 256 = 320.
  header[6] = 0x34, header[7] = 0x12;   // frames
  header[8] = 0x40, header[9] = 0x01;   // width 320
  header[10] = 0xFF, header[11] = 0xFF; // height 65535
  Poke32(header, 16, 0x00020005u);
  // Read as signed 32-bit this is -16. The header reader must hand it on as it stands; judging the
  // offsets is left to the frame walk.
  Poke32(header, 80, 0xFFFFFFF0u);
  Poke32(header, 84, 0x7FFFFFFFu);
  testsupport::TempFile file(header);
  TZoetra z(nullptr);
  // The stream is put in place by hand so that GetFlicHeader runs alone, without the checks and
  // the frame read that Open adds.
  Inside(z).HeaderStream = std::make_unique<TSmartFileStream>(file.path(), platform::fmOpenRead);
  Inside(z).GetFlicHeader();
  Inside(z).HeaderStream.reset();
  EXPECT_EQ(z.GetFlicSize(), static_cast<std::int32_t>(0x87654321u));
  EXPECT_EQ(Inside(z).FlicFrames, 0x1234);
  EXPECT_EQ(Inside(z).FlicWidth, 320);
  EXPECT_EQ(Inside(z).FlicHeight, 65535);
  EXPECT_EQ(Inside(z).DesignSpeed, 0x00020005);
  EXPECT_EQ(z.GetFirstFrameOffset(), -16);
  EXPECT_EQ(z.GetSecondFrameOffset(), 0x7FFFFFFF);
}

// --- real files ------------------------------------------------------------------

struct RealFile {
  const char* name;
  std::int32_t firstFrame;  // where frame 1 is found
  std::int32_t wrapTo;      // where the walk goes after the last record
  bool ringFrame;           // the records are frames 1..N and a ring frame
};

// GoogleTest finds this overload through the parameter's namespace and prints the name in failure
// messages, where it would otherwise dump the struct's raw bytes.
void PrintTo(const RealFile& f, std::ostream* os) { *os << f.name; }

class RealFiles : public ::testing::TestWithParam<RealFile> {};

TEST_P(RealFiles, FrameOffsetsInFileOrderAndTheWrap) {
  const RealFile& c = GetParam();
  const std::string samples = testsupport::SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  const std::string path = samples + "/real/" + c.name;
  const Bytes file = ReadFileBytes(path);
  // A samples directory that lacks this one file is a failure, unlike having no samples directory,
  // which is handled above.
  ASSERT_FALSE(file.empty()) << path << " is missing from the samples";

  TZoetra z(nullptr);
  OpenFile(z, path);
  const auto end = static_cast<std::int32_t>(file.size());
  EXPECT_EQ(z.GetFileSize(), end) << "the buffer holds the bytes the file has";
  // The expected records come from the bytes just read from disk, so the control is not compared
  // with itself.
  const std::vector<Record> records = WalkRecords(file, c.firstFrame, end);
  ASSERT_FALSE(records.empty());
  if (c.ringFrame) {
    // The header counts N frames and leaves out the ring frame, which is stored as one more record
    // and must end exactly at the end of the file.
    EXPECT_EQ(records.size(), std::size_t{z.GetFlicFrames()} + 1);
    EXPECT_EQ(std::int64_t{records.back().offset} + records.back().size, end) << "the ring frame ends the file";
  }
  // Frame 1 is the record at firstFrame.
  EXPECT_EQ(Inside(z).FrameSize, records[0].size);
  EXPECT_EQ(Inside(z).FrameChunks, records[0].chunks);

  // Cleared so that the check after the walk speaks only for the walk. The number of reads, 2 * (N
  // + 1) + 1, goes past two wraps: with N = 4 it is 11 reads over a loop of 4 records, so 4 + 4 +
  // 3. The file with a single frame gives 5 reads, all of the same record.
  z.ErrorCode = 0;
  // Frames 2..N, the ring, the wrap, and a second pass round the ring.
  ExpectFileOrder(z, records, end, c.wrapTo, 2 * (z.GetFlicFrames() + 1) + 1);
  EXPECT_EQ(z.ErrorCode, ZoetraError::None) << "navigation found damage in a sound file";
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
      // GoogleTest accepts only letters, digits and underscores in a parameterized test's name, so
      // "a.fli" becomes "a_fli".
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == '.') ch = '_';
      return n;
    });

TEST(RealFiles, FrameOneRecordsMatchTheHeader) {
  const std::string samples = testsupport::SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  const std::string path = samples + "/real/a.fli";
  const Bytes file = ReadFileBytes(path);
  ASSERT_FALSE(file.empty()) << path << " is missing from the samples";
  // Both offsets must be 0 in this sample, or the test would not reach the case where frame 1 is
  // taken to follow the header and frame 2 to follow frame 1.
  ASSERT_EQ(Peek32(file, 80), 0);
  ASSERT_EQ(Peek32(file, 84), 0);
  TZoetra z(nullptr);
  OpenFile(z, path);
  EXPECT_EQ(Inside(z).FrameSize, Peek32(file, 128));
  EXPECT_EQ(Inside(z).NextFrameOffset, 128 + Peek32(file, 128));
  EXPECT_EQ(z.ErrorCode, ZoetraError::None);
}

// --- fixtures: the walk of sound files ---------------------------------------------

// Opens `bytes` and walks 3 loops' worth of records by hand.
void ExpectFixtureOrder(const Bytes& bytes, std::int32_t first, std::int32_t wrapTo, std::int32_t end) {
  // The temporary file is declared before the control, so the control is destroyed first and has
  // let go of the file when it is removed.
  testsupport::TempFile file(bytes);
  TZoetra z(nullptr);
  OpenFile(z, file.path());
  EXPECT_EQ(z.GetFileSize(), end);
  // `end` is passed in because it can differ from bytes.size(): a header size smaller than the
  // file ends the walk early.
  const std::vector<Record> records = WalkRecords(bytes, first, end);
  ASSERT_FALSE(records.empty());
  z.ErrorCode = 0;
  // Three times the record count goes round more than three times, as frame 1 is not in the loop.
  // Five records give 15 reads over a loop of 4.
  ExpectFileOrder(z, records, end, wrapTo, 3 * static_cast<int>(records.size()));
  EXPECT_EQ(z.ErrorCode, ZoetraError::None);
}

TEST(Fixtures, StandardLayoutWrapsAfterTheRingToFrameTwo) {
  // Four frames and the ring make five records. The ring frame brings back the first picture, so
  // the walk goes on with frame 2, which is FrameOffset(1) as the writer counts from 0.
  FlicWriter w = Animation(8, 4, 4);
  const Bytes bytes = w.Build();
  ExpectFixtureOrder(bytes, 128, static_cast<std::int32_t>(w.FrameOffset(1)),
                     static_cast<std::int32_t>(bytes.size()));
}

TEST(Fixtures, EmptyFramesAndFramesOfAnyTypeWordAreWalked) {
  FlicWriter w(8, 4);
  w.AddImageFrame(Pattern(8, 4), nullptr);
  w.AddFrame(std::vector<Chunk>{});  // 16 bytes, no chunks
  zoetra::flic::Frame odd;
  // The walk goes by size and chunk count and does not look at the type word, so a record of an
  // unusual type is stepped over like the others.
  odd.type = 0x1234;
  odd.chunks = {Chunk::Black(), Chunk::PStamp()};
  w.AddFrame(odd);
  // The last record is only a 16-byte header. It ends exactly at the end of the file, so it must
  // still cause the wrap.
  w.AddFrame(std::vector<Chunk>{});
  const Bytes bytes = w.Build();
  ExpectFixtureOrder(bytes, 128, static_cast<std::int32_t>(w.FrameOffset(1)),
                     static_cast<std::int32_t>(bytes.size()));
}

TEST(Fixtures, BytesAfterTheRingAreWalkedIntoAsFrames) {
  FlicWriter w = Animation(8, 4, 3);
  // Taken before the extra record is appended, so it marks the end of the ring frame and not of
  // the file.
  const std::int32_t ringEnd = static_cast<std::int32_t>(w.Build().size());
  // An empty frame record stored after the ring frame.
  Bytes extra(16, 0);
  Poke32(extra, 0, 16);
  // Bytes 4 and 5 hold the frame type 0xF1FA, low byte first. The chunk count after it stays 0.
  extra[4] = 0xFA, extra[5] = 0xF1;
  w.AppendRaw(extra);
  const Bytes bytes = w.Build();
  testsupport::TempFile file(bytes);
  TZoetra z(nullptr);
  OpenFile(z, file.path());
  for (int i = 1; i <= 3; ++i) Inside(z).GetNextFrameHeader();  // frames 2, 3, ring
  EXPECT_EQ(Inside(z).NextFrameOffset, ringEnd) << "the ring frame ends short of the file: no wrap";
  // This reads the appended record, whose 16 bytes end the file, and only now does the walk return
  // to frame 2.
  Inside(z).GetNextFrameHeader();
  EXPECT_EQ(Inside(z).FrameChunks, 0);
  EXPECT_EQ(Inside(z).NextFrameOffset, w.FrameOffset(1));
  EXPECT_EQ(z.ErrorCode, ZoetraError::None);
}

TEST(Fixtures, FrameOneIsLookedForAtOffset80InBothLayouts) {
  for (std::uint16_t magic : {FliMagic, FlcMagic}) {
    SCOPED_TRACE("magic " + std::to_string(magic));
    // The writer's first record is left out of the expected list. A control that looked for frame
    // 1 at byte 128 would therefore stand on an offset that matches no record.
    FlicWriter w = Animation(8, 4, 4);
    // Frame 1 of the header is the writer's second record.
    w.Magic(magic)
        .FirstFrameOffset(static_cast<std::int32_t>(w.FrameOffset(1)))
        .SecondFrameOffset(static_cast<std::int32_t>(w.FrameOffset(2)));
    const Bytes bytes = w.Build();
    ExpectFixtureOrder(bytes, static_cast<std::int32_t>(w.FrameOffset(1)),
                       static_cast<std::int32_t>(w.FrameOffset(2)), static_cast<std::int32_t>(bytes.size()));
  }
}

TEST(Fixtures, FliLayoutFixture) {
  FlicWriter w(8, 4, /*fliLayout=*/true);
  const std::vector<Rgb> palette = TestPalette();
  for (int k = 0; k < 3; ++k) w.AddImageFrame(Pattern(8, 4, k), k == 0 ? &palette : nullptr);
  w.AddRingFrame();
  const Bytes bytes = w.Build();
  // The writer must really have left both offsets at 0, or this would test the same path as the
  // FLC fixtures.
  ASSERT_EQ(Peek32(bytes, 80), 0);
  ASSERT_EQ(Peek32(bytes, 84), 0);
  ExpectFixtureOrder(bytes, 128, static_cast<std::int32_t>(w.FrameOffset(1)),
                     static_cast<std::int32_t>(bytes.size()));
}

TEST(Fixtures, TheWrapWorksOnAFileShorterThanItsHeaderSays) {
  // The largest value pushes the size past INT32_MAX, so that it is negative when read as signed:
  // a length of 500 would give 2147484147, which reads as -2147483149. The sum is made in unsigned
  // arithmetic, where it is well defined.
  for (std::uint32_t extra : {1u, 1000u, 0x7FFFFFFFu}) {
    SCOPED_TRACE("claims " + std::to_string(extra) + " bytes more");
    FlicWriter w = Animation(8, 4, 3);
    const auto length = static_cast<std::uint32_t>(w.Build().size());
    const Bytes bytes = w.Size(length + extra).Build();
    ExpectFixtureOrder(bytes, 128, static_cast<std::int32_t>(w.FrameOffset(1)), static_cast<std::int32_t>(length));
  }
}

TEST(Fixtures, TheWrapComesAtTheHeaderSizeWhenTheFileIsLonger) {
  FlicWriter w = Animation(8, 4, 3);
  const auto length = static_cast<std::int32_t>(w.Build().size());
  w.AppendRaw(Bytes(64, 0x10));  // would read as a frame of 0x10101010 bytes
  // The header's size excludes the 64 extra bytes, so the ring frame ends the data and the walk
  // must wrap before it reaches them.
  const Bytes bytes = w.Size(static_cast<std::uint32_t>(length)).Build();
  ExpectFixtureOrder(bytes, 128, static_cast<std::int32_t>(w.FrameOffset(1)), length);
}

TEST(Fixtures, AFileOpenedAgainStartsAtFrameOne) {
  FlicWriter w = Animation(8, 4, 3);
  testsupport::TempFile file(w.Build());
  TZoetra z(nullptr);
  OpenFile(z, file.path());
  // The loop holds frames 2, 3 and the ring, so five renders read 2, 3, ring, 2, 3 and leave the
  // walk before the ring. A multiple of three would leave it at frame 2, where a missing reset
  // could not be seen.
  for (int i = 0; i < 5; ++i) z.RenderNextFrame();
  ASSERT_NE(Inside(z).NextFrameOffset, w.FrameOffset(1));
  OpenFile(z, file.path());
  EXPECT_EQ(Inside(z).FrameSize, static_cast<std::int32_t>(w.FrameOffset(1) - w.FrameOffset(0)));
  EXPECT_EQ(Inside(z).NextFrameOffset, w.FrameOffset(1));
}

// --- damaged fixtures: frames -----------------------------------------------------------

TEST(DamagedFrames, AFrameHeaderThatDoesNotFitIsAFrameWithoutChunks) {
  // All three tails are shorter than the 16 bytes of a frame header; 15 is the longest that still
  // does not fit.
  for (std::size_t tail : {std::size_t{1}, std::size_t{6}, std::size_t{15}}) {
    SCOPED_TRACE("tail of " + std::to_string(tail) + " bytes after the ring frame");
    FlicWriter w = Animation(8, 4, 3);
    const auto ringEnd = static_cast<std::int32_t>(w.Build().size());
    w.AppendRaw(Bytes(tail, 0x07));
    testsupport::TempFile file(w.Build());
    TZoetra z(nullptr);
    OpenFile(z, file.path());
    for (int i = 1; i <= 3; ++i) Inside(z).GetNextFrameHeader();  // frames 2, 3, ring
    ASSERT_EQ(Inside(z).NextFrameOffset, ringEnd);
    ASSERT_EQ(z.ErrorCode, ZoetraError::None);
    // Reads the tail. No size can be taken from it, so the walk cannot step past it and returns to
    // frame 2 instead.
    Inside(z).GetNextFrameHeader();
    EXPECT_EQ(Inside(z).FrameChunks, 0);
    EXPECT_EQ(z.ErrorCode, ZoetraError::Damaged);
    EXPECT_EQ(Inside(z).NextFrameOffset, w.FrameOffset(1));
    // And the walk goes on with frame 2.
    Inside(z).GetNextFrameHeader();
    EXPECT_EQ(Inside(z).FrameSize, static_cast<std::int32_t>(w.FrameOffset(2) - w.FrameOffset(1)));
  }
}

TEST(DamagedFrames, AFrameSizeBelow16IsAFrameWithoutChunks) {
  // As signed values all of these are below 16: 0xFFFFFFFF is -1 and 0x80000000 is INT32_MIN. An
  // unsigned comparison would let those two through as huge sizes.
  for (std::uint32_t size : {0u, 1u, 15u, 0xFFFFFFFFu, 0x80000000u}) {
    SCOPED_TRACE("frame size " + std::to_string(static_cast<std::int32_t>(size)));
    FlicWriter w = Animation(8, 4, 4);
    Bytes bytes = w.Build();
    Poke32(bytes, static_cast<std::size_t>(w.FrameOffset(2)), size);  // frame 3
    testsupport::TempFile file(bytes);
    TZoetra z(nullptr);
    OpenFile(z, file.path());
    Inside(z).GetNextFrameHeader();  // frame 2
    ASSERT_EQ(z.ErrorCode, ZoetraError::None);
    ASSERT_EQ(Inside(z).NextFrameOffset, w.FrameOffset(2));
    Inside(z).GetNextFrameHeader();  // frame 3, damaged
    EXPECT_EQ(Inside(z).FrameChunks, 0);
    EXPECT_EQ(z.ErrorCode, ZoetraError::Damaged);
    // With a useless size the next record cannot be found, and adding a size of 0 would keep the
    // walk on this frame for good. It wraps to frame 2, so frame 4 and the ring are not reached.
    EXPECT_EQ(Inside(z).NextFrameOffset, w.FrameOffset(1));
  }
}

TEST(DamagedFrames, FrameOneOutsideTheFile) {
  FlicWriter base = Animation(8, 4, 3);
  const auto length = static_cast<std::int32_t>(base.Build().size());
  // The last two are the edges: `length` is the first byte after the file, and at length - 8 only
  // 8 of a header's 16 bytes remain.
  for (std::int32_t first : {-16, kInt32Min, 1 << 30, length, length - 8}) {
    SCOPED_TRACE("frame 1 at " + std::to_string(first));
    FlicWriter w = Animation(8, 4, 3);
    w.FirstFrameOffset(first);
    testsupport::TempFile file(w.Build());
    Stage stage;
    TZoetra& z = *stage.control;
    OpenFile(z, file.path());
    EXPECT_EQ(Inside(z).FrameChunks, 0);
    EXPECT_EQ(z.ErrorCode, ZoetraError::Damaged);
    EXPECT_EQ(stage.paints, 0);
    // The second frame's offset comes from its own header field, so the walk can go on although
    // frame 1 was not found.
    EXPECT_EQ(Inside(z).NextFrameOffset, w.FrameOffset(1));
  }
}

TEST(DamagedFrames, ASecondFrameOffsetOutsideTheFileNeverReadsThere) {
  for (std::int32_t second : {-1, kInt32Min, 1 << 30, 0x7FFFFFFF}) {
    SCOPED_TRACE("second frame at " + std::to_string(second));
    FlicWriter w = Animation(8, 4, 3);
    w.SecondFrameOffset(second);
    testsupport::TempFile file(w.Build());
    TZoetra z(nullptr);
    OpenFile(z, file.path());
    for (int i = 1; i <= 3; ++i) Inside(z).GetNextFrameHeader();  // frames 2, 3, ring: wraps
    ASSERT_EQ(z.ErrorCode, ZoetraError::None);
    // The wrap has led to the bad offset, and each further read comes back to it. Each must yield
    // a frame without chunks.
    for (int i = 0; i < 3; ++i) {
      Inside(z).GetNextFrameHeader();
      EXPECT_EQ(Inside(z).FrameChunks, 0);
      EXPECT_EQ(z.ErrorCode, ZoetraError::Damaged);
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
  zoetra::flic::Frame f;
  f.chunks = std::move(chunks);
  f.chunkCountOverride = chunkCount;
  w.AddFrame(f);
  w.AppendRaw(tail);
  // The chunks of a frame start after its 16-byte header.
  firstChunk = static_cast<std::size_t>(w.FrameOffset(1)) + 16;
  return w.Build();
}

// Opens the file, reads frame 2's header and `good` chunks that must be
// found, then expects the next GetNextChunk to end the walk with 772.
void ExpectChunkWalkEnds(const Bytes& bytes, int good) {
  testsupport::TempFile file(bytes);
  TZoetra z(nullptr);
  OpenFile(z, file.path());
  Inside(z).GetNextFrameHeader();
  // The header must promise more chunks than the good ones, so that the read which fails below is
  // one the count still allows.
  ASSERT_GT(Inside(z).FrameChunks, good);
  ASSERT_EQ(z.ErrorCode, ZoetraError::None);
  for (int i = 0; i < good; ++i) {
    const std::int32_t at = Inside(z).NextChunkOffset;
    ASSERT_TRUE(Inside(z).GetNextChunk()) << "chunk " << i;
    // A chunk header is 6 bytes, a 32-bit size and a 16-bit type, and the data follows it. A chunk
    // without data may end the file, so the data offset may equal the file size but not pass it.
    EXPECT_EQ(Inside(z).ChunkDataOffset, at + 6);
    EXPECT_GE(Inside(z).ChunkSize, 6);
    EXPECT_LE(Inside(z).ChunkDataOffset, z.GetFileSize());
  }
  EXPECT_FALSE(Inside(z).GetNextChunk());
  EXPECT_EQ(z.ErrorCode, ZoetraError::Damaged);
}

TEST(DamagedChunks, AChunkHeaderThatDoesNotFitEndsTheWalk) {
  // A chunk header needs 6 bytes, so 5 is the longest tail that is still too short.
  for (std::size_t tail : {std::size_t{0}, std::size_t{3}, std::size_t{5}}) {
    SCOPED_TRACE("tail " + std::to_string(tail));
    std::size_t first = 0;
    // Three chunks claimed, one stored, then `tail` bytes: too few for a header.
    const Bytes bytes = LastFrameWith({Chunk::PStamp()}, 3, first, Bytes(tail, 0x22));
    ExpectChunkWalkEnds(bytes, 1);
  }
}

TEST(DamagedChunks, AChunkSizeBelow6EndsTheWalk) {
  // 5 is the largest size that cannot hold the chunk's own header. The last three are negative as
  // signed values; 0xFFFFFFFA is -6, which would move the walk backwards.
  for (std::uint32_t size : {0u, 1u, 5u, 0xFFFFFFFFu, 0xFFFFFFFAu, 0x80000000u}) {
    for (int which : {0, 1}) {
      SCOPED_TRACE("chunk " + std::to_string(which) + " of size " + std::to_string(static_cast<std::int32_t>(size)));
      std::size_t first = 0;
      Bytes bytes = LastFrameWith({Chunk::PStamp(), Chunk::Black(), Chunk::PStamp()}, -1, first);
      std::size_t at = first;
      // Steps over the first chunk by its stored size, which is still intact here. `which` is then
      // also the number of good chunks before the damaged one.
      if (which == 1) at += static_cast<std::size_t>(Peek32(bytes, first));
      Poke32(bytes, at, size);
      ExpectChunkWalkEnds(bytes, which);
    }
  }
}

TEST(DamagedChunks, AChunkSizePastTheFileEndsTheWalkAtTheNextChunk) {
  // The oversized chunk is itself still found, as its header fits; the walk ends at the read after
  // it. Adding 0x7FFFFFFF to its offset would overflow 32 bits, while 100000 only runs past the
  // file.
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
  zoetra::flic::Frame f;
  f.chunks = {Chunk::PStamp()};
  f.chunkCountOverride = 2;
  w.AddFrame(f);
  w.AddFrame({Chunk::Black()});
  testsupport::TempFile file(w.Build());
  TZoetra z(nullptr);
  OpenFile(z, file.path());
  Inside(z).GetNextFrameHeader();
  ASSERT_TRUE(Inside(z).GetNextChunk());
  // Chunk 2 starts where record 3 does, so that record's frame size and type word are read as a
  // chunk's size and type.
  EXPECT_EQ(Inside(z).NextChunkOffset, w.FrameOffset(2));
  ASSERT_TRUE(Inside(z).GetNextChunk());
  EXPECT_EQ(Inside(z).ChunkDataOffset, w.FrameOffset(2) + 6);
  EXPECT_EQ(Inside(z).NextFrameOffset, w.FrameOffset(2));
}

// --- rendering damaged files never loops on the same bytes -------------------------------------

void CutTail(Bytes& b, std::size_t count) { b.erase(b.end() - static_cast<std::ptrdiff_t>(count), b.end()); }

struct Damage {
  const char* name;
  // The bytes arrive already built. An entry either pokes them in place, or changes the writer and
  // must build them again.
  std::function<void(FlicWriter&, Bytes&)> apply;  // on the writer, then on the bytes
  // False leaves 772 unchecked; it does not claim that the code stays clear.
  bool sets772;
};

TEST(DamagedRender, TheFrameWalkAlwaysAdvancesOrWraps) {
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
    // Five records were added, but the fifth is the ring frame and must not be counted in the
    // header.
    w.Frames(4);
  };
  auto frameAt = [](const FlicWriter& w, int i) { return static_cast<std::size_t>(w.FrameOffset(i)); };
  auto pokeFrameSize = [&](int i, std::uint32_t v) {
    return [=](FlicWriter& w, Bytes& b) { Poke32(b, frameAt(w, i), v); };
  };
  auto pokeChunkSize = [&](int chunk, std::uint32_t v) {
    return [=](FlicWriter& w, Bytes& b) {
      // Frame 2 is record 1. Its first chunk lies behind the 16-byte header, and the second is
      // reached through the first one's size.
      std::size_t at = frameAt(w, 1) + 16;
      if (chunk == 1) at += static_cast<std::size_t>(Peek32(b, at));
      Poke32(b, at, v);
    };
  };
  // Each entry damages one thing. A frame size that only runs past the file counts as reaching the
  // end and wraps, as in a file that is one byte short. The chunk count poked at + 6 follows the
  // 4-byte size and 2-byte type of the frame header. The cut in frame 3's header keeps 9 of its 16
  // bytes.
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
    testsupport::TempFile file(bytes);
    TZoetra z(nullptr);
    OpenFile(z, file.path());
    // Damage to frame 1 shows up during Open, before any render, so the code is sampled here as
    // well as after each render.
    bool saw772 = z.ErrorCode == ZoetraError::Damaged;
    // After frame 1 the undamaged loop has four records, so 18 renders go round it four times and
    // two records further.
    const int renders = 3 * 6;
    for (int k = 0; k < renders; ++k) {
      const std::int32_t before = Inside(z).NextFrameOffset;
      z.RenderNextFrame();
      const std::int32_t after = Inside(z).NextFrameOffset;
      saw772 = saw772 || z.ErrorCode == ZoetraError::Damaged;
      // An offset that neither grows nor equals the second frame's would let the walk circle on
      // the same bytes.
      EXPECT_TRUE(after > before || after == z.GetSecondFrameOffset())
          << "render " << k << ": " << before << " -> " << after << " (second frame " << z.GetSecondFrameOffset() << ")";
      // The second frame's offset is accepted even when it lies outside the file, as some entries
      // put it there. Other offsets must lie inside.
      EXPECT_TRUE(after == z.GetSecondFrameOffset() || (after >= 0 && after < z.GetFileSize()))
          << "render " << k << ": next frame at " << after << " of " << z.GetFileSize();
    }
    if (d.sets772) {
      EXPECT_TRUE(saw772) << "no 772 for damage";
    }
    z.Eject();
  }
}

}  // namespace
