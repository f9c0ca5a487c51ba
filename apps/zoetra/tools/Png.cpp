// PNG output through libpng. libpng reports errors by longjmp, so the
// function that calls it holds nothing that needs a destructor; the FILE
// and the write struct are released on both paths by hand.
#include "apps/zoetra/tools/Png.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef ZOETRA_HAVE_PNG
#include <png.h>
#endif

namespace tools {

#ifdef ZOETRA_HAVE_PNG

namespace {

struct PngError {
  char text[200] = "";
};

void OnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Returns nullptr on success, else the cause (in *pngError or static).
const char* WriteRows(std::FILE* file, int width, int height, const std::uint8_t* rgb,
                      PngError* pngError) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, pngError, OnError,
                                            OnWarning);
  if (!png) return "cannot start libpng";
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "cannot start libpng";
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return pngError->text;
  }
  png_init_io(png, file);
  // Frames are flat colour areas; a fast level compresses them nearly as
  // well as the default, in a fraction of the time.
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    png_write_row(png, rgb + rowBytes * static_cast<std::size_t>(y));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return nullptr;
}

}  // namespace

bool PngAvailable() { return true; }

bool WritePng(const std::string& path, int width, int height, const std::uint8_t* rgb,
              std::string* error) {
  if (width <= 0 || height <= 0) {
    *error = "\"" + path + "\": a PNG needs a picture of at least 1 x 1 pixels";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    *error = "cannot create \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  PngError pngError;
  const char* cause = WriteRows(file, width, height, rgb, &pngError);
  const bool closed = std::fclose(file) == 0;
  if (!cause && !closed) cause = std::strerror(errno);
  if (cause) {
    *error = "cannot write \"" + path + "\": " + cause;
    std::remove(path.c_str());
    return false;
  }
  return true;
}

#else

bool PngAvailable() { return false; }

bool WritePng(const std::string& path, int, int, const std::uint8_t*, std::string* error) {
  *error = "cannot write \"" + path + "\": this build has no PNG support (libpng was not found)";
  return false;
}

#endif

}  // namespace tools
