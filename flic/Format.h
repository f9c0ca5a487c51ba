// The FLIC format: its codes, its layout and the reads of its headers. All
// integers in a FLIC file are little-endian.
//
//   file header   128 bytes: size (4), magic (2), frames (2), width (2),
//                 height (2), depth (2), flags (2), speed (4), ...,
//                 offset of frame 1 at 80 (4), of frame 2 at 84 (4); or,
//                 in files of the Magic Carpet kind, its first 12 bytes
//                 alone, frame 1 following at offset 12
//   record        size (4, header included), type (2): a frame (0xF1FA,
//                 or 0xF5FA as some games wrote it), or a record around the
//                 frames (a prefix 0xF100, a segment table 0xF1FB, ...),
//                 which readers skip by its size
//   frame record  16-byte header: size (4), type (2), chunks (2), delay in
//                 ms (2, 0: the header's), reserved (2), width and height
//                 (2 each, 0: the header's); then its chunks
//   chunk         6-byte header: size (4, header included), type (2); data
//
// Pixels are 8-bit colour indexes, or, in hi-colour files (type 0xAF12 of
// depth 15, 16 or 24, and the FLH/FLT kind 0xAF44), true colours: 15-bit
// 5-5-5 and 16-bit 5-6-5 little-endian words, red in the high bits, or
// three bytes B, G, R.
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
// Hi-colour frames: BYTE_RUN over pixels, the picture's pixels as they
// stand (lines of an even number of pixels), and DELTA_FLC over pixels.
constexpr std::uint16_t DtaBrun = 25;
constexpr std::uint16_t DtaCopy = 26;
constexpr std::uint16_t DtaLc = 27;
// From Animator's development versions: FLI_WRUN (word runs over the
// picture taken as one line; its layout is not known here well enough to
// draw it, so it is an unknown chunk) and FLI_SBSRSC (DELTA_FLI's packets
// over the picture taken as one line, from a start offset).
constexpr std::uint16_t WordRun = 1;
constexpr std::uint16_t LinearDelta = 10;
}  // namespace FlicChunk

// Record types.
namespace FlicRecord {
constexpr std::uint16_t Frame = 0xF1FA;
constexpr std::uint16_t GameFrame = 0xF5FA;  // a frame, as some games wrote it
constexpr std::uint16_t Prefix = 0xF100;     // settings chunks before frame 1
constexpr std::uint16_t SegmentTable = 0xF1FB;
constexpr std::uint16_t HuffmanTable = 0xF1FC;
constexpr std::uint16_t Script = 0xF1E0;
constexpr std::uint16_t Sound = 0xAAAA;  // sound between frames (X-COM's kind)
}  // namespace FlicRecord

// A record read as a frame.
inline bool IsFrameRecord(std::uint16_t type) {
  return type == FlicRecord::Frame || type == FlicRecord::GameFrame;
}

constexpr std::int32_t FlicHeaderSize = 128;
constexpr std::int32_t FlicFrameHeaderSize = 16;
constexpr std::int32_t FlicChunkHeaderSize = 6;
constexpr std::uint16_t FliMagic = 0xAF11;
constexpr std::uint16_t FlcMagic = 0xAF12;
constexpr std::uint16_t FlhMagic = 0xAF44;  // the hi-colour FLH/FLT kind
constexpr std::uint16_t FlicFrameType = FlicRecord::Frame;
// The header of files of the Magic Carpet kind: size, magic, frames, width
// and height, then frame 1 (told by a frame type at offset 16).
constexpr std::int32_t FlicShortHeaderSize = 12;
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

// What a picture's pixels are.
enum class FlicPixels : std::uint8_t {
  Indexed8,  // colour indexes into the 256 colours
  Rgb555,    // 15-bit words, 5 bits a channel
  Rgb565,    // 16-bit words, 6 bits of green
  Bgr24,     // three bytes B, G, R
};

