// COLOR_256 and COLOR_64 chunks into the palette store.
#include <gtest/gtest.h>

#include "tests/decode/DecodeFixture.h"

namespace {

// Feeds hand-built palette chunks to the two palette decoders and checks which entries of the
// store change and which stay. SetUp gives each entry a pattern of its own with flags 0x77, while
// a decoded entry ends with flags 0, so a write shows in peFlags even where the colours happen to
// match. Tests build packets with Chunk or as raw bytes, hand them to ChunkData, run a decoder,
// then compare with ExpectEntry or ExpectMarked.
class PaletteTest : public DecodeTest {
 protected:
  void SetUp() override {
    // A store whose every byte is known, flags included.
    for (int i = 0; i < 256; ++i) Entry(i) = Marked(i);
  }
  platform::PALETTEENTRY& Entry(int i) { return in.FlicPalette->LogPalette.palPalEntry[i]; }
  static platform::PALETTEENTRY Marked(int i) {
    return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 0x55, 0x77};
  }
  void ExpectMarked(int i) {
    EXPECT_EQ(Entry(i).peRed, Marked(i).peRed) << "entry " << i;
    EXPECT_EQ(Entry(i).peGreen, Marked(i).peGreen) << "entry " << i;
    EXPECT_EQ(Entry(i).peBlue, Marked(i).peBlue) << "entry " << i;
    EXPECT_EQ(Entry(i).peFlags, Marked(i).peFlags) << "entry " << i;
  }
  void ExpectEntry(int i, int r, int g, int b) {
    EXPECT_EQ(Entry(i).peRed, r) << "entry " << i;
    EXPECT_EQ(Entry(i).peGreen, g) << "entry " << i;
    EXPECT_EQ(Entry(i).peBlue, b) << "entry " << i;
    EXPECT_EQ(Entry(i).peFlags, 0) << "entry " << i;
  }
  // Packet count, then each packet's skip, count byte and colours.
  static Bytes Chunk(std::initializer_list<Bytes> packets) {
    Bytes d;
    // The count is taken from the list, so it fits the packets given; tests that need it to
    // disagree with the data write raw bytes.
    Word(d, static_cast<unsigned>(packets.size()));
    for (const Bytes& p : packets) Append(d, p);
    return d;
  }
};

TEST_F(PaletteTest, CountZeroPacketReplacesAll256Entries) {
  Bytes packet = {0, 0};
  for (int i = 0; i < 256; ++i) Append(packet, {static_cast<std::uint8_t>(i), 1, 2});
  ChunkData(Chunk({packet}));
  in.DecodePalette256();
  for (int i = 0; i < 256; ++i) ExpectEntry(i, i, 1, 2);
  EXPECT_EQ(player.ErrorCode, 0);
}

TEST_F(PaletteTest, SkipsAddUpAcrossPacketsAndOtherEntriesKeepAllFourBytes) {
  // Skip 2 and three colours fill entries 2 to 4 and leave the position at 5. The next skip of 1
  // counts from there, so entry 5 stays and entry 6 is written.
  ChunkData(Chunk({{2, 3, 10, 11, 12, 20, 21, 22, 30, 31, 32}, {1, 1, 40, 41, 42}}));
  in.DecodePalette256();
  ExpectEntry(2, 10, 11, 12);
  ExpectEntry(3, 20, 21, 22);
  ExpectEntry(4, 30, 31, 32);
  ExpectEntry(6, 40, 41, 42);
  for (int i : {0, 1, 5, 7, 255}) ExpectMarked(i);
  EXPECT_EQ(player.ErrorCode, 0);
}

TEST_F(PaletteTest, PacketCountZeroChangesNothing) {
  ChunkData({0, 0, 0, 5, 1, 2, 3});  // the packet after count 0 is not read
  in.DecodePalette256();
  for (int i = 0; i < 256; ++i) ExpectMarked(i);
  EXPECT_EQ(player.ErrorCode, 0);
}

