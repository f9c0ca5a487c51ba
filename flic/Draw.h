// Where the decoders write: a picture view (Picture.h), clipped to what it
// holds. FLIC line y is view line y; the writable area is the view's width
// x height, and nothing at all when it has no pixels. A run is clipped once
// at its start, then copied or filled in one call; runs only ever grow
// rightwards from x >= 0, so only their right end needs clipping.
//
// The lines a chunk drew are reported by the drawing sink when it goes, so
// that a BLACK chunk clears only what was drawn since the last clear and a
// frame says what it changed. Internal to the format library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

// ZOETRA_PORTABLE_DECODE builds the plain code that machines without SSE2
// use, so that it is tested on those with it too.
#if defined(__SSE2__) && !defined(ZOETRA_PORTABLE_DECODE)
#define ZOETRA_DECODE_SSE2 1
#include <emmintrin.h>
#endif

#include "flic/Format.h"
#include "flic/Picture.h"

namespace zoetra::flic {

// The rows of a picture and the moves that write them.
class TPixelTarget {
 public:
  // One line of the picture, ready for clipped runs. A line outside the
  // writable area takes no pixels (its width is 0) but still consumes its
  // data.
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

  TPixelTarget() = delete;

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
  // The first n >= 4 bytes of a pattern of 8 bytes that repeats every 1 or
  // 2 bytes; every move starts at an even offset when n is even.
  static void PutPattern(std::uint8_t* out, std::uint64_t pattern, std::int32_t n);
};

// The sink of the chunk grammars (Grammar.h) that draws: FLIC line y goes
// to view line y, clipped as above. Nothing it is told ends a chunk. The
// grammars give the lines of a chunk from the top down, so the first line
// handed out is the highest and the latest the lowest; the sink adds them
// to `drawn` when it goes. The geometry is the sink's own copy: a local of
// the chunk's loop, kept in registers, where a view's fields would be
// reloaded after pixel stores. What it clips of what the chunk would draw
// past the picture's edges (flicWidth wide: the header's picture), it
// notes in Clipped(): the checking pass names that as damage.
class TDrawSink {
 public:
  TDrawSink(const PictureView& view, LineRange& drawn, std::int32_t flicWidth)
      : pixels_(view.Holds() ? view.pixels : nullptr),
        stride_(view.stride),
        width_(pixels_ ? view.width : 0),
        lines_(pixels_ ? view.height : 0),
        flicWidth_(flicWidth),
        drawn_(drawn) {}
  ~TDrawSink() {
    if (first_ >= 0) drawn_.Take(first_, last_);
  }
  TDrawSink(const TDrawSink&) = delete;
  TDrawSink& operator=(const TDrawSink&) = delete;

  // The line that takes a line's packets: its row.
  struct TLine : TPixelTarget::Row {
    void Literal(std::int32_t x, const std::uint8_t* bytes, std::int32_t n) const {
      Copy(x, bytes, n);
    }
    void Run(std::int32_t x, std::uint8_t value, std::int32_t n) const { Fill(x, value, n); }
    void RunPairs(std::int32_t x, std::uint8_t first, std::uint8_t second,
                  std::int32_t pairs) const {
      FillPairs(x, first, second, pairs);
    }
    bool PacketEnd(std::int32_t /*y*/, std::int32_t /*x*/) const { return true; }
  };

  TLine Line(std::int32_t y) {
    if (y < 0 || y >= lines_) return {};
    if (first_ < 0) first_ = y;
    last_ = y;
    return {{pixels_ + static_cast<std::ptrdiff_t>(y) * stride_, width_}};
  }
  bool LineEnd(std::int32_t /*y*/, std::int32_t x) {
    if (x > flicWidth_) [[unlikely]] clipped_ = true;
    return true;
  }
  void PacketsEnd(std::int32_t /*y*/, std::int32_t x) {
    if (x > flicWidth_) [[unlikely]] clipped_ = true;
  }
  void LineBelow(std::int32_t /*y*/) { clipped_ = true; }
  bool Clipped() const { return clipped_; }

 protected:
  // Width of the writable area (0 when the view holds nothing).
  std::int32_t Width() const { return width_; }
  void Clip() { clipped_ = true; }

