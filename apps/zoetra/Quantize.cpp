#include "apps/zoetra/Quantize.h"

#ifdef ZOETRA_HAVE_IMAGEQUANT
#include <libimagequant.h>
#endif

namespace zoetra::app {

#ifdef ZOETRA_HAVE_IMAGEQUANT

namespace {

// The library's objects, released with the holder.
struct Quantization {
  liq_attr* attr = liq_attr_create();
  liq_image* image = nullptr;
  liq_result* result = nullptr;
  ~Quantization() {
    if (result) liq_result_destroy(result);
    if (image) liq_image_destroy(image);
    if (attr) liq_attr_destroy(attr);
  }
};

}  // namespace

bool QuantizeAvailable() { return true; }

bool QuantizeColours(std::vector<std::uint8_t>* rgb, int width, int height, std::string* error) {
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<std::uint8_t> rgba(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    rgba[4 * i] = (*rgb)[3 * i];
    rgba[4 * i + 1] = (*rgb)[3 * i + 1];
    rgba[4 * i + 2] = (*rgb)[3 * i + 2];
    rgba[4 * i + 3] = 255;
  }
  Quantization q;
  if (q.attr) q.image = liq_image_create_rgba(q.attr, rgba.data(), width, height, 0);
  if (!q.image || liq_image_quantize(q.image, q.attr, &q.result) != LIQ_OK) {
    *error = "libimagequant cannot reduce the colours";
    return false;
  }
  std::vector<std::uint8_t> indexes(pixels);
  if (liq_write_remapped_image(q.result, q.image, indexes.data(), indexes.size()) != LIQ_OK) {
    *error = "libimagequant cannot reduce the colours";
    return false;
  }
  const liq_palette* palette = liq_get_palette(q.result);
  for (std::size_t i = 0; i < pixels; ++i) {
    const liq_color& c = palette->entries[indexes[i] < palette->count ? indexes[i] : 0];
    (*rgb)[3 * i] = c.r;
    (*rgb)[3 * i + 1] = c.g;
    (*rgb)[3 * i + 2] = c.b;
  }
  return true;
}

#else

bool QuantizeAvailable() { return false; }

bool QuantizeColours(std::vector<std::uint8_t>*, int, int, std::string* error) {
  *error = "this build cannot reduce colours (libimagequant was not found)";
  return false;
}

#endif

}  // namespace zoetra::app
