// libFuzzer harness over the program's own code, on the inputs the
// control's harness takes: info's report (the walk and its words),
// framemd5's digests of one loop (with the digests kept for frames that
// change nothing), and the export encoders (PNG, paletted and RGB, and the
// GIF image of the area a frame changed) on the frames the control shows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "flic/Check.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "apps/zoetra/tools/Gif.h"
#include "apps/zoetra/tools/Picture.h"
#include "apps/zoetra/tools/Png.h"
#include "fuzz/FuzzInput.h"

namespace {

// What one input may cost, so the fuzzer measures the code, not its
// patience with the frames and picture sizes a header claims: frames
// digested, bytes of pictures hashed, and frames encoded (pictures of at
// most a megapixel).
constexpr int kMaxDigests = 2000;
constexpr std::int64_t kMaxHashedBytes = std::int64_t{256} << 20;
constexpr int kMaxEncodedFrames = 6;
constexpr std::int64_t kMaxEncodedPixels = std::int64_t{1} << 20;

void Report(const std::uint8_t* data, std::size_t size) {
  const zoetra::flic::FlicReport report = zoetra::flic::CheckFlicFile(data, size);
  std::size_t length = 0;
  for (const std::string& line : zoetra::flic::FormatFlicReport(report)) length += line.size();
  if (report.isFlic && length == 0) __builtin_trap();  // a report says something
}

// Encodes the frame on show as export would: both PNG kinds for the first
// frame, and each frame's changed area as a GIF image.
class Encoder {
 public:
  void Encode(const TZoetra& player) {
    zoetra::tools::IndexedPicture picture = zoetra::tools::CopyPicture(player);
    std::vector<std::uint8_t> out;
    std::string error;
    if (!previous_) {
      global_ = picture.colours;
      zoetra::tools::EncodePng(picture, zoetra::tools::PngColours::Paletted, &out, &error);
      zoetra::tools::EncodePng(picture, zoetra::tools::PngColours::Rgb, &out, &error);
      const zoetra::tools::GifRegion whole{0, 0, picture.width, picture.height};
      zoetra::tools::EncodeGifImage(picture, whole, global_, &out, &error);
    } else {
      const zoetra::tools::GifRegion region = zoetra::tools::ChangedRegion(*previous_, picture);
      if (!region.Empty()) zoetra::tools::EncodeGifImage(picture, region, global_, &out, &error);
    }
    previous_ = std::move(picture);
  }

 private:
  std::optional<zoetra::tools::IndexedPicture> previous_;
  zoetra::tools::Colours global_{};
};

void DigestAndEncode(const std::uint8_t* data, std::size_t size) {
  const fuzzinput::MemoryFile file(data, size);
  if (!file.Ok()) return;
  TZoetra player(nullptr);
  player.FileName = file.Path();
  try {
    player.Open();
  } catch (const platform::Exception&) {
    return;
  }
  const std::int64_t area = std::int64_t{player.GetFlicWidth()} * player.GetFlicHeight();
  // framemd5 refuses a picture the surface does not hold.
  if (!player.GetOpened() || (area > 0 && player.GetSurface().Pixels() == nullptr)) return;
  if (area > kMaxHashedBytes) return;
  const bool encode = area > 0 && area <= kMaxEncodedPixels;

  Encoder encoder;
  int digests = 0;
  int encoded = 0;
  std::int64_t hashed = 0;
  zoetra::tools::DigestLoop(player, [&](const zoetra::tools::FrameDigest& digest) {
    const bool changed = digest.frame == 1 || !player.GetFrameRows().Empty() ||
                         player.GetFramePaletteChanged();
    if (changed) hashed += area;
    if (encode && changed && encoded < kMaxEncodedFrames) {
      encoder.Encode(player);
      ++encoded;
    }
    return ++digests < kMaxDigests && hashed < kMaxHashedBytes;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Report(data, size);
  DigestAndEncode(data, size);
  return 0;
}