 private:
  std::uint8_t* pixels_;
  std::ptrdiff_t stride_;
  std::int32_t width_;
  std::int32_t lines_;
  std::int32_t flicWidth_;
  bool clipped_ = false;
  LineRange& drawn_;
  std::int32_t first_ = -1;
  std::int32_t last_ = -1;
};

// A file's hi-colour pixel as XRGB: 15- and 16-bit words widened to 8 bits a
// channel by replicating their top bits (c << 3 | c >> 2 for 5 bits, c << 2
// | c >> 4 for 6), so full white stays white; 24-bit pixels are B, G, R.
template <FlicPixels Kind>
inline std::uint32_t XrgbOfPixel(const std::uint8_t* p) {
  if constexpr (Kind == FlicPixels::Bgr24) {
    return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  } else {
    const std::uint32_t w = p[0] | std::uint32_t{p[1]} << 8;
    const auto five = [](std::uint32_t c) { return c << 3 | c >> 2; };
    const std::uint32_t r = five((w >> (Kind == FlicPixels::Rgb565 ? 11 : 10)) & 31);
    const std::uint32_t g = Kind == FlicPixels::Rgb565
                                ? (((w >> 5) & 63) << 2 | ((w >> 5) & 63) >> 4)
                                : five((w >> 5) & 31);
    const std::uint32_t b = five(w & 31);
    return r << 16 | g << 8 | b;
  }
}

// The sink of the chunk grammars that draws hi-colour pixels of Kind into
// a true-colour picture, clipped to it as TDrawSink clips, with the same
// account of the lines drawn and of what it clipped.
template <FlicPixels Kind>
class TDrawRgbSink {
 public:
  static constexpr int kPixelBytes = FlicPixelBytes(Kind);

  TDrawRgbSink(const RgbPictureView& view, LineRange& drawn, FlicGeometry geometry)
      : pixels_(view.Holds() ? view.pixels : nullptr),
        stride_(view.stride),
        width_(pixels_ ? std::min(view.width, geometry.width) : 0),
        lines_(pixels_ ? std::min(view.height, geometry.height) : 0),
        flicWidth_(geometry.width),
        flicHeight_(geometry.height),
        drawn_(drawn) {}
  ~TDrawRgbSink() {
    if (first_ >= 0) drawn_.Take(first_, last_);
  }
  TDrawRgbSink(const TDrawRgbSink&) = delete;
  TDrawRgbSink& operator=(const TDrawRgbSink&) = delete;

  struct TLine {
    std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;

    void Literal(std::int32_t x, const std::uint8_t* bytes, std::int32_t n) const {
      const std::int32_t end = std::min(x + n, width);
      for (std::int32_t i = x; i < end; ++i, bytes += kPixelBytes) pixels[i] = XrgbOfPixel<Kind>(bytes);
    }
    void RunPixel(std::int32_t x, const std::uint8_t* bytes, std::int32_t n) const {
      const std::int32_t end = std::min(x + n, width);
      if (x < end) std::fill(pixels + x, pixels + end, XrgbOfPixel<Kind>(bytes));
    }
    bool PacketEnd(std::int32_t /*y*/, std::int32_t /*x*/) const { return true; }
  };

  TLine Line(std::int32_t y) {
    if (y < 0 || y >= lines_) return {};
    if (first_ < 0) first_ = y;
    last_ = y;
    return {pixels_ + static_cast<std::ptrdiff_t>(y) * stride_, width_};
  }
  TLine Line(std::int32_t y, std::int32_t /*packets*/) { return Line(y); }
  void Line(std::int32_t y, const std::uint8_t* bytes) { Line(y).Literal(0, bytes, width_); }
  void Lines(std::uint16_t /*count*/) {}
  bool LineEnd(std::int32_t /*y*/, std::int32_t x) {
    if (x > flicWidth_) [[unlikely]] clipped_ = true;
    return true;
  }
  void PacketsEnd(std::int32_t /*y*/, std::int32_t x) {
    if (x > flicWidth_) [[unlikely]] clipped_ = true;
  }
  void LineBelow(std::int32_t /*y*/) { clipped_ = true; }
  bool Clipped() const { return clipped_; }

 private:
  std::uint32_t* pixels_;
  std::ptrdiff_t stride_;
  std::int32_t width_;
  std::int32_t lines_;
  std::int32_t flicWidth_;
  std::int32_t flicHeight_;
  bool clipped_ = false;
  LineRange& drawn_;
  std::int32_t first_ = -1;
  std::int32_t last_ = -1;
};

// BYTE_RUN in a hi-colour file: runs of bytes, not of pixels (as files of
// the FLX kind wrote it), width x the pixel's bytes a line. Each line is
// gathered in a line of bytes and drawn when it is whole.
template <FlicPixels Kind>
class TDrawRgbBytes {
 public:
  static constexpr int kPixelBytes = FlicPixelBytes(Kind);

  TDrawRgbBytes(const RgbPictureView& view, LineRange& drawn, FlicGeometry geometry,
                std::uint8_t* bytes)
      : pixels_(view, drawn, geometry), bytes_(bytes),
        lineBytes_(kPixelBytes * geometry.width) {}

