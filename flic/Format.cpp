// Reads of the FLIC layout.
#include "flic/Format.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zoetra::flic {
namespace {

// A header source over bytes that hold the whole 128-byte header.
struct THeaderBytes {
  const std::uint8_t* bytes;
  std::int32_t Integer(int at) const { return LoadInteger(bytes + at); }
  std::uint16_t Word(int at) const { return LoadWord(bytes + at); }
};

}  // namespace

FlicHeader ReadFlicHeader(const std::uint8_t* file, std::size_t size) {
  std::uint8_t header[FlicHeaderSize] = {};
  if (file != nullptr) std::memcpy(header, file, std::min<std::size_t>(size, sizeof header));
  THeaderBytes source{header};
  return ReadFlicHeader(source);
}

std::uint16_t FlicPlaySpeed(std::uint16_t magic, std::int32_t speed) {
  const std::uint32_t raw = static_cast<std::uint32_t>(speed) & 0xFFFF;
  if (magic != FliMagic) return static_cast<std::uint16_t>(raw);
  const std::uint32_t ms = (raw * 1000 + 35) / 70;  // rounded to the nearest
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(ms, 0xFFFF));
}

std::int64_t FlicReadLimit(std::int32_t size) {
  return size >= FlicHeaderSize ? size : std::numeric_limits<std::int32_t>::max();
}

FlicFrameOffsets ResolveFlicFrameOffsets(const std::uint8_t* file, std::int32_t size,
                                         std::int32_t storedFirst, std::int32_t storedSecond) {
  FlicFrameOffsets offsets{storedFirst != 0 ? storedFirst : FlicHeaderSize, storedSecond};
  if (storedSecond != 0) return offsets;
  offsets.second = offsets.first;
  FlicFrameHeader frame;
  if (!ReadFrameHeader(file, size, offsets.first, frame)) return offsets;
  const std::int64_t after = std::int64_t{offsets.first} + frame.size;
  if (frame.size >= FlicFrameHeaderSize && after < size) {
    offsets.second = static_cast<std::int32_t>(after);
  }
  return offsets;
}

std::int32_t CountFlicFrameRecords(const std::uint8_t* file, std::int32_t size,
                                   std::int32_t first) {
  std::int32_t records = 0;
  FlicFrameHeader frame;
  for (std::int64_t at = first; ReadFrameHeader(file, size, at, frame); at += frame.size) {
    ++records;
    if (frame.size < FlicFrameHeaderSize) break;
  }
  return records;
}

const char* LayoutName(std::uint16_t magic) {
  if (magic == FliMagic) return "FLI";
  if (magic == FlcMagic) return "FLC";
  return "unknown";
}

std::string ChunkTypeName(std::uint16_t type) {
  switch (type) {
    case FlicChunk::Color256: return "COLOR_256";
    case FlicChunk::DeltaFlc: return "DELTA_FLC";
    case FlicChunk::Color64: return "COLOR_64";
    case FlicChunk::DeltaFli: return "DELTA_FLI";
    case FlicChunk::Black: return "BLACK";
    case FlicChunk::ByteRun: return "BYTE_RUN";
    case FlicChunk::FliCopy: return "FLI_COPY";
    case FlicChunk::PStamp: return "PSTAMP";
    default: return "type " + std::to_string(type);
  }
}

}  // namespace zoetra::flic
