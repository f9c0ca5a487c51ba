// Full-frame chunks: BYTE_RUN (every line run-length coded) and FLI_COPY
// (the picture as it stands), drawn from the top line down.
//
// Damage: data that ends before the picture is covered stops the decoder at
// once with ErrorCode 772; a run whose bytes are not all there writes
// nothing, and everything drawn before it stays. Runs past the line's end
// are clipped but their bytes are still consumed.
#include "Zoetra/BufferReader.h"
#include "Zoetra/PixelTarget.h"
#include "Zoetra/Zoetra.h"

using namespace zoetra::detail;

namespace {

// One BYTE_RUN line: the line start byte (never interpreted: lines of more
// than 255 packets are common), then packets until width pixels are
// covered. Negative counts are literals, positive ones runs of one byte.
bool DecodeRunLine(TBufferReader& in, const TPixelTarget::Row& row,
                   std::int32_t width) {
  if (!in.Skip(1)) return false;
  std::int32_t x = 0;
  while (x < width) {
    std::int8_t count = 0;
    if (!in.SignedByte(count)) return false;
    if (count < 0) {
      const std::int32_t n = -count;
      const std::uint8_t* literal = in.Bytes(n);
      if (literal == nullptr) return false;
      row.Copy(x, literal, n);
      x += n;
    } else if (count > 0) {
      std::uint8_t value = 0;
      if (!in.Byte(value)) return false;
      row.Fill(x, value, count);
      x += count;
    }
  }
  return true;
}

}  // namespace

void TZoetra::DecodeBRUNChunk() {
  LineCount = FlicHeight;
  std::int32_t cursor = ChunkDataOffset;
  TBufferReader in(FileData(), FileBufferSize, cursor);
  const TPixelTarget target(*this);
  const std::int32_t top = FlicHeight - 1;
  bool intact = true;
  for (std::int32_t y = 0; y < LineCount && intact; ++y)
    intact = DecodeRunLine(in, target.SurfaceRow(top - y), FlicWidth);
  ByteCursor = cursor;
  if (!intact) ErrorCode = ZoetraError::Damaged;
}

void TZoetra::DecodeCopyChunk() {
  std::int32_t cursor = ChunkDataOffset;
  TBufferReader in(FileData(), FileBufferSize, cursor);
  const TPixelTarget target(*this);
  const std::int32_t width = FlicWidth;
  const std::int32_t top = FlicHeight - 1;
  for (std::int32_t y = 0; y < FlicHeight; ++y) {
    const std::uint8_t* line = in.Bytes(width);
    if (line == nullptr) {
      ErrorCode = ZoetraError::Damaged;
      break;
    }
    target.SurfaceRow(top - y).Copy(0, line, width);
  }
  ByteCursor = cursor;
}
