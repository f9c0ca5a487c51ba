/*
 * Takes a copy of the player's current picture, with its size, indexes and colours.
 */
#include "apps/zoetra/tools/Picture.h"

#include <algorithm>

#include "Zoetra/Zoetra.h"
#include "apps/zoetra/tools/FrameDigest.h"

namespace tools {

IndexedPicture CopyPicture(const TZoetra& player) {
  IndexedPicture picture;
  picture.width = player.GetFlicWidth();
  picture.height = player.GetFlicHeight();
  picture.indexes = IndexPlane(player);
  const std::vector<std::uint8_t> colours = PaletteBytes(player);
  // Bounded by the shorter side; after a short table the remaining colours stay zero, which is
  // black.
  std::copy_n(colours.begin(), std::min(colours.size(), picture.colours.size()),
              picture.colours.begin());
  return picture;
}

}  // namespace tools
