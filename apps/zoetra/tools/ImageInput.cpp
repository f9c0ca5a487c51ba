// Reading PNG and GIF pictures for `zoetra make`, and giving pictures of
// colours their palettes.
//
// libpng reports errors by longjmp, so the functions that call it hold
// nothing that needs a destructor; the read struct is released by hand.
#include "apps/zoetra/tools/ImageInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <numeric>

#ifdef ZOETRA_HAVE_PNG
#include <png.h>
#endif
#ifdef ZOETRA_HAVE_GIF
#include <gif_lib.h>
#endif

namespace zoetra::tools {

namespace {

// Puts quotes round a path for messages, so that one with spaces or at the end of a sentence stays
// readable.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Both readers call this before they allocate a picture, since the sizes come straight from the
// file's header. On refusal *error is complete, with path and size in it, so callers must not wrap
// it again.
bool SizeAllowed(const std::string& path, std::int64_t width, std::int64_t height,
                 std::string* error) {
  // Sides are checked first, which also bounds the product below: at most 65535 * 65535, far
  // inside 64 bits.
  if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) {
    *error = Quoted(path) + ": a " + std::to_string(width) + " x " + std::to_string(height) +
             " picture cannot be a FLIC frame (1 to 65535 pixels a side)";
    return false;
  }
  // The limit itself passes: 8192 x 8192 is exactly 2^26 pixels and is taken, 8193 x 8192 is
  // refused.
  if (width * height > kMaxInputPixels) {
    *error = Quoted(path) + ": a " + std::to_string(width) + " x " + std::to_string(height) +
             " picture is above the 64 Mpixels make takes";
    return false;
  }
  return true;
}

}  // namespace

// Decides by content alone; the file's extension plays no part. *error is set for Unreadable and
// Other, and left as it was for the three known kinds.
InputKind SniffInput(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + Quoted(path) + ": " + std::strerror(errno);
    return InputKind::Unreadable;
  }
  // Zeroed, and the count read is kept: a file shorter than 8 bytes is no read error here, it just
  // fails the length tests below and ends as Other.
  std::uint8_t head[8] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  const std::streamsize got = in.gcount();
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got == 8 && std::memcmp(head, kPng, 8) == 0) return InputKind::Png;
  if (got >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0)) {
    return InputKind::Gif;
  }
  // A FLIC file has its type in bytes 4 and 5, low byte first, after a 4-byte file size: 0xAF11,
  // 0xAF12 or 0xAF44. The signature is short, so it is tried after the longer ones.
  if (got >= 6 && head[5] == 0xAF && (head[4] == 0x11 || head[4] == 0x12 || head[4] == 0x44)) {
    return InputKind::Flic;
  }
  *error = Quoted(path) + " is no PNG, GIF or FLIC file";
  return InputKind::Other;
}

// --- PNG -------------------------------------------------------------------

#ifdef ZOETRA_HAVE_PNG

namespace {

// Where the error callback leaves its text. ReadPng owns it, outside the frames that longjmp
// leaves, so the pointer the two helpers return stays valid after the jump.
struct PngFailure {
  char text[200] = "";
};

// libpng requires that an error callback does not return. This one copies the message, cut to 199
// characters if longer, and jumps to the setjmp of whichever helper is running.
void OnReadError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->text, sizeof failure->text, "%s", message);
  png_longjmp(png, 1);
}

// Set so that warnings are dropped; without a callback libpng prints them to stderr.
void OnReadWarning(png_structp, png_const_charp) {}

// What ReadPngLayout hands back, filled through a pointer so that it lives in the caller's frame
// and not in the one that calls setjmp.
struct PngLayout {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool paletted = false;
  png_size_t rowBytes = 0;
};

