/*
 * Turns decoded pictures into IndexedPicture copies that own their pixels, and gathers figures
 * about colours and indexes. The two scans over lines, CountIndexes and IndexRange, both take
 * their rows from HeldLines, which clips the requested range to the picture. No state is kept
 * between calls; CountIndexes adds to totals the caller owns.
 */
#include "apps/zoetra/tools/Picture.h"

#include <algorithm>

namespace zoetra::tools {

namespace {

// The lines of range that the picture holds, as a half-open span of rows;
// empty when none.
std::pair<std::int64_t, std::int64_t> HeldLines(const flic::Image& picture,
                                                const flic::LineRange& lines) {
  // The scans index pixels by row times width, so a buffer of any other size counts as holding no
  // lines.
  const bool holds = picture.width > 0 && picture.height > 0 &&
                     picture.pixels.size() ==
                         static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  if (!holds || lines.Empty()) return {0, 0};
  const std::int64_t first = std::max<std::int64_t>(lines.first, 0);
  const std::int64_t end = std::min<std::int64_t>(std::int64_t{lines.last} + 1, picture.height);
  return {first, std::max(first, end)};
}

}  // namespace

IndexedPicture CopyPicture(const flic::Image& picture, const flic::Palette& colours) {
  IndexedPicture copy;
  copy.width = picture.width;
  copy.height = picture.height;
  copy.indexes = picture.pixels;
  copy.colours = ColoursOf(colours);
  return copy;
}

Colours ColoursOf(const flic::Palette& colours) {
  Colours bytes{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    bytes[3 * i] = colours[i].r;
    bytes[3 * i + 1] = colours[i].g;
    bytes[3 * i + 2] = colours[i].b;
  }
  return bytes;
}

int DistinctColours(const Colours& colours) {
  std::array<std::uint32_t, 256> keys{};
  for (std::size_t i = 0; i < 256; ++i) {
    keys[i] = std::uint32_t{colours[i * 3]} << 16 | std::uint32_t{colours[i * 3 + 1]} << 8 |
              colours[i * 3 + 2];
  }
  // Sorting brings equal keys together, which unique needs: it drops only adjacent repeats.
  std::sort(keys.begin(), keys.end());
  return static_cast<int>(std::unique(keys.begin(), keys.end()) - keys.begin());
}

void CountIndexes(const flic::Image& picture, const flic::LineRange& lines, IndexCounts* counts) {
  const auto [first, end] = HeldLines(picture, lines);
  const auto width = static_cast<std::size_t>(picture.width);
  // Four tables, so a run of one index does not wait on its own count;
  // emptied every 1024 lines, before a count could pass 2^32 - 1 (a line
  // gives a table fewer than 2^15 pixels).
  std::array<std::array<std::uint32_t, 256>, 4> tables{};
  // Clearing each table after adding it keeps a later call from counting the same pixels twice.
  const auto empty = [&] {
    for (auto& table : tables) {
      for (std::size_t i = 0; i < 256; ++i) (*counts)[i] += table[i];
      table.fill(0);
    }
  };
  for (std::int64_t row = first; row < end; ++row) {
    const std::uint8_t* line = picture.pixels.data() + static_cast<std::size_t>(row) * width;
    std::size_t x = 0;
    for (; x + 4 <= width; x += 4) {
      ++tables[0][line[x]];
      ++tables[1][line[x + 1]];
      ++tables[2][line[x + 2]];
      ++tables[3][line[x + 3]];
    }
    // The last width % 4 pixels: at width 10, pixels 8 and 9 go to table 0.
    for (; x < width; ++x) ++tables[0][line[x]];
    if ((row - first) % 1024 == 1023) empty();
  }
  // Adds what the last full block left: of 1080 lines, the final 56.
  empty();
}

std::pair<int, int> IndexRange(const flic::Image& picture, const flic::LineRange& lines) {
  const auto [first, end] = HeldLines(picture, lines);
  const auto width = static_cast<std::size_t>(picture.width);
  // Starting at the opposite extremes makes the first pixel set both; with no pixels they stay
  // {255, 0}.
  std::uint8_t least = 255, most = 0;
  const std::uint8_t* line = picture.pixels.data() + static_cast<std::size_t>(first) * width;
  const std::uint8_t* stop = line + static_cast<std::size_t>(end - first) * width;
  for (const std::uint8_t* at = line; at < stop; ++at) {
    least = std::min(least, *at);
    most = std::max(most, *at);
  }
  return {least, most};
}

IndexedPicture CopyPicture(const flic::RgbImage& picture) {
  IndexedPicture copy;
  copy.width = picture.width;
  copy.height = picture.height;
  // EncodePng takes a non-empty rgb as the sign of true colour; indexes stays empty and colours
  // all zero.
  copy.rgb = picture.RgbBytes();
  return copy;
}

}  // namespace zoetra::tools
