// TPalette, and the palette side of TFlicSurface: colour tables made from
// palettes, and what SetPalette replaces.
#include <gtest/gtest.h>

#include <cstring>

#include "Zoetra/FlicSurface.h"
#include "platform/gdi.h"

using namespace platform;

namespace {

// A palette whose entries all differ: entry i is (i, 255 - i, i * 7, 0).
TLogPalette256 Ramp() {
  TLogPalette256 p{};
  p.palVersion = 0x300;
  p.palNumEntries = 256;
  // The cast keeps the low byte of i * 7: entry 37 gives 259, stored as 3. Red alone already
  // differs for each entry.
  for (int i = 0; i < 256; ++i)
    p.palPalEntry[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
                        static_cast<BYTE>(i * 7), 0};
  return p;
}

// The flags byte counts too, so a palette that loses peFlags is not taken as equal.
bool SameEntry(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue &&
         a.peFlags == b.peFlags;
}

// The colour table of the surface's bitmap, compared with the palette
// entries it should have been made from.
::testing::AssertionResult TableIs(const TFlicSurface& s, const PALETTEENTRY* entries) {
  RGBQUAD colours[256];
  // The call returns the number of entries copied; with fewer than 256, part of colours stays
  // unset and must not be compared.
  if (GetDIBColorTable(s.MemDC(), 0, 256, colours) != 256)
    return ::testing::AssertionFailure() << "no DIB selected in MemDC";
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& q = colours[i];
    const PALETTEENTRY& e = entries[i];
    // Compared field by field because an RGBQUAD stores blue first and a PALETTEENTRY red first,
    // so a memcmp would fail on equal colours. rgbReserved is expected to carry peFlags.
    if (q.rgbRed != e.peRed || q.rgbGreen != e.peGreen || q.rgbBlue != e.peBlue ||
        q.rgbReserved != e.peFlags)
      return ::testing::AssertionFailure()
             << "entry " << i << ": table (" << int(q.rgbRed) << "," << int(q.rgbGreen) << ","
             << int(q.rgbBlue) << "," << int(q.rgbReserved) << "), palette (" << int(e.peRed)
             << "," << int(e.peGreen) << "," << int(e.peBlue) << "," << int(e.peFlags) << ")";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult HandleHolds(HPALETTE h, const PALETTEENTRY* entries) {
  PALETTEENTRY got[256] = {};
  // Asks the GDI object itself, not the LogPalette record, which may have been edited since. A
  // handle made with fewer entries shows in the count.
  const UINT n = GetPaletteEntries(h, 0, 256, got);
  if (n != 256) return ::testing::AssertionFailure() << "handle gives " << n << " entries";
  for (int i = 0; i < 256; ++i)
    if (!SameEntry(got[i], entries[i]))
      return ::testing::AssertionFailure() << "handle differs at entry " << i;
  return ::testing::AssertionSuccess();
}

TEST(Palette, CreateCopiesTheSystemPalette) {
  TPalette p;
  EXPECT_EQ(p.LogPalette.palVersion, 0x300);
  EXPECT_EQ(p.LogPalette.palNumEntries, 256);
  ASSERT_TRUE(p.Handle);
  for (int i = 0; i < 256; ++i)
    EXPECT_TRUE(SameEntry(p.LogPalette.palPalEntry[i], DefaultSystemPalette()[i])) << i;
  EXPECT_TRUE(HandleHolds(p.Handle, p.LogPalette.palPalEntry));
}

TEST(Palette, CreateLogPaletteForcesTheHeaderAndHandleAgrees) {
  TLogPalette256 in = Ramp();
  // A wrong version and count in front of 256 valid entries: the palette must put in 0x300 and 256
  // itself.
  in.palVersion = 0;
  in.palNumEntries = 16;
  auto p = TPalette::CreateLogPalette(in);
  EXPECT_EQ(p->LogPalette.palVersion, 0x300);
  EXPECT_EQ(p->LogPalette.palNumEntries, 256);
  EXPECT_EQ(std::memcmp(p->LogPalette.palPalEntry, in.palPalEntry, sizeof in.palPalEntry), 0);
  // All 256 entries reach the handle, not the 16 the record claimed.
  EXPECT_TRUE(HandleHolds(p->Handle, in.palPalEntry));
}

TEST(Palette, WritingLogPaletteDoesNotReachTheHandle) {
  auto p = TPalette::CreateLogPalette(Ramp());
  const HPALETTE before = p->Handle;
  // Ramp's entry 3 is (3, 252, 21, 0), so this edit would show in the handle if the two were
  // linked.
  p->LogPalette.palPalEntry[3] = {1, 2, 3, 0};
  EXPECT_EQ(p->Handle, before);
  EXPECT_TRUE(HandleHolds(p->Handle, Ramp().palPalEntry));
}

TEST(Palette, DestroyReleasesTheHandle) {
  const int baseline = LiveGdiObjects();
  {
    TPalette a;
    auto b = TPalette::CreateLogPalette(Ramp());
    // One GDI object for each palette, whichever way it was made.
    EXPECT_EQ(LiveGdiObjects(), baseline + 2);
  }
  EXPECT_EQ(LiveGdiObjects(), baseline);
}

TEST(SurfacePalette, NewSurfaceTableIsItsPaletteEntryForEntry) {
  TFlicSurface system(8, 8);
  EXPECT_TRUE(TableIs(system, DefaultSystemPalette()));
  // The palette must also be selected in MemDC, which is separate from the colour table of the
  // bitmap.
  EXPECT_EQ(SelectedPalette(system.MemDC()), system.Palette().Handle);

  const TLogPalette256 ramp = Ramp();
  auto custom = TFlicSurface::CreateLogPalette(ramp, 8, 8);
  EXPECT_TRUE(TableIs(*custom, ramp.palPalEntry));
  EXPECT_TRUE(HandleHolds(custom->Palette().Handle, ramp.palPalEntry));
  // The colour area handed to CreateDIBSection stays zero.
  for (const RGBQUAD& q : custom->BitmapInfo().bmiColors)
    ASSERT_EQ(q.rgbRed | q.rgbGreen | q.rgbBlue | q.rgbReserved, 0);
}

TEST(SurfacePalette, SetPaletteConvertsEveryEntry) {
  TFlicSurface s(5, 3);
  TLogPalette256 p = Ramp();
  p.palNumEntries = 16;  // not consulted: all 256 are converted
  p.palVersion = 0;
  // Three different components show a swap of red and blue, which the two structures store in
  // opposite order. Entry 6 adds a flags byte that must arrive in rgbReserved.
  p.palPalEntry[5] = {255, 128, 0, 0};
  p.palPalEntry[6] = {10, 20, 30, 1};
  s.SetPalette(p);

  RGBQUAD colours[256];
  ASSERT_EQ(GetDIBColorTable(s.MemDC(), 0, 256, colours), 256u);
  EXPECT_EQ(colours[5].rgbBlue, 0);
  EXPECT_EQ(colours[5].rgbGreen, 128);
  EXPECT_EQ(colours[5].rgbRed, 255);
  EXPECT_EQ(colours[5].rgbReserved, 0);
  EXPECT_EQ(colours[6].rgbReserved, 1);
  EXPECT_TRUE(TableIs(s, p.palPalEntry));

  EXPECT_EQ(s.Palette().LogPalette.palVersion, 0x300);
  EXPECT_EQ(s.Palette().LogPalette.palNumEntries, 256);
  EXPECT_TRUE(HandleHolds(s.Palette().Handle, p.palPalEntry));
  EXPECT_EQ(SelectedPalette(s.MemDC()), s.Palette().Handle);
  for (const RGBQUAD& q : s.BitmapInfo().bmiColors)
    ASSERT_EQ(q.rgbRed | q.rgbGreen | q.rgbBlue | q.rgbReserved, 0);
}

TEST(SurfacePalette, OwnLogPaletteChangesNothingUntilHandedToSetPalette) {
  auto s = TFlicSurface::CreateLogPalette(Ramp(), 4, 4);
  // The record is plain data: writing to it must touch neither the bitmap's table nor the handle,
  // which both still hold Ramp.
  s->Palette().LogPalette.palPalEntry[3] = {9, 8, 7, 0};
  EXPECT_TRUE(TableIs(*s, Ramp().palPalEntry));
  EXPECT_TRUE(HandleHolds(s->Palette().Handle, Ramp().palPalEntry));

  // The surface's own record: copied before the palette holding it goes.
  s->SetPalette(s->Palette().LogPalette);
  // Only entry 3 differs from Ramp. The table, the handle and the selection must all follow the
  // new palette.
  TLogPalette256 expected = Ramp();
  expected.palPalEntry[3] = {9, 8, 7, 0};
  EXPECT_TRUE(TableIs(*s, expected.palPalEntry));
  EXPECT_TRUE(HandleHolds(s->Palette().Handle, expected.palPalEntry));
  EXPECT_EQ(SelectedPalette(s->MemDC()), s->Palette().Handle);
}

TEST(SurfacePalette, ResizeKeepsTheColourTable) {
  TFlicSurface s(10, 20);
  const TLogPalette256 ramp = Ramp();
  s.SetPalette(ramp);
  // Edits to the record after SetPalette must not leak in on a resize.
  s.Palette().LogPalette.palPalEntry[0] = {1, 1, 1, 0};

  // Even an unchanged size makes a new bitmap, whose table must come from what SetPalette was
  // given, not from the edited record.
  s.Resize(10, 20);
  EXPECT_TRUE(TableIs(s, ramp.palPalEntry));
  // Changing one side alone must keep the table too: 10 x 20 becomes 13 x 20, then 13 x 7.
  s.SetWidth(13);
  EXPECT_TRUE(TableIs(s, ramp.palPalEntry));
  s.SetHeight(7);
  EXPECT_TRUE(TableIs(s, ramp.palPalEntry));
}

TEST(SurfacePalette, SetPaletteWithoutBitmapThenResizeUsesThatPalette) {
  // There is no bitmap at 0 x 0, so SetPalette has no colour table to write; its palette must be
  // remembered for the bitmap that Resize makes.
  TFlicSurface s(0, 0);
  const TLogPalette256 ramp = Ramp();
  s.SetPalette(ramp);
  EXPECT_EQ(SelectedPalette(s.MemDC()), s.Palette().Handle);
  s.Resize(6, 2);
  ASSERT_NE(s.Pixels(), nullptr);
  EXPECT_TRUE(TableIs(s, ramp.palPalEntry));
}

TEST(SurfacePalette, SurfaceToScreenLeavesThePaletteSelectedInTheTarget) {
  auto source = TFlicSurface::CreateLogPalette(Ramp(), 5, 3);
  TFlicSurface target(5, 3);  // destroyed first: it holds source's palette
  // Values run from 1 at (0, 0) to 25 at (4, 2), all different and none 0, so a lost, shifted or
  // flipped pixel shows.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) source->SetPixel(x, y, static_cast<std::uint8_t>(10 * y + x + 1));

  // target was made with the default palette and source with Ramp, yet the pixel indexes must
  // arrive unchanged.
  source->SurfaceToScreen(target.MemDC());
  EXPECT_EQ(SelectedPalette(target.MemDC()), source->Palette().Handle);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(target.ReadPixel(x, y), 10 * y + x + 1) << x << "," << y;

  // And back: ScreenToSurface copies Width x Height from the source's corner.
  TFlicSurface back(5, 3);
  back.ScreenToSurface(target.MemDC());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(back.ReadPixel(x, y), 10 * y + x + 1) << x << "," << y;
  // Puts target's own palette back, so that its device context no longer holds a handle source
  // owns when the surfaces are destroyed.
  SelectPalette(target.MemDC(), target.Palette().Handle, FALSE);
}

}  // namespace
