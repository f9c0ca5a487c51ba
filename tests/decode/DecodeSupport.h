// Helpers of the decoding tests, on the format library alone (no control,
// no stand-in): bytes held in a block of exactly their size, a picture
// buffer to decode into, test pictures and files, a walk of a file's frame
// records by hand, and the sample animations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "flic/Decode.h"
#include "flic/Picture.h"
#include "flic/Writer.h"
#include "tests/support/FileFixtures.h"

namespace decodetest {

using zoetra::flic::Bytes;
using zoetra::flic::FlicDecoder;
using zoetra::flic::FlicWriter;
using zoetra::flic::Image;
using zoetra::flic::PictureView;
using zoetra::flic::Rgb;
// The sample animations, files' bytes, values inside them and the test
// picture (tests/support/FileFixtures.h).
using testsupport::MissingSamples;
using testsupport::Pattern;
using testsupport::Peek16;
using testsupport::Peek32;
using testsupport::Poke16;
using testsupport::Poke32;
using testsupport::ReadFileBytes;
using testsupport::Record;
using testsupport::WalkRecords;
using testsupport::SamplesDir;

// What the picture buffers hold before a decoder writes (the delta tests'
// old picture, and the padding that nothing may write).
constexpr std::uint8_t kOld = 0xEE;

// Bytes in a heap block of exactly their size, so that a read past their
// end is a sanitizer report rather than a lucky byte of spare capacity.
class HeldBytes {
 public:
  explicit HeldBytes(const Bytes& bytes);
  HeldBytes(const std::uint8_t* bytes, std::size_t size);
  const std::uint8_t* data() const { return bytes_.get(); }
  std::int64_t size() const { return static_cast<std::int64_t>(size_); }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_;
};

// How a buffer's rows lie in memory: the last FLIC line first (a negative
// stride, as the control's surface lies) or the first.
enum class Rows { BottomUp, TopDown };
const char* RowsName(Rows rows);
inline void PrintTo(Rows rows, std::ostream* os) { *os << RowsName(rows); }

// A buffer of `height` rows of `stride` bytes (width rounded up to 4 unless
// given: the bytes past width are padding), every byte `fill`, in a block
// of exactly that size, seen as a PictureView of width x height. Lines and
// rows are read back from the block by its own arithmetic, not the view's.
class Surface {
 public:
  Surface() : Surface(0, 0) {}
  Surface(int width, int height, Rows rows = Rows::BottomUp, std::uint8_t fill = kOld,
          int stride = -1);

  PictureView View() const;
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }
  Rows Order() const { return rows_; }

  // FLIC line y: its width bytes, the padding after them, and the whole row.
  Bytes Line(int y) const;
  Bytes Padding(int y) const;
  Bytes Row(int y) const;
  std::uint8_t Pixel(int x, int y) const { return Line(y)[static_cast<std::size_t>(x)]; }
  // The block as it lies in memory, and whether another's is the same.
  Bytes Memory() const;
  bool SameMemory(const Surface& other) const;
  // The top left of image (as much of each line as fits) onto the lines.
  void Put(const Image& image);
  // FLIC lines 0 to height - 1 hold image's top left corner exactly.
  bool Shows(const Image& image) const;

 private:
  std::uint8_t* RowStart(int y) const;

  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  Rows rows_ = Rows::BottomUp;
  std::unique_ptr<std::uint8_t[]> block_;
};

// Entry i differs from every other entry in every component.
std::vector<Rgb> TestPalette(int salt = 0);

// An FLC of `frames` pictures (Pattern with seeds 0, 1, ...) and a ring
// frame: frame 1 is COLOR_256 + BYTE_RUN, later frames DELTA_FLC.
FlicWriter Animation(int width, int height, int frames);

void Append(Bytes& to, const Bytes& more);
void Word(Bytes& to, unsigned value);

// A file's bytes as a reader holds them (up to the size its header claims,
// as FlicReadLimit says, or fewer when the file has fewer), and a decoder
// over them.
struct HeldFile {
  explicit HeldFile(const Bytes& file);
  HeldBytes bytes;
  FlicDecoder decoder;
};


}  // namespace decodetest