// Bytes a pixel of that kind takes in the file.
constexpr int FlicPixelBytes(FlicPixels pixels) {
  switch (pixels) {
    case FlicPixels::Indexed8: return 1;
    case FlicPixels::Rgb555:
    case FlicPixels::Rgb565: return 2;
    case FlicPixels::Bgr24: return 3;
  }
  return 1;
}
constexpr bool FlicTrueColour(FlicPixels pixels) { return pixels != FlicPixels::Indexed8; }

// The pixels a header's magic and depth give: 0xAF12 of depth 15, 16 (the
// FLX kind, which wrote 15-bit pixels and called them 16) or 24, and 0xAF44
// of depth 15, 16 or 24, hold true colours; every other file, FLI ones of
// any depth included, 8-bit indexes.
inline FlicPixels FlicPixelsOf(std::uint16_t magic, std::uint16_t depth) {
  if (magic != FlcMagic && magic != FlhMagic) return FlicPixels::Indexed8;
  switch (depth) {
    case 15: return FlicPixels::Rgb555;
    case 16: return magic == FlhMagic ? FlicPixels::Rgb565 : FlicPixels::Rgb555;
    case 24: return FlicPixels::Bgr24;
    default: return FlicPixels::Indexed8;
  }
}

// The file header's fields as stored, and what they say together.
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
  // 12 for a header of the Magic Carpet kind (whose depth, speed and
  // offsets are frame 1's bytes, not the header's), else 128.
  std::int32_t headerSize = 128;
  FlicPixels pixels = FlicPixels::Indexed8;
};

// A known magic: FLI, FLC or the hi-colour FLH/FLT kind.
inline bool FlicMagicKnown(std::uint16_t magic) {
  return magic == FliMagic || magic == FlcMagic || magic == FlhMagic;
}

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
  // A frame record's type where the speed's low word stands: frame 1
  // follows the first 12 bytes, and its pixels are 8-bit.
  if (FlicMagicKnown(h.magic) && source.Word(FlicShortHeaderSize + 4) == FlicFrameType) {
    h.headerSize = FlicShortHeaderSize;
  } else {
    h.pixels = FlicPixelsOf(h.magic, h.depth);
  }
  return h;
}

// The header of a file's bytes: the bytes there are, the rest read as 0.
ZOETRA_FLIC_API FlicHeader ReadFlicHeader(const std::uint8_t* file, std::size_t size);

// True when the picture has pixels.
inline bool FlicHeaderHasPicture(std::uint16_t width, std::uint16_t height) {
  return width > 0 && height > 0;
}

// True when a depth word is one that a file of that magic is read with:
// FLI and FLC files are read whatever it says (as 8-bit pictures unless it
// names a hi-colour depth), files of the FLH/FLT kind with 0, 8, 15, 16 or
// 24 only.
inline bool FlicDepthKnown(std::uint16_t magic, std::uint16_t depth) {
  return magic != FlhMagic || depth == 0 || depth == 8 || depth == 15 || depth == 16 ||
         depth == 24;
}

// True when a header is a FLIC file's: its magic names the FLI (0xAF11),
// FLC (0xAF12) or FLH/FLT (0xAF44) layout with a depth it is read with, and
// its picture has pixels. Any other file is no FLIC file at all, and
// nothing past its header need be read.
inline bool FlicHeaderIsFlic(std::uint16_t magic, std::uint16_t width, std::uint16_t height,
                             std::uint16_t depth = 8) {
  return FlicMagicKnown(magic) && FlicDepthKnown(magic, depth) &&
         FlicHeaderHasPicture(width, height);
}
inline bool FlicHeaderIsFlic(const FlicHeader& h) {
  return FlicHeaderIsFlic(h.magic, h.width, h.height,
                          h.headerSize == FlicShortHeaderSize ? 8 : h.depth);
}

// The frame delay play uses, in ms, from the header's magic and speed: FLI
// files (0xAF11) count the speed in 1/70 s, others in milliseconds (the low
// 16 bits), rounded to the nearest.
ZOETRA_FLIC_API std::uint16_t FlicPlaySpeed(std::uint16_t magic, std::int32_t speed);
// The same of a header; one of the Magic Carpet kind holds no speed, and
// plays at 5/70 s.
ZOETRA_FLIC_API std::uint16_t FlicPlaySpeed(const FlicHeader& header);

