// Device contexts, DIB sections, palettes and blits of the stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/paint.h"
#include "platform/gdi.h"
#include "platform/windows.h"

using namespace platform;

namespace {

// An uncompressed 8-bit header with everything not set here left zero, the colour table included.
// Tests that want another depth overwrite biBitCount afterwards, and tests that want colours fill
// bmiColors.
BITMAPINFO Header8(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A positive height means bottom-up rows. The sign is passed through unchanged, so a test can
  // ask for the top-down form and see it refused.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 8;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// RGBQUAD stores blue first, so the arguments are turned round here and callers can write red,
// green, blue.
RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }
// Packs a colour as the framebuffer holds it: red in bits 16 to 23, blue lowest, top byte 0. The
// RGB macro puts red lowest instead, so the two must not be swapped: FillRect takes RGB(1, 2, 3)
// and the pixel then reads Rgb(1, 2, 3).
std::uint32_t Rgb(BYTE r, BYTE g, BYTE b) { return (r << 16) | (g << 8) | b; }

// An 8-bit DIB in a memory DC of its own; colour i is (i, 255 - i, i / 2).
struct Dib {
  HDC dc;
  HBITMAP bitmap;
  // The bitmap the DC held before, kept so that the destructor can select it back.
  HBITMAP old;
  // Points into the section's own memory, so it is valid only as long as the bitmap is.
  BYTE* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;

  // The stride rounds the width up to a multiple of 4, as DIB rows are padded: 5 gives (5 + 3) &
  // ~3 = 8, while 4 stays 4.
  Dib(int w, int h) : width(w), height(h), stride((w + 3) & ~3) {
    dc = CreateCompatibleDC(HDC{});
    BITMAPINFO info = Header8(w, h);
    // Red alone tells the 256 colours apart, so a pixel on the screen can be traced back to one
    // index, and a search for the nearest colour has one exact answer.
    for (int i = 0; i < 256; ++i)
      info.bmiColors[i] = Quad(static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
                               static_cast<BYTE>(i / 2));
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<BYTE*>(p);
    // From here on the DC reads and writes the memory behind `bits`, so what a test stores through
    // At is what a blit from this DC sees.
    old = SelectObject(dc, bitmap);
  }
  ~Dib() {
    // The old bitmap goes back first because DeleteObject refuses a bitmap that is still selected;
    // in the other order the section would stay alive and upset the LiveGdiObjects counts.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Pixel at device (x, y): y = 0 is the top line, the last row in memory.
  BYTE& At(int x, int y) { return bits[(height - 1 - y) * stride + x]; }
  // The framebuffer value that index i must turn into: 77 gives red 77, green 178, blue 38, which
  // is 0x4DB226.
  static std::uint32_t ColourOf(int i) {
    return Rgb(static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
               static_cast<BYTE>(i / 2));
  }
};

// A top-level window filled with a sentinel colour and a child window in it.
struct Screen {
  // No colour of Dib can equal this: red 0x12 is index 18, whose green would be 237 and not 0x34.
  // A pixel that still holds it was therefore not written by a blit from a Dib.
  static constexpr std::uint32_t kSentinel = 0x123456;
  HWND top;
  HWND child;
  HDC dc;

