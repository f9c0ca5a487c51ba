// Writing RGB pictures as PNG files, through libpng. Builds without libpng
// still link; WritePng then fails with a message that says so.
#pragma once

#include <cstdint>
#include <string>

namespace tools {

// True when this build can write PNG files.
bool PngAvailable();

// Writes an 8-bit RGB PNG of width x height pixels; rgb holds the rows top
// first, 3 bytes R, G, B a pixel, no padding. On failure returns false and
// sets *error to the file and the cause.
bool WritePng(const std::string& path, int width, int height, const std::uint8_t* rgb,
              std::string* error);

}  // namespace tools
