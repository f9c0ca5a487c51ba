/*
 * Reduces the colours of an R, G, B picture in place with libimagequant, which is opened at run
 * time rather than linked. The first call of either public function loads the library and looks up
 * its functions, and later calls share that one result, success or failure. A reduction widens the
 * pixels to RGBA, has the library choose a palette and an index for each pixel, then writes the
 * palette's colours back over the picture. Built without the library's header, the same two
 * functions only report that they cannot do it.
 */
#include "apps/zoetra/Quantize.h"

#ifdef ZOETRA_HAVE_IMAGEQUANT
#include <dlfcn.h>
#include <libimagequant.h>

#include <type_traits>
#endif

namespace zoetra::app {

#ifdef ZOETRA_HAVE_IMAGEQUANT

namespace {

// The library is loaded when a command first quantizes, so that no other
// command loads it (or OpenMP behind it) when it starts.
struct Library {
  // decltype takes each pointer's type from the header without referring to the function itself,
  // so the program needs no link to the library.
  decltype(&liq_attr_create) attr_create = nullptr;
  decltype(&liq_attr_destroy) attr_destroy = nullptr;
  decltype(&liq_image_create_rgba) image_create_rgba = nullptr;
  decltype(&liq_image_destroy) image_destroy = nullptr;
  decltype(&liq_image_quantize) image_quantize = nullptr;
  decltype(&liq_result_destroy) result_destroy = nullptr;
  decltype(&liq_write_remapped_image) write_remapped_image = nullptr;
  decltype(&liq_get_palette) get_palette = nullptr;
  std::string error;  // why it did not load

  // The handle is never closed, because the pointers taken from it are used until the program
  // ends.
  Library() {
    void* handle = dlopen("libimagequant.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      error = std::string("libimagequant cannot be loaded (") + (why ? why : "no reason given") + ")";
      return;
    }
    // Keeps the first missing name only; one missing function is enough for Loaded to be false.
    const auto take = [&](auto& to, const char* name) {
      to = reinterpret_cast<std::remove_reference_t<decltype(to)>>(dlsym(handle, name));
      if (!to && error.empty()) error = std::string("libimagequant has no ") + name;
    };
    take(attr_create, "liq_attr_create");
    take(attr_destroy, "liq_attr_destroy");
    take(image_create_rgba, "liq_image_create_rgba");
    take(image_destroy, "liq_image_destroy");
    take(image_quantize, "liq_image_quantize");
    take(result_destroy, "liq_result_destroy");
    take(write_remapped_image, "liq_write_remapped_image");
    take(get_palette, "liq_get_palette");
  }
  bool Loaded() const { return error.empty(); }
};

const Library& Quantizer() {
  static const Library library;
  return library;
}

// The library's objects, released with the holder.
struct Quantization {
  // Needs a library that has loaded: attr_create is null otherwise.
  explicit Quantization(const Library& l) : lib(l), attr(l.attr_create()) {}
  ~Quantization() {
    if (result) lib.result_destroy(result);
    if (image) lib.image_destroy(image);
    if (attr) lib.attr_destroy(attr);
  }
  const Library& lib;
  liq_attr* attr = nullptr;
  liq_image* image = nullptr;
  liq_result* result = nullptr;
};

}  // namespace

bool QuantizeAvailable(std::string* why) {
  if (why) *why = Quantizer().error;
  return Quantizer().Loaded();
}

bool QuantizeColours(std::vector<std::uint8_t>* rgb, int width, int height, std::string* error) {
  const Library& lib = Quantizer();
  if (!lib.Loaded()) {
    *error = lib.error;
    return false;
  }
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Declared before the Quantization below so that it is destroyed after it: the library's image
  // refers to these bytes and does not copy them.
  std::vector<std::uint8_t> rgba(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    rgba[4 * i] = (*rgb)[3 * i];
    rgba[4 * i + 1] = (*rgb)[3 * i + 1];
    rgba[4 * i + 2] = (*rgb)[3 * i + 2];
    rgba[4 * i + 3] = 255;
  }
  Quantization q(lib);
  if (q.attr) q.image = lib.image_create_rgba(q.attr, rgba.data(), width, height, 0);
  // A null image covers a failed attr too, as the image is then never created.
  if (!q.image || lib.image_quantize(q.image, q.attr, &q.result) != LIQ_OK) {
    *error = "libimagequant cannot reduce the colours";
    return false;
  }
  std::vector<std::uint8_t> indexes(pixels);
  if (lib.write_remapped_image(q.result, q.image, indexes.data(), indexes.size()) != LIQ_OK) {
    *error = "libimagequant cannot reduce the colours";
    return false;
  }
  // Fetched after the remapping, which may still refine the palette. It belongs to the result, so
  // it is not freed here.
  const liq_palette* palette = lib.get_palette(q.result);
  // The picture is first written here, so any failure above leaves it as it was.
  for (std::size_t i = 0; i < pixels; ++i) {
    const liq_color& c = palette->entries[indexes[i] < palette->count ? indexes[i] : 0];
    (*rgb)[3 * i] = c.r;
    (*rgb)[3 * i + 1] = c.g;
    (*rgb)[3 * i + 2] = c.b;
  }
  return true;
}

#else

bool QuantizeAvailable(std::string* why) {
  if (why) *why = "this build cannot reduce colours (libimagequant was not found)";
  return false;
}

bool QuantizeColours(std::vector<std::uint8_t>*, int, int, std::string* error) {
  *error = "this build cannot reduce colours (libimagequant was not found)";
  return false;
}

#endif

}  // namespace zoetra::app