  // childRect is in the coordinates of the top-level window, with right and bottom exclusive. It
  // may reach outside the window, which the clipping tests use.
  Screen(int w, int h, TRect childRect) {
    top = CreateTopLevelWindow(w, h, "gdi test");
    child = CreateChildWindow(top, childRect.Left, childRect.Top,
                              childRect.Width(), childRect.Height());
    Framebuffer fb;
    GetFramebuffer(top, &fb);
    // The pitch counts pixels, not bytes, so pitch * height covers the whole buffer, any padding
    // at the row ends included.
    std::fill(fb.pixels, fb.pixels + fb.pitch * fb.height, kSentinel);
    // The DC belongs to the child, so blits through it count from the child's corner, while At
    // counts from the corner of the top-level window.
    dc = GetDC(child);
  }
  ~Screen() {
    // The DC is given back while its window still exists.
    ReleaseDC(child, dc);
    DestroyWindow(top);
  }
  // Fetches the framebuffer anew on each call, so it shows the pixels as they are now. With a
  // child at (2, 1), the child's pixel (0, 0) is At(2, 1).
  std::uint32_t At(int x, int y) const {
    Framebuffer fb;
    GetFramebuffer(top, &fb);
    return fb.pixels[y * fb.pitch + x];
  }
};

// With DIB_PAL_COLORS the table after the header holds 16-bit palette indexes instead of colours.
// They are resolved through the palette selected in the DC, so SelectPalette has to come before
// CreateDIBSection.
TEST(DibSection, PalColoursTakeThePaletteEntryEachIndexWordNames) {
  LOGPALETTE256 log{};
  log.palVersion = 0x300;
  log.palNumEntries = 200;
  // Entry i has red i and blue 199 - i, so either one names the entry. The flags are set to 9 so
  // that a copy of them into rgbReserved would show.
  for (int i = 0; i < 200; ++i)
    log.palPalEntry[i] = {static_cast<BYTE>(i), 7, static_cast<BYTE>(199 - i), 9};
  const HPALETTE palette = CreatePalette(&log);
  const HDC dc = CreateCompatibleDC(HDC{});
  const HPALETTE stock = SelectPalette(dc, palette, FALSE);
  ASSERT_TRUE(stock);

  BITMAPINFO info = Header8(4, 4);
  // The index words share the storage of the colour table, two bytes each with the low byte first,
  // so word i starts at byte 2 * i.
  auto* bytes = reinterpret_cast<BYTE*>(info.bmiColors);
  auto setWord = [&](int i, unsigned index) {
    bytes[2 * i] = static_cast<BYTE>(index & 0xFF);
    bytes[2 * i + 1] = static_cast<BYTE>(index >> 8);
  };
  setWord(0, 3);
  setWord(1, 150);    // low byte 150, high byte 0
  // A reader that took only the low byte would find entry 5 here, with red 5 and blue 194, instead
  // of falling back to entry 0.
  setWord(2, 0x0105); // 261: past the palette's 200 entries -> entry 0
  setWord(3, 199);
  void* bits = nullptr;
  const HBITMAP bitmap =
      CreateDIBSection(dc, &info, DIB_PAL_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(bitmap);
  const HBITMAP old = SelectObject(dc, bitmap);
  DibView view;
  ASSERT_TRUE(InspectSelectedDib(dc, &view));

  // Red is the palette index expected and blue is 199 less that index: word 1 names 150, so blue
  // is 49. Words 4 and 255 were never set and hold 0 from the zeroed header, so they name entry 0,
  // with red 0 and blue 199.
  struct Case { int entry; BYTE red; BYTE blue; };
  for (const Case c : {Case{0, 3, 196}, Case{1, 150, 49}, Case{2, 0, 199},
                       Case{3, 199, 0}, Case{4, 0, 199}, Case{255, 0, 199}}) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(view.colours[c.entry].rgbRed, c.red);
    EXPECT_EQ(view.colours[c.entry].rgbGreen, 7);
    EXPECT_EQ(view.colours[c.entry].rgbBlue, c.blue);
    EXPECT_EQ(view.colours[c.entry].rgbReserved, 0);  // flags are not copied
  }

  // The bitmap and the palette must both be out of the DC before they are deleted, otherwise
  // DeleteObject refuses them.
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(bitmap));
  SelectPalette(dc, stock, FALSE);
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_TRUE(DeleteDC(dc));
}

// Here the reserved byte is copied too, unlike on the palette path; i ^ 5 gives it a value of its
// own in each entry, so that memcmp notices a dropped or cleared one.
TEST(DibSection, RgbColoursCopyTheTable) {
  const HDC dc = CreateCompatibleDC(HDC{});
  BITMAPINFO info = Header8(2, 2);
  for (int i = 0; i < 256; ++i)
    info.bmiColors[i] = RGBQUAD{static_cast<BYTE>(i), 1, 2, static_cast<BYTE>(i ^ 5)};
  // The pointer to receive the bits may be null when the caller has no use for them.
  const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  const HBITMAP old = SelectObject(dc, bitmap);
  RGBQUAD table[256];
  ASSERT_EQ(GetDIBColorTable(dc, 0, 256, table), 256u);
  EXPECT_EQ(0, std::memcmp(table, info.bmiColors, sizeof table));

  const RGBQUAD red = Quad(255, 0, 0);
  // Four entries are asked for from index 255, but 256 - 255 leaves one, so the count returned is
  // 1.
  EXPECT_EQ(SetDIBColorTable(dc, 255, 4, &red), 1u);  // cut at the table's end
  ASSERT_EQ(GetDIBColorTable(dc, 255, 1, table), 1u);
  EXPECT_EQ(table[0].rgbRed, 255);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// Accepted sizes come back with padded strides and zeroed pixels; refused headers give no handle
// and a null bits pointer.
TEST(DibSection, GeometryAndRefusals) {
  const HDC dc = CreateCompatibleDC(HDC{});
  struct Size { int w; int h; int stride; };
  for (const Size s : {Size{1, 1, 4}, Size{4, 2, 4}, Size{5, 3, 8}, Size{320, 2, 320}}) {
    SCOPED_TRACE(s.w);
    BITMAPINFO info = Header8(s.w, s.h);
    void* bits = nullptr;
    const HBITMAP b = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(b);
    ASSERT_NE(bits, nullptr);
    const HBITMAP old = SelectObject(dc, b);
    DibView view;
    ASSERT_TRUE(InspectSelectedDib(dc, &view));
    EXPECT_EQ(view.stride, s.stride);
    EXPECT_EQ(view.pixels, bits);
    // Other tests build on this: they expect index 0 wherever nothing was drawn into a new DIB.
    const std::vector<BYTE> zero(static_cast<std::size_t>(s.stride) * s.h, 0);
    EXPECT_EQ(0, std::memcmp(bits, zero.data(), zero.size()));
    SelectObject(dc, old);
    DeleteObject(b);
  }

  struct Bad { const char* what; int w; int h; WORD bitCount; };
  // The last two cases are about arithmetic. 65536 * 32768 is 2^31, one more than a signed 32-bit
  // size can hold, and for a width of 0x7FFFFFFF the + 3 of the stride rounding already overflows
  // an int.
  for (const Bad bad : {Bad{"zero width", 0, 4, 8}, Bad{"zero height", 4, 0, 8},
                        Bad{"top-down", 4, -4, 8}, Bad{"negative width", -4, 4, 8},
                        Bad{"24 bits", 4, 4, 24},
                        Bad{"2^31 bytes", 65536, 32768, 8},
                        Bad{"stride overflow", 0x7FFFFFFF, 2, 8}}) {
    SCOPED_TRACE(bad.what);
    BITMAPINFO info = Header8(bad.w, bad.h);
    info.bmiHeader.biBitCount = bad.bitCount;
    void* bits = &info;  // must be cleared
    EXPECT_FALSE(CreateDIBSection(dc, &info, DIB_PAL_COLORS, &bits, nullptr, 0));
    EXPECT_EQ(bits, nullptr);
  }
  DeleteDC(dc);
}

// Shows both the row flip and the colour lookup. The indexes 10 * y + x + 1 all differ and start
// at 1, so neither a swapped row nor an unwritten zero can pass for the right pixel.
TEST(BitBlt, DibToWindowGoesThroughTheColourTableBottomUp) {
  Screen screen(8, 6, TRect{2, 1, 6, 4});  // child 4 x 3 at (2, 1)
  Dib dib(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) dib.At(x, y) = static_cast<BYTE>(10 * y + x + 1);
  // The top line is the last row in memory.
  ASSERT_EQ(dib.bits[2 * dib.stride], 1);

  ASSERT_TRUE(BitBlt(screen.dc, 0, 0, 4, 3, dib.dc, 0, 0, SRCCOPY));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
      // Subtracting the child's origin (2, 1) gives the source pixel: screen (5, 3) is child (3,
      // 2) and must show index 10 * 2 + 3 + 1 = 24.
      EXPECT_EQ(screen.At(x, y),
                inside ? Dib::ColourOf(10 * (y - 1) + (x - 2) + 1) : Screen::kSentinel);
    }
}

TEST(BitBlt, ClipsToTheWindowAndTheFramebuffer) {
  {  // a rectangle larger than the window, starting above and left of it
    Screen screen(8, 6, TRect{2, 1, 6, 4});
    Dib dib(10, 10);
    // One hex digit for the line and one for the column: the largest value is 16 * 9 + 9 = 153, so
    // all 100 pixels fit a byte without repeating.
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) dib.At(x, y) = static_cast<BYTE>(16 * y + x);
    ASSERT_TRUE(BitBlt(screen.dc, -1, -1, 10, 10, dib.dc, 0, 0, SRCCOPY));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
        // Window pixel (wx, wy) takes source (wx + 1, wy + 1).
        EXPECT_EQ(screen.At(x, y), inside ? Dib::ColourOf(16 * (y - 1 + 1) + (x - 2 + 1))
                                          : Screen::kSentinel)
            << x << "," << y;
      }
  }
  {  // a window that hangs over the framebuffer's right and bottom edges
    // The child runs from (6, 4) to (16, 14), but the framebuffer ends at 8 x 6, so just the
    // child's first 2 x 2 pixels have anywhere to go.
    Screen screen(8, 6, TRect{6, 4, 16, 14});
    Dib dib(10, 10);
    std::memset(dib.bits, 7, static_cast<std::size_t>(dib.stride) * 10);
    ASSERT_TRUE(BitBlt(screen.dc, 0, 0, 10, 10, dib.dc, 0, 0, SRCCOPY));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(screen.At(x, y),
                  (x >= 6 && y >= 4) ? Dib::ColourOf(7) : Screen::kSentinel)
            << x << "," << y;
  }
  {  // a window at negative coordinates
    // With its corner at (-3, -2), the child shows its pixel (3, 2) at framebuffer (0, 0), hence
    // index 23, and its last pixel (4, 3) at (1, 1), hence 34. Its right and bottom edges are both
    // at 2, so (2, 0) and (0, 2) lie outside.
    Screen screen(8, 6, TRect{-3, -2, 2, 2});
    Dib dib(5, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) dib.At(x, y) = static_cast<BYTE>(10 * y + x);
    ASSERT_TRUE(BitBlt(screen.dc, 0, 0, 5, 4, dib.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(screen.At(0, 0), Dib::ColourOf(10 * 2 + 3));
    EXPECT_EQ(screen.At(1, 1), Dib::ColourOf(10 * 3 + 4));
    EXPECT_EQ(screen.At(2, 0), Screen::kSentinel);
    EXPECT_EQ(screen.At(0, 2), Screen::kSentinel);
  }
}

// Destination pixels whose source lies outside the bitmap are left as they were, not blackened,
// and the call still succeeds.
TEST(BitBlt, NeverReadsOutsideTheSource) {
  Screen screen(8, 8, TRect{0, 0, 8, 8});
  Dib dib(3, 3);
  std::memset(dib.bits, 9, static_cast<std::size_t>(dib.stride) * 3);
  // Source rectangle from (-2, -1) of 8 x 8: only the 3 x 3 bitmap exists.
  ASSERT_TRUE(BitBlt(screen.dc, 0, 0, 8, 8, dib.dc, -2, -1, SRCCOPY));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The source starts at (-2, -1), so destination (2, 1) is the first to reach source (0, 0),
      // and the three columns and lines of the bitmap end at (4, 3).
      const bool fromBitmap = x >= 2 && x < 5 && y >= 1 && y < 4;
      EXPECT_EQ(screen.At(x, y), fromBitmap ? Dib::ColourOf(9) : Screen::kSentinel)
          << x << "," << y;
    }
}

