// Frame digests: the colour-index plane and the colours of every frame, as
// expected.tsv records them.
#include "apps/zoetra/tools/FrameDigest.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <md5.h>

#include "Zoetra/Zoetra.h"
#include "flic/Check.h"
#include "platform/gdi.h"
#include "platform/system.h"

namespace zoetra::tools {
namespace {

// libmd's MD5, fed piece by piece; an empty piece is not passed on (its
// pointer may be null).
class TMd5 {
 public:
  TMd5() { MD5Init(&context_); }
  void Update(const std::uint8_t* data, std::size_t size) {
    if (size > 0) MD5Update(&context_, data, size);
  }
  // MD5End finishes the context, so an object gives one digest; the buffer holds 32 hex digits and
  // the terminating zero.
  std::string HexDigest() {
    char text[MD5_DIGEST_STRING_LENGTH];
    MD5End(&context_, text);
    return text;
  }

 private:
  MD5_CTX context_;
};

}  // namespace

std::string Md5Hex(const void* data, std::size_t size) {
  TMd5 md5;
  md5.Update(static_cast<const std::uint8_t*>(data), size);
  return md5.HexDigest();
}

// Gives a digest run the colours in force before any palette chunk has been read; FrameMd5 sets
// them on its decoder before the first frame.
flic::Palette StartingPalette() {
  flic::Palette colours;
  const platform::PALETTEENTRY* system = platform::DefaultSystemPalette();
  for (std::size_t i = 0; i < colours.size(); ++i)
    colours[i] = {system[i].peRed, system[i].peGreen, system[i].peBlue};
  return colours;
}

std::vector<std::uint8_t> IndexPlane(const flic::Image& picture) { return picture.pixels; }

// The byte order is part of the digest: red, green, blue for each entry, in index order, without
// padding.
std::vector<std::uint8_t> PaletteBytes(const flic::Palette& colours) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(3 * colours.size());
  for (const flic::Rgb& c : colours) rgb.insert(rgb.end(), {c.r, c.g, c.b});
  return rgb;
}

// Packs the player's picture into width x height bytes without row padding, so that the digest
// does not depend on the stride. A player without a picture gives a plane of zeros of the same
// size.
std::vector<std::uint8_t> IndexPlane(const TZoetra& player) {
  const std::size_t width = player.GetFlicWidth();
  const std::size_t height = player.GetFlicHeight();
  std::vector<std::uint8_t> plane(width * height, 0);
  const TFlicPicture picture = player.GetPicture();
  if (!picture.pixels) return plane;
  for (std::size_t y = 0; y < height; ++y) {
    // The row offset is formed in signed arithmetic, so that a negative stride, as of a picture
    // stored bottom row first, would step backwards.
    std::memcpy(plane.data() + y * width,
                picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.stride, width);
  }
  return plane;
}

std::vector<std::uint8_t> PaletteBytes(const TZoetra& player) {
  return PaletteBytes(player.GetPicture().colours);
}

// Hashes again just what changed: an empty info.lines keeps the last index digest, an unchanged
// palette the last colour digest. This holds if one digester sees the frames in play order, each
// with its own info. The first call hashes both, whatever info says, as there is nothing to reuse.
FrameDigest TFrameDigester::Take(const flic::Image& picture, const flic::Palette& colours,
                                 const flic::FlicFrameInfo& info, int frame) {
  if (!taken_ || !info.lines.Empty()) indexMd5_ = Md5Hex(picture.pixels.data(), picture.pixels.size());
  if (!taken_ || info.paletteChanged) {
    const std::vector<std::uint8_t> rgb = PaletteBytes(colours);
    paletteMd5_ = Md5Hex(rgb.data(), rgb.size());
  }
  taken_ = true;
  return {frame, indexMd5_, paletteMd5_};
}

