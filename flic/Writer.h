// The FLIC writer: FLC and FLI files from pictures of colour indexes,
// chunk by chunk. It writes the header, frame records with chunks of every
// type (palettes, BYTE_RUN, FLI_COPY, DELTA_FLI, DELTA_FLC, BLACK, PSTAMP)
// and the ring frame; every header and size field may also be forced by
// hand, which makes the damaged files a reader must survive.
//
//   FlicWriter w(320, 200);                 // FLC layout, speed 40
//   w.AddFrame({Chunk::Color256({{0, palette}}), Chunk::ByteRunFrom(image)});
//   w.AddFrame({Chunk::DeltaFlcFrom(prev, next)});
//   w.AddRingFrame();                        // delta from last frame to frame 1
//   zoetra::flic::Bytes bytes = w.Build();  // or w.WriteTo(path)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flic/Export.h"
#include "flic/Format.h"
#include "flic/Picture.h"

namespace zoetra::flic {

using Bytes = std::vector<std::uint8_t>;

// One palette packet: skip entries, then these colours.
struct PalettePacket {
  int skip = 0;
  std::vector<Rgb> colours;  // 1 to 256; 256 is written as count 0
};

// A chunk: its type and data; size is computed unless set by hand.
struct ZOETRA_FLIC_API Chunk {
  std::uint16_t type = 0;
  Bytes data;
  std::int64_t sizeOverride = -1;  // >= 0: written as the chunk size as is

  static Chunk Raw(std::uint16_t type, Bytes data);
  static Chunk Color256(const std::vector<PalettePacket>& packets);
  static Chunk Color64(const std::vector<PalettePacket>& packets);
  static Chunk Black();
  static Chunk PStamp();
  static Chunk FliCopy(const Image& image);
  // BYTE_RUN encoding of a whole image (runs and literals, any width).
  static Chunk ByteRunFrom(const Image& image);
  // DELTA_FLI (LC) from one image to the next: first line, line count, and
  // packets of runs and literals for changed lines only.
  static Chunk DeltaFliFrom(const Image& before, const Image& after);
  // DELTA_FLC (SS2) from one image to the next: line skips, word packets
  // and the last-pixel opcode for odd widths.
  static Chunk DeltaFlcFrom(const Image& before, const Image& after);

  // Hi-colour chunks of a true-colour picture, its pixels written as
  // `pixels` says (not Indexed8): each channel cut to the bits the kind
  // holds (a picture whose channels repeat their top bits in the bottom
  // ones, as the decoders widen them, comes back exactly).
  // DTA_BRUN: BYTE_RUN over pixels.
  static Chunk DtaBrunFrom(const RgbImage& image, FlicPixels pixels);
  // DTA_COPY: the pixels, each line padded to an even number of them; or
  // FLI_COPY of the same data (type FliCopy), as hi-colour files may have.
  static Chunk DtaCopyFrom(const RgbImage& image, FlicPixels pixels,
                           std::uint16_t type = FlicChunk::DtaCopy);
  // DTA_LC (or, with type DeltaFlc, DELTA_FLC in such a file): line skips
  // and packets over pixels from one picture to the next.
  static Chunk DtaLcFrom(const RgbImage& before, const RgbImage& after, FlicPixels pixels,
                         std::uint16_t type = FlicChunk::DtaLc);
  // BYTE_RUN in a hi-colour file: runs of the pixels' bytes (the FLX kind).
  static Chunk ByteRunOfPixelBytes(const RgbImage& image, FlicPixels pixels);
  // A postage stamp of width x height pixels (a BYTE_RUN sub-chunk of
  // them): in the six-cube colours (translation 1), or the frame's (0).
  static Chunk PStampOf(const Image& stamp, std::uint16_t translation = 1);
};

// A file pixel of that kind (its 2 or 3 bytes) from an XRGB value.
ZOETRA_FLIC_API Bytes PixelBytesOf(std::uint32_t xrgb, FlicPixels pixels);

// A frame record; size is computed unless set by hand. Another type makes
// a record around the frames (a prefix with its settings chunks, a segment
// table, ...), laid out the same: a 16-byte header, then its chunks.
struct Frame {
  std::vector<Chunk> chunks;
  std::uint16_t type = FlicFrameType;
  std::int64_t sizeOverride = -1;
  std::int64_t chunkCountOverride = -1;
  // What its header asks for: delay (ms), width and height (0: none).
  std::uint16_t delay = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

class ZOETRA_FLIC_API FlicWriter {
 public:
  FlicWriter(int width, int height, bool fliLayout = false);

  // Header fields; each has the natural default and may be forced.
  FlicWriter& Speed(std::uint32_t speed);  // default 40 (FLC) / 5 (FLI)
  FlicWriter& Magic(std::uint16_t magic);
  FlicWriter& Frames(std::uint16_t frames);       // default: frames added
  FlicWriter& Size(std::uint32_t size);           // default: real length
  FlicWriter& FirstFrameOffset(std::int32_t offset);   // default: 128 (FLC), 0 (FLI)
  FlicWriter& SecondFrameOffset(std::int32_t offset);  // default: frame 2's offset (FLC), 0 (FLI)
  FlicWriter& Depth(std::uint16_t depth);  // default 8
  // The 12-byte header of the Magic Carpet kind (size, magic, frames,
  // width, height), frame 1 right after it.
  FlicWriter& ShortHeader(bool shortHeader = true);

  FlicWriter& AddFrame(Frame frame);
  FlicWriter& AddFrame(std::vector<Chunk> chunks);
  // Appends the ring frame: a delta (DELTA_FLC for FLC, DELTA_FLI for FLI)
  // from the last image given to AddImageFrame to the first one.
  FlicWriter& AddRingFrame();
  // Convenience: frame 1 from an image (palette + BYTE_RUN), later frames
  // as deltas from the previous image.
  FlicWriter& AddImageFrame(const Image& image,
                            const std::vector<Rgb>* palette = nullptr);
  // The same for a hi-colour file of those pixels: frame 1 a DTA_BRUN,
  // later frames DTA_LC from the picture before; AddRingFrame then writes a
  // DTA_LC back to frame 1's picture.
  FlicWriter& AddTrueColourFrame(const RgbImage& image, FlicPixels pixels);
  // A record around the frames, in its place among them.
  FlicWriter& AddRecord(std::uint16_t type, std::vector<Chunk> chunks = {});
  // Bytes appended after the last frame (junk, or a truncated tail).
  FlicWriter& AppendRaw(const Bytes& bytes);

  Bytes Build() const;
  // Writes the file; returns false on failure.
  bool WriteTo(const std::string& path) const;

  // The offset of record i (0-based, frames and other records) in Build().
  std::int64_t FrameOffset(size_t index) const;

 private:
  int width_, height_;
  bool fli_;
  std::uint32_t speed_;
  std::uint16_t depth_ = 8;
  std::int64_t magic_ = -1, frames_ = -1, size_ = -1;
  // The offsets may be forced to any value, -1 included.
  static constexpr std::int64_t kUnsetOffset = INT64_MIN;
  std::int64_t first_ = kUnsetOffset, second_ = kUnsetOffset;
  std::vector<Frame> frames_list_;
  std::vector<Image> images_;
  std::vector<RgbImage> rgbImages_;
  FlicPixels rgbPixels_ = FlicPixels::Indexed8;
  bool shortHeader_ = false;
  Bytes tail_;
  std::int64_t HeaderBytes() const;
};

}  // namespace zoetra::flic
