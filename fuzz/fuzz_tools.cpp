// libFuzzer harness over the program's own code, on the inputs the
// control's harness takes: info's report (the walk and its words),
// framemd5's digests of one loop (with the digests kept for frames that
// change nothing), the export encoders (PNG, paletted and RGB, and the
// GIF image of the area a frame changed) on the frames the control shows,
// and the FLIC encoder on them too: the file it writes must show them
// again, exactly.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FlicWriter/Encoder.h"
#include "Zoetra/Zoetra.h"
#include "apps/zoetra/tools/FileReport.h"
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
  const tools::FileReport report = tools::ReportFile(data, size);
  std::size_t length = 0;
  for (const std::string& line : tools::FormatReport(report)) length += line.size();
  if (report.isFlic && length == 0) __builtin_trap();  // a report says something
}

// Encodes the frame on show as export would: both PNG kinds for the first
// frame, and each frame's changed area as a GIF image.
class Encoder {
 public:
  void Encode(const TZoetra& player) {
    tools::IndexedPicture picture = tools::CopyPicture(player);
    std::vector<std::uint8_t> out;
    std::string error;
    if (!previous_) {
      global_ = picture.colours;
      tools::EncodePng(picture, tools::PngColours::Paletted, &out, &error);
      tools::EncodePng(picture, tools::PngColours::Rgb, &out, &error);
      const tools::GifRegion whole{0, 0, picture.width, picture.height};
      tools::EncodeGifImage(picture, whole, global_, &out, &error);
    } else {
      const tools::GifRegion region = tools::ChangedRegion(*previous_, picture);
      if (!region.Empty()) tools::EncodeGifImage(picture, region, global_, &out, &error);
    }
    Flic(picture);
    previous_ = std::move(picture);
  }

  // The FLIC encoder's file of the frames encoded, opened in a control:
  // each frame must come back as given.
  void CheckFlic() {
    if (!flic_ || shown_.empty()) return;
    flic_->Finish();
    const fuzzinput::MemoryFile file(flicOut_.bytes.data(), flicOut_.bytes.size());
    if (!file.Ok()) return;
    TZoetra player(nullptr);
    player.FileName = file.Path();
    player.Open();
    for (std::size_t i = 0; i <= shown_.size(); ++i) {
      if (i > 0) player.Step();
      if (!(tools::CopyPicture(player) == shown_[i % shown_.size()])) __builtin_trap();
    }
  }

 private:
  void Flic(const tools::IndexedPicture& picture) {
    if (!flic_) flic_ = std::make_unique<zoetra::flic::Encoder>(flicOut_, zoetra::flic::EncoderOptions{picture.width, picture.height});
    zoetra::flic::Palette palette;
    std::copy(picture.colours.begin(), picture.colours.end(), palette.begin());
    flic_->Add({picture.indexes.data(), 0, &palette});
    shown_.push_back(picture);
  }

  std::optional<tools::IndexedPicture> previous_;
  tools::Colours global_{};
  zoetra::flic::MemoryOutput flicOut_;
  std::unique_ptr<zoetra::flic::Encoder> flic_;
  std::vector<tools::IndexedPicture> shown_;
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
  tools::DigestLoop(player, [&](const tools::FrameDigest& digest) {
    const bool changed = digest.frame == 1 || !player.GetFrameRows().Empty() ||
                         player.GetFramePaletteChanged();
    if (changed) hashed += area;
    if (encode && changed && encoded < kMaxEncodedFrames) {
      encoder.Encode(player);
      ++encoded;
    }
    return ++digests < kMaxDigests && hashed < kMaxHashedBytes;
  });
  encoder.CheckFlic();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Report(data, size);
  DigestAndEncode(data, size);
  return 0;
}
