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
#include <optional>

#include "Zoetra/BufferReader.h"
#include "Zoetra/ChunkGrammar.h"
#include "Zoetra/PixelTarget.h"
#include "Zoetra/Zoetra.h"

using namespace zoetra::detail;

namespace {

// Draws, and keeps the decoders' counts in the player state.
struct TDrawDelta : TDrawSink {
  TDrawDelta(const TPixelTarget& target, std::int32_t flicHeight, std::int32_t& lineCount,
             std::uint16_t& linePackets, TPacketLine::Buffer& buffer)
      : TDrawSink(target, flicHeight),
        buffer_(buffer),
        lineCount_(lineCount),
        linePackets_(linePackets) {}

  bool Lines(std::uint16_t /*first*/, std::uint16_t count) {
    lineCount_ = count;
    return true;
  }
  void Lines(std::uint16_t count) { lineCount_ = count; }
  void Line(std::int32_t y, std::int32_t packets) {
    TDrawSink::Line(y);
    linePackets_ = static_cast<std::uint16_t>(packets);
  }

  // Lines of many packets go through the line buffer; a few packets cost
  // less drawn one by one, where the branches on them are predicted.
  std::optional<TPacketLine> WholeLine(std::int32_t packets) {
    if (packets < kWholeLinePackets || row_.width <= 0) return std::nullopt;
    return TPacketLine(row_, buffer_);
  }

 private:
  static constexpr std::int32_t kWholeLinePackets = 64;
  // Apart from the sink: its address goes to the line's loop, the sink's
  // must not (the rows handed out stay in registers).
  TPacketLine::Buffer& buffer_;
  std::int32_t& lineCount_;
  std::uint16_t& linePackets_;
};

// DELTA_FLC's last pixel of an odd-width line, through the surface.
struct TDrawDeltaFlc : TDrawDelta {
  TDrawDeltaFlc(const TPixelTarget& target, std::int32_t& lineCount, std::uint16_t& linePackets,
                TPacketLine::Buffer& buffer, TFlicSurface& surface, std::int32_t flicWidth,
                std::int32_t flicHeight)
      : TDrawDelta(target, flicHeight, lineCount, linePackets, buffer),
        surface_(surface),
        lastX_(flicWidth - 1),
        lastXWritable_(lastX_ >= 0 && lastX_ < target.Width()) {}

  // After the line's packets: row_ is still this line's row.
  void LastPixel(std::int32_t y, std::uint8_t value) {
    if (lastXWritable_ && row_.width > 0) surface_.SetPixel(lastX_, top_ - y, value);
  }

 private:
  TFlicSurface& surface_;
  std::int32_t lastX_;
  bool lastXWritable_;
};

}  // namespace

void TZoetra::DecodeLCChunk() {
  LineCount = 0;
  // A local cursor: one in the player would be reloaded after every store.
  std::int32_t cursor = ChunkDataOffset;
  TBufferReader in(FileData(), FileBufferSize, cursor);
  const TPixelTarget target(*this);
  TPacketLine::Buffer buffer;
  TDrawDelta draw(target, FlicHeight, LineCount, LinePackets, buffer);
  const TGrammarEnd end = ReadDeltaFliChunk(in, FlicHeight, draw);
  ByteCursor = cursor;
  if (end == TGrammarEnd::DataEnds) ErrorCode = ZoetraError::Damaged;
}

void TZoetra::DecodeSS2Chunk() {
  LineCount = 0;
  // A local cursor: one in the player would be reloaded after every store.
  std::int32_t cursor = ChunkDataOffset;
  TBufferReader in(FileData(), FileBufferSize, cursor);
  const TPixelTarget target(*this);
  TPacketLine::Buffer buffer;
  TDrawDeltaFlc draw(target, LineCount, LinePackets, buffer, *Surface, FlicWidth, FlicHeight);
  const TGrammarEnd end = ReadDeltaFlcChunk(in, FlicHeight, draw);
  WordCursor = cursor;
  if (end == TGrammarEnd::DataEnds) ErrorCode = ZoetraError::Damaged;
}
