// Reading a GIF back with giflib, for the tests of what the exporter
// wrote: every image with its rectangle, colours, delay and disposal, the
// loop count, and the picture on screen after each image.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#ifdef ZOETRA_HAVE_GIF
#include <gif_lib.h>
#endif

namespace exporttest {

struct GifImage {
  int left = 0, top = 0, width = 0, height = 0;
  bool localColours = false;
  std::vector<std::uint8_t> colours;  // 768 bytes: the table the image uses
  int delay = -1;                     // hundredths of a second; -1: no control block
  int disposal = -1;
  std::vector<std::uint8_t> screen;  // R, G, B of the whole picture after it
};

struct DecodedGif {
  bool ok = false;
  std::string error;
  int width = 0, height = 0;
  int loops = -1;  // NETSCAPE2.0 repeat count; -1: no such extension
  std::vector<GifImage> images;
};

// screens: compose the picture after each image (false: the images only).
inline DecodedGif ReadGif(const std::string& path, bool screens = true) {
  DecodedGif result;
#ifdef ZOETRA_HAVE_GIF
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (!gif) {
    result.error = path + ": " + GifErrorString(code);
    return result;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    result.error = path + ": " + GifErrorString(gif->Error);
    DGifCloseFile(gif, nullptr);
    return result;
  }
  result.width = gif->SWidth;
  result.height = gif->SHeight;
  std::vector<std::uint8_t> screen(
      screens ? static_cast<std::size_t>(gif->SWidth) * gif->SHeight * 3 : 0, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& saved = gif->SavedImages[i];
    GifImage image;
    image.left = saved.ImageDesc.Left;
    image.top = saved.ImageDesc.Top;
    image.width = saved.ImageDesc.Width;
    image.height = saved.ImageDesc.Height;
    if (image.left + image.width > gif->SWidth || image.top + image.height > gif->SHeight) {
      result.error = path + ": image " + std::to_string(i) + " lies outside the screen";
      DGifCloseFile(gif, nullptr);
      return result;
    }
    image.localColours = saved.ImageDesc.ColorMap != nullptr;
    const ColorMapObject* map = image.localColours ? saved.ImageDesc.ColorMap : gif->SColorMap;
    for (int c = 0; map && c < 256; ++c) {
      const GifColorType colour = c < map->ColorCount ? map->Colors[c] : GifColorType{0, 0, 0};
      image.colours.insert(image.colours.end(), {colour.Red, colour.Green, colour.Blue});
    }
    GraphicsControlBlock control;
    if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
      image.delay = control.DelayTime;
      image.disposal = control.DisposalMode;
    }
    for (int j = 0; j < saved.ExtensionBlockCount; ++j) {
      const ExtensionBlock& block = saved.ExtensionBlocks[j];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && j + 1 < saved.ExtensionBlockCount &&
          saved.ExtensionBlocks[j + 1].ByteCount == 3) {
        const GifByteType* loop = saved.ExtensionBlocks[j + 1].Bytes;
        result.loops = loop[1] | (loop[2] << 8);
      }
    }
    for (int y = 0; screens && y < image.height && map; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const int index = saved.RasterBits[static_cast<std::size_t>(y) * image.width + x];
        const std::size_t at =
            (static_cast<std::size_t>(image.top + y) * gif->SWidth + image.left + x) * 3;
        std::memcpy(&screen[at], &image.colours[static_cast<std::size_t>(index) * 3], 3);
      }
    }
    if (screens) image.screen = screen;
    result.images.push_back(std::move(image));
  }
  DGifCloseFile(gif, nullptr);
  result.ok = true;
#else
  result.error = "built without giflib";
  (void)path;
#endif
  return result;
}

}  // namespace exporttest
