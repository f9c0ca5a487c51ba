// GIF output through giflib. The images are coded by a giflib encoder of
// their own, writing into memory behind a screen descriptor that is then
// cut off (giflib codes an image only inside a file); the animation's file
// is written by one more encoder, and the coded images go into it between
// the graphic control extensions that giflib writes.
#include "apps/zoetra/tools/Gif.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#ifdef ZOETRA_HAVE_GIF
#include <gif_lib.h>
#endif

namespace zoetra::tools {
namespace {

// The first and one-past-last column where two rows differ, by same(x);
// first == last when they do not.
template <typename Same>
std::pair<int, int> ChangedColumns(int width, Same same) {
  int first = 0;
  while (first < width && same(first)) ++first;
  if (first == width) return {0, 0};
  int last = width;
  while (same(last - 1)) --last;
  return {first, last};
}

template <typename Same>
GifRegion Bounds(const IndexedPicture& current, Same sameRow) {
  int left = current.width, right = 0, top = current.height, bottom = 0;
  for (int y = 0; y < current.height; ++y) {
    const auto [first, last] = sameRow(y);
    if (first == last) continue;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = y + 1;
  }
  if (bottom == 0) return {};
  return {left, top, right - left, bottom - top};
}

}  // namespace

GifRegion ChangedRegion(const IndexedPicture& previous, const IndexedPicture& current) {
  const int width = current.width;
  if (previous.colours == current.colours) {
    return Bounds(current, [&](int y) {
      const std::uint8_t* before = previous.Row(y);
      const std::uint8_t* after = current.Row(y);
      if (std::memcmp(before, after, static_cast<std::size_t>(width)) == 0) {
        return std::pair{0, 0};
      }
      return ChangedColumns(width, [&](int x) { return before[x] == after[x]; });
    });
  }
  // Other colours: what counts is the colour each pixel shows.
  return Bounds(current, [&](int y) {
    const std::uint8_t* before = previous.Row(y);
    const std::uint8_t* after = current.Row(y);
    return ChangedColumns(width, [&](int x) {
      return std::memcmp(previous.colours.data() + before[x] * 3,
                         current.colours.data() + after[x] * 3, 3) == 0;
    });
  });
}

#ifdef ZOETRA_HAVE_GIF

namespace {

constexpr int kColourBits = 8;

// A giflib colour map of the 256 colours; freed with the object.
class ColourMap {
 public:
  explicit ColourMap(const Colours& colours) {
    GifColorType entries[256];
    for (int i = 0; i < 256; ++i) {
      entries[i] = {colours[i * 3], colours[i * 3 + 1], colours[i * 3 + 2]};
    }
    map_ = GifMakeMapObject(256, entries);
    if (!map_) throw std::bad_alloc();
  }
  ~ColourMap() { GifFreeMapObject(map_); }
  ColourMap(const ColourMap&) = delete;
  ColourMap& operator=(const ColourMap&) = delete;
  const ColorMapObject* get() const { return map_; }

