// GIF's LZW: variable-width codes from minimum code size + 1 bits up to
// 12, a clear code and an end code after the pixel values, strings of
// pixels numbered in the order they are first met.
#include "apps/zoetra/tools/GifLzw.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace zoetra::tools {
namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxWidth = 12;

// The string table for few pixel values (2^Bits): a row of followers a
// code, each row emptied when its code is made.
// Tables are large (up to 512 KiB) and each image is coded several ways:
// each thread keeps one of each kind for all its images.
std::uint16_t* DenseRows() {
  thread_local const std::unique_ptr<std::uint16_t[]> rows =
      std::make_unique_for_overwrite<std::uint16_t[]>(std::size_t{kMaxCodes} << 6);
  return rows.get();
}

std::uint32_t* HashSlots(std::size_t slots) {
  thread_local const std::unique_ptr<std::uint32_t[]> table =
      std::make_unique_for_overwrite<std::uint32_t[]>(slots);
  return table.get();
}

template <int Bits>
class DenseTable {
 public:
  static_assert(Bits <= 6);
  DenseTable() : rows_(DenseRows()) {}
  void Clear(int firstFree) { std::fill_n(rows_, static_cast<std::size_t>(firstFree) << Bits, kNone); }
  // Follows the string *code through the line's pixels from x on (each
  // through map when Mapped) while the table holds it; returns where it
  // stopped.
  template <bool Mapped>
  std::size_t Extend(int* code, const std::uint8_t* line, const std::uint8_t* map, std::size_t x,
                     std::size_t width) const {
    const std::uint16_t* rows = rows_;
    std::size_t at = static_cast<std::size_t>(*code);
    for (; x < width; ++x) {
      const std::size_t pixel = Mapped ? map[line[x]] : line[x];
      const std::uint16_t next = rows[(at << Bits) + pixel];
      if (next == kNone) break;
      at = next;
    }
    *code = static_cast<int>(at);
    return x;
  }
  void Insert(int prefix, int pixel, int code) {
    rows_[(static_cast<std::size_t>(prefix) << Bits) + static_cast<std::size_t>(pixel)] =
        static_cast<std::uint16_t>(code);
    std::fill_n(rows_ + (static_cast<std::size_t>(code) << Bits), std::size_t{1} << Bits, kNone);
  }

 private:
  static constexpr std::uint16_t kNone = 0xFFFF;
  std::uint16_t* rows_;
};

// The string table for many: (prefix code, next pixel) -> code, open
// addressing in four times the slots the table can fill.
class HashTable {
 public:
  HashTable() : slots_(HashSlots(kSlots)) {}
  void Clear(int) { std::fill_n(slots_, kSlots, kEmpty); }
  template <bool Mapped>
  std::size_t Extend(int* code, const std::uint8_t* line, const std::uint8_t* map, std::size_t x,
                     std::size_t width) const {
    for (; x < width; ++x) {
      const int next = Find(*code, Mapped ? map[line[x]] : line[x]);
      if (next < 0) break;
      *code = next;
    }
    return x;
  }
  int Find(int prefix, int pixel) const {
    const std::uint32_t key = Key(prefix, pixel);
    for (std::uint32_t at = Hash(key);; at = (at + 1) & (kSlots - 1)) {
      const std::uint32_t slot = slots_[at];
      if (slot == kEmpty) return -1;
      if ((slot >> 12) == key) return static_cast<int>(slot & 0xFFF);
    }
  }
  // Only for a string not in the table.
  void Insert(int prefix, int pixel, int code) {
    std::uint32_t at = Hash(Key(prefix, pixel));
    while (slots_[at] != kEmpty) at = (at + 1) & (kSlots - 1);
    slots_[at] = (Key(prefix, pixel) << 12) | static_cast<std::uint32_t>(code);
  }

