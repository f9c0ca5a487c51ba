// zoetra thumbnail [-s SIZE] FILE OUT.png: a still picture of the animation
// for file managers, which run it through the thumbnailer entry
// (desktop/zoetra.thumbnailer.in) as `zoetra thumbnail -s %s -- %i %o`.
//
// The picture is the first frame that is not blank (all one colour), or
// frame 1 when every frame looked at is. It is scaled down to fit SIZE x
// SIZE with its aspect kept, by area averaging (stb_image_resize's box
// filter, on the stored values as GNOME's own scaling does); a picture that
// fits already keeps its size, as GNOME's thumbnailers keep it, since the
// thumbnail sizes are limits, not targets. The PNG file is written under a
// temporary name and renamed when whole, replacing the file of that name
// (the thumbnail factory may have made it empty beforehand).
//
// The work is bounded whatever the file holds: a picture above kMaxPixels is
// refused, and the look for a frame that is not blank ends after kLookFrames
// frames or once kLookPixels pixels of frames after the first were looked at.
#include <stb_image_resize.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "apps/zoetra/Commands.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "apps/zoetra/tools/Picture.h"
#include "apps/zoetra/tools/Png.h"
#include "flic/Decode.h"

namespace zoetra::app {
namespace {

constexpr std::int64_t kDefaultSize = 256;  // GNOME's "large"
constexpr std::int64_t kMaxSize = 16384;
// 16 Mpixels (4096 x 4096), far above a real animation's picture. With the
// look below, the most a file can cost is two such pictures read and one
// scaled: 0.34 s, 0.59 s under AddressSanitizer (bench/thumbnail_bound).
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 24;
constexpr int kLookFrames = 256;
constexpr std::int64_t kLookPixels = std::int64_t{1} << 24;

// 3 bytes a pixel, R, G, B, the top line first, no padding.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// Called with frame numbers 1, 2, ... in order; same: the picture is the
// one of the frame before. Returns false to read no further.
using FrameFn = std::function<bool(int frame, bool same, const RgbPicture& picture)>;

// The colour of each index, R, G, B; one 4-byte store a pixel, the fourth
// byte overwritten by the next pixel (the last pixel is stored as 3 bytes).
void ToRgb(const flic::Image& indexed, const flic::Palette& colours,
           std::vector<std::uint8_t>* rgb) {
  std::array<std::uint32_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) std::memcpy(&table[i], &colours[i], 3);
  const std::size_t count = indexed.pixels.size();
  rgb->resize(count * 3);
  if (count == 0) return;
  std::uint8_t* out = rgb->data();
  for (std::size_t i = 0; i + 1 < count; ++i, out += 3) {
    std::memcpy(out, &table[indexed.pixels[i]], 4);
  }
  std::memcpy(out, &table[indexed.pixels[count - 1]], 3);
}

// A true-colour picture's pixels as R, G, B.
void ToRgb(const flic::RgbImage& picture, std::vector<std::uint8_t>* rgb) { *rgb = picture.RgbBytes(); }

// The one way this command reads a file's frames: its bytes in, frames 1 to
// its last as RGB pictures out, decoded by the format library as the
// control shows them (its colours to start from). False, with *error
// saying why, when the bytes open into no picture.
bool ReadFrames(std::span<const std::uint8_t> bytes, const FrameFn& each, std::string* error) {
  const flic::FlicHeader header = flic::ReadFlicHeader(bytes.data(), bytes.size());
  if (!flic::FlicHeaderIsFlic(header)) {
    *error = "not a FLIC file";
    return false;
  }
  // The bytes a reader holds: up to the size the header claims.
  const std::int64_t end =
      std::min<std::int64_t>(static_cast<std::int64_t>(bytes.size()), flic::FlicReadLimit(header.size));
  flic::FlicDecoder decoder(bytes.data(), end);
  decoder.SetPalette(tools::StartingPalette());
  const bool trueColour = decoder.TrueColour();
  flic::Image indexed(trueColour ? 0 : decoder.Width(), trueColour ? 0 : decoder.Height());
  flic::RgbImage colours(trueColour ? decoder.Width() : 0, trueColour ? decoder.Height() : 0);
  RgbPicture picture;
  picture.width = decoder.Width();
  picture.height = decoder.Height();
  const int frames = std::max<int>(decoder.Frames(), 1);
  for (int frame = 1; frame <= frames; ++frame) {
    const flic::FlicFrameInfo& info =
        trueColour ? decoder.DecodeFrame(colours.View()) : decoder.DecodeFrame(indexed.View());
    const bool same = frame > 1 && info.lines.Empty() && !info.paletteChanged;
    if (!same) {
      if (trueColour) {
        ToRgb(colours, &picture.rgb);
      } else {
        ToRgb(indexed, decoder.GetPalette(), &picture.rgb);
      }
    }
    if (!each(frame, same, picture)) break;
  }
  return true;
}

// All one colour: every byte equals the one three before it.
bool Blank(const RgbPicture& picture) {
  return picture.rgb.size() <= 3 ||
         std::equal(picture.rgb.begin() + 3, picture.rgb.end(), picture.rgb.begin());
}

// What the thumbnail shows, before scaling: the file's own postage stamp
// (its PSTAMP chunk) when it is as large as the thumbnail, else the first
// frame that is not blank, or else frame 1's one colour.
struct Choice {
  std::optional<RgbPicture> picture;  // none: every frame looked at was blank
  int width = 0;                      // frame 1's size and colour
  int height = 0;
  std::array<std::uint8_t, 3> colour{};
};

// The size that fits size x size with the aspect kept, each side at least
// 1; a picture that fits keeps its own.
std::pair<int, int> FitInside(int width, int height, int size);

// The file's postage stamp, when it covers the thumbnail frame 1 would
// give at this size.
bool ChooseStamp(std::span<const std::uint8_t> bytes, int size, Choice* choice) {
  flic::RgbImage stamp;
  if (!flic::ReadPostageStamp(bytes.data(), static_cast<std::int64_t>(bytes.size()), &stamp)) {
    return false;
  }
  const flic::FlicHeader header = flic::ReadFlicHeader(bytes.data(), bytes.size());
  const auto [width, height] = FitInside(header.width, header.height, size);
  if (stamp.width < width || stamp.height < height) return false;
  RgbPicture picture;
  picture.width = stamp.width;
  picture.height = stamp.height;
  picture.rgb = stamp.RgbBytes();
  choice->picture = std::move(picture);
  return true;
}

bool Choose(std::span<const std::uint8_t> bytes, int size, Choice* choice, std::string* error) {
  if (ChooseStamp(bytes, size, choice)) return true;
  std::int64_t looked = 0;  // pixels of the frames after frame 1
  return ReadFrames(bytes, [&](int frame, bool same, const RgbPicture& picture) {
    if (same) return frame < kLookFrames;  // the blank picture before, again
    if (!Blank(picture)) {
      choice->picture = picture;
      return false;
    }
    if (frame == 1) {
      choice->width = picture.width;
      choice->height = picture.height;
      std::copy_n(picture.rgb.begin(), std::min<std::size_t>(picture.rgb.size(), 3),
                  choice->colour.begin());
    } else {
      looked += std::int64_t{picture.width} * picture.height;
    }
    return frame < kLookFrames && looked < kLookPixels;
  }, error);
}

// The size that fits size x size with the aspect kept, each side at least
// 1; a picture that fits keeps its own.
std::pair<int, int> FitInside(int width, int height, int size) {
  if (width <= size && height <= size) return {width, height};
  const double scale = static_cast<double>(size) / std::max(width, height);
  return {std::max(1, static_cast<int>(std::lround(width * scale))),
          std::max(1, static_cast<int>(std::lround(height * scale)))};
}

// Area averaging: each pixel of the result the mean of the pixels it covers,
// the partly covered ones weighed by how much of them it covers.
bool ScaleDown(const RgbPicture& from, int width, int height, RgbPicture* to) {
  to->width = width;
  to->height = height;
  to->rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  return stbir_resize_uint8_generic(from.rgb.data(), from.width, from.height, 0, to->rgb.data(),
                                    width, height, 0, 3, STBIR_ALPHA_CHANNEL_NONE, 0,
                                    STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR,
                                    nullptr) != 0;
}

// The choice fitted into size x size; false when stb_image_resize could
// not have the memory it works in.
bool Fit(Choice* choice, int size, RgbPicture* shown) {
  if (!choice->picture) {  // one colour, which scales to itself
    const auto [width, height] = FitInside(choice->width, choice->height, size);
    shown->width = width;
    shown->height = height;
    shown->rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::size_t i = 0; i < shown->rgb.size(); i += 3) {
      shown->rgb[i] = choice->colour[0];
      shown->rgb[i + 1] = choice->colour[1];
      shown->rgb[i + 2] = choice->colour[2];
    }
    return true;
  }
  RgbPicture& picture = *choice->picture;
  const auto [width, height] = FitInside(picture.width, picture.height, size);
  if (width == picture.width && height == picture.height) {
    *shown = std::move(picture);
    return true;
  }
  return ScaleDown(picture, width, height, shown);
}

