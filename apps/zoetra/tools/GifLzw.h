// The LZW coder of GIF image data, of our own because the choices that
// make a GIF small are in it: the minimum code size follows the largest
// index the pixels use, not the colour table's size; and a full string
// table is either cleared at once or kept while it still pays, whichever
// codes the image shorter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zoetra::tools {

// The minimum code size for pixel values up to largest: 2 to 8.
int GifCodeSize(int largest);

// Appends the image data of count pixels to *out: the minimum code size
// byte, the codes in sub-blocks of at most 255 bytes, the block
// terminator. False, with *out as it was, when that would make *out longer
// than limit bytes (coding stops there: a shorter image is known), and
// when there is nothing it can code: no pixels, a code size outside 2 to
// 8, or a value of 2^codeSize or more. Safe on several threads at once
// (each thread has its own tables).
bool EncodeGifPixels(const std::uint8_t* pixels, std::size_t count, int codeSize,
                     std::vector<std::uint8_t>* out, std::size_t limit = SIZE_MAX);

// Pixels in lines, each through map when it is not null (256 entries,
// all below 2^codeSize, the unused ones too): what EncodeGifLines codes,
// line after line, with no copy.
struct GifLines {
  const std::uint8_t* first;  // the first line
  std::ptrdiff_t stride;      // from a line to the next
  std::size_t width;          // pixels a line, at least 1
  std::size_t height;         // lines, at least 1
  const std::uint8_t* map;
};

// EncodeGifPixels of the lines' pixels.
bool EncodeGifLines(const GifLines& lines, int codeSize, std::vector<std::uint8_t>* out,
                    std::size_t limit = SIZE_MAX);

}  // namespace zoetra::tools
