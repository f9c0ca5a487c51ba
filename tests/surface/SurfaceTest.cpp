// TFlicSurface: geometry, the bitmap it keeps in its device context, pixel
// access inside and outside the buffer, and sizes that give no bitmap.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Zoetra/FlicSurface.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/system.h"
#include "platform/windows.h"

using namespace platform;

namespace {

class Surface : public ::testing::Test {
 protected:
  // Taking the messages empties the list, so one left by an earlier test cannot be counted in this
  // one.
  void SetUp() override { TakeShownMessages(); }
};

// ImageSize covers whole strides, so comparisons of this copy include the row fill.
std::vector<std::uint8_t> Bytes(const TFlicSurface& s) {
  return {s.Pixels(), s.Pixels() + s.ImageSize()};
}

void Fill(TFlicSurface& s, std::uint8_t v) { std::memset(s.Pixels(), v, static_cast<size_t>(s.ImageSize())); }

// The DIB in MemDC is the surface's bitmap, of its size, with its memory:
// what a BitBlt from MemDC copies is the surface's pixels, bottom-up rows
// Stride() apart, through its colour table, up to its size and no further.
void ExpectSelectedDibMatches(TFlicSurface& s) {
  const int width = s.ReadWidth();
  const int height = s.ReadHeight();
  // Only pixels are written, not the row fill. Each row starts 7 higher than the one before, so
  // swapped or misaligned rows show.
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x) s.Pixels()[row * s.Stride() + x] = static_cast<std::uint8_t>(row * 7 + x);
  RGBQUAD table[256];
  ASSERT_EQ(GetDIBColorTable(s.MemDC(), 0, 256, table), 256u);
  // Two pixels larger each way than the surface, which leaves a margin where a copy that runs too
  // far shows.
  TForm form(nullptr, width + 2, height + 2);
  const HDC dc = GetDC(form.Handle());
  const std::uint32_t kBackground = 0x00ABCDEF;
  Framebuffer fb;
  ASSERT_TRUE(GetFramebuffer(form.Handle(), &fb));
  for (int y = 0; y < fb.height; ++y)
    for (int x = 0; x < fb.width; ++x) fb.pixels[y * fb.pitch + x] = kBackground;
  ASSERT_TRUE(BitBlt(dc, 0, 0, width + 2, height + 2, s.MemDC(), 0, 0, SRCCOPY));
  ReleaseDC(form.Handle(), dc);
  ASSERT_TRUE(GetFramebuffer(form.Handle(), &fb));
  int wrong = 0;
  for (int y = 0; y < height + 2; ++y) {
    for (int x = 0; x < width + 2; ++x) {
      std::uint32_t want = kBackground;
      if (x < width && y < height) {
        // Screen rows run top-down and the buffer bottom-up: at height 3, screen row 0 reads
        // buffer row 2.
        const RGBQUAD& c = table[s.Pixels()[(height - 1 - y) * s.Stride() + x]];
        want = (std::uint32_t{c.rgbRed} << 16) | (std::uint32_t{c.rgbGreen} << 8) | c.rgbBlue;
      }
      // Mismatches are counted, so a bad copy gives one failure instead of one for each pixel.
      wrong += fb.pixels[y * fb.pitch + x] != want;
    }
  }
  EXPECT_EQ(wrong, 0);
  // Leaves the surface zeroed: a caller that needs its pixels must read them before this check.
  std::memset(s.Pixels(), 0, static_cast<std::size_t>(s.ImageSize()));
}

TEST_F(Surface, StrideAndImageSize) {
  struct Case {
    int width, height, stride, imageSize;
  } cases[] = {{1, 3, 4, 12}, {4, 3, 4, 12}, {5, 3, 8, 24}, {320, 3, 320, 960}, {4, 4, 4, 16}, {321, 2, 324, 648}};
  // Rows are padded to a multiple of 4 bytes: width 5 gives stride 8 and 8 * 3 = 24 bytes, width
  // 321 gives 324 and 324 * 2 = 648.
  for (const Case& c : cases) {
    TFlicSurface s(c.width, c.height);
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(s.ReadWidth(), c.width);
    EXPECT_EQ(s.ReadHeight(), c.height);
    EXPECT_EQ(s.Stride(), c.stride);
    EXPECT_EQ(s.ImageSize(), c.imageSize);
    ASSERT_NE(s.Pixels(), nullptr);
    ExpectSelectedDibMatches(s);
  }
}

TEST_F(Surface, BitmapHeader) {
  TFlicSurface s(7, 9);
  const BITMAPINFOHEADER& h = s.BitmapInfo().bmiHeader;
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 7);
  // A positive height means rows stored bottom-up, the order the pixel tests rely on.
  EXPECT_EQ(h.biHeight, 9);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 8);
  EXPECT_EQ(h.biCompression, BI_RGB);
  // Zero is valid for BI_RGB, where the size follows from width, height and depth.
  EXPECT_EQ(h.biSizeImage, 0u);
  EXPECT_EQ(h.biXPelsPerMeter, 0);
  EXPECT_EQ(h.biYPelsPerMeter, 0);
  EXPECT_EQ(h.biClrUsed, 0u);
  EXPECT_EQ(h.biClrImportant, 0u);
}

