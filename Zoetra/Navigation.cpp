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

#include "Zoetra/Zoetra.h"

namespace {

constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int32_t>::max();

std::int32_t ClampOffset(std::int64_t offset) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      offset, std::numeric_limits<std::int32_t>::min(), kMaxOffset));
}

std::uint16_t Word(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::int32_t Integer(const std::uint8_t* p) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
      (static_cast<std::uint32_t>(p[2]) << 16) |
      (static_cast<std::uint32_t>(p[3]) << 24));
}

}  // namespace

void TZoetra::GetFlicHeader() {
  TSmartFileStream& stream = *HeaderStream;
  stream.SetPosition(0);
  FlicSize = stream.ReadInteger();
  stream.SetPosition(4);
  FlicMagic = stream.ReadWord();
  stream.SetPosition(6);
  FlicFrames = stream.ReadWord();
  stream.SetPosition(8);
  FlicWidth = stream.ReadWord();
  stream.SetPosition(10);
  FlicHeight = stream.ReadWord();
  stream.SetPosition(12);
  FlicDepth = stream.ReadWord();
  stream.SetPosition(16);
  DesignSpeed = stream.ReadInteger();
  stream.SetPosition(80);
  FirstFrameOffset = stream.ReadInteger();
  stream.SetPosition(84);
  SecondFrameOffset = stream.ReadInteger();
}

bool TZoetra::HeaderFits(std::int32_t offset, std::int32_t size) const {
  return FileBuffer && offset >= 0 &&
         static_cast<std::int64_t>(offset) + size <= FileBufferSize;
}

void TZoetra::GetFrameHeader(std::int32_t offset) {
  if (!HeaderFits(offset, FlicFrameHeaderSize)) {
    FrameSize = 0;
    FrameChunks = 0;
    return;
  }
  const std::uint8_t* header = FileBuffer.get() + offset;
  FrameSize = Integer(header);
  FrameChunks = Word(header + 6);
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
  if (!HeaderFits(NextChunkOffset, FlicChunkHeaderSize)) {
    ErrorCode = ZoetraError::Damaged;
    return false;
  }
  const std::uint8_t* header = FileBuffer.get() + NextChunkOffset;
  ChunkDataOffset = NextChunkOffset + FlicChunkHeaderSize;
  ChunkSize = Integer(header);
  ChunkType = Word(header + 4);
  if (ChunkSize < FlicChunkHeaderSize) {
    ErrorCode = ZoetraError::Damaged;
    return false;
  }
  NextChunkOffset = ClampOffset(std::int64_t{NextChunkOffset} + ChunkSize);
  return true;
}

void TZoetra::ResolveFrameOffsets() {
  // The FLI layout keeps 0 at offsets 80 and 84: frame 1 then follows the
  // header, and the second frame follows frame 1.
  if (FirstFrameOffset == 0) FirstFrameOffset = FlicHeaderSize;
  if (SecondFrameOffset != 0) return;
  SecondFrameOffset = FirstFrameOffset;  // frame 1 alone, when nothing follows
  if (!HeaderFits(FirstFrameOffset, FlicFrameHeaderSize)) return;
  const std::int32_t size = Integer(FileBuffer.get() + FirstFrameOffset);
  const std::int64_t after = std::int64_t{FirstFrameOffset} + size;
  if (size >= FlicFrameHeaderSize && after < FileBufferSize) {
    SecondFrameOffset = static_cast<std::int32_t>(after);
  }
}
