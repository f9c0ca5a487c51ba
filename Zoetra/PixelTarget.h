// Where the frame decoders write: the surface's pixel memory, seen through
// the picture's geometry and clipped to what the surface really holds.
//
// FLIC line y is surface row FlicHeight - 1 - y. The writable area is
// min(FlicWidth, ReadWidth) x min(FlicHeight, ReadHeight) of the bottom-up
// buffer, and nothing at all when the surface has no bitmap. A run is
// clipped once at its start, then copied or filled in one call; runs only
// ever grow rightwards from x >= 0, so only their right end needs clipping.
//
// The rows handed out are reported to the player when the target goes, so
// that a BLACK chunk clears only what was drawn since the last clear.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Zoetra/Zoetra.h"

namespace zoetra::detail {

class TPixelTarget {
 public:
  explicit TPixelTarget(TZoetra& player) : player_(player) {
    const TFlicSurface& surface = *player.Surface;
    pixels_ = surface.Pixels();
    stride_ = surface.Stride();
    if (pixels_ == nullptr) return;
    width_ = std::min<std::int32_t>(player.FlicWidth, surface.ReadWidth());
    height_ = std::min<std::int32_t>(player.FlicHeight, surface.ReadHeight());
  }

  ~TPixelTarget() {
    if (lowRow_ <= highRow_) player_.MarkRowsWritten(lowRow_, highRow_);
  }
  TPixelTarget(const TPixelTarget&) = delete;
  TPixelTarget& operator=(const TPixelTarget&) = delete;

  // Width of the writable area (0 when the surface has no bitmap).
  std::int32_t Width() const { return width_; }

  // One surface row, ready for clipped runs. A row outside the writable
  // area takes no pixels (its width is 0) but still consumes its data.
  struct Row {
    std::uint8_t* pixels = nullptr;
    std::int32_t width = 0;

    void Copy(std::int32_t x, const std::uint8_t* source, std::int32_t count) const {
      if (x >= width) return;
      CopyBytes(pixels + x, source, std::min(count, width - x));
    }
    void Fill(std::int32_t x, std::uint8_t value, std::int32_t count) const {
      if (x >= width) return;
      FillBytes(pixels + x, value, std::min(count, width - x));
    }
    // count pairs of bytes, first then second, starting at x.
    void FillPairs(std::int32_t x, std::uint8_t first, std::uint8_t second,
                   std::int32_t count) const;
  };

  Row SurfaceRow(std::int32_t row) const {
    if (row < 0 || row >= height_) return {};
    lowRow_ = std::min(lowRow_, row);
    highRow_ = std::max(highRow_, row);
    return {pixels_ + static_cast<std::ptrdiff_t>(row) * stride_, width_};
  }

 private:
  // Runs are short (a packet moves at most 256 bytes, most under 16), so a
  // call to memcpy or a string instruction costs more than the copy. These
  // use fixed-size moves, the last overlapping the one before, and never
  // touch a byte outside [out, out + n).
  struct Bytes16 {
    std::uint64_t low, high;
  };
  static void CopyBytes(std::uint8_t* out, const std::uint8_t* in, std::int32_t n);
  static void FillBytes(std::uint8_t* out, std::uint8_t value, std::int32_t n);

  TZoetra& player_;
  mutable std::int32_t lowRow_ = INT32_MAX;
  mutable std::int32_t highRow_ = -1;
  std::uint8_t* pixels_ = nullptr;
  std::int32_t stride_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

// The sink of the chunk grammars (ChunkGrammar.h) that draws: FLIC line y
// goes to surface row FlicHeight - 1 - y, clipped as above. Nothing it is
// told ends a chunk.
class TDrawSink {
 public:
  TDrawSink(const TPixelTarget& target, std::int32_t flicHeight)
      : target_(target), top_(flicHeight - 1) {}