 private:
  ColorMapObject* map_;
};

std::string GifError(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "giflib error " + std::to_string(code);
}

int ToMemory(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  try {
    out->insert(out->end(), data, data + size);
  } catch (const std::exception&) {
    return 0;
  }
  return size;
}

// A giflib encoder into memory, closed with the object.
class MemoryEncoder {
 public:
  MemoryEncoder() {
    int code = 0;
    gif_ = EGifOpen(&bytes_, ToMemory, &code);
    if (!gif_) throw std::bad_alloc();
  }
  ~MemoryEncoder() { EGifCloseFile(gif_, nullptr); }
  MemoryEncoder(const MemoryEncoder&) = delete;
  MemoryEncoder& operator=(const MemoryEncoder&) = delete;
  GifFileType* gif() const { return gif_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  std::string Error() const { return GifError(gif_->Error); }

 private:
  std::vector<std::uint8_t> bytes_;
  GifFileType* gif_ = nullptr;
};

}  // namespace

bool GifAvailable() { return true; }

bool EncodeGifImage(const IndexedPicture& picture, const GifRegion& region, const Colours& global,
                    std::vector<std::uint8_t>* out, std::string* error) {
  if (region.Empty() || region.left < 0 || region.top < 0 ||
      region.left + region.width > picture.width || region.top + region.height > picture.height) {
    *error = "no image to code in the region given";
    return false;
  }
  const ColourMap globalMap(global);
  const bool ownColours = picture.colours != global;
  std::unique_ptr<ColourMap> localMap;
  if (ownColours) localMap = std::make_unique<ColourMap>(picture.colours);

  MemoryEncoder encoder;
  GifFileType* gif = encoder.gif();
  // giflib may mask the line it is given in place: it gets a copy.
  std::vector<GifPixelType> line(static_cast<std::size_t>(region.width));
  bool ok = EGifPutScreenDesc(gif, picture.width, picture.height, kColourBits, 0,
                              globalMap.get()) == GIF_OK;
  const std::size_t imageStart = encoder.bytes().size();
  ok = ok && EGifPutImageDesc(gif, region.left, region.top, region.width, region.height, false,
                              localMap ? localMap->get() : nullptr) == GIF_OK;
  for (int y = region.top; ok && y < region.top + region.height; ++y) {
    std::memcpy(line.data(), picture.Row(y) + region.left, line.size());
    ok = EGifPutLine(gif, line.data(), region.width) == GIF_OK;
  }
  if (!ok) {
    *error = "cannot code a GIF image: " + encoder.Error();
    return false;
  }
  out->insert(out->end(), encoder.bytes().begin() + static_cast<std::ptrdiff_t>(imageStart),
              encoder.bytes().end());
  return true;
}

GifAnimation::GifAnimation(OutputFile* file) : file_(file) {}

GifAnimation::~GifAnimation() {
  if (!gif_) return;
  file_ = nullptr;  // the trailer of an unfinished file goes nowhere
  EGifCloseFile(gif_, nullptr);
}

int GifAnimation::Output(GifFileType* gif, const std::uint8_t* data, int size) {
  auto* self = static_cast<GifAnimation*>(gif->UserData);
  if (!self->file_) return size;
  if (!self->writeError_.empty()) return 0;
  return self->file_->Write(data, static_cast<std::size_t>(size), &self->writeError_) ? size : 0;
}

bool GifAnimation::GifFailed(int code, std::string* error) {
  *error = !writeError_.empty() ? writeError_ : "cannot write the GIF: " + GifError(code);
  return false;
}

bool GifAnimation::Start(int width, int height, const Colours& global, int loops,
                         std::string* error) {
  int code = 0;
  gif_ = EGifOpen(this, Output, &code);
  if (!gif_) return GifFailed(code, error);
  global_ = global;
  EGifSetGifVersion(gif_, true);
  const ColourMap map(global);
  if (EGifPutScreenDesc(gif_, width, height, kColourBits, 0, map.get()) != GIF_OK) {
    return GifFailed(gif_->Error, error);
  }
  if (loops == 1) return true;
  // NETSCAPE2.0: sub-block 1 holds the repeats after the first play.
  const int repeats = loops == 0 ? 0 : loops - 1;
  const GifByteType count[3] = {1, static_cast<GifByteType>(repeats & 0xFF),
                                static_cast<GifByteType>((repeats >> 8) & 0xFF)};
  const bool ok = EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                  EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_OK &&
                  EGifPutExtensionBlock(gif_, 3, count) == GIF_OK &&
                  EGifPutExtensionTrailer(gif_) == GIF_OK;
  return ok || GifFailed(gif_->Error, error);
}

bool GifAnimation::WriteImage(int delay, const std::vector<std::uint8_t>& image,
                              std::string* error) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK) {
    return GifFailed(gif_->Error, error);
  }
  return file_->Write(image.data(), image.size(), error);
}

bool GifAnimation::WritePending(std::string* error) {
  if (!hasPending_) return true;
  constexpr std::int64_t kMaxDelay = 65535;
  const auto centiseconds = [](std::int64_t ms) { return (ms + 5) / 10; };
  std::int64_t delay = centiseconds(endMs_) - centiseconds(pendingStartMs_);
  if (!WriteImage(static_cast<int>(std::min(delay, kMaxDelay)), pending_, error)) return false;
  // Time beyond one image's longest delay: pixel (0, 0) drawn again as it is.
  std::vector<std::uint8_t> filler;
  while ((delay -= kMaxDelay) > 0) {
    if (filler.empty() && !EncodeGifImage(*shown_, {0, 0, 1, 1}, global_, &filler, error)) {
      return false;
    }
    if (!WriteImage(static_cast<int>(std::min(delay, kMaxDelay)), filler, error)) return false;
  }
  hasPending_ = false;
  return true;
}

bool GifAnimation::AddFrame(std::vector<std::uint8_t> image,
                            std::shared_ptr<const IndexedPicture> picture, int ms,
                            std::string* error) {
  if (!WritePending(error)) return false;
  pending_ = std::move(image);
  hasPending_ = true;
  pendingStartMs_ = endMs_;
  endMs_ += ms;
  shown_ = std::move(picture);
  return true;
}

bool GifAnimation::Finish(std::string* error) {
  if (!WritePending(error)) return false;
  int code = 0;
  GifFileType* gif = std::exchange(gif_, nullptr);
  // giflib does not check the trailer's write; Output keeps what failed.
  if (EGifCloseFile(gif, &code) != GIF_OK || !writeError_.empty()) return GifFailed(code, error);
  return true;
}

#else

bool GifAvailable() { return false; }

bool EncodeGifImage(const IndexedPicture&, const GifRegion&, const Colours&,
                    std::vector<std::uint8_t>*, std::string* error) {
  *error = "this build has no GIF support (giflib was not found)";
  return false;
}

GifAnimation::GifAnimation(OutputFile* file) : file_(file) {}
GifAnimation::~GifAnimation() = default;

bool GifAnimation::Start(int, int, const Colours&, int, std::string* error) {
  *error = "this build has no GIF support (giflib was not found)";
  return false;
}
bool GifAnimation::AddFrame(std::vector<std::uint8_t>, std::shared_ptr<const IndexedPicture>, int,
                            std::string* error) {
  return Start(0, 0, global_, 0, error);
}
bool GifAnimation::Finish(std::string* error) { return Start(0, 0, global_, 0, error); }

#endif

}  // namespace zoetra::tools
