// TPalette and TFlicSurface.
//
// Choices made here beyond what the header states:
//  - A size that cannot be a bitmap (a side not positive, or more than
//    2^31 - 1 bytes of pixels, computed in 64 bits) gives no bitmap at all:
//    Pixels() null, ImageSize() 0 and Stride() 0. ReadWidth()/ReadHeight()
//    still report the size asked for. Every writer and reader goes through
//    the buffer bounds, so such a surface is never written. A bitmap that
//    the system cannot give leaves the surface the same way, and
//    OutOfMemory() tells the two apart.
//  - A new bitmap starts with the surface palette's colours, entry for
//    entry. Resize carries the colour table of the bitmap it replaces over
//    to the new one; without an old bitmap it uses the palette's colours.
//  - TPalette::CreateLogPalette makes Handle from the record with its header
//    forced to 768 and 256, so Handle and LogPalette always agree.
//  - ReadPixel and SafeReadPixel return 0 outside the buffer.
//  - SurfaceToScreen and ScreenToSurface copy nothing while there is no
//    bitmap (the palette is still selected into the target).
#include "Zoetra/FlicSurface.h"

#include <cstring>
#include <limits>
#include <string>

#include "platform/system.h"

using namespace platform;

namespace {

constexpr WORD kPaletteVersion = 0x300;
constexpr WORD kPaletteEntries = 256;

struct Geometry {
  std::int32_t stride = 0;
  std::int32_t imageSize = 0;
};

// Rows are 4-byte aligned; sizes with no bitmap measure as 0 x 0.
Geometry Measure(std::int32_t width, std::int32_t height, bool trueColour = false) {
  if (width <= 0 || height <= 0) return {};
  const std::int64_t stride = trueColour ? static_cast<std::int64_t>(width) * 4
                                         : (static_cast<std::int64_t>(width) + 3) & ~std::int64_t{3};
  const std::int64_t size = stride * height;
  if (size > std::numeric_limits<std::int32_t>::max()) return {};
  return {static_cast<std::int32_t>(stride), static_cast<std::int32_t>(size)};
}

void ToColourTable(const TLogPalette256& p, RGBQUAD (&table)[256]) {
  for (int i = 0; i < 256; ++i) {
    const PALETTEENTRY& e = p.palPalEntry[i];
    table[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, e.peFlags};
  }
}

// The byte offset of (x, y), or -1 when it lies outside the buffer (always,
// when there is no bitmap: ImageSize is then 0).
std::int64_t BufferOffset(std::int32_t x, std::int32_t y, std::int32_t stride,
                          std::int32_t imageSize) {
  const std::int64_t offset = static_cast<std::int64_t>(y) * stride + x;
  return (offset >= 0 && offset < imageSize) ? offset : -1;
}

}  // namespace

// --- TPalette --------------------------------------------------------------

TPalette::TPalette() {
  const HDC screen = GetDC(HWND{});
  // Where the platform offers no system palette the entries stay 0.
  GetSystemPaletteEntries(screen, 0, 256, LogPalette.palPalEntry);
  ReleaseDC(HWND{}, screen);
  LogPalette.palVersion = kPaletteVersion;
  LogPalette.palNumEntries = kPaletteEntries;
  Handle = CreatePalette(&LogPalette);
}

TPalette::TPalette(FromLog, const TLogPalette256& p) : LogPalette(p) {
  LogPalette.palVersion = kPaletteVersion;
  LogPalette.palNumEntries = kPaletteEntries;
  Handle = CreatePalette(&LogPalette);
}

std::unique_ptr<TPalette> TPalette::CreateLogPalette(const TLogPalette256& p) {
  return std::unique_ptr<TPalette>(new TPalette(FromLog{}, p));
}

TPalette::~TPalette() {
  if (Handle) DeleteObject(Handle);
}

// --- TFlicSurface ----------------------------------------------------------

bool TFlicSurface::SizeHoldsBitmap(std::int32_t width, std::int32_t height) {
  return Measure(width, height).imageSize > 0;
}

bool TFlicSurface::SizeHoldsBitmap(std::int32_t width, std::int32_t height, bool trueColour) {
  return Measure(width, height, trueColour).imageSize > 0;
}

void TFlicSurface::SetTrueColour(bool trueColour) {
  BitmapInfo_.bmiHeader.biBitCount = trueColour ? 32 : 8;
}

TFlicSurface::TFlicSurface(std::int32_t width, std::int32_t height)
    : TFlicSurface(std::make_unique<TPalette>(), width, height) {}

std::unique_ptr<TFlicSurface> TFlicSurface::CreateLogPalette(
    const TLogPalette256& p, std::int32_t width, std::int32_t height) {
  return std::unique_ptr<TFlicSurface>(
      new TFlicSurface(TPalette::CreateLogPalette(p), width, height));
}

TFlicSurface::TFlicSurface(std::unique_ptr<TPalette> palette,
                           std::int32_t width, std::int32_t height)
    : Palette_(std::move(palette)) {
  MemDC_ = CreateCompatibleDC(HDC{});
  OldPalette_ = SelectPalette(MemDC_, Palette_->Handle, FALSE);

  BITMAPINFOHEADER& h = BitmapInfo_.bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biCompression = BI_RGB;
  // The first bitmap is made exactly as every later one.
  Resize(width, height);
}

