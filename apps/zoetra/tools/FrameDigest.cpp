// Frame digests: the colour-index plane and the colour table of the
// control's surface, as expected.tsv records them.
#include "apps/zoetra/tools/FrameDigest.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <md5.h>

#include "Zoetra/Zoetra.h"
#include "platform/gdi.h"

namespace tools {
namespace {

// Calls line(bytes) for each FLIC line from the top, FlicWidth bytes each.
// Pixels the surface does not hold (it may be smaller than the picture, or
// have no bitmap at all) read as 0.
template <typename LineFn>
void ForEachLine(const TZoetra& player, LineFn line) {
  const TFlicSurface& surface = player.GetSurface();
  const std::int32_t width = player.GetFlicWidth();
  const std::int32_t height = player.GetFlicHeight();
  const std::uint8_t* pixels = surface.Pixels();
  const std::int32_t held = pixels ? std::min(width, surface.ReadWidth()) : 0;
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(width), 0);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::int32_t row = height - 1 - y;
    if (held == width && row < surface.ReadHeight()) {
      line(pixels + static_cast<std::ptrdiff_t>(row) * surface.Stride());
      continue;
    }
    std::fill(scratch.begin(), scratch.end(), 0);
    if (held > 0 && row < surface.ReadHeight())
      std::memcpy(scratch.data(), pixels + static_cast<std::ptrdiff_t>(row) * surface.Stride(),
                  static_cast<std::size_t>(held));
    line(scratch.data());
  }
}

// libmd's MD5, fed piece by piece; an empty piece is not passed on (its
// pointer may be null).
class TMd5 {
 public:
  TMd5() { MD5Init(&context_); }
  void Update(const std::uint8_t* data, std::size_t size) {
    if (size > 0) MD5Update(&context_, data, size);
  }
  std::string HexDigest() {
    char text[MD5_DIGEST_STRING_LENGTH];
    MD5End(&context_, text);
    return text;
  }

 private:
  MD5_CTX context_;
};

std::string IndexMd5(const TZoetra& player) {
  TMd5 md5;
  const std::size_t width = player.GetFlicWidth();
  ForEachLine(player, [&](const std::uint8_t* bytes) { md5.Update(bytes, width); });
  return md5.HexDigest();
}

std::string DescribeOpenFailure(std::int32_t errorCode) {
  if (errorCode == ZoetraError::NoSuchFile) return "no such file";
  return "does not open (error " + std::to_string(errorCode) + ")";
}

}  // namespace

std::string Md5Hex(const void* data, std::size_t size) {
  TMd5 md5;
  md5.Update(static_cast<const std::uint8_t*>(data), size);
  return md5.HexDigest();
}

std::vector<std::uint8_t> IndexPlane(const TZoetra& player) {
  std::vector<std::uint8_t> plane;
  plane.reserve(static_cast<std::size_t>(player.GetFlicWidth()) * player.GetFlicHeight());
  ForEachLine(player, [&](const std::uint8_t* bytes) {
    plane.insert(plane.end(), bytes, bytes + player.GetFlicWidth());
  });
  return plane;
}

// The colour table of the selected bitmap; a surface without a bitmap has
// none, and its palette's colours stand in.
std::vector<std::uint8_t> PaletteBytes(const TZoetra& player) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(768);
  platform::DibView view;
  if (platform::InspectSelectedDib(player.GetSurface().MemDC(), &view)) {
    for (const platform::RGBQUAD& c : view.colours) rgb.insert(rgb.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
    return rgb;
  }
  for (const platform::PALETTEENTRY& e : player.GetSurface().Palette().LogPalette.palPalEntry)
    rgb.insert(rgb.end(), {e.peRed, e.peGreen, e.peBlue});
  return rgb;
}

FrameDigest TFrameDigester::Take(const TZoetra& player, int frame) {
  if (!taken_ || !player.GetFrameRows().Empty()) indexMd5_ = IndexMd5(player);
  if (!taken_ || player.GetFramePaletteChanged()) {
    const std::vector<std::uint8_t> rgb = PaletteBytes(player);
    paletteMd5_ = Md5Hex(rgb.data(), rgb.size());
  }
  taken_ = true;
  return {frame, indexMd5_, paletteMd5_};
}

void DigestLoop(TZoetra& player, const std::function<bool(const FrameDigest&)>& each) {
  TFrameDigester digester;
  if (!each(digester.Take(player, 1))) return;
  for (int frame = 2; frame <= player.GetFlicFrames() + 1; ++frame) {
    player.Step();
    if (!each(digester.Take(player, frame))) return;
  }
}

std::vector<FrameDigest> FrameMd5(const std::string& fileName) {
  TZoetra player(nullptr);
  player.FileName = fileName;
  player.Open();
  if (!player.GetOpened())
    throw std::runtime_error(fileName + ": " + DescribeOpenFailure(player.ErrorCode));
  std::vector<FrameDigest> digests;
  DigestLoop(player, [&](const FrameDigest& digest) {
    digests.push_back(digest);
    return true;
  });
  return digests;
}

}  // namespace tools
