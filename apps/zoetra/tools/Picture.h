// One frame as the export encoders take it: the colour indexes, top line
// first, and the colours they are shown through. A copy, so encoder threads
// read it while the decoder decodes the next frame. Beside it, what the GIF
// export counts of a decoded picture before it codes any frame.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "flic/Picture.h"

namespace zoetra::tools {

using Colours = std::array<std::uint8_t, 768>;  // R, G, B of colours 0 to 255

//
// A hi-colour file's frame is true colours instead: rgb holds width x height
// pixels as bytes R, G, B, top line first, and indexes is empty.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indexes;  // width bytes a line, no padding
  Colours colours{};
  std::vector<std::uint8_t> rgb;

  const std::uint8_t* Row(int y) const {
    return indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
  }
  bool operator==(const IndexedPicture&) const = default;
};

IndexedPicture CopyPicture(const flic::Image& picture, const flic::Palette& colours);
// The palette's colours alone.
Colours ColoursOf(const flic::Palette& colours);
// How many different colours a table holds.
int DistinctColours(const Colours& colours);

// Pixels a colour index, summed over pictures or parts of them.
using IndexCounts = std::array<std::uint64_t, 256>;

// Adds to *counts the pixels of each index in the picture's lines (those
// outside it left out).
void CountIndexes(const flic::Image& picture, const flic::LineRange& lines, IndexCounts* counts);

// The lowest and highest index in those lines; {255, 0} for none. Much
// quicker than counting.
std::pair<int, int> IndexRange(const flic::Image& picture, const flic::LineRange& lines);
IndexedPicture CopyPicture(const flic::RgbImage& picture);

}  // namespace zoetra::tools