TFlicSurface::~TFlicSurface() {
  if (OldBitmap_) SelectObject(MemDC_, OldBitmap_);
  if (OldPalette_) SelectPalette(MemDC_, OldPalette_, FALSE);
  if (Bitmap_) DeleteObject(Bitmap_);
  Palette_.reset();
  if (MemDC_) DeleteDC(MemDC_);
}

void TFlicSurface::Resize(std::int32_t width, std::int32_t height) {
  const Geometry g = Measure(width, height, TrueColour());
  BitmapInfo_.bmiHeader.biWidth = width;
  BitmapInfo_.bmiHeader.biHeight = height;

  // The colours go over to the new bitmap; a surface without one so far
  // takes its palette's.
  RGBQUAD colours[256];
  if (!Bitmap_ || GetDIBColorTable(MemDC_, 0, 256, colours) != 256)
    ToColourTable(Palette_->LogPalette, colours);

  if (OldBitmap_) SelectObject(MemDC_, OldBitmap_);
  if (Bitmap_) DeleteObject(Bitmap_);
  Bitmap_ = HBITMAP{};
  Pixels_ = nullptr;
  Stride_ = 0;
  ImageSize_ = 0;
  if (g.imageSize == 0) return;

  void* bits = nullptr;
  Bitmap_ = CreateDIBSection(MemDC_, &BitmapInfo_, DIB_PAL_COLORS, &bits,
                             nullptr, 0);
  if (!Bitmap_ || !bits) {  // out of memory: no bitmap (OutOfMemory() tells)
    if (Bitmap_) DeleteObject(Bitmap_);
    Bitmap_ = HBITMAP{};
    return;
  }
  Pixels_ = static_cast<std::uint8_t*>(bits);
  Stride_ = g.stride;
  ImageSize_ = g.imageSize;
  // What this replaces is the bitmap put back above: the DC's first one.
  OldBitmap_ = SelectObject(MemDC_, Bitmap_);
  SetDIBColorTable(MemDC_, 0, 256, colours);
}

void TFlicSurface::SetWidth(std::int32_t width) { Resize(width, ReadHeight()); }

void TFlicSurface::SetHeight(std::int32_t height) { Resize(ReadWidth(), height); }

// p is the caller's record copied: it may be Palette().LogPalette, which is
// freed below.
void TFlicSurface::SetPalette(TLogPalette256 p) {
  if (OldPalette_) SelectPalette(MemDC_, OldPalette_, FALSE);
  Palette_.reset();
  Palette_ = TPalette::CreateLogPalette(p);

  RGBQUAD colours[256];
  ToColourTable(p, colours);
  if (Bitmap_) SetDIBColorTable(MemDC_, 0, 256, colours);
  OldPalette_ = SelectPalette(MemDC_, Palette_->Handle, FALSE);
}

// ImageSize is a multiple of 4, so this clears ImageSize / 4 whole words,
// row fill included.
void TFlicSurface::Clear() {
  if (ImageSize_ > 0) std::memset(Pixels_, 0, static_cast<size_t>(ImageSize_));
}

void TFlicSurface::SetPixel(std::int32_t x, std::int32_t y, std::uint8_t colour) {
  const std::int64_t offset = BufferOffset(x, y, Stride_, ImageSize_);
  if (offset < 0) {
    ShowMessage(std::to_string(x) + " " + std::to_string(y));
    return;
  }
  Pixels_[offset] = colour;
}

std::uint8_t TFlicSurface::ReadPixel(std::int32_t x, std::int32_t y) const {
  const std::int64_t offset = BufferOffset(x, y, Stride_, ImageSize_);
  return offset < 0 ? 0 : Pixels_[offset];
}

void TFlicSurface::SafeSetPixel(std::int32_t x, std::int32_t y, std::uint8_t colour) {
  if (x < 0 || x >= ReadWidth() || y < 0 || y >= ReadHeight()) return;
  const std::int64_t offset = BufferOffset(x, y, Stride_, ImageSize_);
  if (offset >= 0) Pixels_[offset] = colour;
}

std::uint8_t TFlicSurface::SafeReadPixel(std::int32_t x, std::int32_t y) const {
  if (x < 0 || x >= ReadWidth() || y < 0 || y >= ReadHeight()) return 0;
  return ReadPixel(x, y);
}

// The palette stays selected in target; putting target's own back is the
// caller's affair.
void TFlicSurface::SurfaceToScreen(HDC target) {
  SelectPalette(target, Palette_->Handle, FALSE);
  if (!Bitmap_) return;
  BitBlt(target, 0, 0, ReadWidth(), ReadHeight(), MemDC_, 0, 0, SRCCOPY);
}

void TFlicSurface::ScreenToSurface(HDC source) {
  if (!Bitmap_) return;
  BitBlt(MemDC_, 0, 0, ReadWidth(), ReadHeight(), source, 0, 0, SRCCOPY);
}