 private:
  // A key is 20 bits and a code 12; prefix 4095 never gets a follower, so
  // no slot in use reads as empty.
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  static constexpr std::uint32_t kSlots = 1u << 14;
  static std::uint32_t Key(int prefix, int pixel) {
    return (static_cast<std::uint32_t>(prefix) << 8) | static_cast<std::uint32_t>(pixel);
  }
  static std::uint32_t Hash(std::uint32_t key) { return (key * 0x9E3779B1u) >> (32 - 14); }
  std::uint32_t* slots_;
};

// Codes packed least significant bit first.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<std::uint8_t>* bytes) : bytes_(bytes) {}
  void Put(int code, int width) {
    bits_ |= static_cast<std::uint64_t>(code) << count_;
    count_ += width;
    if (count_ >= 32) {
      const auto word = static_cast<std::uint32_t>(bits_);
      bytes_->insert(bytes_->end(), {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                     static_cast<std::uint8_t>(word >> 16),
                                     static_cast<std::uint8_t>(word >> 24)});
      bits_ >>= 32;
      count_ -= 32;
    }
  }
  void Flush() {
    for (; count_ > 0; count_ -= 8, bits_ >>= 8) bytes_->push_back(static_cast<std::uint8_t>(bits_));
    count_ = 0;
  }
  std::int64_t Bits() const { return static_cast<std::int64_t>(bytes_->size()) * 8 + count_; }

 private:
  std::vector<std::uint8_t>* bytes_;
  std::uint64_t bits_ = 0;
  int count_ = 0;
};

// What to do when the string table is full.
enum class Full {
  Clear,  // clear it at once
  // Two codes before it fills, clear it unless its last strings are longer
  // than its strings have been; kept, keep it while its codes cost fewer
  // bits a pixel than filling it did.
  Weigh,
};