TEST_F(Surface, ClearZeroesEveryByteRowFillIncluded) {
  TFlicSurface s(5, 3);
  Fill(s, 0xAB);
  s.Clear();
  // The 24 bytes are 3 rows of stride 8; the last 3 of each row lie beyond width 5.
  EXPECT_EQ(Bytes(s), std::vector<std::uint8_t>(24, 0));
}

TEST_F(Surface, SetWidthAndSetHeightKeepTheOtherSide) {
  TFlicSurface s(10, 20);
  s.SetWidth(13);
  EXPECT_EQ(s.ReadWidth(), 13);
  EXPECT_EQ(s.ReadHeight(), 20);
  // Width 13 pads to 16, so the size is 16 * 20 = 320, then 16 * 7 = 112 once the height changes.
  EXPECT_EQ(s.Stride(), 16);
  EXPECT_EQ(s.ImageSize(), 320);
  ExpectSelectedDibMatches(s);
  s.SetHeight(7);
  EXPECT_EQ(s.ReadWidth(), 13);
  EXPECT_EQ(s.ReadHeight(), 7);
  EXPECT_EQ(s.ImageSize(), 112);
  ExpectSelectedDibMatches(s);
}

TEST_F(Surface, ResizeToTheSameSizeMakesANewBitmap) {
  const int baseline = LiveGdiObjects();
  TFlicSurface s(6, 4);
  const int live = LiveGdiObjects();
  EXPECT_GT(live, baseline);
  // A mark that must not survive: a bitmap kept or copied across would still hold 0x5A.
  Fill(s, 0x5A);
  s.Resize(6, 4);
  // The old bitmap is gone (deleted, not leaked) and so are its contents.
  EXPECT_EQ(LiveGdiObjects(), live);
  ASSERT_NE(s.Pixels(), nullptr);
  EXPECT_EQ(s.ImageSize(), 32);
  EXPECT_EQ(Bytes(s), std::vector<std::uint8_t>(32, 0));
  ExpectSelectedDibMatches(s);
}

TEST_F(Surface, SetPixelAndReadPixelAddressRowsBottomUpByStride) {
  TFlicSurface s(5, 3);
  s.Clear();
  // y counts rows from the start of the buffer, so (2, 1) is byte 1 * 8 + 2 = 10.
  s.SetPixel(2, 1, 42);
  EXPECT_EQ(s.Pixels()[1 * 8 + 2], 42);
  EXPECT_EQ(s.ReadPixel(2, 1), 42);
  s.SetPixel(7, 2, 9);  // the buffer's last byte
  EXPECT_EQ(s.Pixels()[23], 9);
  EXPECT_TRUE(TakeShownMessages().empty());
}

TEST_F(Surface, SetPixelInTheRowFillWritesWithoutAMessage) {
  TFlicSurface s(5, 3);
  s.Clear();
  // x = 5 is past the width but inside the stride of 8: the safe call must ignore it, while the
  // plain one writes byte 5.
  s.SafeSetPixel(5, 0, 9);
  EXPECT_EQ(Bytes(s), std::vector<std::uint8_t>(24, 0));
  s.SetPixel(5, 0, 9);
  EXPECT_EQ(s.Pixels()[5], 9);
  EXPECT_TRUE(TakeShownMessages().empty());
}

TEST_F(Surface, SetPixelOutsideTheBufferShowsItsCoordinates) {
  struct Case {
    int x, y;
    const char* text;
  } cases[] = {{0, 3, "0 3"}, {-1, 0, "-1 0"}, {8, 2, "8 2"}, {0, -1, "0 -1"},
               {INT_MAX, INT_MAX, "2147483647 2147483647"}, {INT_MIN, 0, "-2147483648 0"}};
  // With stride 8, (0, 3) and (8, 2) both come to offset 24, one past the last byte. For the
  // INT_MAX pair, y * 8 + x would not fit an int.
  TFlicSurface s(5, 3);
  Fill(s, 0x11);
  for (const Case& c : cases) {
    s.SetPixel(c.x, c.y, 0xEE);
    // Exactly one message for each write. One shown by ReadPixel below would turn up in the next
    // round's list.
    EXPECT_EQ(TakeShownMessages(), std::vector<std::string>{c.text});
    EXPECT_EQ(s.ReadPixel(c.x, c.y), 0) << c.text;
  }
  EXPECT_EQ(Bytes(s), std::vector<std::uint8_t>(24, 0x11));
}

