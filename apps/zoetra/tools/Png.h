// PNG files through libpng: an exported frame as an 8-bit paletted image
// (its colour indexes and colour table, as stored) or as 24-bit RGB, and an
// RGB picture (a window's screenshot). Builds without libpng still link;
// the functions then fail with a message that says so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/zoetra/tools/Picture.h"

namespace zoetra::tools {

// True when this build can write PNG files.
bool PngAvailable();

enum class PngColours {
  Paletted,  // colour type 3: one index a pixel, the 256 colours in PLTE
  Rgb,       // colour type 2: the indexes looked up in the colour table
};

// The bytes of a PNG file of the picture, appended to *out; a true-colour
// picture (a hi-colour file's) is always 24-bit RGB. False, with
// *error saying why, when libpng fails or the picture has no pixels.
bool EncodePng(const IndexedPicture& picture, PngColours colours, std::vector<std::uint8_t>* out,
               std::string* error);

// Writes an 8-bit RGB PNG of width x height pixels; rgb holds the rows top
// first, 3 bytes R, G, B a pixel, no padding. The file appears complete or
// not at all (OutputFile), replacing one of that name. On failure returns
// false and sets *error to the file and the cause.
bool WritePng(const std::string& path, int width, int height, const std::uint8_t* rgb,
              std::string* error);

}  // namespace zoetra::tools