// Codes the pixels into *raw (the codes, not yet in sub-blocks), stopping
// once raw passes limit bytes; *filled: whether the table filled at some
// point. False when stopped.
template <typename Table, bool Mapped>
bool Code(const GifLines& lines, int codeSize, Full full, std::size_t limit, double margin,
          std::vector<std::uint8_t>* raw, bool* filled) {
  const std::size_t count = lines.width * lines.height;
  const auto pixelAt = [&](const std::uint8_t* line, std::size_t x) -> int {
    return Mapped ? lines.map[line[x]] : line[x];
  };
  // A full table is weighed every window of this many codes.
  constexpr int kWindow = 64;
  const int clear = 1 << codeSize;
  const int end = clear + 1;
  CodeWriter writer(raw);
  Table table;
  int next = 0;
  int width = 0;
  *filled = false;
  // Since the last clear: its pixel and the bits before it; the pixels and
  // bits it took to fill the table; the window being weighed.
  std::size_t cycleStart = 0;
  std::int64_t cycleBits = 0, fillPixels = 0, fillBits = 0;
  int windowCodes = 0;
  std::size_t windowStart = 0;
  // Where the table is weighed before it fills, and the codes before that
  // its last strings are counted from.
  constexpr int kDecideAt = kMaxCodes - 2;
  constexpr int kRecent = 256;
  // The share of its cycle's pixels within which the end is near: when
  // the table fills, and when a kept one is weighed.
  constexpr std::int64_t kTail = 3;
  constexpr std::int64_t kTailFrozen = 4;
  std::size_t recentStart = 0;
  const auto put = [&](int code) {
    writer.Put(code, width);
    if (next >= (1 << width) && width < kMaxWidth) ++width;
  };
  const auto reset = [&](std::size_t at) {
    table.Clear(end + 1);
    next = end + 1;
    width = codeSize + 1;
    cycleStart = at;
    cycleBits = writer.Bits();
  };

  reset(0);
  put(clear);
  const std::uint8_t* line = lines.first;
  std::size_t y = 0;
  int code = pixelAt(line, 0);
  for (std::size_t x = 1;; ++x) {
    x = table.template Extend<Mapped>(&code, line, lines.map, x, lines.width);
    if (x == lines.width) {
      // The string goes on into the next line.
      if (++y == lines.height) break;
      line += lines.stride;
      x = static_cast<std::size_t>(-1);
      continue;
    }
    const std::size_t i = y * lines.width + x;
    const int pixel = pixelAt(line, x);
    put(code);
    // Past the limit; or, an eighth of the way on, past the share of it
    // that the pixels so far would have by more than margin (a longer one
    // rarely ends shorter).
    if (raw->size() > limit) return false;
    if ((next & 1023) == 0 && i >= count / 8 && limit != SIZE_MAX &&
        static_cast<double>(raw->size()) * static_cast<double>(count) >
            margin * static_cast<double>(limit) * static_cast<double>(i)) {
      return false;
    }
    // Near the end a new table would not pay for itself: one that fills
    // there is kept.
    const auto nearEnd = [&](std::int64_t cyclePixels, std::int64_t share) {
      return static_cast<std::int64_t>(count - i) * share < cyclePixels;
    };
    if (next < kMaxCodes) {
      table.Insert(code, pixel, next);
      ++next;
      if (next == kDecideAt - kRecent) recentStart = i;
      if (full == Full::Weigh && next == kDecideAt) {
        // Pixels a code: the last kRecent codes' against the cycle's.
        const auto recent = static_cast<std::int64_t>(i - recentStart);
        const auto cycle = static_cast<std::int64_t>(i - cycleStart);
        if (4 * recent * (next - end - 1) <= 5 * cycle * kRecent && !nearEnd(cycle, kTail)) {
          *filled = true;
          put(clear);
          reset(i);
        }
      } else if (next == kMaxCodes) {
        *filled = true;
        if (full == Full::Clear && !nearEnd(static_cast<std::int64_t>(i - cycleStart), kTail)) {
          put(clear);
          reset(i);
        } else {
          fillPixels = static_cast<std::int64_t>(i - cycleStart);
          fillBits = writer.Bits() - cycleBits;
          windowCodes = 0;
          windowStart = i;
        }
      }
    } else if (++windowCodes == kWindow) {
      // Kept while the window's codes cost at most the bits a pixel that
      // filling the table did.
      const auto windowPixels = static_cast<std::int64_t>(i - windowStart);
      windowCodes = 0;
      windowStart = i;
      if (std::int64_t{kWindow} * kMaxWidth * fillPixels > fillBits * windowPixels && full == Full::Weigh && !nearEnd(fillPixels, kTailFrozen)) {
        put(clear);
        reset(i);
      }
    }
    code = pixel;
  }
  put(code);
  put(end);
  writer.Flush();
  return raw->size() <= limit;
}

// The shorter coding within limit, false when neither is.
template <typename Table, bool Mapped>
bool CodeShorter(const GifLines& lines, int codeSize, bool tryBoth, std::size_t limit,
                 std::vector<std::uint8_t>* raw) {
  bool filled = false;
  // Another image is what the limit comes from: its start may differ more.
  const bool kept = Code<Table, Mapped>(lines, codeSize, Full::Weigh, limit, 1.25, raw, &filled);
  // Only a table that fills can be kept or cleared; then both are tried.
  if (!filled || !tryBoth) return kept;
  thread_local std::vector<std::uint8_t> cleared;
  cleared.clear();
  // The same pixels: the two codings differ only from the first filling.
  if (!Code<Table, Mapped>(lines, codeSize, Full::Clear, kept ? raw->size() - 1 : limit, 1.05,
                           &cleared, &filled)) {
    return kept;
  }
  raw->swap(cleared);
  return true;
}

}  // namespace

int GifCodeSize(int largest) {
  int bits = 2;
  while (bits < 8 && (1 << bits) <= largest) ++bits;
  return bits;
}

