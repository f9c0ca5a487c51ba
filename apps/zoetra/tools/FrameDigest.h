// Frame digests in the format of the samples' expected.tsv, and the MD5
// they use (libmd's). Shared by `zoetra framemd5`, the conformance test and
// the examples' checks, so all go through one code path: the format
// library's decoder, starting from the colours a new control starts from.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "flic/Decode.h"
#include "platform/system.h"

class TZoetra;
struct TFlicPicture;

namespace zoetra::tools {

// MD5 (RFC 1321) of a byte range, as 32 lowercase hex digits; size 0
// takes any pointer, null included.
std::string Md5Hex(const void* data, std::size_t size);

// The colours of a picture before any colour chunk, as a new control has
// them: the system palette's.
flic::Palette StartingPalette();

// A picture's colour-index plane, width bytes a line, the top line first,
// no row padding; and the 768 bytes R, G, B of colours 0 to 255.
std::vector<std::uint8_t> IndexPlane(const flic::Image& picture);
std::vector<std::uint8_t> PaletteBytes(const flic::Palette& colours);
// The same of the picture a control shows (TZoetra::GetPicture); pixels
// it does not hold (no bitmap) read as 0.
std::vector<std::uint8_t> IndexPlane(const TZoetra& player);
std::vector<std::uint8_t> PaletteBytes(const TZoetra& player);

// For a hi-colour file, indexMd5 is the md5 of the picture's pixels as
// bytes R, G, B (width x height x 3, the top line first), and paletteMd5 is
// "-": such a picture has no palette.
struct FrameDigest {
  int frame = 0;  // 1 to frames + 1 (the ring frame shows frame 1 again)
  std::string indexMd5;
  std::string paletteMd5;
};

// Digests frames one after another. A frame that changed no line of the
// picture keeps the index digest of the frame before, and one that set no
// colours its palette digest, so a loop costs about the file's bytes plus
// one picture, however many frames its header claims.
class TFrameDigester {
 public:
  FrameDigest Take(const flic::Image& picture, const flic::Palette& colours,
                   const flic::FlicFrameInfo& info, int frame);
  FrameDigest Take(const flic::RgbImage& picture, const flic::FlicFrameInfo& info, int frame);

 private:
  bool taken_ = false;
  std::string indexMd5_;
  std::string paletteMd5_;
};

// Decodes the next frame of decoder, whose bytes are block's, into
// picture: a read of a mapped file that another program cut ends the frame
// there, and the decoder holds only what is left (the frame met damage).
const flic::FlicFrameInfo& DecodeFrom(const platform::TFileBlock& block,
                                      flic::FlicDecoder& decoder, const flic::PictureView& picture);
const flic::FlicFrameInfo& DecodeFrom(const platform::TFileBlock& block,
                                      flic::FlicDecoder& decoder, const flic::RgbPictureView& picture);

// One loop: frame 1, then frames 2 to frames + 1 (the ring frame), decoded
// into a picture of the header's size and handed to each in order; stops
// early when each returns false. The decoder is new (before frame 1), its
// colours those to start from; its bytes are block's when given, and seen
// is told of every frame decoded.
void DigestLoop(flic::FlicDecoder& decoder,
                const std::function<bool(const FrameDigest&)>& each,
                const platform::TFileBlock* block = nullptr,
                const std::function<void(const flic::FlicFrameInfo&)>& seen = {});

// The same loop with every picture digested as bytes R, G, B (an 8-bit
// one looked up in its colours), the palette digest "-".
void DigestRgbLoop(flic::FlicDecoder& decoder,
                   const std::function<bool(const FrameDigest&)>& each,
                   const platform::TFileBlock* block = nullptr,
                   const std::function<void(const flic::FlicFrameInfo&)>& seen = {});

// Reads the file and digests one loop. Throws std::runtime_error naming
// the file and the cause when it is no FLIC file or its picture cannot be
// held, and the stand-in's error when it cannot be read.
std::vector<FrameDigest> FrameMd5(const std::string& fileName);

}  // namespace zoetra::tools
