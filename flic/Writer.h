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
};

// A frame record; size is computed unless set by hand.
struct Frame {
  std::vector<Chunk> chunks;
  std::uint16_t type = FlicFrameType;
  std::int64_t sizeOverride = -1;
  std::int64_t chunkCountOverride = -1;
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

  FlicWriter& AddFrame(Frame frame);
  FlicWriter& AddFrame(std::vector<Chunk> chunks);
  // Appends the ring frame: a delta (DELTA_FLC for FLC, DELTA_FLI for FLI)
  // from the last image given to AddImageFrame to the first one.
  FlicWriter& AddRingFrame();
  // Convenience: frame 1 from an image (palette + BYTE_RUN), later frames
  // as deltas from the previous image.
  FlicWriter& AddImageFrame(const Image& image,
                            const std::vector<Rgb>* palette = nullptr);
  // Bytes appended after the last frame (junk, or a truncated tail).
  FlicWriter& AppendRaw(const Bytes& bytes);

  Bytes Build() const;
  // Writes the file; returns false on failure.
  bool WriteTo(const std::string& path) const;

  // The offset of frame record i (0-based) in Build().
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
  Bytes tail_;
};

}  // namespace zoetra::flic