  void Line(std::int32_t y) { row_ = target_.SurfaceRow(top_ - y); }
  void Literal(std::int32_t x, const std::uint8_t* bytes, std::int32_t n) const {
    row_.Copy(x, bytes, n);
  }
  void Run(std::int32_t x, std::uint8_t value, std::int32_t n) const { row_.Fill(x, value, n); }
  void RunPairs(std::int32_t x, std::uint8_t first, std::uint8_t second,
                std::int32_t pairs) const {
    row_.FillPairs(x, first, second, pairs);
  }
  bool LineEnd(std::int32_t /*y*/, std::int32_t /*x*/) const { return true; }
  bool PacketEnd(std::int32_t /*y*/, std::int32_t /*x*/) const { return true; }
  void LineBelow(std::int32_t /*y*/) const {}

 protected:
  const TPixelTarget& target_;
  std::int32_t top_;
  TPixelTarget::Row row_;
};

inline void TPixelTarget::Row::FillPairs(std::int32_t x, std::uint8_t first,
                                         std::uint8_t second,
                                         std::int32_t count) const {
  if (x >= width) return;
  const std::int32_t bytes = std::min(2 * count, width - x);
  std::uint8_t* out = pixels + x;
  // The pair in every 16 bits (little-endian: first at the lower address).
  const std::uint64_t p8 = (first | std::uint64_t{second} << 8) * 0x0001000100010001ull;
  const auto put = [&](std::int32_t at, auto word) {
    std::memcpy(out + at, &word, sizeof word);
  };
  // Moves at even offsets, the last overlapping the one before, so that no
  // pair straddles one; a run clipped at the row's end may leave an odd
  // last byte, which is a first.
  const std::int32_t even = bytes & ~1;
  if (even >= 16) {
    for (std::int32_t i = 0; i < even - 16; i += 16) put(i, Bytes16{p8, p8});
    put(even - 16, Bytes16{p8, p8});
  } else if (even >= 8) {
    put(0, p8);
    put(even - 8, p8);
  } else if (even >= 4) {
    put(0, static_cast<std::uint32_t>(p8));
    put(even - 4, static_cast<std::uint32_t>(p8));
  } else if (even == 2) {
    put(0, static_cast<std::uint16_t>(p8));
  }
  if (bytes & 1) out[bytes - 1] = first;
}

inline void TPixelTarget::CopyBytes(std::uint8_t* out, const std::uint8_t* in,
                                    std::int32_t n) {
  const auto move = [&](std::int32_t at, auto word) {
    std::memcpy(&word, in + at, sizeof word);
    std::memcpy(out + at, &word, sizeof word);
  };
  if (n >= 16) {
    for (std::int32_t i = 0; i < n - 16; i += 16) move(i, Bytes16{});
    move(n - 16, Bytes16{});
  } else if (n >= 8) {
    move(0, std::uint64_t{});
    move(n - 8, std::uint64_t{});
  } else if (n >= 4) {
    move(0, std::uint32_t{});
    move(n - 4, std::uint32_t{});
  } else if (n > 0) {
    out[0] = in[0];
    out[n / 2] = in[n / 2];
    out[n - 1] = in[n - 1];
  }
}

inline void TPixelTarget::FillBytes(std::uint8_t* out, std::uint8_t value,
                                    std::int32_t n) {
  const std::uint64_t v8 = value * 0x0101010101010101ull;
  const auto put = [&](std::int32_t at, auto word) {
    std::memcpy(out + at, &word, sizeof word);
  };
  if (n >= 16) {
    for (std::int32_t i = 0; i < n - 16; i += 16) put(i, Bytes16{v8, v8});
    put(n - 16, Bytes16{v8, v8});
  } else if (n >= 8) {
    put(0, v8);
    put(n - 8, v8);
  } else if (n >= 4) {
    put(0, static_cast<std::uint32_t>(v8));
    put(n - 4, static_cast<std::uint32_t>(v8));
  } else if (n > 0) {
    out[0] = value;
    out[n / 2] = value;
    out[n - 1] = value;
  }
}

}  // namespace zoetra::detail
