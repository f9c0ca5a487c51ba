// The FLIC header, and moving through the frame records and chunks of the
// file in memory.
//
// Offsets come from the file and are trusted for nothing: every header read
// lies inside the bytes the file really has. A frame header that does not
// fit, or a frame size below 16, gives a frame without chunks and sends the
// walk to the second frame; a chunk header that does not fit, or a chunk
// size below 6, ends the frame's chunk walk. Both set ErrorCode 772 and
// never leave the walk on the same bytes within one frame.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "Zoetra/FlicLayout.h"
#include "Zoetra/Zoetra.h"

using namespace zoetra::detail;

namespace {

constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int32_t>::max();

std::int32_t ClampOffset(std::int64_t offset) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      offset, std::numeric_limits<std::int32_t>::min(), kMaxOffset));
}

}  // namespace

namespace {

// The header's positioned reads, through the stream on the file.
struct THeaderStream {
  TSmartFileStream& stream;
  std::int32_t Integer(int at) {
    stream.SetPosition(at);
    return stream.ReadInteger();
  }
  std::uint16_t Word(int at) {
    stream.SetPosition(at);
    return stream.ReadWord();
  }
};

}  // namespace

void TZoetra::GetFlicHeader() {
  THeaderStream source{*HeaderStream};
  const TFlicHeader header = ReadFlicHeader(source);
  FlicSize = header.size;
  FlicMagic = header.magic;
  FlicFrames = header.frames;
  FlicWidth = header.width;
  FlicHeight = header.height;
  FlicDepth = header.depth;
  DesignSpeed = header.speed;
  FirstFrameOffset = header.frame1Offset;
  SecondFrameOffset = header.frame2Offset;
}

void TZoetra::GetFrameHeader(std::int32_t offset) {
  TFrameHeader frame;
  ReadFrameHeader(FileBuffer.get(), FileBufferSize, offset, frame);
  FrameSize = frame.size;
  FrameChunks = frame.chunks;
}

void TZoetra::GetNextFrameHeader() {
  GetFrameHeader(NextFrameOffset);
  NextChunkOffset = ClampOffset(std::int64_t{NextFrameOffset} + FlicFrameHeaderSize);
  if (FrameSize < FlicFrameHeaderSize) {
    ErrorCode = ZoetraError::Damaged;
    FrameChunks = 0;
    NextFrameOffset = SecondFrameOffset;
    return;
  }
  const std::int64_t next = std::int64_t{NextFrameOffset} + FrameSize;
  NextFrameOffset = next >= FileBufferSize ? SecondFrameOffset : ClampOffset(next);
}

bool TZoetra::GetNextChunk() {
  TChunkHeader chunk;
  if (!ReadChunkHeader(FileBuffer.get(), FileBufferSize, NextChunkOffset, chunk)) {
    ErrorCode = ZoetraError::Damaged;
    return false;
  }
  ChunkDataOffset = NextChunkOffset + FlicChunkHeaderSize;
  ChunkSize = chunk.size;
  ChunkType = chunk.type;
  if (ChunkSize < FlicChunkHeaderSize) {
    ErrorCode = ZoetraError::Damaged;
    return false;
  }
  NextChunkOffset = ClampOffset(std::int64_t{NextChunkOffset} + ChunkSize);
  return true;
}

TFlicFrameOffsets ResolveFlicFrameOffsets(const std::uint8_t* file,
                                          std::int32_t fileSize,
                                          std::int32_t storedFirst,
                                          std::int32_t storedSecond) {
  TFlicFrameOffsets offsets{storedFirst != 0 ? storedFirst : FlicHeaderSize,
                            storedSecond};
  if (storedSecond != 0) return offsets;
  offsets.second = offsets.first;
  TFrameHeader frame;
  if (!ReadFrameHeader(file, fileSize, offsets.first, frame)) return offsets;
  const std::int64_t after = std::int64_t{offsets.first} + frame.size;
  if (frame.size >= FlicFrameHeaderSize && after < fileSize) {
    offsets.second = static_cast<std::int32_t>(after);
  }
  return offsets;
}

void TZoetra::ResolveFrameOffsets() {
  const TFlicFrameOffsets offsets = ResolveFlicFrameOffsets(
      FileBuffer.get(), FileBufferSize, FirstFrameOffset, SecondFrameOffset);
  FirstFrameOffset = offsets.first;
  SecondFrameOffset = offsets.second;
}