// The header, and the transforms to one index or R, G, B, A a pixel, 8 bits.
// Returns nullptr, or the cause.
const char* ReadPngLayout(png_structp png, png_infop info, std::FILE* file, PngLayout* layout,
                          PngFailure* failure) {
  // Each helper sets its own jump point, because one set by a function that has returned must not
  // be jumped to. Control comes here a second time when libpng fails, with the message already in
  // failure.
  if (setjmp(png_jmpbuf(png))) return failure->text;
  png_init_io(png, file);
  png_read_info(png, info);
  int depth = 0, colourType = 0;
  png_get_IHDR(png, info, &layout->width, &layout->height, &depth, &colourType, nullptr, nullptr,
               nullptr);
  layout->paletted = colourType == PNG_COLOR_TYPE_PALETTE;
  if (layout->paletted) {
    // Indexes of 1, 2 or 4 bits are spread to a byte each, with their values unchanged, so they
    // still point into the palette.
    png_set_packing(png);
  } else {
    // Expands grey of fewer than 8 bits to 8, and a tRNS chunk to a full alpha channel.
    png_set_expand(png);
    png_set_scale_16(png);  // 16 bits to 8, rounded (not cut)
    png_set_gray_to_rgb(png);
    // Opaque alpha is added only when neither the colour type nor tRNS brings one. Either way the
    // row ends up with four channels, which ReadPng counts on.
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS)) {
      png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
  }
  // Has to come before png_read_update_info; it lets png_read_image put the passes of an
  // interlaced file together in the same rows.
  png_set_interlace_handling(png);
  // From here the row size is that of the transformed pixels, so it is asked for after this call
  // and not before.
  png_read_update_info(png, info);
  layout->rowBytes = png_get_rowbytes(png, info);
  return nullptr;
}

// A function of its own so that the vectors for pixels and rows stay in ReadPng, whose frame is
// not unwound by the jump. Reading on to the end also makes damage after the image data an error.
const char* ReadPngRows(png_structp png, png_bytepp rows, PngFailure* failure) {
  if (setjmp(png_jmpbuf(png))) return failure->text;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return nullptr;
}

}  // namespace