TEST(StretchBlt, NearestNeighbourGrowsShrinksAndSkipsEmptySources) {
  Screen screen(8, 8, TRect{0, 0, 8, 8});
  Dib dib(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) dib.At(x, y) = static_cast<BYTE>(4 * y + x);

  // 2 x 2 from (1, 1) onto 4 x 4: each source pixel becomes a 2 x 2 block.
  ASSERT_TRUE(StretchBlt(screen.dc, 0, 0, 4, 4, dib.dc, 1, 1, 2, 2, SRCCOPY));
  // Halving the offset finds the source pixel: screen (3, 2) takes source (1 + 1, 1 + 1), which is
  // index 4 * 2 + 2 = 10.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(screen.At(x, y), Dib::ColourOf(4 * (1 + y / 2) + 1 + x / 2)) << x << "," << y;

  // 4 x 4 onto 2 x 2 at (5, 5): every other pixel.
  ASSERT_TRUE(StretchBlt(screen.dc, 5, 5, 2, 2, dib.dc, 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(screen.At(5, 5), Dib::ColourOf(0));
  EXPECT_EQ(screen.At(6, 5), Dib::ColourOf(2));
  EXPECT_EQ(screen.At(5, 6), Dib::ColourOf(8));
  EXPECT_EQ(screen.At(6, 6), Dib::ColourOf(10));
  EXPECT_EQ(screen.At(7, 7), Screen::kSentinel);

  // 3 wide onto 7 wide: source column of x is x * 3 / 7.
  ASSERT_TRUE(StretchBlt(screen.dc, 0, 7, 7, 1, dib.dc, 0, 0, 3, 1, SRCCOPY));
  // The division rounds down, so the seven columns read 0, 0, 0, 1, 1, 2, 2.
  for (int x = 0; x < 7; ++x) EXPECT_EQ(screen.At(x, 7), Dib::ColourOf(x * 3 / 7)) << x;

  // A 0 x 0 source draws nothing and succeeds.
  const std::uint32_t before = screen.At(7, 0);
  EXPECT_TRUE(StretchBlt(screen.dc, 0, 0, 8, 8, dib.dc, 0, 0, 0, 0, SRCCOPY));
  // Index 5 is still there from the first stretch, whose top left source pixel was (1, 1): 4 * 1 +
  // 1.
  EXPECT_EQ(screen.At(0, 0), Dib::ColourOf(5));
  EXPECT_EQ(screen.At(7, 0), before);

  // A huge destination onto the small window: clipped, no overflow.
  ASSERT_TRUE(StretchBlt(screen.dc, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, dib.dc, 0, 0,
                         0x7FFFFFFF, 0x7FFFFFFF, SRCCOPY));
  // Both sides are scaled alike, so the mapping is one to one and (3, 3) reads index 4 * 3 + 3 =
  // 15. The product of offset and source size needs more than 32 bits on the way.
  EXPECT_EQ(screen.At(3, 3), Dib::ColourOf(15));
  EXPECT_EQ(screen.At(4, 4), Screen::kSentinel);  // outside the 4 x 4 source
}

TEST(BitBlt, DibToDibCopiesIndexesAndWindowToDibTakesTheNearest) {
  Dib from(4, 2), to(4, 2);
  for (int x = 0; x < 4; ++x) from.At(x, 0) = static_cast<BYTE>(200 + x);
  ASSERT_TRUE(BitBlt(to.dc, 0, 1, 4, 1, from.dc, 0, 0, SRCCOPY));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(to.At(x, 1), 200 + x);
  EXPECT_EQ(to.At(0, 0), 0);

  // Overlapping copy within one bitmap reads as if from a snapshot.
  ASSERT_TRUE(BitBlt(from.dc, 1, 0, 3, 1, from.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(from.At(1, 0), 200);
  EXPECT_EQ(from.At(3, 0), 202);

  Screen screen(4, 1, TRect{0, 0, 4, 1});
  Framebuffer fb;
  GetFramebuffer(screen.top, &fb);
  fb.pixels[0] = Dib::ColourOf(77);
  // Index 130 is (130, 125, 65), so the pixel becomes (130, 125, 64), one step away in one
  // channel. Its neighbour 129 is (129, 126, 64), off by one in two channels, so 130 remains the
  // nearest.
  fb.pixels[1] = Dib::ColourOf(130) ^ 0x000001;  // blue off by one
  const HDC topDC = GetDC(screen.top);
  ASSERT_TRUE(BitBlt(to.dc, 0, 0, 2, 1, topDC, 0, 0, SRCCOPY));
  EXPECT_EQ(to.At(0, 0), 77);
  EXPECT_EQ(to.At(1, 0), 130);
  ReleaseDC(screen.top, topDC);
}

// A hidden window is not an error: the blit reports success and draws nothing. A target or raster
// operation that is not supported returns false.
TEST(BitBlt, HiddenWindowsAndUnsupportedTargets) {
  Screen screen(4, 4, TRect{0, 0, 4, 4});
  Dib dib(4, 4);
  std::memset(dib.bits, 3, static_cast<std::size_t>(dib.stride) * 4);
  ShowWindow(screen.child, false);
  EXPECT_TRUE(BitBlt(screen.dc, 0, 0, 4, 4, dib.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(screen.At(0, 0), Screen::kSentinel);

  // The DC of no window is valid to hold, but it cannot be drawn to.
  const HDC screenDC = GetDC(HWND{});
  EXPECT_FALSE(BitBlt(screenDC, 0, 0, 4, 4, dib.dc, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(dib.dc, 0, 0, 4, 4, dib.dc, 0, 0, 0x00EE0086));  // not SRCCOPY
  const HDC empty = CreateCompatibleDC(HDC{});  // holds the stock 1 x 1 bitmap
  EXPECT_FALSE(BitBlt(empty, 0, 0, 1, 1, dib.dc, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(dib.dc, 0, 0, 1, 1, empty, 0, 0, SRCCOPY));
  DeleteDC(empty);
  ReleaseDC(HWND{}, screenDC);
}

TEST(GdiHandles, MisuseIsRefused) {
  // Counted before anything is created. The DC and the palette are deleted further down while the
  // Dib is still alive, which leaves two objects more at the end.
  const int baseline = LiveGdiObjects();
  const HDC dc = CreateCompatibleDC(HDC{});
  Dib dib(2, 2);
  LOGPALETTE256 log{0x300, 256, {}};
  const HPALETTE palette = CreatePalette(&log);

  // Wrong kind through a raw value, and 0.
  EXPECT_FALSE(DeleteObject(HBITMAP{dc.value}));
  EXPECT_FALSE(DeleteObject(HPALETTE{dib.bitmap.value}));
  EXPECT_FALSE(DeleteDC(HDC{palette.value}));
  EXPECT_FALSE(SelectObject(dc, HBITMAP{palette.value}));
  EXPECT_FALSE(SelectPalette(HDC{dib.bitmap.value}, palette, FALSE));
  EXPECT_FALSE(DeleteDC(HDC{}));
  EXPECT_FALSE(SelectObject(HDC{}, dib.bitmap));
  EXPECT_FALSE(BitBlt(HDC{}, 0, 0, 1, 1, dib.dc, 0, 0, SRCCOPY));
  EXPECT_FALSE(CreateCompatibleDC(HDC{12345}));
  EXPECT_FALSE(GetDC(HWND{dc.value}));
  EXPECT_EQ(GetPaletteEntries(HPALETTE{}, 0, 1, log.palPalEntry), 0u);

  // A deleted handle is stale for good.
  ASSERT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_FALSE(SelectPalette(dc, palette, FALSE));
  EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, dib.dc, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(dib.dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
  EXPECT_EQ(RealizePalette(dc), 0u);
  ASSERT_TRUE(DeleteObject(palette));
  EXPECT_FALSE(DeleteObject(palette));
  // A count of 0 with no buffer asks for the size of the palette; a live one answers with its
  // number of entries, a deleted one with 0.
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 0u);
  EXPECT_EQ(LiveGdiObjects(), baseline + 2);  // the Dib's DC and bitmap
}

TEST(GdiHandles, SelectedObjectsAreNotDeletedAndStockObjectsStay) {
  const int baseline = LiveGdiObjects();
  {
    Dib dib(2, 2);
    EXPECT_TRUE(dib.old);  // the stock bitmap, a real handle
    EXPECT_FALSE(DeleteObject(dib.old));
    // The refusal must leave the bitmap usable, which InspectSelectedDib confirms through the DC.
    EXPECT_FALSE(DeleteObject(dib.bitmap));  // selected: refused and kept
    DibView view;
    EXPECT_TRUE(InspectSelectedDib(dib.dc, &view));

    // A bitmap is held by one DC at a time.
    const HDC other = CreateCompatibleDC(HDC{});
    EXPECT_FALSE(SelectObject(other, dib.bitmap));
    DeleteDC(other);

    LOGPALETTE256 log{0x300, 16, {}};
    const HPALETTE palette = CreatePalette(&log);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 16u);
    // SelectPalette returns the palette it replaces. The stock one has to be kept, because
    // selecting it back is what frees `palette` to be deleted.
    const HPALETTE stock = SelectPalette(dib.dc, palette, FALSE);
    ASSERT_TRUE(stock);
    EXPECT_EQ(SelectedPalette(dib.dc), palette);
    EXPECT_EQ(RealizePalette(dib.dc), 16u);
    EXPECT_FALSE(DeleteObject(palette));
    EXPECT_FALSE(DeleteObject(stock));
    EXPECT_EQ(SelectPalette(dib.dc, stock, FALSE), palette);
    EXPECT_TRUE(DeleteObject(palette));
  }
  // Back at the baseline, so the Dib's destructor and the deletes above released everything, and
  // the refused deletes of stock objects changed no count.
  EXPECT_EQ(LiveGdiObjects(), baseline);

  // Deleting a DC lets go of its selections; the Dib's own calls on the
  // dead handles then fail harmlessly.
  {
    Dib dib(2, 2);
    // The DC goes first here, against the order in ~Dib. That ends its hold on the bitmap, so the
    // delete that follows is accepted without selecting the old bitmap back.
    ASSERT_TRUE(DeleteDC(dib.dc));
    EXPECT_TRUE(DeleteObject(dib.bitmap));
  }
  EXPECT_EQ(LiveGdiObjects(), baseline);
}

TEST(Palettes, SystemPaletteAndCreatePalette) {
  const PALETTEENTRY* sys = DefaultSystemPalette();
  struct Known { int index; BYTE r, g, b; };
  // The cases from 10 to 225 fit a cube with six levels a channel in steps of 51, at index 10 + 36
  // * red + 6 * green + blue: 46 is red level 1, and 225 is 10 + 180 + 30 + 5, white.
  for (const Known k : {Known{0, 0, 0, 0}, Known{1, 128, 0, 0}, Known{7, 192, 192, 192},
                        Known{8, 192, 220, 192}, Known{9, 166, 202, 240},
                        Known{10, 0, 0, 0}, Known{11, 0, 0, 51}, Known{16, 0, 51, 0},
                        Known{46, 51, 0, 0}, Known{225, 255, 255, 255},
                        Known{246, 255, 251, 240}, Known{247, 160, 160, 164},
                        Known{249, 255, 0, 0}, Known{255, 255, 255, 255}}) {
    SCOPED_TRACE(k.index);
    EXPECT_EQ(sys[k.index].peRed, k.r);
    EXPECT_EQ(sys[k.index].peGreen, k.g);
    EXPECT_EQ(sys[k.index].peBlue, k.b);
    EXPECT_EQ(sys[k.index].peFlags, 0);
  }
  for (int i = 226; i < 246; ++i) {  // a rising grey ramp between black and white
    EXPECT_EQ(sys[i].peRed, sys[i].peGreen);
    EXPECT_EQ(sys[i].peRed, sys[i].peBlue);
    // Each grey must be brighter than the one before. The first is compared with 0 because entry
    // 225, just below it, is white.
    EXPECT_GT(sys[i].peRed, i == 226 ? 0 : sys[i - 1].peRed);
    EXPECT_LT(sys[i].peRed, 255);
  }

  const HDC screen = GetDC(HWND{});
  PALETTEENTRY entries[256];
  ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, entries), 256u);
  EXPECT_EQ(0, std::memcmp(entries, sys, sizeof entries));
  // Asking for 100 entries from index 250 yields the 6 that exist, 250 to 255.
  EXPECT_EQ(GetSystemPaletteEntries(screen, 250, 100, entries), 6u);
  EXPECT_EQ(ReleaseDC(HWND{}, screen), 1);
  // The screen DC was released above, so its handle no longer yields any entries.
  EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, entries), 0u);

  // The count is cut to the 256 entries the structure has room for, so the claim of 0xFFFF does
  // not lead past the array.
  LOGPALETTE256 log{0x300, 0xFFFF, {}};  // more entries claimed than exist
  for (int i = 0; i < 256; ++i) log.palPalEntry[i] = {static_cast<BYTE>(i), 1, 2, 0};
  const HPALETTE palette = CreatePalette(&log);
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 256u);
  // Entries 254 and 255 are all that is left, so entries[1] is number 255.
  ASSERT_EQ(GetPaletteEntries(palette, 254, 10, entries), 2u);
  EXPECT_EQ(entries[1].peRed, 255);
  DeleteObject(palette);
}

TEST(FillRect, FillsWindowsAndDibsClipped) {
  // The child covers (1, 1) to (4, 3), so (3, 2) is its last pixel and (4, 2) the first one beyond
  // its right edge.
  Screen screen(6, 4, TRect{1, 1, 4, 3});
  ASSERT_TRUE(FillRect(screen.dc, TRect{-5, -5, 50, 50}, RGB(1, 2, 3)));
  EXPECT_EQ(screen.At(1, 1), Rgb(1, 2, 3));
  EXPECT_EQ(screen.At(3, 2), Rgb(1, 2, 3));
  EXPECT_EQ(screen.At(4, 2), Screen::kSentinel);
  EXPECT_EQ(screen.At(0, 0), Screen::kSentinel);

  Dib dib(3, 3);
  // An 8-bit target stores an index, so the fill colour is looked up in the table; (40, 215, 20)
  // is exactly colour 40. The rectangle runs to x = 9 and is cut at the width of 3.
  ASSERT_TRUE(FillRect(dib.dc, TRect{1, 0, 9, 1}, RGB(40, 215, 20)));  // entry 40
  EXPECT_EQ(dib.At(0, 0), 0);
  EXPECT_EQ(dib.At(1, 0), 40);
  EXPECT_EQ(dib.At(2, 0), 40);
  EXPECT_EQ(dib.At(1, 1), 0);
}

// Counts the times a window is presented. The counter belongs to the test and must outlive the
// backend, which holds a bare pointer to it.
class CountingBackend : public DisplayBackend {
 public:
  explicit CountingBackend(int* presents) : presents_(presents) {}
  const char* Name() const override { return "counting"; }
  void Present(HWND) override { ++*presents_; }

 private:
  int* presents_;
};

TEST(PaintScope, WindowBlitsPresentAtOnceOrAtTheOutermostScope) {
  int presents = 0;
  // The backend is shared by the whole process, so the previous one is kept and put back at the
  // end; otherwise later tests would present into a counter that is gone.
  auto previous = SetDisplayBackend(std::make_unique<CountingBackend>(&presents));
  {
    Screen screen(4, 4, TRect{0, 0, 4, 4});
    Dib dib(4, 4);
    ASSERT_TRUE(BitBlt(screen.dc, 0, 0, 4, 4, dib.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(presents, 1);
    {
      // The outer scope is on the top-level window and the inner one on its child, yet they nest
      // as one: the blit and the fill inside are held back when the inner scope closes and
      // presented together when the outer one does.
      PaintScope outer(screen.top);
      {
        PaintScope inner(screen.child);
        BitBlt(screen.dc, 0, 0, 4, 4, dib.dc, 0, 0, SRCCOPY);
        FillRect(screen.dc, TRect{0, 0, 1, 1}, 0);
      }
      EXPECT_EQ(presents, 1);
    }
    EXPECT_EQ(presents, 2);
    BitBlt(dib.dc, 0, 0, 4, 4, dib.dc, 0, 0, SRCCOPY);  // no window involved
    EXPECT_EQ(presents, 2);
  }
  SetDisplayBackend(std::move(previous));
}

}  // namespace

namespace {

// The pixel a nearest-neighbour stretch of (sx, sy, sw, sh) onto (x, y, w,
// h) puts at destination (dx, dy), worked out the long way; -1 when it
// writes nothing there (outside the rectangle or its source outside the
// bitmap).
int ReferenceSource(int dx, int dy, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                    int srcWidth, int srcHeight, int* col, int* line) {
  // Being inside the rectangle also means that w and h are at least 1 and the offsets are not
  // negative, so the divisions below neither divide by zero nor round the wrong way.
  if (dx < x || dx >= x + w || dy < y || dy >= y + h) return -1;
  *col = sx + static_cast<int>(std::int64_t{dx - x} * sw / w);
  *line = sy + static_cast<int>(std::int64_t{dy - y} * sh / h);
  // On this path col and line have been set but may lie outside the bitmap, so callers must look
  // at the result before using them.
  if (*col < 0 || *col >= srcWidth || *line < 0 || *line >= srcHeight) return -1;
  return 0;
}

// The sizes of the window and of the source DIB, then the two rectangles in the order StretchBlt
// takes them: destination first, source second.
struct StretchCase {
  const char* name;
  int screenW, screenH;
  int srcW, srcH;
  int x, y, w, h, sx, sy, sw, sh;
};

TEST(StretchBlt, EveryMappingMatchesTheNearestNeighbourRule) {
  const StretchCase cases[] = {
      {"one to one, odd width", 37, 5, 37, 5, 0, 0, 37, 5, 0, 0, 37, 5},
      {"one to one, shifted out of both", 40, 9, 30, 7, 3, -2, 30, 7, -4, 1, 30, 7},
      {"one to one, from above the bitmap", 20, 12, 8, 6, 2, 1, 12, 10, -3, -2, 12, 10},
      {"one to one, one line", 10, 4, 6, 3, 1, 2, 6, 1, 0, 1, 6, 1},
      {"enlarged by odd ratios", 50, 40, 9, 7, 1, 2, 47, 33, 0, 0, 9, 7},
      {"shrunk", 20, 20, 60, 45, 0, 0, 17, 13, 0, 0, 60, 45},
      {"vertical stretch only", 16, 30, 16, 6, 0, 0, 16, 29, 0, 0, 16, 6},
      {"source partly outside", 30, 30, 10, 10, 0, 0, 30, 30, -5, -3, 20, 16},
      {"rows wider than a column map", 5000, 3, 1500, 2, 0, 0, 5000, 3, 0, 0, 1500, 2},
      {"one to one, wide", 4099, 2, 4099, 2, 0, 0, 4099, 2, 0, 0, 4099, 2},
  };
  for (const StretchCase& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen(c.screenW, c.screenH, TRect{0, 0, c.screenW, c.screenH});
    Dib dib(c.srcW, c.srcH);
    // The value wraps at 256, but 7 is odd, so within a line an index repeats only after 256
    // columns, and neighbouring lines differ by 31. A source that is off by one is therefore
    // noticed.
    for (int v = 0; v < c.srcH; ++v)
      for (int u = 0; u < c.srcW; ++u) dib.At(u, v) = static_cast<BYTE>(u * 7 + v * 31);
    Dib copy(c.screenW, c.screenH);  // the same mapping between two DIBs
    // A new DIB is all zeros, and 0 is also an index the source uses, so unwritten pixels are
    // given a mark of their own.
    std::memset(copy.bits, 0xEE, static_cast<std::size_t>(copy.stride) * c.screenH);
    ASSERT_TRUE(StretchBlt(screen.dc, c.x, c.y, c.w, c.h, dib.dc, c.sx, c.sy, c.sw, c.sh, SRCCOPY));
    ASSERT_TRUE(StretchBlt(copy.dc, c.x, c.y, c.w, c.h, dib.dc, c.sx, c.sy, c.sw, c.sh, SRCCOPY));
    int wrong = 0;
    for (int dy = 0; dy < c.screenH; ++dy)
      for (int dx = 0; dx < c.screenW; ++dx) {
        int col = 0, line = 0;
        const bool written = ReferenceSource(dx, dy, c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh,
                                             c.srcW, c.srcH, &col, &line) == 0;
        // At does not check its arguments, so it is called only when the reference says that the
        // source pixel exists.
        const int index = written ? dib.At(col, line) : -1;
        const std::uint32_t onScreen = written ? Dib::ColourOf(index) : Screen::kSentinel;
        const int inCopy = written ? index : 0xEE;
        if (screen.At(dx, dy) != onScreen || copy.At(dx, dy) != inCopy) {
          // Reports the first five places and keeps counting, since a broken mapping could
          // otherwise print thousands of lines for the wide cases.
          if (++wrong <= 5) ADD_FAILURE() << "at " << dx << "," << dy;
        }
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Clipping, TheClipLimitsWhatBlitsAndFillsWrite) {
  Screen screen(8, 6, TRect{1, 1, 7, 6});  // child 6 x 5 at (1, 1)
  Dib dib(6, 5);
  std::memset(dib.bits, 4, static_cast<std::size_t>(dib.stride) * 5);
  // Each call narrows the clip already there, in the child's coordinates. The second one takes the
  // larger left and top and the smaller right and bottom: (1, 1)-(5, 9) with (0, 2)-(4, 4) leaves
  // (1, 2)-(4, 4).
  EXPECT_EQ(IntersectClipRect(screen.dc, 1, 1, 5, 9), SIMPLEREGION);
  EXPECT_EQ(IntersectClipRect(screen.dc, 0, 2, 4, 4), SIMPLEREGION);  // now (1, 2)-(4, 4)
  ASSERT_TRUE(BitBlt(screen.dc, 0, 0, 6, 5, dib.dc, 0, 0, SRCCOPY));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      // The child's origin (1, 1) is added to the clip, which gives (2, 3)-(5, 5) on the screen.
      const bool inClip = x >= 2 && x < 5 && y >= 3 && y < 5;  // child (1, 2)-(4, 4)
      EXPECT_EQ(screen.At(x, y), inClip ? Dib::ColourOf(4) : Screen::kSentinel) << x << "," << y;
    }
  ASSERT_TRUE(FillRect(screen.dc, TRect{0, 0, 6, 5}, RGB(1, 2, 3)));
  EXPECT_EQ(screen.At(2, 3), Rgb(1, 2, 3));
  EXPECT_EQ(screen.At(1, 1), Screen::kSentinel);

  // An empty clip draws nothing; removing the clip draws everywhere again.
  EXPECT_EQ(IntersectClipRect(screen.dc, 5, 0, 6, 5), NULLREGION);
  ASSERT_TRUE(BitBlt(screen.dc, 0, 0, 6, 5, dib.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(screen.At(1, 1), Screen::kSentinel);
  // A null region takes the clip away; it does not stand for an empty one.
  EXPECT_EQ(SelectClipRgn(screen.dc, HRGN{}), SIMPLEREGION);
  ASSERT_TRUE(BitBlt(screen.dc, 0, 0, 6, 5, dib.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(screen.At(1, 1), Dib::ColourOf(4));
  EXPECT_EQ(screen.At(6, 5), Dib::ColourOf(4));

  // A DIB destination is clipped the same way; a clip on the source limits
  // nothing; no region but none, no DC, no clip.
  Dib to(6, 5);
  EXPECT_EQ(IntersectClipRect(to.dc, 0, 0, 2, 1), SIMPLEREGION);
  // Were the source clip obeyed, `to` would receive just pixel (0, 0), and the check of (1, 0)
  // below would fail.
  EXPECT_EQ(IntersectClipRect(dib.dc, 0, 0, 1, 1), SIMPLEREGION);
  ASSERT_TRUE(BitBlt(to.dc, 0, 0, 6, 5, dib.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(to.At(1, 0), 4);
  EXPECT_EQ(to.At(2, 0), 0);
  EXPECT_EQ(to.At(0, 1), 0);
  EXPECT_EQ(SelectClipRgn(to.dc, HRGN{1}), ERROR);
  EXPECT_EQ(IntersectClipRect(HDC{}, 0, 0, 1, 1), ERROR);
  EXPECT_EQ(SelectClipRgn(HDC{}, HRGN{}), ERROR);
}

// Records the changed rectangle of each present, in order, in a vector that belongs to the test
// and must outlive the backend.
class RectBackend : public DisplayBackend {
 public:
  explicit RectBackend(std::vector<TRect>* presented) : presented_(presented) {}
  const char* Name() const override { return "rects"; }
  void PresentRect(HWND, const TRect& changed) override { presented_->push_back(changed); }

 private:
  std::vector<TRect>* presented_;
};

TEST(PaintScope, PresentsWhatThePaintDrew) {
  std::vector<TRect> presented;
  auto previous = SetDisplayBackend(std::make_unique<RectBackend>(&presented));
  {
    Screen screen(20, 10, TRect{4, 2, 14, 10});  // child 10 x 8 at (4, 2)
    Dib dib(10, 8);
    // In framebuffer coordinates, clipped to the window.
    ASSERT_TRUE(BitBlt(screen.dc, 2, 1, 30, 3, dib.dc, 0, 0, SRCCOPY));
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0], (TRect{6, 3, 14, 6}));

    // A paint of several pieces presents them once, as one rectangle.
    {
      PaintScope scope(screen.child);
      BitBlt(screen.dc, 0, 0, 2, 1, dib.dc, 0, 0, SRCCOPY);
      // The blit that follows asks for the whole child but draws (4, 8)-(14, 9) in the
      // framebuffer. Joined with the first piece, (4, 2)-(6, 3), that makes the bounding rectangle
      // (4, 2)-(14, 9).
      IntersectClipRect(screen.dc, 0, 6, 10, 7);
      BitBlt(screen.dc, 0, 0, 10, 8, dib.dc, 0, 0, SRCCOPY);  // only line 6 of it
      // The clip lives in the DC, not in the scope, so it has to be removed by hand.
      SelectClipRgn(screen.dc, HRGN{});
    }
    ASSERT_EQ(presented.size(), 2u);
    EXPECT_EQ(presented[1], (TRect{4, 2, 14, 9}));

    // Nothing drawn, nothing changed.
    ShowWindow(screen.child, false);
    BitBlt(screen.dc, 0, 0, 10, 8, dib.dc, 0, 0, SRCCOPY);
    // The backend is still called for a blit to a hidden window, but with a rectangle of no area.
    ASSERT_EQ(presented.size(), 3u);
    EXPECT_EQ(presented[2].Width() * presented[2].Height(), 0);
  }
  SetDisplayBackend(std::move(previous));
}

}  // namespace

namespace {

// A 32-bit DIB in a memory DC of its own: 0x00RRGGBB pixels, bottom-up.
struct Dib32 {
  HDC dc;
  HBITMAP bitmap;
  HBITMAP old;
  std::uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;

  // No colours are filled in because each 32-bit pixel carries its own. A row is width * 4 bytes,
  // already a multiple of 4, so rows follow one another without padding and At can step by the
  // width.
  Dib32(int w, int h) : width(w), height(h) {
    dc = CreateCompatibleDC(HDC{});
    BITMAPINFO info = Header8(w, h);
    info.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<std::uint32_t*>(p);
    old = SelectObject(dc, bitmap);
  }
  ~Dib32() {
    // As in Dib, the section must be out of the DC before DeleteObject accepts it.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  std::uint32_t& At(int x, int y) { return bits[(height - 1 - y) * width + x]; }
};

}  // namespace

TEST(DibSection32, CopiesToAndFromWindowsAndBetweenDibsStretchedAndClipped) {
  Dib32 dib(4, 3);
  ASSERT_NE(dib.bits, nullptr);
  DibView view;
  ASSERT_TRUE(InspectSelectedDib(dib.dc, &view));
  EXPECT_EQ(view.bits, 32);
  EXPECT_EQ(view.stride, 16) << "4 bytes a pixel, no padding";
  // Red tells the column and green the line, so each of the twelve pixels has its own value and a
  // swap of either shows.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) dib.At(x, y) = Rgb(static_cast<BYTE>(40 * x), static_cast<BYTE>(60 * y), 7);

  {  // one to one, bottom-up rows to the window's top-down ones
    Screen screen(8, 6, TRect{2, 1, 6, 4});
    ASSERT_TRUE(BitBlt(screen.dc, 0, 0, 4, 3, dib.dc, 0, 0, SRCCOPY));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
        EXPECT_EQ(screen.At(x, y), inside ? dib.At(x - 2, y - 1) : Screen::kSentinel) << x << "," << y;
      }
  }
  {  // stretched twice over a window smaller than the stretch: clipped
    Screen screen(6, 5, TRect{0, 0, 6, 5});
    ASSERT_TRUE(StretchBlt(screen.dc, 0, 0, 8, 6, dib.dc, 0, 0, 4, 3, SRCCOPY));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(screen.At(x, y), dib.At(x / 2, y / 2)) << x << "," << y;
    // Back from the window into a DIB, and within one DIB overlapping.
    Dib32 back(3, 2);
    const HDC topDC = GetDC(screen.top);
    // Window pixel (x + 2, y + 2) lands at (x, y) and shows the doubled source: back (2, 1) is
    // window (4, 3), which is dib (2, 1). The 32-bit value comes back unchanged, with no search
    // for a nearest colour.
    ASSERT_TRUE(BitBlt(back.dc, 0, 0, 3, 2, topDC, 2, 2, SRCCOPY));
    ReleaseDC(screen.top, topDC);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(back.At(x, y), dib.At((x + 2) / 2, (y + 2) / 2));
  }
  // Saved before the copy, which overwrites pixel 1 with pixel 0 and pixel 2 with the old pixel 1.
  const std::uint32_t first = dib.At(0, 0), second = dib.At(1, 0);
  ASSERT_TRUE(BitBlt(dib.dc, 1, 0, 3, 1, dib.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(dib.At(1, 0), first);
  EXPECT_EQ(dib.At(2, 0), second);
  // A window to another window is still no copy.
  Screen a(2, 2, TRect{0, 0, 2, 2}), b(2, 2, TRect{0, 0, 2, 2});
  EXPECT_FALSE(BitBlt(a.dc, 0, 0, 2, 2, b.dc, 0, 0, SRCCOPY));
}
