// One frame as the export encoders take it: the colour indexes, top line
// first, and the colours they are shown through. A copy, so encoder threads
// read it while the decoder decodes the next frame.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "flic/Picture.h"

namespace zoetra::tools {

using Colours = std::array<std::uint8_t, 768>;  // R, G, B of colours 0 to 255

struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indexes;  // width bytes a line, no padding
  Colours colours{};

  const std::uint8_t* Row(int y) const {
    return indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
  }
  bool operator==(const IndexedPicture&) const = default;
};

IndexedPicture CopyPicture(const flic::Image& picture, const flic::Palette& colours);

}  // namespace zoetra::tools
