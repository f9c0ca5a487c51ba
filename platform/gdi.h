// The graphics calls of the stand-in: device contexts, 8-bit DIB sections,
// logical palettes and the copies between them.
//
// Device contexts come in three kinds:
//  - memory DCs (CreateCompatibleDC): hold one selected bitmap and one
//    selected palette; a new one holds a stock 1x1 bitmap and the stock
//    default palette, so what SelectObject/SelectPalette first return is a
//    real handle that can be put back;
//  - window DCs (GetDC of a window): draw into the 32-bit framebuffer of the
//    window's top-level form, at the window's position, clipped to the
//    window and to the framebuffer;
//  - the screen DC (GetDC with no window): reads the system palette; blits
//    onto it are refused.
//
// Every call checks its handles against the object tables: a handle that is
// 0, stale or of the wrong kind makes the call fail (FALSE, 0 or a null
// handle) without touching anything. The GDI calls belong to the UI thread;
// the tables are locked all the same, so misuse from another thread cannot
// corrupt them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/export.h"
#include "platform/types.h"

namespace platform {

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

// --- device contexts -------------------------------------------------------
ZOETRA_API HDC CreateCompatibleDC(HDC reference);  // reference may be 0 (the screen)
ZOETRA_API BOOL DeleteDC(HDC dc);
ZOETRA_API HDC GetDC(HWND window);  // 0 gives the screen DC
ZOETRA_API int ReleaseDC(HWND window, HDC dc);

// --- bitmaps ---------------------------------------------------------------
// An 8-bit bottom-up DIB section of the header's size, rows 4-byte
// aligned, zero-filled; or, of biBitCount 32, one of 0x00RRGGBB pixels
// (4 bytes a pixel, B, G, R, 0 in memory), whose colour table is kept but
// colours nothing. With DIB_PAL_COLORS, colour-table entry i is the
// entry of the palette selected in dc that index i of bmiColors (read as 16-bit
// words) names; with DIB_RGB_COLORS, bmiColors is copied. *bits receives the
// pixel memory, or nullptr when no bitmap is made (width or height not
// positive, neither 8 nor 32 bits, or a buffer above 2^31 - 1 bytes).
ZOETRA_API HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage,
                                    void** bits, void* section, DWORD offset);
ZOETRA_API HBITMAP SelectObject(HDC dc, HBITMAP bitmap);  // returns the one replaced
ZOETRA_API UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours);
ZOETRA_API UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours);

// --- palettes --------------------------------------------------------------
ZOETRA_API HPALETTE CreatePalette(const LOGPALETTE256* palette);
ZOETRA_API HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
ZOETRA_API UINT RealizePalette(HDC dc);
ZOETRA_API UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                                  PALETTEENTRY* entries);
// The system palette is fixed (see DefaultSystemPalette).
ZOETRA_API UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count,
                                        PALETTEENTRY* entries);
// The stand-in's system palette, the one a 256-colour display starts with:
// the 20 static colours at 0-9 and 246-255, a 6x6x6 colour cube at 10-225
// (red slowest, levels 0, 51, ..., 255) and a grey ramp of 20 steps at
// 226-245. Flags are 0.
ZOETRA_API const PALETTEENTRY* DefaultSystemPalette();

ZOETRA_API BOOL DeleteObject(HBITMAP bitmap);
ZOETRA_API BOOL DeleteObject(HPALETTE palette);

// --- copies ----------------------------------------------------------------
// SRCCOPY only. Supported sources and destinations:
//   8-bit DIB in a memory DC -> window DC: each index through the source
//     DIB's colour table into the framebuffer;
//   8-bit DIB -> 8-bit DIB: indexes copied;
//   window DC -> 8-bit DIB: each colour to the nearest entry of the
//     destination's colour table;
//   32-bit DIB -> window DC, window DC -> 32-bit DIB, 32-bit DIB -> 32-bit
//     DIB: pixels copied.
// Source pixels outside the source bitmap are not read (nothing is written
// for them); destination pixels outside the target are clipped.
ZOETRA_API BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX,
                       int srcY, DWORD rop);
// Nearest-neighbour stretch of the source rectangle over the destination
// rectangle, with the same kinds as BitBlt. A source rectangle of 0 x 0
// draws nothing and succeeds.
ZOETRA_API BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src,
                           int srcX, int srcY, int srcWidth, int srcHeight, DWORD rop);

// --- clipping --------------------------------------------------------------
// A DC's clip is one rectangle in its device coordinates, or none (all of
// it); it limits what blits and fills write through the DC, never what
// they read. The results are the kind of clip left: NULLREGION (nothing
// drawable), SIMPLEREGION, or ERROR for a DC that names nothing.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
// Narrows the clip to its intersection with the rectangle.
ZOETRA_API int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
// Only 0 (no region): removes the clip. Any other region is an ERROR.
ZOETRA_API int SelectClipRgn(HDC dc, HRGN region);

// Fills a rectangle of a window DC (or an 8-bit DIB, with the nearest
// index) with one colour; used by canvases.
ZOETRA_API BOOL FillRect(HDC dc, const TRect& rect, COLORREF colour);

// --- inspection, for tests and tools ---------------------------------------
struct DibView {
  BYTE* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes
  int bits = 8;    // 8, or 32 (0x00RRGGBB pixels)
  RGBQUAD colours[256] = {};
};
// The DIB selected into a memory DC; false when there is none.
ZOETRA_API bool InspectSelectedDib(HDC dc, DibView* view);
ZOETRA_API HPALETTE SelectedPalette(HDC dc);
// Number of live GDI objects of the stand-in (DCs, bitmaps, palettes), to
// check that owners release what they made. Stock objects are not counted.
ZOETRA_API int LiveGdiObjects();

}  // namespace platform
