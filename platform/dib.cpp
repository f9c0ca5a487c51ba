/*
 * Turns the bytes of a paletted bitmap into 32-bit pixels in two stages. ReadLayout checks the
 * header and works out where the colour table and the rows lie. DecodeDib then reads through those
 * offsets with no bounds checks of its own, so it relies on ReadLayout having succeeded.
 */
#include "platform/dib.h"

#include <cstddef>

#include "platform/bytes.h"

namespace platform {
namespace {

constexpr std::size_t kHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr std::int64_t kMaxSide = 16384;

struct Layout {
  std::int64_t width = 0;
  std::int64_t rows = 0;
  bool bottomUp = true;
  int bits = 0;
  std::size_t colours = 0;    // entries in the colour table
  std::size_t table = 0;      // where the colour table starts
  std::size_t firstRow = 0;   // where the rows start
  std::size_t stride = 0;     // bytes a row, padded to 4
};

// Reads and checks the header against the bytes there are.
bool ReadLayout(std::span<const BYTE> dib, Layout* layout) {
  if (dib.size() < kHeaderSize) return false;
  const BYTE* p = dib.data();
  const std::uint32_t headerSize = LoadDword(p);
  const std::int64_t width = LoadInteger(p + 4);
  const std::int64_t height = LoadInteger(p + 8);
  const int bits = LoadWord(p + 14);
  const std::uint32_t compression = LoadDword(p + 16);
  const std::uint32_t used = LoadDword(p + 32);
  if (headerSize < kHeaderSize || headerSize > dib.size()) return false;
  if (bits != 1 && bits != 4 && bits != 8) return false;
  if (compression != BI_RGB) return false;
  // The height is already 64 bits wide, so negating even the lowest 32-bit value cannot overflow.
  const std::int64_t rows = height < 0 ? -height : height;
  if (width < 1 || width > kMaxSide || rows < 1 || rows > kMaxSide) return false;
  const std::size_t full = std::size_t{1} << bits;
  // This limit also keeps the table within DecodeDib's array of 256 colours.
  if (used > full) return false;
  layout->width = width;
  layout->rows = rows;
  layout->bottomUp = height > 0;
  layout->bits = bits;
  // A count of 0 stands for a full table, 16 entries at 4 bits.
  layout->colours = used == 0 ? full : used;
  layout->table = headerSize;
  layout->firstRow = headerSize + layout->colours * 4;
  // Rounds up to whole 32-bit units: 5 pixels of 4 bits take 20 bits, and (20 + 31) / 32 * 4 gives
  // 4 bytes.
  layout->stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
  // Must come before the subtraction below, which is unsigned and would wrap if the table ran past
  // the end.
  if (layout->firstRow > dib.size()) return false;
  return layout->stride * static_cast<std::size_t>(rows) <= dib.size() - layout->firstRow;
}

// Index x of a row of `bits`-bit pixels, the leftmost in the high bits.
unsigned IndexAt(const BYTE* row, std::int64_t x, int bits) {
  const std::int64_t bit = x * bits;
  // At 4 bits, x = 3 starts at bit 12, so byte 1 is shifted by 8 - 4 - 4 = 0.
  const int shift = 8 - bits - static_cast<int>(bit % 8);
  return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

}  // namespace

bool DecodeDib(std::span<const BYTE> dib, TBitmapPixels* out) {
  Layout layout;
  if (!out || !ReadLayout(dib, &layout)) return false;
  std::uint32_t colours[256] = {};  // unused entries stay black
  for (std::size_t i = 0; i < layout.colours; ++i) {
    const BYTE* quad = dib.data() + layout.table + i * 4;  // B, G, R, reserved
    colours[i] = (std::uint32_t{quad[2]} << 16) | (std::uint32_t{quad[1]} << 8) | quad[0];
  }
  TBitmapPixels decoded;
  decoded.width = static_cast<int>(layout.width);
  decoded.height = static_cast<int>(layout.rows);
  decoded.pixels.reserve(static_cast<std::size_t>(layout.width * layout.rows));
  for (std::int64_t y = 0; y < layout.rows; ++y) {
    const std::int64_t stored = layout.bottomUp ? layout.rows - 1 - y : y;
    const BYTE* row = dib.data() + layout.firstRow + layout.stride * static_cast<std::size_t>(stored);
    for (std::int64_t x = 0; x < layout.width; ++x)
      decoded.pixels.push_back(0xFF000000u | colours[IndexAt(row, x, layout.bits)]);
  }
  *out = std::move(decoded);
  return true;
}

}  // namespace platform
