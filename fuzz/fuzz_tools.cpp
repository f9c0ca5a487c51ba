// libFuzzer harness over the format library and the program's own code,
// on the inputs the control's harness takes: info's report (the walk and
// its words), framemd5's digests of one loop through the library's decoder
// (with the digests kept for frames that change nothing), and the export
// encoders (PNG, paletted and RGB, and the GIF images of what a frame
// changed) on the frames the decoder gives, and the FLIC encoder on them
// too: the file it writes must show them again, exactly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Zoetra/FlicSurface.h"
#include "flic/Check.h"
#include "flic/Decode.h"
#include "flic/Encoder.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "apps/zoetra/tools/Gif.h"
#include "apps/zoetra/tools/Picture.h"
#include "apps/zoetra/tools/Png.h"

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
// frame, and each frame as GIF images of what it changed.
class Encoder {
 public:
  void Encode(const zoetra::flic::Image& shown, const zoetra::flic::Palette& colours) {
    zoetra::tools::IndexedPicture picture = zoetra::tools::CopyPicture(shown, colours);
    std::vector<std::uint8_t> out;
    std::string error;
    if (!previous_) {
      // The global table: the first frame's colours, so that later frames
      // that show others need local tables.
      zoetra::tools::IndexCounts counts{};
      for (const std::uint8_t index : picture.indexes) ++counts[index];
      zoetra::tools::GifColourCount count;
      count.Add(picture.colours, counts);
      global_ = count.Table();
      zoetra::tools::EncodePng(picture, zoetra::tools::PngColours::Paletted, &out, &error);
      zoetra::tools::EncodePng(picture, zoetra::tools::PngColours::Rgb, &out, &error);
    }
    // Every picture here can be coded, and a first frame is coded whole.
    zoetra::tools::GifFrame frame;
    if (!zoetra::tools::EncodeGifFrame(previous_ ? &*previous_ : nullptr, picture, global_, &frame,
                                       &error) ||
        (!previous_ && frame.bytes.empty())) {
      __builtin_trap();
    }
    Flic(picture);
    previous_ = std::move(picture);
  }

  // The FLIC encoder's file of the frames encoded, decoded again: each
  // frame must come back as given, the ring frame back to frame 1.
  void CheckFlic() {
    if (!flic_ || shown_.empty()) return;
    flic_->Finish();
    const std::vector<std::uint8_t>& bytes = flicOut_.bytes;
    zoetra::flic::FlicDecoder decoder(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    zoetra::flic::Image picture(decoder.Width(), decoder.Height());
    for (std::size_t i = 0; i <= shown_.size(); ++i) {
      decoder.DecodeFrame(picture.View());
      const zoetra::tools::IndexedPicture& want = shown_[i % shown_.size()];
      if (!(zoetra::tools::CopyPicture(picture, decoder.GetPalette()) == want)) __builtin_trap();
    }
  }

 private:
  void Flic(const zoetra::tools::IndexedPicture& picture) {
    if (!flic_) {
      flic_ = std::make_unique<zoetra::flic::Encoder>(
          flicOut_, zoetra::flic::EncoderOptions{picture.width, picture.height});
    }
    const zoetra::flic::Palette palette = zoetra::flic::PaletteOf(picture.colours.data());
    flic_->Add({picture.indexes.data(), 0, &palette});
    shown_.push_back(picture);
  }

  std::optional<zoetra::tools::IndexedPicture> previous_;
  zoetra::tools::GifColourTable global_;
  zoetra::flic::MemoryOutput flicOut_;
  std::unique_ptr<zoetra::flic::Encoder> flic_;
  std::vector<zoetra::tools::IndexedPicture> shown_;
};

// A hi-colour file's loop, digested as framemd5 digests it, and its
// pictures as R, G, B bytes, as export encodes them.
void DigestTrueColour(const std::uint8_t* data, const zoetra::flic::FlicReport& report) {
  zoetra::flic::FlicDecoder decoder(data, report.end);
  zoetra::flic::RgbImage picture(report.width, report.height);
  zoetra::tools::TFrameDigester digester;
  const std::int64_t area = std::int64_t{report.width} * report.height;
  std::int64_t hashed = 0;
  for (int frame = 1; frame <= report.frames + 1 && frame <= kMaxDigests && hashed < kMaxHashedBytes;
       ++frame) {
    const zoetra::flic::FlicFrameInfo info = decoder.DecodeFrame(picture.View());
    digester.Take(picture, info, frame);
    if (frame == 1 || !info.lines.Empty()) hashed += 3 * area;
  }
  // A picture of indexes given to such a decoder draws nothing.
  zoetra::flic::Image indexes(report.width > 0 ? 1 : 0, 1);
  decoder.Rewind(indexes.View());
  decoder.DecodeFrame(indexes.View());
  if (!indexes.pixels.empty() && indexes.pixels[0] != 0) __builtin_trap();
}

void DigestAndEncode(const std::uint8_t* data, std::size_t size) {
  const zoetra::flic::FlicReport report = zoetra::flic::CheckFlicFile(data, size);
  // framemd5 refuses what is no FLIC file and a picture a surface would
  // not hold.
  if (!report.isFlic || !TFlicSurface::SizeHoldsBitmap(report.width, report.height)) return;
  const std::int64_t area = std::int64_t{report.width} * report.height;
  if (area > kMaxHashedBytes) return;
  if (zoetra::flic::FlicTrueColour(report.pixels)) {
    if (4 * area <= kMaxHashedBytes) DigestTrueColour(data, report);
    return;
  }
  const bool encode = area <= kMaxEncodedPixels;

  zoetra::flic::FlicDecoder decoder(data, report.end);
  decoder.SetPalette(zoetra::tools::StartingPalette());
  zoetra::flic::Image picture(report.width, report.height);
  zoetra::tools::TFrameDigester digester;
  Encoder encoder;
  int encoded = 0;
  std::int64_t hashed = 0;
  for (int frame = 1; frame <= report.frames + 1 && frame <= kMaxDigests && hashed < kMaxHashedBytes;
       ++frame) {
    const zoetra::flic::FlicFrameInfo info = decoder.DecodeFrame(picture.View());
    digester.Take(picture, decoder.GetPalette(), info, frame);
    const bool changed = frame == 1 || !info.lines.Empty() || info.paletteChanged;
    if (changed) hashed += area;
    if (encode && changed && encoded < kMaxEncodedFrames) {
      encoder.Encode(picture, decoder.GetPalette());
      ++encoded;
    }
  }
  encoder.CheckFlic();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Report(data, size);
  DigestAndEncode(data, size);
  return 0;
}
