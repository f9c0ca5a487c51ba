// Reading a GIF back with giflib, for the tests of what the exporter
// wrote: every image with its rectangle, colours, delay, disposal and
// transparent index, the loop count, and the picture on screen after each
// image, composed as a viewer does (transparent pixels leave what was
// there; before the next image, disposal 2 clears the image's rectangle
// to the background colour and 3 puts back what was there before it).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#ifdef ZOETRA_HAVE_GIF
#include <gif_lib.h>
#endif

namespace exporttest {

struct GifImage {
  int left = 0, top = 0, width = 0, height = 0;
  bool localColours = false;
  int tableColours = 0;               // entries in the table the image uses
  std::vector<std::uint8_t> colours;  // 768 bytes: the table the image uses
  int delay = -1;                     // hundredths of a second; -1: no control block
  int disposal = -1;
  int transparent = -1;               // the transparent index; -1: none
  std::vector<std::uint8_t> screen;  // R, G, B of the whole picture after it
};

struct DecodedGif {
  bool ok = false;
  std::string error;
  int width = 0, height = 0;
  int loops = -1;  // NETSCAPE2.0 repeat count; -1: no such extension
  int globalColours = 0;  // entries in the global colour table
  std::vector<GifImage> images;
};

// Called after each image with the picture on screen (R, G, B a pixel).
using ScreenFn = std::function<void(std::size_t index, const GifImage& image,
                                    const std::vector<std::uint8_t>& screen)>;

// screens: compose the picture after each image, keeping each in its
// image (false: the images only); each: compose them and hand each over
// as it is made, keeping none.
inline DecodedGif ReadGif(const std::string& path, bool screens = true, const ScreenFn& each = {}) {
  DecodedGif result;
  const bool keep = screens && !each;
  screens = screens || each;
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
  result.globalColours = gif->SColorMap ? gif->SColorMap->ColorCount : 0;
  std::vector<std::uint8_t> screen(
      screens ? static_cast<std::size_t>(gif->SWidth) * gif->SHeight * 3 : 0, 0);
  std::vector<std::uint8_t> background(3, 0);
  if (gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
    const GifColorType c = gif->SColorMap->Colors[gif->SBackGroundColor];
    background = {c.Red, c.Green, c.Blue};
  }
  // What the image before asks to be done with its rectangle.
  int disposeLeft = 0, disposeTop = 0, disposeWidth = 0, disposeHeight = 0, dispose = 0;
  std::vector<std::uint8_t> beforeImage;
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
    image.tableColours = map ? map->ColorCount : 0;
    for (int c = 0; map && c < 256; ++c) {
      const GifColorType colour = c < map->ColorCount ? map->Colors[c] : GifColorType{0, 0, 0};
      image.colours.insert(image.colours.end(), {colour.Red, colour.Green, colour.Blue});
    }
    GraphicsControlBlock control;
    if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
      image.delay = control.DelayTime;
      image.disposal = control.DisposalMode;
      image.transparent = control.TransparentColor;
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
    const auto pixelAt = [&](int x, int y) {
      return (static_cast<std::size_t>(y) * gif->SWidth + x) * 3;
    };
    if (screens && dispose == DISPOSE_BACKGROUND) {
      for (int y = disposeTop; y < disposeTop + disposeHeight; ++y)
        for (int x = disposeLeft; x < disposeLeft + disposeWidth; ++x)
          std::memcpy(&screen[pixelAt(x, y)], background.data(), 3);
    }
    if (screens && dispose == DISPOSE_PREVIOUS) screen = beforeImage;
    if (screens && image.disposal == DISPOSE_PREVIOUS) beforeImage = screen;
    for (int y = 0; screens && y < image.height && map; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const int index = saved.RasterBits[static_cast<std::size_t>(y) * image.width + x];
        if (index == image.transparent) continue;
        std::memcpy(&screen[pixelAt(image.left + x, image.top + y)],
                    &image.colours[static_cast<std::size_t>(index) * 3], 3);
      }
    }
    dispose = image.disposal;
    disposeLeft = image.left;
    disposeTop = image.top;
    disposeWidth = image.width;
    disposeHeight = image.height;
    if (each) each(result.images.size(), image, screen);
    if (keep) image.screen = screen;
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

// The LZW minimum code size of each image, read from the file's blocks
// (giflib keeps none); empty when the blocks do not end as they should.
inline std::vector<int> CodeSizes(const std::vector<std::uint8_t>& file) {
  std::vector<int> sizes;
  const auto skipBlocks = [&](std::size_t at) {
    while (at < file.size() && file[at] != 0) at += file[at] + 1u;
    return at + 1;  // past the terminator
  };
  if (file.size() < 13) return {};
  std::size_t at = 13;
  if (file[10] & 0x80) at += 3u * (2u << (file[10] & 7));
  while (at < file.size()) {
    if (file[at] == 0x3B) return sizes;
    if (file[at] == 0x21 && at + 2 < file.size()) {
      at = skipBlocks(at + 2);
    } else if (file[at] == 0x2C && at + 10 < file.size()) {
      const std::uint8_t flags = file[at + 9];
      at += 10;
      if (flags & 0x80) at += 3u * (2u << (flags & 7));
      if (at >= file.size()) return {};
      sizes.push_back(file[at]);
      at = skipBlocks(at + 1);
    } else {
      return {};
    }
  }
  return {};
}

}  // namespace exporttest
