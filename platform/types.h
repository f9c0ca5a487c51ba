// Basic types of the desktop-framework stand-in: integer widths, typed
// handles, and the GDI record layouts (palette entries, DIB headers, the
// logical palette) that the control and its surface pass around.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>

namespace platform {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using COLORREF = DWORD;  // 0x00BBGGRR, as RGB() builds it

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}

// A handle names an object in one of the stand-in's object tables. The tag
// keeps kinds apart at compile time (a device context is not a bitmap); the
// tables refuse a value that names no live object of their kind. 0 is none.
template <class Tag>
struct Handle {
  std::uintptr_t value = 0;

  constexpr Handle() = default;
  constexpr explicit Handle(std::uintptr_t v) : value(v) {}
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr auto operator<=>(Handle, Handle) = default;
};

struct DCTag;
struct BitmapTag;
struct PaletteTag;
struct WindowTag;
struct ModuleTag;
struct RegionTag;

using HDC = Handle<DCTag>;
using HBITMAP = Handle<BitmapTag>;
using HPALETTE = Handle<PaletteTag>;
using HWND = Handle<WindowTag>;
using HMODULE = Handle<ModuleTag>;
using HRGN = Handle<RegionTag>;  // only ever 0: the stand-in has no regions

#pragma pack(push, 1)

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

// biCompression of an uncompressed bitmap, the only kind the stand-in has.
constexpr DWORD BI_RGB = 0;

// A BITMAPINFO with room for a full 8-bit colour table. With DIB_PAL_COLORS
// the colour area holds 16-bit palette indexes instead of RGBQUADs.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};

// The logical palette layout (LOGPALETTE) with room for 256 entries.
struct LOGPALETTE256 {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[256];
};

#pragma pack(pop)

static_assert(sizeof(PALETTEENTRY) == 4);
static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(LOGPALETTE256) == 4 + 256 * 4);

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TPoint {
  int X = 0;
  int Y = 0;
};

}  // namespace platform
