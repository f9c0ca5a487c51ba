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

#include "Zoetra/BufferReader.h"
#include "Zoetra/Zoetra.h"

using namespace zoetra::detail;

namespace {

constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int32_t>::max();

std::int32_t ClampOffset(std::int64_t offset) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      offset, std::numeric_limits<std::int32_t>::min(), kMaxOffset));
}

}  // namespace

void TZoetra::GetFlicHeader() {
  TSmartFileStream& stream = *HeaderStream;
  stream.SetPosition(FlicHeaderField::Size);
  FlicSize = stream.ReadInteger();
  stream.SetPosition(FlicHeaderField::Magic);
  FlicMagic = stream.ReadWord();
  stream.SetPosition(FlicHeaderField::Frames);
  FlicFrames = stream.ReadWord();
  stream.SetPosition(FlicHeaderField::Width);
  FlicWidth = stream.ReadWord();
  stream.SetPosition(FlicHeaderField::Height);
  FlicHeight = stream.ReadWord();
  stream.SetPosition(FlicHeaderField::Depth);
  FlicDepth = stream.ReadWord();
  stream.SetPosition(FlicHeaderField::Speed);
  DesignSpeed = stream.ReadInteger();
  stream.SetPosition(FlicHeaderField::FirstFrame);
  FirstFrameOffset = stream.ReadInteger();
  stream.SetPosition(FlicHeaderField::SecondFrame);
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
  FrameSize = LoadInteger(header);
  FrameChunks = LoadWord(header + 6);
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
  ChunkSize = LoadInteger(header);
  ChunkType = LoadWord(header + 4);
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
  const std::int64_t first = offsets.first;
  if (file == nullptr || first < 0 || first + FlicFrameHeaderSize > fileSize) {
    return offsets;
  }
  const std::int32_t size = LoadInteger(file + first);
  const std::int64_t after = first + size;
  if (size >= FlicFrameHeaderSize && after < fileSize) {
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
