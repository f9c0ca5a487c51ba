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

namespace decodetest {

using zoetra::flic::Bytes;
using zoetra::flic::FlicDecoder;
using zoetra::flic::FlicWriter;
using zoetra::flic::Image;
using zoetra::flic::PictureView;
using zoetra::flic::Rgb;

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

// A picture whose pixels differ from their neighbours, across and down, so
// flips, shifts and lost pixels show (for seeds below 60). Pictures of
// different seeds differ in every third pixel, so deltas between them have
// skips as well as literals.
Image Pattern(int width, int height, int seed = 0);

// Entry i differs from every other entry in every component.
std::vector<Rgb> TestPalette(int salt = 0);

// An FLC of `frames` pictures (Pattern with seeds 0, 1, ...) and a ring
// frame: frame 1 is COLOR_256 + BYTE_RUN, later frames DELTA_FLC.
FlicWriter Animation(int width, int height, int frames);

// Little-endian values inside a file's bytes.
std::uint16_t Peek16(const Bytes& bytes, std::size_t at);
std::int32_t Peek32(const Bytes& bytes, std::size_t at);
void Poke16(Bytes& bytes, std::size_t at, std::uint16_t value);
void Poke32(Bytes& bytes, std::size_t at, std::uint32_t value);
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

// One frame record as found by walking the file by hand.
struct Record {
  std::int32_t offset = 0;
  std::int32_t size = 0;
  std::uint16_t chunks = 0;
  std::vector<std::uint16_t> types;
  std::vector<std::int32_t> sizes;
};

// The frame records of an undamaged file, in file order, from `first` while
// a whole record header lies before `end`.
std::vector<Record> WalkRecords(const Bytes& file, std::int32_t first, std::int32_t end);

// The sample animations' folder (ZOETRA_SAMPLES, else the build's), or ""
// when it is absent. A test that needs it says
//   if (samples.empty()) return MissingSamples();
// which skips the test with one message, or fails it when the environment
// variable CI is set: CI must not pass without the samples.
std::string SamplesDir();
void MissingSamples();

// The whole file; empty when it cannot be read.
Bytes ReadFileBytes(const std::string& path);

}  // namespace decodetest
