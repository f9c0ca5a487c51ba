// libFuzzer harness: opens its input as a FLIC file and renders two loops.
// The input reaches the control as a real file (an in-memory file named
// through /proc/self/fd), so the whole road from the header read on runs;
// and, when a pipe can hold it, through a pipe too, which must give the
// control the same bytes, or be refused after a header without a picture.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Zoetra/Zoetra.h"
#include "fuzz/FuzzInput.h"

namespace {

// The header's frame count is a claim; two loops of a 65535-frame claim
// over a few bytes of frames would measure the fuzzer's patience, not the
// decoders. Work per frame is what this bounds; and the pixels the frames
// draw, since one frame of runs draws up to 63 pixels a byte of its data
// (a file of one such frame over a large picture, played 2000 times, costs
// seconds under the sanitizers, and every frame of it is work the file asks
// for).
constexpr int kMaxRendersPerInput = 2000;
constexpr std::int64_t kMaxDrawnPixels = std::int64_t{1} << 26;

// Opens path; false when the stand-in's error came instead.
bool OpenFile(TZoetra& player, const std::string& path) {
  player.FileName = path;
  try {
    player.Open();
  } catch (const platform::Exception&) {
    return false;
  }
  return true;
}

// The pipe's road gives the control what the file's gives.
void CheckPipeRoad(const TZoetra& fromFile, bool fileOpened, const std::uint8_t* data,
                   std::size_t size) {
  const fuzzinput::Pipe pipe(data, size);
  if (!pipe.Ok()) return;
  TZoetra player(nullptr);
  const bool opened = OpenFile(player, pipe.Path()) && player.GetOpened();
  // Header bytes the input does not have read as 0; a header without a
  // picture opens on neither road.
  const auto byte = [&](std::size_t at) -> unsigned { return at < size ? data[at] : 0; };
  const bool picture = (byte(8) | byte(9)) != 0 && (byte(10) | byte(11)) != 0;
  if (opened != fileOpened || (opened && !picture)) std::abort();
  if (!opened) return;
  if (player.GetFileSize() != fromFile.GetFileSize() ||
      std::memcmp(player.FileData(), fromFile.FileData(),
                  static_cast<std::size_t>(player.GetFileSize())) != 0) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzinput::MemoryFile file(data, size);
  if (!file.Ok()) return 0;
  TZoetra player(nullptr);
  // Opened: no error raised, and the file is open (a header that is no
  // FLIC file's leaves none).
  const bool opened = OpenFile(player, file.Path()) && player.GetOpened();
  CheckPipeRoad(player, opened, data, size);
  if (!opened) return 0;
  const int renders = std::min(2 * int{player.GetFlicFrames()}, kMaxRendersPerInput);
  std::int64_t drawn = 0;
  for (int i = 0; i < renders && drawn < kMaxDrawnPixels; ++i) {
    player.Step();
    const TRowRange rows = player.GetFrameRows();
    if (!rows.Empty()) drawn += std::int64_t{rows.High - rows.Low + 1} * player.GetFlicWidth();
    // The picture the control gives lies in its surface: its corners are
    // read (a sanitizer says so when they do not).
    const TFlicPicture picture = player.GetPicture();
    if (picture.width > 0 && picture.height > 0) {
      const std::ptrdiff_t last = (picture.height - 1) * (picture.rgb ? picture.rgbStride : picture.stride) +
                                  picture.width - 1;
      const unsigned corner = picture.rgb ? picture.rgb[0] ^ picture.rgb[last]
                                          : unsigned{picture.pixels[0]} ^ picture.pixels[last];
      if (picture.rgb && (corner >> 24) != 0) std::abort();  // XRGB: the top byte is 0
    }
  }
  player.Close();
  return 0;
}
