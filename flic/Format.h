// The FLIC format: its codes, its layout and the reads of its headers. All
// integers in a FLIC file are little-endian.
//
//   file header   128 bytes: size (4), magic (2), frames (2), width (2),
//                 height (2), depth (2), flags (2), speed (4), ...,
//                 offset of frame 1 at 80 (4), of frame 2 at 84 (4)
//   frame record  16-byte header: size (4), type 0xF1FA (2), chunks (2),
//                 8 reserved; then its chunks
//   chunk         6-byte header: size (4, header included), type (2); data
//
// Offsets and sizes come from the file and are trusted for nothing: every
// read here takes the bytes the file really has and says when a header
// does not lie whole in them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "flic/Export.h"

namespace zoetra::flic {

// Chunk types.
namespace FlicChunk {
constexpr std::uint16_t Color256 = 4;
constexpr std::uint16_t DeltaFlc = 7;
constexpr std::uint16_t Color64 = 11;
constexpr std::uint16_t DeltaFli = 12;
constexpr std::uint16_t Black = 13;
constexpr std::uint16_t ByteRun = 15;
constexpr std::uint16_t FliCopy = 16;
constexpr std::uint16_t PStamp = 18;
}  // namespace FlicChunk

constexpr std::int32_t FlicHeaderSize = 128;
constexpr std::int32_t FlicFrameHeaderSize = 16;
constexpr std::int32_t FlicChunkHeaderSize = 6;
constexpr std::uint16_t FliMagic = 0xAF11;
constexpr std::uint16_t FlcMagic = 0xAF12;
constexpr std::uint16_t FlicFrameType = 0xF1FA;
constexpr std::int32_t FlicPaletteEntries = 256;

// Where the file header keeps its fields.
namespace FlicHeaderField {
constexpr int Size = 0;
constexpr int Magic = 4;
constexpr int Frames = 6;
constexpr int Width = 8;
constexpr int Height = 10;
constexpr int Depth = 12;
constexpr int Flags = 14;
constexpr int Speed = 16;
constexpr int AspectX = 38;
constexpr int AspectY = 40;
constexpr int FirstFrame = 80;
constexpr int SecondFrame = 84;
}  // namespace FlicHeaderField

// Little-endian values at p; the caller has checked that they lie in its
// bytes.
inline std::uint16_t LoadWord(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::int32_t LoadInteger(const std::uint8_t* p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
                                   (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24));
}

// The file header's fields as stored.
struct FlicHeader {
  std::int32_t size = 0;
  std::uint16_t magic = 0;
  std::uint16_t frames = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t depth = 0;
  std::int32_t speed = 0;
  std::int32_t frame1Offset = 0;  // as stored: 0 in the FLI layout
  std::int32_t frame2Offset = 0;
};

// Reads the header through a source of positioned reads, source.Integer(at)
// and source.Word(at): the bytes of a file, or a stream on it.
template <class Source>
FlicHeader ReadFlicHeader(Source& source) {
  FlicHeader h;
  h.size = source.Integer(FlicHeaderField::Size);
  h.magic = source.Word(FlicHeaderField::Magic);
  h.frames = source.Word(FlicHeaderField::Frames);
  h.width = source.Word(FlicHeaderField::Width);
  h.height = source.Word(FlicHeaderField::Height);
  h.depth = source.Word(FlicHeaderField::Depth);
  h.speed = source.Integer(FlicHeaderField::Speed);
  h.frame1Offset = source.Integer(FlicHeaderField::FirstFrame);
  h.frame2Offset = source.Integer(FlicHeaderField::SecondFrame);
  return h;
}

// The header of a file's bytes: the bytes there are, the rest read as 0.
ZOETRA_FLIC_API FlicHeader ReadFlicHeader(const std::uint8_t* file, std::size_t size);

// True when the picture has pixels.
inline bool FlicHeaderHasPicture(std::uint16_t width, std::uint16_t height) {
  return width > 0 && height > 0;
}

// True when a header is a FLIC file's: its magic names the FLI (0xAF11) or
// FLC (0xAF12) layout and its picture has pixels. Any other file is no
// FLIC file at all, and nothing past its header need be read.
inline bool FlicHeaderIsFlic(std::uint16_t magic, std::uint16_t width, std::uint16_t height) {
  return (magic == FliMagic || magic == FlcMagic) && FlicHeaderHasPicture(width, height);
}
inline bool FlicHeaderIsFlic(const FlicHeader& h) {
  return FlicHeaderIsFlic(h.magic, h.width, h.height);
}

// The frame delay play uses, in ms, from the header's magic and speed: FLI
// files (0xAF11) count the speed in 1/70 s, others in milliseconds (the low
// 16 bits), rounded to the nearest.
ZOETRA_FLIC_API std::uint16_t FlicPlaySpeed(std::uint16_t magic, std::int32_t speed);

// How much of a file is read, from the header's size field: up to the size
// it claims, or, when that is below the header's own 128 bytes, up to the
// largest size a header can claim. A file that has fewer gives fewer.
ZOETRA_FLIC_API std::int64_t FlicReadLimit(std::int32_t size);

// Where frame 1 and the second frame (where play loops back to after the
// ring frame) lie, from the header's offsets 80 and 84 and the file's
// bytes. The FLI layout keeps 0 in both: frame 1 then follows the header
// and the second frame follows frame 1, or is frame 1 again when no record
// follows it.
struct FlicFrameOffsets {
  std::int32_t first = 0;
  std::int32_t second = 0;
};
ZOETRA_FLIC_API FlicFrameOffsets ResolveFlicFrameOffsets(const std::uint8_t* file,
                                                         std::int32_t size,
                                                         std::int32_t storedFirst,
                                                         std::int32_t storedSecond);

// The frame records a file holds, in file order from the one at `first`
// to the first whose header does not lie whole in the file or whose size is
// below its header's; reads headers only, so it costs the records' number.
ZOETRA_FLIC_API std::int32_t CountFlicFrameRecords(const std::uint8_t* file, std::int32_t size,
                                                   std::int32_t first);

// The frames a file really holds, for a reader that lists them (an image
// reader's count): the header's count, unless fewer records follow frame
// 1 than it claims; then the records up to the last, which is taken for the
// ring frame (at least one frame). A header that claims 65535 frames of a
// file of 28 records holds 27.
inline std::int32_t FlicFramesHeld(std::uint16_t frames, std::int32_t records) {
  if (records >= frames) return frames;
  return records > 1 ? records - 1 : 1;
}

struct FlicFrameHeader {
  std::int32_t size = 0;  // the record's, header and chunks included
  std::uint16_t type = 0;
  std::uint16_t chunks = 0;
};

struct FlicChunkHeader {
  std::int32_t size = 0;  // the chunk's, header included
  std::uint16_t type = 0;
};

// A header at offset, read when it lies whole in the size bytes of file;
// false (and nothing read) when it does not.
inline bool ReadFrameHeader(const std::uint8_t* file, std::int64_t size, std::int64_t offset,
                            FlicFrameHeader& frame) {
  if (file == nullptr || offset < 0 || offset + FlicFrameHeaderSize > size) return false;
  const std::uint8_t* header = file + offset;
  frame.size = LoadInteger(header);
  frame.type = LoadWord(header + 4);
  frame.chunks = LoadWord(header + 6);
  return true;
}
inline bool ReadChunkHeader(const std::uint8_t* file, std::int64_t size, std::int64_t offset,
                            FlicChunkHeader& chunk) {
  if (file == nullptr || offset < 0 || offset + FlicChunkHeaderSize > size) return false;
  const std::uint8_t* header = file + offset;
  chunk.size = LoadInteger(header);
  chunk.type = LoadWord(header + 4);
  return true;
}

// Hands a chunk to what its handler does with its type: Palette (COLOR_256
// and COLOR_64), DeltaFlc, DeltaFli, Black, ByteRun, FliCopy, PStamp, or
// Unknown for any other type.
template <class Handler>
void DispatchChunk(std::uint16_t type, Handler& handler) {
  switch (type) {
    case FlicChunk::Color256:
    case FlicChunk::Color64:
      handler.Palette();
      break;
    case FlicChunk::DeltaFlc:
      handler.DeltaFlc();
      break;
    case FlicChunk::DeltaFli:
      handler.DeltaFli();
      break;
    case FlicChunk::Black:
      handler.Black();
      break;
    case FlicChunk::ByteRun:
      handler.ByteRun();
      break;
    case FlicChunk::FliCopy:
      handler.FliCopy();
      break;
    case FlicChunk::PStamp:
      handler.PStamp();
      break;
    default:
      handler.Unknown();
      break;
  }
}

// "FLI" (0xAF11), "FLC" (0xAF12) or "unknown".
ZOETRA_FLIC_API const char* LayoutName(std::uint16_t magic);
// "BYTE_RUN", "DELTA_FLC", ... or "type N".
ZOETRA_FLIC_API std::string ChunkTypeName(std::uint16_t type);

}  // namespace zoetra::flic
