// One frame as the export encoders take it: the colour indexes, top line
// first, and the colour table they are shown through. A copy, so encoder
// threads read it while the control decodes the next frame.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class TZoetra;

namespace tools {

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

// The control's picture as Paint shows it: the surface's indexes and the
// colour table of its bitmap (IndexPlane and PaletteBytes).
IndexedPicture CopyPicture(const TZoetra& player);

}  // namespace tools