struct Request {
  std::string file;
  std::string out;
  std::int64_t size = kDefaultSize;
};

// Every option of the command, read in one place.
bool ReadRequest(const CommandDef& cmd, const Arguments& args, Request* request) {
  request->file = args.positional[0];
  request->out = args.positional[1];
  return IntOption(cmd, args, "size", 1, kMaxSize, &request->size);
}

int Thumbnail(const CommandDef& cmd, const Arguments& args) {
  Request request;
  if (!ReadRequest(cmd, args, &request)) return kExitUsage;
  if (!tools::PngAvailable()) return Fail(cmd, "this build cannot write PNG files (libpng was not found)");
  // A thumbnail's pictures are small: the whole check says all damage.
  const std::optional<FlicFile> file = LoadFlic(cmd, request.file, flic::FlicCheckDepth::Packets);
  if (!file) return kExitError;
  const std::int64_t pixels = std::int64_t{file->report.width} * file->report.height;
  const std::string size = std::to_string(file->report.width) + " x " + std::to_string(file->report.height);
  if (pixels > kMaxPixels) {
    return Fail(cmd, Quoted(file->path) + ": a " + size + " picture is too large for a thumbnail");
  }
  std::string error;
  Choice choice;
  bool chosen = false;
  const auto choose = [&] {
    chosen = Choose(std::span(file->block.data(), static_cast<std::size_t>(file->block.size)),
                    static_cast<int>(request.size), &choice, &error);
  };
  // A mapped file cut meanwhile is no picture to be had.
  if (file->block.Mapped() ? !platform::GuardedRead(choose) : (choose(), false)) {
    return Fail(cmd, Quoted(file->path) + ": the file was cut while it was read");
  }
  if (!chosen) return Fail(cmd, Quoted(file->path) + ": " + error);
  WarnIfDamaged(cmd, *file);  // after the refusals, so each is one line
  RgbPicture shown;
  if (!Fit(&choice, static_cast<int>(request.size), &shown)) {
    return Fail(cmd, Quoted(file->path) + ": out of memory scaling the picture");
  }
  if (!tools::WritePng(request.out, shown.width, shown.height, shown.rgb.data(), &error)) {
    return Fail(cmd, error);
  }
  return kExitOk;
}