namespace {

// Images of up to this many pixels (of more than 64 values) are coded
// both ways, weighing a full table and clearing it: on larger ones the
// weighing is about as good, and the second coding costs as much.
constexpr std::size_t kTryBoth = 1 << 14;

template <bool Mapped>
bool CodeLines(const GifLines& lines, int codeSize, std::size_t rawLimit, std::vector<std::uint8_t>* raw) {
  // Rows of followers a code while they stay small (64 values: 512 KiB).
  // Few values make long strings, and there weighing a full table is
  // about as good as trying both.
  switch (codeSize) {
    case 2: return CodeShorter<DenseTable<2>, Mapped>(lines, codeSize, false, rawLimit, raw);
    case 3: return CodeShorter<DenseTable<3>, Mapped>(lines, codeSize, false, rawLimit, raw);
    case 4: return CodeShorter<DenseTable<4>, Mapped>(lines, codeSize, false, rawLimit, raw);
    case 5: return CodeShorter<DenseTable<5>, Mapped>(lines, codeSize, false, rawLimit, raw);
    case 6: return CodeShorter<DenseTable<6>, Mapped>(lines, codeSize, false, rawLimit, raw);
    default: return CodeShorter<HashTable, Mapped>(lines, codeSize, lines.width * lines.height <= kTryBoth, rawLimit, raw);
  }
}

// Whether every value the lines give is below 2^codeSize, as the string
// tables' rows and the codes need: through a map, every entry of it (a
// caller leaves the unused ones 0); else every pixel, or-ed (a pass far
// quicker than the coding).
bool ValuesFit(const GifLines& lines, int codeSize) {
  const unsigned above = ~((1u << codeSize) - 1) & 0xFF;
  unsigned any = 0;
  if (lines.map) {
    for (int i = 0; i < 256; ++i) any |= lines.map[i];
    return (any & above) == 0;
  }
  const std::uint8_t* line = lines.first;
  for (std::size_t y = 0; y < lines.height; ++y, line += lines.stride) {
    for (std::size_t x = 0; x < lines.width; ++x) any |= line[x];
  }
  return (any & above) == 0;
}

}  // namespace

bool EncodeGifPixels(const std::uint8_t* pixels, std::size_t count, int codeSize,
                     std::vector<std::uint8_t>* out, std::size_t limit) {
  return EncodeGifLines({pixels, static_cast<std::ptrdiff_t>(count), count, 1, nullptr}, codeSize, out,
                        limit);
}

bool EncodeGifLines(const GifLines& lines, int codeSize, std::vector<std::uint8_t>* out,
                    std::size_t limit) {
  if (codeSize < 2 || codeSize > 8 || lines.width == 0 || lines.height == 0 ||
      !ValuesFit(lines, codeSize)) {
    return false;
  }
  // The codes may take limit less what is there, the code size byte, one
  // length byte in 256 and the terminator.
  if (limit < out->size() + 2) return false;
  const std::size_t room = limit - out->size() - 2;
  const std::size_t rawLimit = room - room / 256 - (room % 256 != 0);
  thread_local std::vector<std::uint8_t> raw;  // kept, for the next image's codes
  raw.clear();
  const bool within = lines.map ? CodeLines<true>(lines, codeSize, rawLimit, &raw)
                                : CodeLines<false>(lines, codeSize, rawLimit, &raw);
  if (!within) return false;
  out->reserve(out->size() + raw.size() + raw.size() / 255 + 3);
  out->push_back(static_cast<std::uint8_t>(codeSize));
  for (std::size_t at = 0; at < raw.size(); at += 255) {
    const std::size_t size = std::min<std::size_t>(255, raw.size() - at);
    out->push_back(static_cast<std::uint8_t>(size));
    out->insert(out->end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                raw.begin() + static_cast<std::ptrdiff_t>(at + size));
  }
  out->push_back(0);
  return true;
}

}  // namespace zoetra::tools
