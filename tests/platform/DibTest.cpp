// Device-independent bitmaps decoded to 32-bit pixels: 1, 4 and 8 bits a
// pixel, both row orders, the palette bitmap of the control; bitmaps of
// other kinds and bitmaps the bytes do not hold are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ZoetraReg/ZoetraReg.h"
#include "platform/dib.h"

using platform::DecodeDib;
using platform::TBitmapPixels;

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}

// Colour i of the tables below, as it decodes: each entry its own.
std::uint32_t Colour(int index) {
  const auto i = static_cast<std::uint32_t>(index);
  return 0xFF000000u | (i << 16) | ((255 - i) << 8) | (i / 2);
}

// A DIB: the 40-byte header, `colours` entries (Colour(i)), then the rows
// as given, each already padded to 4 bytes.
Bytes Dib(int width, int height, int bits, int colours, const Bytes& rows) {
  const std::size_t table = 40 + static_cast<std::size_t>(colours) * 4;
  Bytes b(table + rows.size());
  Put32(b, 0, 40);
  Put32(b, 4, static_cast<std::uint32_t>(width));
  Put32(b, 8, static_cast<std::uint32_t>(height));
  Put16(b, 12, 1);
  Put16(b, 14, static_cast<std::uint32_t>(bits));
  Put32(b, 32, static_cast<std::uint32_t>(colours));
  for (int i = 0; i < colours; ++i) {
    const std::uint32_t c = Colour(i);
    b[40 + i * 4] = static_cast<std::uint8_t>(c);            // blue
    b[40 + i * 4 + 1] = static_cast<std::uint8_t>(c >> 8);   // green
    b[40 + i * 4 + 2] = static_cast<std::uint8_t>(c >> 16);  // red
  }
  for (std::size_t i = 0; i < rows.size(); ++i) b[table + i] = rows[i];
  return b;
}

TEST(DecodeDib, ReadsEachDepthInEitherRowOrder) {
  struct Case {
    const char* what;
    Bytes dib;
    std::vector<std::vector<int>> indexes;  // expected, top line first
  };
  const Case cases[] = {
      // 1 bit: the leftmost pixel in the high bit; bottom-up rows.
      {"1 bit, bottom-up", Dib(3, 2, 1, 2, {0b01000000, 0, 0, 0, 0b10100000, 0, 0, 0}),
       {{1, 0, 1}, {0, 1, 0}}},
      // 4 bits: two pixels a byte, the left one high; top-down (negative).
      {"4 bits, top-down", Dib(3, -2, 4, 16, {0x12, 0x30, 0, 0, 0xFE, 0xD0, 0, 0}),
       {{1, 2, 3}, {15, 14, 13}}},
      {"8 bits, bottom-up", Dib(2, 2, 8, 256, {7, 8, 0, 0, 200, 255, 0, 0}),
       {{200, 255}, {7, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmapPixels out;
    ASSERT_TRUE(DecodeDib(c.dib, &out));
    ASSERT_EQ(out.height, static_cast<int>(c.indexes.size()));
    ASSERT_EQ(out.width, static_cast<int>(c.indexes[0].size()));
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        EXPECT_EQ(out.at(x, y), Colour(c.indexes[y][x])) << x << "," << y;
  }
}

TEST(DecodeDib, AnIndexPastTheColourTableIsBlack) {
  // Two colours in the table of a 4-bit bitmap; index 5 has none.
  const Bytes dib = Dib(2, 1, 4, 2, {0x15, 0, 0, 0});
  TBitmapPixels out;
  ASSERT_TRUE(DecodeDib(dib, &out));
  EXPECT_EQ(out.at(0, 0), Colour(1));
  EXPECT_EQ(out.at(1, 0), 0xFF000000u);
}

TEST(DecodeDib, TheControlsPaletteBitmap) {
  TBitmapPixels icon;
  ASSERT_TRUE(DecodeDib(ZoetraReg::TZoetraBitmap(), &icon));
  ASSERT_EQ(icon.width, 24);
  ASSERT_EQ(icon.height, 24);
  // Light grey border, black strip, aqua and white frames, top at the top.
  EXPECT_EQ(icon.at(0, 0), 0xFFC0C0C0u);
  EXPECT_EQ(icon.at(23, 23), 0xFFC0C0C0u);
  EXPECT_EQ(icon.at(3, 1), 0xFF000000u);
  EXPECT_EQ(icon.at(7, 3), 0xFF00FFFFu);
  EXPECT_EQ(icon.at(7, 20), 0xFFFFFFFFu);
}

TEST(DecodeDib, RefusesOtherKindsAndBitmapsTheBytesDoNotHold) {
  const Bytes good = Dib(3, 2, 8, 4, Bytes(8, 1));
  struct Case {
    const char* what;
    Bytes dib;
  };
  std::vector<Case> cases;
  auto with = [&](const char* what, auto change) {
    Bytes b = good;
    change(b);
    cases.push_back({what, b});
  };
  with("a row short by one byte", [](Bytes& b) { b.pop_back(); });
  with("no header", [](Bytes& b) { b.resize(39); });
  with("a header size beyond the bytes", [](Bytes& b) { Put32(b, 0, 4000); });
  with("a header size below 40", [](Bytes& b) { Put32(b, 0, 12); });
  with("24 bits", [](Bytes& b) { Put16(b, 14, 24); });
  with("0 bits", [](Bytes& b) { Put16(b, 14, 0); });
  with("run-length compressed", [](Bytes& b) { Put32(b, 16, 1); });
  with("width 0", [](Bytes& b) { Put32(b, 4, 0); });
  with("height 0", [](Bytes& b) { Put32(b, 8, 0); });
  with("a negative width", [](Bytes& b) { Put32(b, 4, 0xFFFFFFFD); });
  with("more colours than the depth has", [](Bytes& b) { Put32(b, 32, 257); });
  with("a colour table past the end", [](Bytes& b) { Put32(b, 32, 256); });
  with("sides past 16384", [](Bytes& b) {
    Put32(b, 4, 20000);
    Put32(b, 8, 1);
  });
  with("a height of -2^31", [](Bytes& b) { Put32(b, 8, 0x80000000u); });

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmapPixels out;
    out.width = 77;
    EXPECT_FALSE(DecodeDib(c.dib, &out));
    EXPECT_EQ(out.width, 77) << "the picture was touched";
  }
  TBitmapPixels out;
  EXPECT_TRUE(DecodeDib(good, &out)) << "the case the others change";
}

}  // namespace