int RunThumbnail(const CommandDef& cmd, const Arguments& args) {
  try {
    return Thumbnail(cmd, args);
  } catch (const std::bad_alloc&) {
    return Fail(cmd, Quoted(args.positional[0]) + ": out of memory");
  } catch (const std::exception& e) {
    return Fail(cmd, Quoted(args.positional[0]) + ": " + e.what());
  }
}

}  // namespace

const Command kThumbnailCommand = {
    {"thumbnail", "a PNG thumbnail of a file, for file managers", "FILE OUT.png",
     "Writes OUT.png: the file's postage stamp when it has one as large as the\n"
     "thumbnail, else the first frame that is not all one colour (or frame 1,\n"
     "when none of the first frames is), scaled down by area averaging to fit\n"
     "SIZE x SIZE with its aspect kept. A picture that fits already keeps its\n"
     "size. The file is written under a temporary name and renamed when\n"
     "whole, replacing a file of that name. A damaged file gets one warning\n"
     "line naming its first damage; a file that does not open, or a picture\n"
     "above 16 Mpixels, is refused in one line (exit status 1). File managers\n"
     "run it through the installed thumbnailer entry (zoetra.thumbnailer).",
     {{"size", "SIZE", 's', "the largest side, 1 to 16384 (default 256)"}}, 2, 2},
    RunThumbnail,
};

}  // namespace zoetra::app
