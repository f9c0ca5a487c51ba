// Decoding a PNG file to R, G, B bytes with libpng, for the tests that
// check what the program wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#ifdef ZOETRA_HAVE_PNG
#include <png.h>
#endif

namespace apptest {

struct DecodedPng {
  bool ok = false;
  std::string error;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // rows top first, no padding
};

inline DecodedPng ReadPng(const std::string& path) {
  DecodedPng result;
#ifdef ZOETRA_HAVE_PNG
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    result.error = path + ": " + image.message;
    return result;
  }
  image.format = PNG_FORMAT_RGB;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr)) {
    result.error = path + ": " + image.message;
    png_image_free(&image);
    return result;
  }
  result.ok = true;
#else
  result.error = "built without libpng";
  (void)path;
#endif
  return result;
}

}  // namespace apptest
