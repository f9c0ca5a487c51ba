// COLOR_256 and COLOR_64 chunks into the palette.
#include <gtest/gtest.h>

#include <initializer_list>

#include "tests/decode/DecodeFixture.h"

namespace decodetest {
namespace {

using zoetra::flic::DecodePalette;
using zoetra::flic::DecodePalette256;
using zoetra::flic::Palette;

class PaletteTest : public ::testing::Test {
 protected:
  // A palette whose every entry is known.
  void SetUp() override {
    for (int i = 0; i < 256; ++i) palette[static_cast<std::size_t>(i)] = Marked(i);
  }
  static Rgb Marked(int i) {
    return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 0x55};
  }
  const Rgb& Entry(int i) const { return palette[static_cast<std::size_t>(i)]; }
  void ExpectMarked(int i) const { EXPECT_EQ(Entry(i), Marked(i)) << "entry " << i; }
  void ExpectEntry(int i, int r, int g, int b) const {
    const Rgb want{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                   static_cast<std::uint8_t>(b)};
    EXPECT_EQ(Entry(i), want) << "entry " << i;
  }
  // The data alone in its block, as COLOR_256 or COLOR_64.
  FlicIssue Decode256(const Bytes& data) {
    const HeldBytes held(data);
    return DecodePalette256(held.data(), held.size(), palette);
  }
  FlicIssue Decode64(const Bytes& data) {
    const HeldBytes held(data);
    return DecodePalette(held.data(), held.size(), palette);
  }
  // Packet count, then each packet's skip, count byte and colours.
  static Bytes Chunk(std::initializer_list<Bytes> packets) {
    Bytes d;
    Word(d, static_cast<unsigned>(packets.size()));
    for (const Bytes& p : packets) Append(d, p);
    return d;
  }

  Palette palette{};
};

TEST_F(PaletteTest, CountZeroPacketReplacesAll256Entries) {
  Bytes packet = {0, 0};
  for (int i = 0; i < 256; ++i) Append(packet, {static_cast<std::uint8_t>(i), 1, 2});
  EXPECT_EQ(Decode256(Chunk({packet})), FlicIssue::None);
  for (int i = 0; i < 256; ++i) ExpectEntry(i, i, 1, 2);
}

// The header gives the skip first, then the count; a count byte of 0 after
// a skip still asks for 256 colours, and those that fit are kept.
TEST_F(PaletteTest, CountZeroAfterASkipKeepsTheColoursThatFit) {
  Bytes packet = {7, 0};
  for (int i = 7; i < 256; ++i) Append(packet, {static_cast<std::uint8_t>(i), 9, 3});
  EXPECT_EQ(Decode256(Chunk({packet, {3, 9}})), FlicIssue::None);
  for (int i = 0; i < 7; ++i) ExpectMarked(i);
  for (int i = 7; i < 256; ++i) ExpectEntry(i, i, 9, 3);
}

TEST_F(PaletteTest, SkipsAddUpAcrossPacketsAndOtherEntriesStay) {
  EXPECT_EQ(Decode256(Chunk({{2, 3, 10, 11, 12, 20, 21, 22, 30, 31, 32}, {1, 1, 40, 41, 42}})),
            FlicIssue::None);
  ExpectEntry(2, 10, 11, 12);
  ExpectEntry(3, 20, 21, 22);
  ExpectEntry(4, 30, 31, 32);
  ExpectEntry(6, 40, 41, 42);
  for (int i : {0, 1, 5, 7, 255}) ExpectMarked(i);
}

TEST_F(PaletteTest, PacketCountZeroChangesNothing) {
  EXPECT_EQ(Decode256({0, 0, 0, 5, 1, 2, 3}), FlicIssue::None);  // the packet after is not read
  for (int i = 0; i < 256; ++i) ExpectMarked(i);
  EXPECT_EQ(Decode64({0, 0}), FlicIssue::None);
  for (int i = 0; i < 256; ++i) ExpectMarked(i);
}

struct ComponentCase {
  std::uint8_t stored;
  std::uint8_t color256;
  std::uint8_t color64;
};

// COLOR_64's components are shifted left by 2 and cut to 8 bits.
TEST_F(PaletteTest, Color64ShiftsComponentsAndColor256StoresThemAsRead) {
  const ComponentCase cases[] = {
      {0, 0, 0}, {1, 1, 4}, {63, 63, 252}, {64, 64, 0}, {255, 255, 252}, {128, 128, 0}};
  for (const ComponentCase& c : cases) {
    const Bytes data = Chunk({{0, 1, c.stored, c.stored, c.stored}});
    EXPECT_EQ(Decode256(data), FlicIssue::None);
    ExpectEntry(0, c.color256, c.color256, c.color256);
    EXPECT_EQ(Decode64(data), FlicIssue::None);
    ExpectEntry(0, c.color64, c.color64, c.color64);
  }
  // Each component on its own.
  EXPECT_EQ(Decode64(Chunk({{5, 1, 1, 2, 63}})), FlicIssue::None);
  ExpectEntry(5, 4, 8, 252);
}

// Colours past entry 255 are dropped and the chunk ends there, without an
// issue: the next packet (which would restart at 0 after a 16-bit wrap) is
// not applied, and the dropped colours need not be in the data.
TEST_F(PaletteTest, EntriesPast255AreDroppedAndEndTheChunk) {
  Bytes first = {250, 10};
  for (int i = 0; i < 6; ++i) Append(first, {1, 2, 3});
  EXPECT_EQ(Decode64(Chunk({first, {0, 1, 9, 9, 9}})), FlicIssue::None);
  for (int i = 250; i < 256; ++i) ExpectEntry(i, 4, 8, 12);
  for (int i = 0; i < 250; ++i) ExpectMarked(i);
}

TEST_F(PaletteTest, SkipPastThePaletteWritesNothing) {
  EXPECT_EQ(Decode256(Chunk({{200, 1, 1, 1, 1}, {100, 1, 2, 2, 2}})), FlicIssue::None);
  ExpectEntry(200, 1, 1, 1);
  for (int i = 0; i < 256; ++i)
    if (i != 200) ExpectMarked(i);
}

TEST_F(PaletteTest, TruncatedDataIsDamagedAndEarlierPacketsStay) {
  struct Case {
    const char* what;
    Bytes data;
    bool firstPacketKept;
  };
  const Case cases[] = {
      {"no data", {}, false},
      {"packet count cut", {1}, false},
      {"first header cut", {1, 0, 0}, false},
      {"first colours cut", {1, 0, 0, 2, 10, 20, 30, 40}, false},
      {"second header cut", {2, 0, 0, 1, 10, 20, 30, 5}, true},
      {"second colours cut", {2, 0, 0, 1, 10, 20, 30, 0, 2, 1, 2, 3, 4, 5}, true},
  };
  for (const bool color64 : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (color64 ? " (COLOR_64)" : " (COLOR_256)"));
      SetUp();
      EXPECT_EQ(color64 ? Decode64(c.data) : Decode256(c.data), FlicIssue::Damaged);
      const int shift = color64 ? 2 : 0;
      if (c.firstPacketKept) ExpectEntry(0, 10 << shift, 20 << shift, 30 << shift);
      for (int i = c.firstPacketKept ? 1 : 0; i < 256; ++i) ExpectMarked(i);
    }
  }
}

}  // namespace
}  // namespace decodetest