// Runs in two steps, layout then rows, with the size check and the allocation between them.
// *picture is written only after both have succeeded, so a failed read leaves it as it was.
bool ReadPng(const std::string& path, InputPicture* picture, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = "cannot read " + Quoted(path) + ": " + std::strerror(errno);
    return false;
  }
  PngFailure failure;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, OnReadError, OnReadWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // The one way out on failure once the file is open: releases the libpng structs and the file,
  // then sets *error. It also serves when png or info is null, as png_destroy_read_struct accepts
  // that.
  const auto fail = [&](const std::string& cause) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    *error = Quoted(path) + ": " + cause;
    return false;
  };
  if (!info) return fail("cannot start libpng");
  PngLayout layout;
  if (const char* cause = ReadPngLayout(png, info, file, &layout, &failure)) return fail(cause);
  // SizeAllowed has already written the full message, and fail would overwrite it, so it is kept
  // aside during the release and put back.
  if (!SizeAllowed(path, layout.width, layout.height, error)) {
    const std::string said = *error;
    fail("");
    *error = said;
    return false;
  }
  const std::size_t channels = layout.paletted ? 1 : 4;
  // The code below steps through the pixels at 1 or 4 bytes each without padding, so any other row
  // size has to stop here.
  if (layout.rowBytes != layout.width * channels) return fail("an unexpected row layout");
  std::vector<std::uint8_t> pixels(layout.rowBytes * layout.height);
  std::vector<png_bytep> rows(layout.height);
  // png_read_image wants a pointer for each row; they point into one block, so the rows lie end to
  // end.
  for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = pixels.data() + y * layout.rowBytes;
  if (const char* cause = ReadPngRows(png, rows.data(), &failure)) return fail(cause);

  picture->width = static_cast<int>(layout.width);
  picture->height = static_cast<int>(layout.height);
  picture->paletted = layout.paletted;
  picture->palette.fill(0);
  picture->paletteSize = 0;
  if (layout.paletted) {
    // The entries belong to info, so they are copied before the structs are destroyed below.
    png_colorp entries = nullptr;
    int count = 0;
    // Without a palette the count is 0 and the entries stay the black they were filled with.
    if (png_get_PLTE(png, info, &entries, &count) == 0) count = 0;
    for (int i = 0; i < std::min(count, 256); ++i) {
      picture->palette[3 * i] = entries[i].red;
      picture->palette[3 * i + 1] = entries[i].green;
      picture->palette[3 * i + 2] = entries[i].blue;
    }
    picture->paletteSize = std::min(count, 256);
    picture->pixels = std::move(pixels);
  } else {
    // Over black: a colour times its alpha, rounded.
    picture->pixels.resize(static_cast<std::size_t>(layout.width) * layout.height * 3);
    const std::uint8_t* in = pixels.data();
    std::uint8_t* out = picture->pixels.data();
    for (std::size_t i = 0, n = static_cast<std::size_t>(layout.width) * layout.height; i < n;
         ++i, in += 4, out += 3) {
      const unsigned a = in[3];
      // Adding 127 before the division rounds to nearest: 200 at alpha 128 gives (25600 + 127) /
      // 255 = 100, and 255 at alpha 255 stays 255.
      for (int k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>((in[k] * a + 127) / 255);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

#else

bool ReadPng(const std::string& path, InputPicture*, std::string* error) {
  *error = Quoted(path) + ": this build cannot read PNG files (libpng was not found)";
  return false;
}

#endif

// --- GIF -------------------------------------------------------------------

#ifdef ZOETRA_HAVE_GIF

namespace {

constexpr int kDisposeBackground = 2;
constexpr int kDisposePrevious = 3;

// GifErrorString returns null for codes it does not know, and a std::string must not be built from
// null.
std::string GifCause(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "giflib error " + std::to_string(code);
}

// GIF delays are in hundredths of a second: 0 and 1 become 100 ms, 2 becomes 20 ms.
int DelayMs(int hundredths) { return hundredths <= 1 ? 100 : hundredths * 10; }

}  // namespace

GifFrames::~GifFrames() {
  if (gif_) DGifCloseFile(gif_, nullptr);
}

// Returns false so that callers can report and leave in one statement. The cause is the last error
// giflib stored in the open file.
bool GifFrames::Failed(std::string* error, const std::string& doing) {
  *error = Quoted(path_) + ": " + doing + ": " + GifCause(gif_ ? gif_->Error : 0);
  return false;
}

// Opens the file from its beginning, closing an earlier handle first. Open calls it twice, because
// giflib reads forwards only: once to collect the delays, once to leave the file ready for Next.
bool GifFrames::Start(std::string* error) {
  if (gif_) DGifCloseFile(gif_, nullptr);
  int code = 0;
  gif_ = DGifOpenFileName(path_.c_str(), &code);
  if (!gif_) {
    *error = Quoted(path_) + ": " + GifCause(code);
    return false;
  }
  width_ = gif_->SWidth;
  height_ = gif_->SHeight;
  return SizeAllowed(path_, width_, height_, error);
}

// The first pass walks through all records without decoding pixels, so damage to the record
// structure shows here, before a frame is delivered. Only after the second Start is the canvas
// made, black and of the screen's size.
bool GifFrames::Open(const std::string& path, std::string* error) {
  path_ = path;
  if (!Start(error)) return false;
  delays_.clear();
  int delay = 0;
  for (GifRecordType type = UNDEFINED_RECORD_TYPE; type != TERMINATE_RECORD_TYPE;) {
    if (DGifGetRecordType(gif_, &type) != GIF_OK) return Failed(error, "damaged");
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif_) != GIF_OK) return Failed(error, "damaged image");
      int size = 0;
      GifByteType* block = nullptr;
      // Fetches the compressed data block by block and drops it; a null block marks the end of the
      // image. The blocks must be read to reach the next record.
      if (DGifGetCode(gif_, &size, &block) != GIF_OK) return Failed(error, "damaged image");
      while (block) {
        if (DGifGetCodeNext(gif_, &block) != GIF_OK) return Failed(error, "damaged image");
      }
      // A delay belongs to the one image that follows its control extension, so it goes back to 0
      // after use, and an image without an extension gets 100 ms.
      delays_.push_back(DelayMs(delay));
      delay = 0;
      if (delays_.size() > 0xFFFF) {
        *error = Quoted(path_) + " has more frames than a FLIC file holds (65535)";
        return false;
      }
    } else if (type == EXTENSION_RECORD_TYPE) {
      int function = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif_, &function, &block) != GIF_OK) return Failed(error, "damaged");
      // The block's first byte is its length and the data starts after it; a control block needs 4
      // bytes of data.
      if (function == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) delay = control.DelayTime;
      }
      while (block) {
        if (DGifGetExtensionNext(gif_, &block) != GIF_OK) return Failed(error, "damaged");
      }
    }
  }
  if (delays_.empty()) {
    *error = Quoted(path_) + " holds no image";
    return false;
  }
  if (!Start(error)) return false;
  canvas_.assign(static_cast<std::size_t>(width_) * height_ * 3, 0);
  disposal_ = 0;
  return true;
}

