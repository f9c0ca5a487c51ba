// Delta chunks: DELTA_FLI (byte packets, one block of consecutive lines)
// and DELTA_FLC (word packets, line skips and a last-pixel opcode for odd
// widths), applied to the picture the previous frame left.
//
// Damage: data that ends before the counts are satisfied stops the decoder
// at once with ErrorCode 772; a packet whose bytes are not all there writes
// nothing, and everything drawn before it stays. Packets past the line's
// end are clipped, their bytes still consumed. A line that falls outside
// the picture (a first line or a line skip past the bottom) ends the chunk
// without an error code: nothing after it could land in the picture.
#include "Zoetra/BufferReader.h"
#include "Zoetra/PixelTarget.h"
#include "Zoetra/Zoetra.h"

using namespace zoetra::detail;

namespace {

// DELTA_FLI packets: column skip, then a signed count; positive counts are
// literals, negative ones runs of one byte.
bool DecodeBytePackets(TBufferReader& in, const TPixelTarget::Row& row,
                       std::uint16_t packets) {
  std::int32_t x = 0;
  for (std::int32_t p = 0; p < packets; ++p) {
    const std::uint8_t* header = in.Bytes(2);
    if (header == nullptr) return false;
    x += header[0];
    const std::int32_t count = static_cast<std::int8_t>(header[1]);
    if (count > 0) {
      const std::uint8_t* literal = in.Bytes(count);
      if (literal == nullptr) return false;
      row.Copy(x, literal, count);
      x += count;
    } else if (count < 0) {
      std::uint8_t value = 0;
      if (!in.Byte(value)) return false;
      row.Fill(x, value, -count);
      x -= count;
    }
  }
  return true;
}

// DELTA_FLC packets: as DELTA_FLI, but counts are in words (pixel pairs,
// low byte on the left) and positive counts are the literals.
bool DecodeWordPackets(TBufferReader& in, const TPixelTarget::Row& row,
                       std::uint16_t packets) {
  std::int32_t x = 0;
  for (std::int32_t p = 0; p < packets; ++p) {
    const std::uint8_t* header = in.Bytes(2);
    if (header == nullptr) return false;
    x += header[0];
    const std::int32_t count = static_cast<std::int8_t>(header[1]);
    if (count > 0) {
      const std::uint8_t* literal = in.Bytes(2 * count);
      if (literal == nullptr) return false;
      row.Copy(x, literal, 2 * count);
      x += 2 * count;
    } else if (count < 0) {
      const std::uint8_t* pair = in.Bytes(2);
      if (pair == nullptr) return false;
      row.FillPairs(x, pair[0], pair[1], -count);
      x -= 2 * count;
    }
  }
  return true;
}

constexpr std::uint16_t kPacketCountBit = 0x8000;  // clear: a packet count
constexpr std::uint16_t kLineSkipBit = 0x4000;     // set: a line skip

}  // namespace

void TZoetra::DecodeLCChunk() {
  std::int32_t cursor = ChunkDataOffset;
  TBufferReader in(FileData(), FileBufferSize, cursor);
  std::uint16_t firstLine = 0;
  std::uint16_t lineCount = 0;
  bool intact = in.Word(firstLine) && in.Word(lineCount);
  LineCount = lineCount;
  const TPixelTarget target(*this);
  std::int32_t row = FlicHeight - 1 - firstLine;
  for (std::int32_t i = 0; intact && i < LineCount && row >= 0; ++i, --row) {
    std::uint8_t packets = 0;
    intact = in.Byte(packets);
    if (!intact) break;
    LinePackets = packets;
    intact = DecodeBytePackets(in, target.SurfaceRow(row), LinePackets);
  }
  ByteCursor = cursor;
  if (!intact) ErrorCode = ZoetraError::Damaged;
}

void TZoetra::DecodeSS2Chunk() {
  std::int32_t cursor = ChunkDataOffset;
  TBufferReader in(FileData(), FileBufferSize, cursor);
  std::uint16_t lineCount = 0;
  bool intact = in.Word(lineCount);
  LineCount = lineCount;
  const TPixelTarget target(*this);
  const std::int32_t lastX = FlicWidth - 1;
  const bool lastXWritable = lastX >= 0 && lastX < target.Width();
  std::int32_t row = FlicHeight - 1;
  for (std::int32_t i = 0; intact && i < LineCount && row >= 0; ++i, --row) {
    // Opcodes up to the packet count: line skips move the row first, a
    // last-pixel value (the latest one counts) belongs to this line.
    std::int32_t lastPixel = -1;
    std::uint16_t word = 0;
    while ((intact = in.Word(word)) && (word & kPacketCountBit)) {
      if (word & kLineSkipBit) {
        row += static_cast<std::int16_t>(word);
        if (row < 0) break;
      } else {
        lastPixel = word & 0xFF;
      }
    }
    if (!intact || row < 0) break;
    LinePackets = word;
    const TPixelTarget::Row pixels = target.SurfaceRow(row);
    intact = DecodeWordPackets(in, pixels, LinePackets);
    if (intact && lastPixel >= 0 && lastXWritable && pixels.width > 0)
      Surface->SetPixel(lastX, row, static_cast<std::uint8_t>(lastPixel));
  }
  WordCursor = cursor;
  if (!intact) ErrorCode = ZoetraError::Damaged;
}