// A true-colour picture has no palette to digest, so "-" stands in the palette's place.
FrameDigest TFrameDigester::Take(const flic::RgbImage& picture, const flic::FlicFrameInfo& info,
                                 int frame) {
  if (!taken_ || !info.lines.Empty()) {
    const std::vector<std::uint8_t> rgb = picture.RgbBytes();
    indexMd5_ = Md5Hex(rgb.data(), rgb.size());
  }
  taken_ = true;
  return {frame, indexMd5_, "-"};
}

// Once the frames repeat (FlicRepeatWatch), each is the digest of the
// frame a period before it, and nothing more is decoded: a file that
// claims 65535 frames costs about two rounds of its records.
namespace {

template <class View>
const flic::FlicFrameInfo& DecodeInto(const platform::TFileBlock& block,
                                      flic::FlicDecoder& decoder, const View& picture) {
  if (!block.Mapped()) return decoder.DecodeFrame(picture);
  // The bytes of a mapped file can become unreadable while they are being decoded. When the
  // guarded read fails, the decoder is cut to what the block still holds. The frame's info is
  // fetched from the decoder in either case, since the lambda drops DecodeFrame's result.
  if (!platform::GuardedRead([&] { decoder.DecodeFrame(picture); })) decoder.Cut(block.StillHeld());
  return decoder.Frame();
}

}  // namespace

const flic::FlicFrameInfo& DecodeFrom(const platform::TFileBlock& block,
                                      flic::FlicDecoder& decoder, const flic::PictureView& picture) {
  return DecodeInto(block, decoder, picture);
}

const flic::FlicFrameInfo& DecodeFrom(const platform::TFileBlock& block,
                                      flic::FlicDecoder& decoder, const flic::RgbPictureView& picture) {
  return DecodeInto(block, decoder, picture);
}

namespace {

// Frames 1 to frames + 1 into picture, each digested by
// take(digester, info, frame) and shown to the watch by
// saw(watch, info, frame); once the frames repeat, each is given the
// digest of the frame a period before it.
template <class Picture, class Take, class Saw>
void DigestFrames(flic::FlicDecoder& decoder, Picture& picture,
                  const std::function<bool(const FrameDigest&)>& each,
                  const platform::TFileBlock* block,
                  const std::function<void(const flic::FlicFrameInfo&)>& seen, Take take, Saw saw) {
  TFrameDigester digester;
  flic::FlicRepeatWatch watch;
  std::vector<FrameDigest> taken;  // until the repeat is known
  // Counts the ring frame in: a file of 10 frames gives 11 digests.
  const int last = decoder.Frames() + 1;
  for (int frame = 1; frame <= last; ++frame) {
    if (watch.Repeats()) {
      // Frames count from 1 and the vector from 0, hence the - 1: if the frame to copy is 5, its
      // digest is taken[4]. Nothing is added to taken once the watch repeats, so Earlier has to
      // name a frame that was decoded.
      FrameDigest digest = taken[static_cast<std::size_t>(watch.Earlier(frame) - 1)];
      // The copied digest still carries the earlier frame's number.
      digest.frame = frame;
      if (!each(digest)) return;
      continue;
    }
    const flic::FlicFrameInfo& info =
        block ? DecodeFrom(*block, decoder, picture.View()) : decoder.DecodeFrame(picture.View());
    // seen hears of decoded frames alone; those filled in from an earlier digest pass it by.
    if (seen) seen(info);
    const FrameDigest digest = take(digester, info, frame);
    saw(watch, info, frame);
    taken.push_back(digest);
    if (!each(digest)) return;
  }
}

// DigestLoop for a hi-colour file: its pictures are true colours.
void DigestTrueColourLoop(flic::FlicDecoder& decoder,
                          const std::function<bool(const FrameDigest&)>& each,
                          const platform::TFileBlock* block,
                          const std::function<void(const flic::FlicFrameInfo&)>& seen) {
  flic::RgbImage picture(decoder.Width(), decoder.Height());
  DigestFrames(
      decoder, picture, each, block, seen,
      [&](TFrameDigester& digester, const flic::FlicFrameInfo& info, int frame) {
        return digester.Take(picture, info, frame);
      },
      [&](flic::FlicRepeatWatch& watch, const flic::FlicFrameInfo& info, int frame) {
        watch.Saw(frame, info, picture);
      });
}

}  // namespace