// Works in the order a viewer does: read up to the next image, dispose of the previous one, then
// draw this one on canvas_ and copy the result out. Needs an Open that succeeded.
bool GifFrames::Next(std::vector<std::uint8_t>* rgb, std::string* error) {
  // An empty *error is how the caller tells the end of the file from damage, so text from an
  // earlier call must go.
  error->clear();
  // Local, so that the settings of a control extension reach the next image and no further.
  int transparent = NO_TRANSPARENT_COLOR;
  int disposal = 0;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif_, &type) != GIF_OK) return Failed(error, "damaged");
    if (type == TERMINATE_RECORD_TYPE) return false;
    if (type == EXTENSION_RECORD_TYPE) {
      int function = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif_, &function, &block) != GIF_OK) return Failed(error, "damaged");
      if (function == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
          transparent = control.TransparentColor;
          disposal = control.DisposalMode;
        }
      }
      while (block) {
        if (DGifGetExtensionNext(gif_, &block) != GIF_OK) return Failed(error, "damaged");
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif_) != GIF_OK) return Failed(error, "damaged image");
    break;
  }
  const GifImageDesc& desc = gif_->Image;
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif_->SColorMap;
  if (!map) {
    *error = Quoted(path_) + ": an image without colours (no colour table)";
    return false;
  }
  // The image before goes as it asked.
  const auto rowBytes = static_cast<std::size_t>(width_) * 3;
  // The area is that of the previous image, still in left_ to bottom_, so this must run before
  // those are set for the new one.
  if (disposal_ == kDisposeBackground) {
    for (int y = top_; y < bottom_; ++y) {
      std::fill_n(canvas_.begin() + static_cast<std::ptrdiff_t>(y * rowBytes + left_ * 3),
                  (right_ - left_) * 3, 0);
    }
  } else if (disposal_ == kDisposePrevious && !saved_.empty()) {
    canvas_ = saved_;
  }
  // Saved after the previous image's disposal and before this one is drawn: exactly the picture to
  // come back to.
  if (disposal == kDisposePrevious) saved_ = canvas_;
  disposal_ = disposal;
  // Clipped to the screen, so that the clearing above stays inside the canvas. On a screen 100
  // wide, an image at 90 with width 20 gives 90 to 100; one wholly outside gives an empty area.
  left_ = std::min(desc.Left, width_);
  top_ = std::min(desc.Top, height_);
  right_ = std::min(desc.Left + desc.Width, width_);
  bottom_ = std::min(desc.Top + desc.Height, height_);

  std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(desc.Width, 1)));
  // Interlaced lines come in four passes. For a height of 10 these are rows 0 and 8, then 4, then
  // 2 and 6, then 1, 3, 5, 7 and 9.
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  const int passes = desc.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = desc.Interlace ? kStart[pass] : 0;
    const int step = desc.Interlace ? kStep[pass] : 1;
    for (int y = start; y < desc.Height; y += step) {
      // Lines below the screen are decoded too and then skipped, because the lines after them in
      // the stream may belong higher up.
      if (DGifGetLine(gif_, line.data(), desc.Width) != GIF_OK) return Failed(error, "damaged image");
      const int row = desc.Top + y;
      if (row >= height_) continue;
      std::uint8_t* out = canvas_.data() + static_cast<std::size_t>(row) * rowBytes;
      for (int x = 0; x < desc.Width && desc.Left + x < width_; ++x) {
        const int index = line[static_cast<std::size_t>(x)];
        // The pixel keeps what the canvas has there, which is how images that hold only changes
        // build on earlier ones.
        if (index == transparent) continue;
        std::uint8_t* pixel = out + static_cast<std::size_t>(desc.Left + x) * 3;
        // An index past the end of the colour table is drawn black instead of being read from
        // beyond it.
        if (index < map->ColorCount) {
          pixel[0] = map->Colors[index].Red;
          pixel[1] = map->Colors[index].Green;
          pixel[2] = map->Colors[index].Blue;
        } else {
          pixel[0] = pixel[1] = pixel[2] = 0;
        }
      }
    }
  }
  *rgb = canvas_;
  return true;
}

#else

GifFrames::~GifFrames() = default;

bool GifFrames::Open(const std::string& path, std::string* error) {
  *error = Quoted(path) + ": this build cannot read GIF files (giflib was not found)";
  return false;
}

bool GifFrames::Next(std::vector<std::uint8_t>*, std::string* error) {
  *error = "this build cannot read GIF files";
  return false;
}

#endif

// --- palettes --------------------------------------------------------------

namespace {

// The colours of one picture (at most 256) and a slot each, found by an
// open-addressed table.
class ColourSet {
 public:
  ColourSet() { keys_.fill(kEmpty); }
  // The colour's slot, added when new; -1 when the set is full.
  int Find(std::uint32_t key) {
    // Multiplies modulo 2^32 and keeps the top 10 bits, a position in the 1024 entries: key 1
    // gives 2654435761 >> 22 = 632. A position held by another colour sends the search on to the
    // next, wrapping at the end.
    std::size_t at = (key * 2654435761u) >> 22;  // 10 bits
    for (;; at = (at + 1) & (kSize - 1)) {
      if (keys_[at] == key) return slots_[at];
      if (keys_[at] != kEmpty) continue;
      // Tested only once the colour is known to be new, so a full set still finds its 256 colours.
      // With at most 256 of 1024 entries in use, the search is sure to meet an empty one and end.
      if (count_ == 256) return -1;
      keys_[at] = key;
      slots_[at] = static_cast<std::uint16_t>(count_);
      colours_[static_cast<std::size_t>(count_)] = key;
      return count_++;
    }
  }
  int Count() const { return count_; }
  std::uint32_t Colour(int slot) const { return colours_[static_cast<std::size_t>(slot)]; }

