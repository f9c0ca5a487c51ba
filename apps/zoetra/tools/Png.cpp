// PNG output through libpng, into memory. libpng reports errors by
// longjmp, so the function that calls it holds nothing that needs a
// destructor; the write struct is released on both paths by hand, and the
// callbacks let no C++ exception pass through libpng's frames.
//
// Compression: exported frames are flat colour areas. Paletted rows go
// unfiltered (filters predict smooth gradients, not indexes) at zlib's
// default level, which keeps the files at the size of other encoders'
// paletted PNGs; the speed comes from encoding frames on several threads.
#include "apps/zoetra/tools/Png.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "apps/zoetra/tools/OutputFile.h"

#ifdef ZOETRA_HAVE_PNG
#include <png.h>
#endif

namespace zoetra::tools {

#ifdef ZOETRA_HAVE_PNG

namespace {

constexpr int kZlibLevel = 6;

// What the encoder reads: rows top first, through a function that may
// convert each into scratch space.
struct RowSource {
  int width = 0;
  int height = 0;
  int colourType = PNG_COLOR_TYPE_RGB;
  const Colours* palette = nullptr;  // for PNG_COLOR_TYPE_PALETTE
  const std::uint8_t* (*row)(const void* context, int y, std::uint8_t* scratch) = nullptr;
  const void* context = nullptr;
};

struct Sink {
  std::vector<std::uint8_t>* out = nullptr;
  char error[200] = "";
};

void OnError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
  std::snprintf(sink->error, sizeof sink->error, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, png_size_t size) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  bool grown = true;
  try {
    sink->out->insert(sink->out->end(), data, data + size);
  } catch (const std::exception&) {
    grown = false;
  }
  if (!grown) png_error(png, "out of memory for the encoded picture");
}

void OnFlush(png_structp) {}

void SetHeader(png_structp png, png_infop info, const RowSource& source) {
  png_set_IHDR(png, info, static_cast<png_uint_32>(source.width),
               static_cast<png_uint_32>(source.height), 8, source.colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, kZlibLevel);
  if (source.colourType != PNG_COLOR_TYPE_PALETTE) return;
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_color entries[256];
  for (int i = 0; i < 256; ++i) {
    entries[i] = {(*source.palette)[i * 3], (*source.palette)[i * 3 + 1],
                  (*source.palette)[i * 3 + 2]};
  }
  png_set_PLTE(png, info, entries, 256);
}

// Returns nullptr on success, else the cause (in sink->error or static).
// scratch holds one row of the widest kind (3 bytes a pixel).
const char* Encode(const RowSource& source, std::uint8_t* scratch, Sink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, OnError, OnWarning);
  if (!png) return "cannot start libpng";
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "cannot start libpng";
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return sink->error;
  }
  png_set_write_fn(png, sink, OnWrite, OnFlush);
  SetHeader(png, info, source);
  png_write_info(png, info);
  for (int y = 0; y < source.height; ++y) {
    png_write_row(png, source.row(source.context, y, scratch));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return nullptr;
}

const std::uint8_t* IndexRow(const void* context, int y, std::uint8_t*) {
  return static_cast<const IndexedPicture*>(context)->Row(y);
}

const std::uint8_t* LookedUpRow(const void* context, int y, std::uint8_t* scratch) {
  const auto* picture = static_cast<const IndexedPicture*>(context);
  const std::uint8_t* indexes = picture->Row(y);
  std::uint8_t* out = scratch;
  for (int x = 0; x < picture->width; ++x, out += 3) {
    std::memcpy(out, picture->colours.data() + indexes[x] * 3, 3);
  }
  return scratch;
}

struct RgbRows {
  int width;
  const std::uint8_t* rgb;
};

const std::uint8_t* RgbRow(const void* context, int y, std::uint8_t*) {
  const auto* rows = static_cast<const RgbRows*>(context);
  return rows->rgb + static_cast<std::size_t>(rows->width) * 3 * static_cast<std::size_t>(y);
}

bool EncodeSource(const RowSource& source, std::vector<std::uint8_t>* out, std::string* error) {
  if (source.width <= 0 || source.height <= 0) {
    *error = "a PNG needs a picture of at least 1 x 1 pixels";
    return false;
  }
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(source.width) * 3);
  Sink sink;
  sink.out = out;
  const char* cause = Encode(source, scratch.data(), &sink);
  if (cause) *error = cause;
  return cause == nullptr;
}

}  // namespace

bool PngAvailable() { return true; }

bool EncodePng(const IndexedPicture& picture, PngColours colours, std::vector<std::uint8_t>* out,
               std::string* error) {
  RowSource source;
  source.width = picture.width;
  source.height = picture.height;
  source.context = &picture;
  const RgbRows rows{picture.width, picture.rgb.data()};
  if (!picture.rgb.empty()) {  // true colours: RGB whatever was asked
    source.row = RgbRow;
    source.context = &rows;
  } else if (colours == PngColours::Paletted) {
    source.colourType = PNG_COLOR_TYPE_PALETTE;
    source.palette = &picture.colours;
    source.row = IndexRow;
  } else {
    source.row = LookedUpRow;
  }
  return EncodeSource(source, out, error);
}

bool WritePng(const std::string& path, int width, int height, const std::uint8_t* rgb,
              std::string* error) {
  const RgbRows rows{width, rgb};
  RowSource source;
  source.width = width;
  source.height = height;
  source.row = RgbRow;
  source.context = &rows;
  std::vector<std::uint8_t> bytes;
  if (!EncodeSource(source, &bytes, error)) {
    *error = "cannot write \"" + path + "\": " + *error;
    return false;
  }
  return WriteWholeFile(path, bytes, true, error);
}

#else

bool PngAvailable() { return false; }

bool EncodePng(const IndexedPicture&, PngColours, std::vector<std::uint8_t>*, std::string* error) {
  *error = "this build has no PNG support (libpng was not found)";
  return false;
}

bool WritePng(const std::string& path, int, int, const std::uint8_t*, std::string* error) {
  *error = "cannot write \"" + path + "\": this build has no PNG support (libpng was not found)";
  return false;
}

#endif

}  // namespace zoetra::tools
