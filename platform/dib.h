// Device-independent bitmaps in resource form (a BITMAPINFOHEADER, the
// colour table, then the rows, without a file header), decoded to 32-bit
// pixels: what a window icon or an image on a canvas needs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/export.h"
#include "platform/types.h"

namespace platform {

// Pixels as 0xAARRGGBB values, top line first, width values a line.
struct TBitmapPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Decodes a paletted DIB of 1, 4 or 8 bits a pixel without compression
// (BI_RGB), bottom-up (positive height) or top-down (negative height), at
// most 16384 pixels a side. Every pixel comes out opaque; an index past the
// colour table is black. False, with *out untouched, for any other kind of
// bitmap and for one whose colour table or rows the bytes do not hold.
ZOETRA_API bool DecodeDib(std::span<const BYTE> dib, TBitmapPixels* out);

}  // namespace platform
