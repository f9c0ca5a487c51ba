// Frame digests in the format of the samples' expected.tsv, and the MD5
// they use (libmd's). Shared by `zoetra framemd5` and the conformance test,
// so both go through one code path.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TZoetra;

namespace tools {

// MD5 (RFC 1321) of a byte range, as 32 lowercase hex digits; size 0
// takes any pointer, null included.
std::string Md5Hex(const void* data, std::size_t size);

// The colour-index plane of the control's surface: FlicWidth bytes a line,
// the top line first, no row padding.
std::vector<std::uint8_t> IndexPlane(const TZoetra& player);
// The 768 bytes R, G, B of the surface's colour-table entries 0 to 255.
std::vector<std::uint8_t> PaletteBytes(const TZoetra& player);

struct FrameDigest {
  int frame = 0;  // 1 to FlicFrames + 1 (the ring frame shows frame 1 again)
  std::string indexMd5;
  std::string paletteMd5;
};

// Digests a control's frames one after another. A frame that changed no
// row of the picture keeps the index digest of the frame before, and one
// that set no colours its palette digest, so a loop costs about the file's
// bytes plus one picture, however many frames its header claims.
class TFrameDigester {
 public:
  FrameDigest Take(const TZoetra& player, int frame);

 private:
  bool taken_ = false;
  std::string indexMd5_;
  std::string paletteMd5_;
};

// One loop of an opened control: a digest after Open (frame 1), then one
// after each of FlicFrames Steps, handed to each in order; stops early when
// each returns false.
void DigestLoop(TZoetra& player, const std::function<bool(const FrameDigest&)>& each);

// Opens the file in a TZoetra on the headless back-end and digests one
// loop. Throws std::runtime_error naming the file and the cause when it
// does not open (and the stand-in's error when it cannot be read).
std::vector<FrameDigest> FrameMd5(const std::string& fileName);

}  // namespace tools
