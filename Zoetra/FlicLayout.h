// Reading the FLIC layout: the file header, frame and chunk headers, and the
// one dispatch of a chunk by its type. The control's navigation and the
// report of `zoetra info` both read the file through these.
#pragma once

#include <cstdint>

#include "Zoetra/BufferReader.h"
#include "Zoetra/FlicFormat.h"

namespace zoetra::detail {

// The file header's fields as stored.
struct TFlicHeader {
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

// Reads the header through a source of positioned little-endian reads:
// source.Integer(at) and source.Word(at) (a stream on the file, or bytes).
template <class Source>
TFlicHeader ReadFlicHeader(Source& source) {
  TFlicHeader h;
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

// A header source over bytes that hold at least the 128-byte header.
struct THeaderBytes {
  const std::uint8_t* bytes;
  std::int32_t Integer(int at) const { return LoadInteger(bytes + at); }
  std::uint16_t Word(int at) const { return LoadWord(bytes + at); }
};

struct TFrameHeader {
  std::int32_t size = 0;  // the record's, header and chunks included
  std::uint16_t type = 0;
  std::uint16_t chunks = 0;
};

struct TChunkHeader {
  std::int32_t size = 0;  // the chunk's, header included
  std::uint16_t type = 0;
};

// The header at offset, when it lies whole in the fileSize bytes of file.
inline bool HeaderAt(const std::uint8_t* file, std::int64_t fileSize, std::int64_t offset,
                     std::int64_t headerSize) {
  return file != nullptr && offset >= 0 && offset + headerSize <= fileSize;
}

inline bool ReadFrameHeader(const std::uint8_t* file, std::int64_t fileSize, std::int64_t offset,
                            TFrameHeader& frame) {
  if (!HeaderAt(file, fileSize, offset, FlicFrameHeaderSize)) return false;
  const std::uint8_t* header = file + offset;
  frame.size = LoadInteger(header);
  frame.type = LoadWord(header + 4);
  frame.chunks = LoadWord(header + 6);
  return true;
}

inline bool ReadChunkHeader(const std::uint8_t* file, std::int64_t fileSize, std::int64_t offset,
                            TChunkHeader& chunk) {
  if (!HeaderAt(file, fileSize, offset, FlicChunkHeaderSize)) return false;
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

}  // namespace zoetra::detail