  struct TLine {
    std::uint8_t* bytes;
    std::int32_t width;
    void Literal(std::int32_t x, const std::uint8_t* from, std::int32_t n) const {
      if (x < width) std::memcpy(bytes + x, from, static_cast<std::size_t>(std::min(n, width - x)));
    }
    void Run(std::int32_t x, std::uint8_t value, std::int32_t n) const {
      if (x < width) std::memset(bytes + x, value, static_cast<std::size_t>(std::min(n, width - x)));
    }
  };
  TLine Line(std::int32_t /*y*/) { return {bytes_, lineBytes_}; }
  bool LineEnd(std::int32_t y, std::int32_t x) {
    pixels_.Line(y).Literal(0, bytes_, lineBytes_ / kPixelBytes);
    return pixels_.LineEnd(y, x / kPixelBytes + (x % kPixelBytes != 0));
  }
  bool Clipped() const { return pixels_.Clipped(); }

 private:
  TDrawRgbSink<Kind> pixels_;
  std::uint8_t* bytes_;
  std::int32_t lineBytes_;
};

// A delta line of many short packets, drawn with no branch on a packet's
// kind or length: each gap (the row's own bytes) and each packet goes to a
// line buffer in 16-byte moves that may run past its end, where the next
// gap's or packet's move writes over them, and the buffer goes to the row
// in one copy when it is full or the line ends. Every read of the row and
// every write lies inside the row's writable width; a packet that does not
// fit in what is left is drawn through the row as ever, clipped. A local
// of the loop over the line's packets, so that its fields stay in
// registers; the buffer is its owner's.
class TPacketLine {
 public:
  static constexpr std::ptrdiff_t kSize = 2048;
  struct Buffer {
    alignas(16) std::uint8_t bytes[kSize];
  };

  TPacketLine(const TPixelTarget::Row& row, Buffer& buffer)
      : buffer_(buffer.bytes),
        pixels_(row.pixels),
        width_(row.width),
        last_(std::min<std::ptrdiff_t>(row.width, kSize) - 16) {}
  // n pixels at x from bytes, a literal or (run all ones) a run of the
  // unit there.
  template <int Unit>
  void Packet(std::ptrdiff_t x, const std::uint8_t* bytes, std::ptrdiff_t run, std::ptrdiff_t n);
  void End() const { Flush(); }

 private:
  // One 16-byte move (a vector register where there is one).
  using Bytes16 = std::uint64_t __attribute__((vector_size(16)));
  static void Move16(std::uint8_t* out, const std::uint8_t* in) {
    Bytes16 word;
    std::memcpy(&word, in, sizeof word);
    std::memcpy(out, &word, sizeof word);
  }
  // Where in the buffer row byte x goes.
  std::uint8_t* At(std::ptrdiff_t x) const {
    return reinterpret_cast<std::uint8_t*>(origin_ + static_cast<std::uintptr_t>(x));
  }
  void Flush() const {
    if (end_ > base_) std::memcpy(pixels_ + base_, buffer_, static_cast<std::size_t>(end_ - base_));
  }
  void StartAt(std::ptrdiff_t x) {
    base_ = end_ = x;
    origin_ = reinterpret_cast<std::uintptr_t>(buffer_) - static_cast<std::uintptr_t>(x);
    last_ = std::min(width_, x + kSize) - 16;
  }