// How much of a file is read, from the header's size field: up to the size
// it claims, or, when that is below the header's own 128 bytes, up to the
// largest size a header can claim. A file that has fewer gives fewer.
ZOETRA_FLIC_API std::int64_t FlicReadLimit(std::int32_t size);

// Where the first frame record at or after offset lies: records of other
// types (a prefix, a segment table, sound, any type a frame is not) are
// passed over by their sizes. A record whose header does not lie whole in
// the file, or whose size is below 16, ends the search where it stands
// (it is read as a damaged frame); so does the end of the file. Each record
// passed moves on by 16 bytes at least.
ZOETRA_FLIC_API std::int64_t SkipOtherRecords(const std::uint8_t* file, std::int64_t size,
                                              std::int64_t offset);

// Where frame 1 and the second frame (where play loops back to after the
// ring frame) lie, from the header's offsets 80 and 84 and the file's
// bytes. The FLI layout keeps 0 in both: frame 1 then follows the header
// and the second frame follows frame 1, or is frame 1 again when no frame
// follows it. Records that are no frames are passed over (SkipOtherRecords)
// where frame 1 is looked for and where the frame after it is.
struct FlicFrameOffsets {
  std::int32_t first = 0;
  std::int32_t second = 0;
};
ZOETRA_FLIC_API FlicFrameOffsets ResolveFlicFrameOffsets(const std::uint8_t* file,
                                                         std::int32_t size,
                                                         std::int32_t storedFirst,
                                                         std::int32_t storedSecond);
// The same for a header: one of the Magic Carpet kind has frame 1 at 12 and
// the second frame after it, whatever its bytes at 80 and 84 say.
ZOETRA_FLIC_API FlicFrameOffsets ResolveFlicFrameOffsets(const std::uint8_t* file,
                                                         std::int32_t size,
                                                         const FlicHeader& header);

// The frame records a file holds, in file order from the one at `first`
// to the first whose header does not lie whole in the file or whose size is
// below its header's, records of other types passed over; reads headers
// only, so it costs the records' number.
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
  // What a frame's header may ask for, 0 for the header's own: its delay
  // in ms, and its picture's width and height. Play keeps the header's;
  // the readers report them.
  std::uint16_t delay = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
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
  frame.delay = LoadWord(header + 8);
  frame.width = LoadWord(header + 12);
  frame.height = LoadWord(header + 14);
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

// The size field of a FLI_COPY chunk as Animator wrote it, 4 bytes short of
// its header and pixels; such a chunk is read whole, and the next one after
// its pixels. -1 for a hi-colour file.
inline std::int32_t AnimatorCopySize(const FlicHeader& header) {
  const std::int64_t pixels = std::int64_t{header.width} * header.height;
  if (FlicTrueColour(header.pixels) || pixels + FlicChunkHeaderSize - 4 > 0x7FFFFFFF) return -1;
  return static_cast<std::int32_t>(pixels + FlicChunkHeaderSize - 4);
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

// "FLI" (0xAF11), "FLC" (0xAF12), "FLH" (0xAF44) or "unknown".
ZOETRA_FLIC_API const char* LayoutName(std::uint16_t magic);
// "BYTE_RUN", "DELTA_FLC", "DTA_BRUN", ... or "type N".
ZOETRA_FLIC_API std::string ChunkTypeName(std::uint16_t type);
// "frame", "prefix", "segment table", "Huffman table", "script", "sound",
// or "record type 0xNNNN".
ZOETRA_FLIC_API std::string RecordTypeName(std::uint16_t type);
// "8-bit indexes", "15-bit RGB 5-5-5", "16-bit RGB 5-6-5", "24-bit RGB".
ZOETRA_FLIC_API const char* PixelsName(FlicPixels pixels);

}  // namespace zoetra::flic