TEST_F(Surface, SafeAccessStopsAtTheFourBorders) {
  TFlicSurface s(5, 3);
  Fill(s, 7);
  // Each border is crossed alone, then two at once. (5, 0) lies in the row fill, inside the
  // buffer, and must still be refused.
  const int outside[][2] = {{-1, 0}, {5, 0}, {0, -1}, {0, 3}, {-1, -1}, {5, 3}, {INT_MIN, INT_MIN}};
  for (const auto& p : outside) {
    EXPECT_EQ(s.SafeReadPixel(p[0], p[1]), 0) << p[0] << "," << p[1];
    s.SafeSetPixel(p[0], p[1], 9);
  }
  EXPECT_EQ(Bytes(s), std::vector<std::uint8_t>(24, 7));
  EXPECT_TRUE(TakeShownMessages().empty());

  // The last column and row, 4 and 2, still belong to the picture, so a border check that is one
  // too strict fails here.
  const int corners[][2] = {{0, 0}, {4, 0}, {0, 2}, {4, 2}};
  for (const auto& p : corners) {
    s.SafeSetPixel(p[0], p[1], 9);
    EXPECT_EQ(s.SafeReadPixel(p[0], p[1]), 9);
    EXPECT_EQ(s.Pixels()[p[1] * 8 + p[0]], 9);
  }
}

TEST_F(Surface, SizesWithoutABitmapWriteNothing) {
  // 70000 * 70000 is 4.9 billion and 65536 * 32768 is 2147483648, one more than an int holds.
  // INT_MAX goes over the same limit when padded to a multiple of 4.
  struct Case {
    int width, height;
  } cases[] = {{70000, 70000}, {-1, 5}, {5, -1}, {0, 0}, {0, 5}, {INT_MAX, 1}, {65536, 32768}, {INT_MIN, INT_MIN}};
  const int baseline = LiveGdiObjects();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    {
      TFlicSurface s(c.width, c.height);
      // The size asked for is still reported; the null Pixels and zero ImageSize tell that there
      // is no bitmap.
      EXPECT_EQ(s.ReadWidth(), c.width);
      EXPECT_EQ(s.ReadHeight(), c.height);
      EXPECT_EQ(s.Pixels(), nullptr);
      EXPECT_EQ(s.ImageSize(), 0);
      EXPECT_EQ(s.Stride(), 0);
      EXPECT_FALSE(s.Bitmap());
      s.Clear();
      s.SafeSetPixel(0, 0, 1);
      s.SafeSetPixel(1, 1, 1);
      EXPECT_EQ(s.SafeReadPixel(1, 1), 0);
      EXPECT_EQ(s.ReadPixel(0, 0), 0);
      s.SetPixel(0, 0, 1);
      EXPECT_EQ(TakeShownMessages(), std::vector<std::string>{"0 0"});
      TFlicSurface other(4, 4);
      s.SurfaceToScreen(other.MemDC());
      s.ScreenToSurface(other.MemDC());
      // Selects other's own palette again, in case the copy left that of s in its device context,
      // before either surface is destroyed.
      SelectPalette(other.MemDC(), other.Palette().Handle, FALSE);
    }
    // Checked after each size, so a surface that got no bitmap must still release whatever else it
    // made.
    EXPECT_EQ(LiveGdiObjects(), baseline);
  }
}

TEST_F(Surface, ResizeIntoAndOutOfNoBitmap) {
  TFlicSurface s(4, 4);
  s.Resize(70000, 70000);
  EXPECT_EQ(s.Pixels(), nullptr);
  EXPECT_EQ(s.ImageSize(), 0);
  s.Clear();
  s.Resize(3, 2);
  ASSERT_NE(s.Pixels(), nullptr);
  EXPECT_EQ(s.Stride(), 4);
  EXPECT_EQ(s.ImageSize(), 8);
  ExpectSelectedDibMatches(s);
  // The width of 3 must be remembered while there is no bitmap, so that setting the height back to
  // 2 is enough to get one again.
  s.SetHeight(-2);
  EXPECT_EQ(s.Pixels(), nullptr);
  s.SetHeight(2);
  ExpectSelectedDibMatches(s);
}

TEST_F(Surface, DestroyReleasesEveryObject) {
  const int baseline = LiveGdiObjects();
  {
    TFlicSurface s(4, 4);
    s.Resize(64, 64);
    // Hands the surface its own record, twice: each palette replaced this way must release its
    // handle.
    s.SetPalette(s.Palette().LogPalette);
    s.SetPalette(s.Palette().LogPalette);
    // Width 0 drops the bitmap and width 9 makes another, so the final count covers both changes.
    s.SetWidth(0);
    s.SetWidth(9);
    EXPECT_GT(LiveGdiObjects(), baseline);
  }
  EXPECT_EQ(LiveGdiObjects(), baseline);
  {
    // A record of zeros claims no entries at all; a surface made from it must leave nothing behind
    // either.
    TLogPalette256 p{};
    auto s = TFlicSurface::CreateLogPalette(p, 16, 16);
  }
  EXPECT_EQ(LiveGdiObjects(), baseline);
}

}  // namespace
