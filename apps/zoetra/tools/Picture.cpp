#include "apps/zoetra/tools/Picture.h"

namespace zoetra::tools {

IndexedPicture CopyPicture(const flic::Image& picture, const flic::Palette& colours) {
  IndexedPicture copy;
  copy.width = picture.width;
  copy.height = picture.height;
  copy.indexes = picture.pixels;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    copy.colours[3 * i] = colours[i].r;
    copy.colours[3 * i + 1] = colours[i].g;
    copy.colours[3 * i + 2] = colours[i].b;
  }
  return copy;
}

IndexedPicture CopyPicture(const flic::RgbImage& picture) {
  IndexedPicture copy;
  copy.width = picture.width;
  copy.height = picture.height;
  copy.rgb = picture.RgbBytes();
  return copy;
}

}  // namespace zoetra::tools