  std::uint8_t* buffer_;
  std::uint8_t* pixels_;
  std::ptrdiff_t width_;
  // The buffer holds the row's bytes [base_, end_) and moves stay below
  // last_ + 16; origin_ is the buffer's address less base_, as a number.
  std::ptrdiff_t base_ = 0;
  std::ptrdiff_t end_ = 0;
  std::uintptr_t origin_ = reinterpret_cast<std::uintptr_t>(buffer_);
  std::ptrdiff_t last_;
};

template <int Unit>
inline void TPacketLine::Packet(std::ptrdiff_t x, const std::uint8_t* bytes, std::ptrdiff_t run,
                                std::ptrdiff_t n) {
  if (x + n > last_) [[unlikely]] {
    // Start the buffer again at this packet; if it still does not fit (it
    // reaches the row's last 16 bytes or past), it goes through the row.
    Flush();
    StartAt(x);
    if (x + n > last_) {
      const TPixelTarget::Row row{pixels_, static_cast<std::int32_t>(width_)};
      const auto at = static_cast<std::int32_t>(x);
      const auto count = static_cast<std::int32_t>(n);
      if (!run) {
        row.Copy(at, bytes, count);
      } else if constexpr (Unit == 1) {
        row.Fill(at, bytes[0], count);
      } else {
        row.FillPairs(at, bytes[0], bytes[1], count / 2);
      }
      StartAt(x + n);
      return;
    }
  }
  // The gap since the last packet, from the row; at least one move, so that
  // a packet right after the last costs no branch.
  std::ptrdiff_t g = end_;
  do {
    Move16(At(g), pixels_ + g);
    g += 16;
  } while (g < x);
  std::uint8_t* out = At(x);
#if defined(ZOETRA_DECODE_SSE2)
  // The literal's first 16 bytes, and its first unit in every byte or pair
  // (first at the lower address) for a run, chosen by the mask: in vector
  // registers, as loads and stores are what the line spends most on.
  const __m128i literal = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i pairs = Unit == 1 ? _mm_unpacklo_epi8(literal, literal) : literal;
  const __m128i pattern = _mm_shuffle_epi32(_mm_shufflelo_epi16(pairs, 0), 0);
  const __m128i choose = _mm_set1_epi64x(static_cast<long long>(run));
  if (n <= 16) [[likely]] {
    const __m128i word =
        _mm_xor_si128(literal, _mm_and_si128(choose, _mm_xor_si128(literal, pattern)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), word);
#else
  // A run's unit in every byte or pair, first at the lower address, in
  // one store that the load below takes whole.
  std::uint64_t unit;
  if constexpr (Unit == 1) {
    unit = bytes[0] * 0x0101010101010101ull;
  } else {
    unit = (bytes[0] | std::uint64_t{bytes[1]} << 8) * 0x0001000100010001ull;
  }
  const Bytes16 pattern = Bytes16{} + unit;
  alignas(16) std::uint8_t repeated[16];
  std::memcpy(repeated, &pattern, sizeof pattern);
  // A choice, not a branch: the kinds of packets come in no order.
  const auto b = reinterpret_cast<std::uintptr_t>(bytes);
  const auto* from = reinterpret_cast<const std::uint8_t*>(
      b ^ ((b ^ reinterpret_cast<std::uintptr_t>(repeated)) & static_cast<std::uintptr_t>(run)));
  if (n <= 16) [[likely]] {
    Move16(out, from);
#endif
  } else if (run) {
    // Moves at multiples of 16 keep a pair's phase.
    for (std::ptrdiff_t i = 0; i < n; i += 16) std::memcpy(out + i, &pattern, sizeof pattern);
  } else {
    // The last move ends at the literal's end: none reads past its bytes.
    for (std::ptrdiff_t i = 0; i < n - 16; i += 16) Move16(out + i, bytes + i);
    Move16(out + n - 16, bytes + n - 16);
  }
  end_ = x + n;
}

inline void TPixelTarget::Row::FillPairs(std::int32_t x, std::uint8_t first,
                                         std::uint8_t second,
                                         std::int32_t count) const {
  // The pair in every 16 bits (little-endian: first at the lower address).
  const std::uint64_t p8 = (first | std::uint64_t{second} << 8) * 0x0001000100010001ull;
  std::int32_t bytes = 2 * count;
  if (x + bytes > width) [[unlikely]] {
    if (x >= width) return;
    // Clipped at the row's end: an odd last byte is a first.
    bytes = width - x;
    if (bytes & 1) pixels[x + bytes - 1] = first;
    bytes &= ~1;
  }
  std::uint8_t* out = pixels + x;
  // Moves at even offsets, so that no pair straddles one.
  if (bytes >= 4) {
    PutPattern(out, p8, bytes);
  } else if (bytes >= 2) {
    const auto pair = static_cast<std::uint16_t>(p8);
    std::memcpy(out, &pair, sizeof pair);
  }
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
    // 1 to 3 bytes with no branch on which.
    const std::uint32_t half = static_cast<std::uint32_t>(n) / 2;
    out[0] = in[0];
    out[half] = in[half];
    out[n - 1] = in[n - 1];
  }
}

inline void TPixelTarget::PutPattern(std::uint8_t* out, std::uint64_t pattern,
                                     std::int32_t n) {
  const auto put = [&](std::int32_t at, auto word) {
    std::memcpy(out + at, &word, sizeof word);
  };
  if (n >= 16) {
    for (std::int32_t i = 0; i < n - 16; i += 16) put(i, Bytes16{pattern, pattern});
    put(n - 16, Bytes16{pattern, pattern});
  } else if (n >= 8) {
    put(0, pattern);
    put(n - 8, pattern);
  } else {
    put(0, static_cast<std::uint32_t>(pattern));
    put(n - 4, static_cast<std::uint32_t>(pattern));
  }
}

inline void TPixelTarget::FillBytes(std::uint8_t* out, std::uint8_t value,
                                    std::int32_t n) {
  if (n >= 4) {
    PutPattern(out, value * 0x0101010101010101ull, n);
  } else if (n > 0) {
    // 1 to 3 bytes with no branch on which.
    out[0] = value;
    out[static_cast<std::uint32_t>(n) / 2] = value;
    out[n - 1] = value;
  }
}

}  // namespace zoetra::flic