void DigestLoop(flic::FlicDecoder& decoder, const std::function<bool(const FrameDigest&)>& each,
                const platform::TFileBlock* block,
                const std::function<void(const flic::FlicFrameInfo&)>& seen) {
  if (decoder.TrueColour()) return DigestTrueColourLoop(decoder, each, block, seen);
  flic::Image picture(decoder.Width(), decoder.Height());
  DigestFrames(
      decoder, picture, each, block, seen,
      [&](TFrameDigester& digester, const flic::FlicFrameInfo& info, int frame) {
        return digester.Take(picture, decoder.GetPalette(), info, frame);
      },
      [&](flic::FlicRepeatWatch& watch, const flic::FlicFrameInfo& info, int frame) {
        watch.Saw(frame, info, picture, decoder.GetPalette());
      });
}

// For an indexed file this digests the colours as seen, not the indices, so two files that differ
// just in how their palettes are arranged give the same values. No repeat watch is used on that
// path, so frames are decoded up to the ring unless each returns false.
void DigestRgbLoop(flic::FlicDecoder& decoder, const std::function<bool(const FrameDigest&)>& each,
                   const platform::TFileBlock* block,
                   const std::function<void(const flic::FlicFrameInfo&)>& seen) {
  if (decoder.TrueColour()) return DigestTrueColourLoop(decoder, each, block, seen);
  flic::Image picture(decoder.Width(), decoder.Height());
  std::vector<std::uint8_t> rgb(picture.pixels.size() * 3);
  std::string md5;
  const int last = decoder.Frames() + 1;
  for (int frame = 1; frame <= last; ++frame) {
    const flic::FlicFrameInfo& info =
        block ? DecodeFrom(*block, decoder, picture.View()) : decoder.DecodeFrame(picture.View());
    if (seen) seen(info);
    // A new palette changes the RGB bytes even when no line was drawn, so either change calls for
    // a new digest; otherwise the last one is given again.
    if (frame == 1 || !info.lines.Empty() || info.paletteChanged) {
      const flic::Palette& colours = decoder.GetPalette();
      for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const flic::Rgb& c = colours[picture.pixels[i]];
        rgb[3 * i] = c.r;
        rgb[3 * i + 1] = c.g;
        rgb[3 * i + 2] = c.b;
      }
      md5 = Md5Hex(rgb.data(), rgb.size());
    }
    if (!each({frame, md5, "-"})) return;
  }
}

std::vector<FrameDigest> FrameMd5(const std::string& fileName) {
  platform::TFileStream stream(fileName, platform::fmOpenRead);
  const platform::TFileBlock block = stream.ReadBlock(INT64_MAX);
  const flic::FlicReport report =
      flic::CheckFlicFile(block.bytes.get(), static_cast<std::size_t>(block.size));
  if (!report.isFlic) throw std::runtime_error(fileName + ": " + report.notFlic);
  // The size is tested before the decoder and picture are made, because the picture's memory
  // follows from the width and height the file claims, not from the file's length.
  if (!TFlicSurface::SizeHoldsBitmap(report.width, report.height)) {
    throw std::runtime_error(fileName + ": a " + std::to_string(report.width) + " x " +
                             std::to_string(report.height) + " picture is too large to hold");
  }
  // The decoder is given a bare pointer into block's bytes, so block must outlive it; the length
  // passed is report.end, not the block's size.
  flic::FlicDecoder decoder(block.bytes.get(), report.end);
  decoder.SetPalette(StartingPalette());
  std::vector<FrameDigest> digests;
  DigestLoop(decoder, [&](const FrameDigest& digest) {
    digests.push_back(digest);
    return true;
  });
  return digests;
}

}  // namespace zoetra::tools