struct ComponentCase {
  std::uint8_t stored;
  std::uint8_t color256;
  std::uint8_t color64;
};

TEST_F(PaletteTest, Color64ShiftsComponentsAndColor256StoresThemAsRead) {
  // The shift by two keeps only eight bits: 64 * 4 = 256 gives 0, and 255 * 4 = 1020 gives 252.
  const ComponentCase cases[] = {
      {0, 0, 0}, {1, 1, 4}, {63, 63, 252}, {64, 64, 0}, {255, 255, 252}, {128, 128, 0}};
  for (const ComponentCase& c : cases) {
    ChunkData(Chunk({{0, 1, c.stored, c.stored, c.stored}}));
    in.DecodePalette256();
    ExpectEntry(0, c.color256, c.color256, c.color256);
    in.DecodePalette();
    ExpectEntry(0, c.color64, c.color64, c.color64);
  }
}

TEST_F(PaletteTest, HeaderReaderTakesCountZeroFor256) {
  ChunkData({7, 0, 3, 9});
  // The header reader works from ByteCursor, so the cursor is placed first; two headers of two
  // bytes move it by 4.
  in.ByteCursor = in.ChunkDataOffset;
  in.GetPalPacketHeader();
  EXPECT_EQ(in.PacketSkip, 7);
  EXPECT_EQ(in.PacketCount, 256);
  in.GetPalPacketHeader();
  EXPECT_EQ(in.PacketSkip, 3);
  EXPECT_EQ(in.PacketCount, 9);
  EXPECT_EQ(in.ByteCursor, in.ChunkDataOffset + 4);
}

// Colours past entry 255 are dropped and the chunk ends there, without an
// error: the next packet (which would restart at 0 after a 16-bit wrap) is
// not applied, and the dropped colours need not be in the file.
TEST_F(PaletteTest, EntriesPast255AreDroppedAndEndTheChunk) {
  Bytes first = {250, 10};
  for (int i = 0; i < 6; ++i) Append(first, {1, 2, 3});
  ChunkData(Chunk({first, {0, 1, 9, 9, 9}}));
  in.DecodePalette();
  for (int i = 250; i < 256; ++i) ExpectEntry(i, 4, 8, 12);
  for (int i = 0; i < 250; ++i) ExpectMarked(i);
  EXPECT_EQ(player.ErrorCode, 0);
}

TEST_F(PaletteTest, SkipPastTheStoreWritesNothing) {
  // The second packet would start at 201 + 100 = 301; cut to eight bits that would be entry 45,
  // which must stay as it was.
  ChunkData(Chunk({{200, 1, 1, 1, 1}, {100, 1, 2, 2, 2}}));
  in.DecodePalette256();
  ExpectEntry(200, 1, 1, 1);
  for (int i = 0; i < 256; ++i)
    if (i != 200) ExpectMarked(i);
  EXPECT_EQ(player.ErrorCode, 0);
}

TEST_F(PaletteTest, TruncatedDataStopsWith772AndEarlierPacketsStay) {
  struct Case {
    const char* what;
    Bytes data;
  };
  const Case cases[] = {
      {"no packet count", {1}},
      {"second header cut", {2, 0, 0, 1, 10, 20, 30, 5}},
      {"second colours cut", {2, 0, 0, 1, 10, 20, 30, 0, 2, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    // The case before may have written entry 0 and has set the error, so both are put back.
    SetUp();
    player.ErrorCode = 0;
    ChunkData(c.data);
    in.DecodePalette256();
    EXPECT_EQ(player.ErrorCode, ZoetraError::Damaged) << c.what;
    // Only the one-byte case has no whole packet. In the last case the second packet needs six
    // colour bytes and has five, and even its complete first colour is not written.
    const int firstUntouched = c.data.size() > 2 ? 1 : 0;
    if (firstUntouched == 1) ExpectEntry(0, 10, 20, 30);
    for (int i = firstUntouched; i < 256; ++i) ExpectMarked(i);
  }
}

}  // namespace
