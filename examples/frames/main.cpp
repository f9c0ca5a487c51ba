// frames FILE OUTDIR: every frame of one loop of a FLIC file as pictures,
// with no window (the stand-in's headless back-end). For frame N, 1 to the
// file's frame count, it writes
//   OUTDIR/frame-NNNN.ppm    the picture in colour (24-bit PPM)
//   OUTDIR/frame-NNNN.pgm    its colour indexes, one byte a pixel, top line first
//   OUTDIR/palette-NNNN.ppm  its 256 colours as a 16 x 16 picture, colour 0 first
// and prints one line a frame: N, the width and height, the three files.
// The pixel bytes of the .pgm and of the palette are what `zoetra framemd5`
// digests, so their md5 sums equal its INDEX_MD5 and PALETTE_MD5.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "platform/system.h"

namespace {

// A netpbm file: the header, then the bytes. False when it cannot be written.
bool WriteNetpbm(const std::string& path, const char* magic, int width, int height,
                 const std::vector<std::uint8_t>& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::fprintf(out, "%s\n%d %d\n255\n", magic, width, height);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

std::string Numbered(const std::string& dir, const char* name, int frame, const char* ext) {
  char number[16];
  std::snprintf(number, sizeof number, "%04d", frame);
  return dir + "/" + name + "-" + number + ext;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: frames FILE OUTDIR\n");
    return 2;
  }
  const std::string outDir = argv[2];
  TZoetra player(nullptr);  // no form: it renders into its surface only
  player.FileName = argv[1];
  try {
    player.Open();
  } catch (const platform::Exception& e) {  // a file that exists but cannot be read
    std::fprintf(stderr, "frames: %s\n", e.what());
    return 1;
  }
  if (!player.GetOpened()) {
    std::fprintf(stderr, "frames: %s does not open (error %d)\n", argv[1], player.ErrorCode);
    return 1;
  }
  if (player.ErrorCode == ZoetraError::Damaged)
    std::fprintf(stderr, "frames: %s is damaged; its frames as the control shows them\n", argv[1]);

  const int width = player.GetFlicWidth();
  const int height = player.GetFlicHeight();
  if (!player.GetPicture().pixels) {
    std::fprintf(stderr, "frames: %s: no memory for a %d x %d picture\n", argv[1], width, height);
    return 1;
  }
  std::vector<std::uint8_t> indexes(static_cast<std::size_t>(width) * height);
  std::vector<std::uint8_t> rgb(indexes.size() * 3);
  std::vector<std::uint8_t> palette(256 * 3);

  for (int frame = 1; frame <= player.GetFlicFrames(); ++frame) {
    if (frame > 1) player.Step();
    // The picture on show: line y at pixels + y * stride, and the colours
    // Paint shows it through.
    const TFlicPicture shown = player.GetPicture();
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* line = shown.pixels + static_cast<std::ptrdiff_t>(y) * shown.stride;
      std::copy(line, line + width, indexes.begin() + static_cast<std::ptrdiff_t>(y) * width);
    }
    for (int i = 0; i < 256; ++i) {
      palette[i * 3] = shown.colours[i].r;
      palette[i * 3 + 1] = shown.colours[i].g;
      palette[i * 3 + 2] = shown.colours[i].b;
    }
    for (std::size_t p = 0; p < indexes.size(); ++p) {
      const zoetra::flic::Rgb& c = shown.colours[indexes[p]];
      rgb[p * 3] = c.r;
      rgb[p * 3 + 1] = c.g;
      rgb[p * 3 + 2] = c.b;
    }

    const std::string picture = Numbered(outDir, "frame", frame, ".ppm");
    const std::string indexFile = Numbered(outDir, "frame", frame, ".pgm");
    const std::string paletteFile = Numbered(outDir, "palette", frame, ".ppm");
    if (!WriteNetpbm(picture, "P6", width, height, rgb) ||
        !WriteNetpbm(indexFile, "P5", width, height, indexes) ||
        !WriteNetpbm(paletteFile, "P6", 16, 16, palette)) {
      std::fprintf(stderr, "frames: cannot write frame %d into %s\n", frame, outDir.c_str());
      return 1;
    }
    std::printf("%d\t%dx%d\t%s\t%s\t%s\n", frame, width, height, picture.c_str(),
                indexFile.c_str(), paletteFile.c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