 private:
  static constexpr std::size_t kSize = 1024;
  // Keys from Key stay below 2^24, so no colour can equal this mark.
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  std::array<std::uint32_t, kSize> keys_;
  std::array<std::uint16_t, kSize> slots_{};
  std::array<std::uint32_t, 256> colours_{};
  int count_ = 0;
};

std::uint32_t Key(const std::uint8_t* rgb) {
  return std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
}

}  // namespace

// One bit for each of the 2^24 possible colours, 2 MB in all, so the count is exact however many
// there are. Key 65, for example, is bit 1 of word 1.
int Palettizer::CountColours(const std::uint8_t* rgb, std::size_t pixels) {
  std::vector<std::uint64_t> seen(std::size_t{1} << 18, 0);
  int count = 0;
  for (std::size_t i = 0; i < pixels; ++i, rgb += 3) {
    const std::uint32_t key = Key(rgb);
    std::uint64_t& word = seen[key >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (key & 63);
    if ((word & bit) == 0) {
      word |= bit;
      ++count;
    }
  }
  return count;
}

// First gives each pixel a slot in order of appearance, then maps slots to palette indexes, then
// writes the indexes. A picture with too many colours returns before palette_ or *out is touched,
// so the next frame still follows the last one converted.
bool Palettizer::Convert(const std::uint8_t* rgb, int width, int height, IndexedPicture* out,
                         int* colours) {
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  ColourSet set;
  std::vector<std::uint8_t> slots(pixels);
  // No colour has this value, so the first pixel is looked up. After that, runs of one colour skip
  // the search.
  std::uint32_t lastKey = 0xFFFFFFFF;
  int lastSlot = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint32_t key = Key(rgb + 3 * i);
    if (key != lastKey) {
      lastSlot = set.Find(key);
      lastKey = key;
      if (lastSlot < 0) {
        *colours = CountColours(rgb, pixels);
        return false;
      }
    }
    slots[i] = static_cast<std::uint8_t>(lastSlot);
  }
  *colours = set.Count();
  // A colour the palette has keeps its first index there; the others take
  // the indexes left, in order.
  std::array<int, 256> indexOfSlot;
  indexOfSlot.fill(-1);
  std::array<bool, 256> taken{};
  // Colours to keep are all placed before new ones, or a new one could take an index that a later
  // slot still needs. If the palette was red, green and the frame has blue, green, then green
  // keeps 1 and blue replaces red at 0.
  for (int slot = 0; slot < set.Count(); ++slot) {
    const std::uint32_t key = set.Colour(slot);
    for (int i = 0; i < 256; ++i) {
      if (Key(palette_.data() + 3 * i) == key) {
        indexOfSlot[static_cast<std::size_t>(slot)] = i;
        taken[static_cast<std::size_t>(i)] = true;
        break;
      }
    }
  }
  // Only moves forwards, and cannot pass 255: there are at most 256 slots, and each takes an index
  // of its own.
  int free = 0;
  for (int slot = 0; slot < set.Count(); ++slot) {
    if (indexOfSlot[static_cast<std::size_t>(slot)] >= 0) continue;
    while (taken[static_cast<std::size_t>(free)]) ++free;
    taken[static_cast<std::size_t>(free)] = true;
    indexOfSlot[static_cast<std::size_t>(slot)] = free;
    const std::uint32_t key = set.Colour(slot);
    palette_[static_cast<std::size_t>(3 * free)] = static_cast<std::uint8_t>(key >> 16);
    palette_[static_cast<std::size_t>(3 * free + 1)] = static_cast<std::uint8_t>(key >> 8);
    palette_[static_cast<std::size_t>(3 * free + 2)] = static_cast<std::uint8_t>(key);
  }
  out->width = width;
  out->height = height;
  out->indexes.resize(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    out->indexes[i] = static_cast<std::uint8_t>(indexOfSlot[slots[i]]);
  }
  // The whole palette goes out, including entries this frame does not use; they keep their old
  // colours and can be matched again by a later frame.
  out->colours = palette_;
  return true;
}

}  // namespace zoetra::tools
