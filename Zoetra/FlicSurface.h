// The frame surface: an 8-bit bottom-up DIB section selected into a memory
// DC of its own, with a logical palette selected beside it, and TPalette,
// the 256-entry logical palette holder. For a hi-colour file the surface is
// a 32-bit DIB section instead (SetTrueColour), of 0x00RRGGBB pixels, behind
// the same calls; the palette stays selected and colours nothing.
//
// Decoders write colour indexes straight into Pixels(); FLIC line y is row
// ReadHeight() - 1 - y, rows lie Stride() bytes apart. When the size asks
// for no bitmap (a side not positive, or a buffer above 2^31 - 1 bytes), or
// the memory for one cannot be had (OutOfMemory()), Pixels() is null and
// ImageSize() is 0; every writer checks for that.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/export.h"
#include "platform/gdi.h"
#include "platform/types.h"

using TLogPalette256 = platform::LOGPALETTE256;

class ZOETRA_API TPalette {
 public:
  // A palette holding the 256 entries of the current system palette.
  TPalette();
  // A palette holding the given entries (header forced to 768 and 256).
  static std::unique_ptr<TPalette> CreateLogPalette(const TLogPalette256& p);
  virtual ~TPalette();
  TPalette(const TPalette&) = delete;
  TPalette& operator=(const TPalette&) = delete;

  platform::HPALETTE Handle;
  TLogPalette256 LogPalette{};

 private:
  struct FromLog {};
  TPalette(FromLog, const TLogPalette256& p);
};

class ZOETRA_API TFlicSurface {
 public:
  // A surface whose palette is a copy of the system palette.
  TFlicSurface(std::int32_t width, std::int32_t height);
  // A surface whose palette is made from the given entries.
  static std::unique_ptr<TFlicSurface> CreateLogPalette(
      const TLogPalette256& p, std::int32_t width, std::int32_t height);
  virtual ~TFlicSurface();
  TFlicSurface(const TFlicSurface&) = delete;
  TFlicSurface& operator=(const TFlicSurface&) = delete;

  // True when a surface of that size holds a bitmap: both sides positive
  // and at most 2^31 - 1 bytes of pixels.
  static bool SizeHoldsBitmap(std::int32_t width, std::int32_t height);
  static bool SizeHoldsBitmap(std::int32_t width, std::int32_t height, bool trueColour);

  // 8-bit indexes (false, as made) or 32-bit true colours from the next
  // Resize on.
  void SetTrueColour(bool trueColour);
  bool TrueColour() const { return BitmapInfo_.bmiHeader.biBitCount == 32; }

  void Resize(std::int32_t width, std::int32_t height);
  void SetWidth(std::int32_t width);
  void SetHeight(std::int32_t height);
  std::int32_t ReadWidth() const { return BitmapInfo_.bmiHeader.biWidth; }
  std::int32_t ReadHeight() const { return BitmapInfo_.bmiHeader.biHeight; }

  // New Palette and new colour table; p is copied first, so the surface's
  // own Palette().LogPalette may be passed.
  void SetPalette(TLogPalette256 p);
  void Clear();

  void SetPixel(std::int32_t x, std::int32_t y, std::uint8_t colour);
  std::uint8_t ReadPixel(std::int32_t x, std::int32_t y) const;
  void SafeSetPixel(std::int32_t x, std::int32_t y, std::uint8_t colour);
  std::uint8_t SafeReadPixel(std::int32_t x, std::int32_t y) const;

  void SurfaceToScreen(platform::HDC target);
  void ScreenToSurface(platform::HDC source);

  const platform::BITMAPINFO& BitmapInfo() const { return BitmapInfo_; }
  std::uint8_t* Pixels() const { return Pixels_; }
  std::int32_t ImageSize() const { return ImageSize_; }
  std::int32_t Stride() const { return Stride_; }
  platform::HDC MemDC() const { return MemDC_; }
  platform::HBITMAP Bitmap() const { return Bitmap_; }
  TPalette& Palette() const { return *Palette_; }
  // The size asks for a bitmap that the system could not give.
  bool OutOfMemory() const {
    return !Bitmap_ && SizeHoldsBitmap(ReadWidth(), ReadHeight(), TrueColour());
  }

 private:
  TFlicSurface(std::unique_ptr<TPalette> palette, std::int32_t width,
               std::int32_t height);

  platform::BITMAPINFO BitmapInfo_{};
  std::uint8_t* Pixels_ = nullptr;
  std::int32_t ImageSize_ = 0;
  std::int32_t Stride_ = 0;
  platform::HDC MemDC_;
  platform::HBITMAP Bitmap_;
  platform::HBITMAP OldBitmap_;
  platform::HPALETTE OldPalette_;
  std::unique_ptr<TPalette> Palette_;
};
