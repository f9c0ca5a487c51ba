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
  TDrawDelta(TPixelTarget& target, std::int32_t flicHeight, std::int32_t& lineCount,
             std::uint16_t& linePackets, TPacketLine::Buffer& buffer)
      : TDrawSink(target, flicHeight),
        buffer_(buffer),
        lineCount_(lineCount),
        linePackets_(linePackets),
        packets_(linePackets) {}
  ~TDrawDelta() { linePackets_ = packets_; }
  TDrawDelta(const TDrawDelta&) = delete;
  TDrawDelta& operator=(const TDrawDelta&) = delete;

  bool Lines(std::uint16_t /*first*/, std::uint16_t count) {
    lineCount_ = count;
    return true;
  }
  void Lines(std::uint16_t count) { lineCount_ = count; }
  TLine Line(std::int32_t y, std::int32_t packets) {
    packets_ = static_cast<std::uint16_t>(packets);
    return TDrawSink::Line(y);
  }

  // Lines of many packets go through the line buffer; a few packets cost
  // less drawn one by one, where the branches on them are predicted.
  std::optional<TPacketLine> WholeLine(TLine line, std::int32_t packets) {
    if (packets < kWholeLinePackets || line.width <= 0) return std::nullopt;
    return TPacketLine(line, buffer_);
  }

 private:
  static constexpr std::int32_t kWholeLinePackets = 64;
  TPacketLine::Buffer& buffer_;
  std::int32_t& lineCount_;
  // The last line's packet count, for the player once the chunk is read.
  std::uint16_t& linePackets_;
  std::uint16_t packets_;
};

// DELTA_FLC's last pixel of an odd-width line.
struct TDrawDeltaFlc : TDrawDelta {
  TDrawDeltaFlc(TPixelTarget& target, std::int32_t& lineCount, std::uint16_t& linePackets,
                TPacketLine::Buffer& buffer, std::int32_t flicWidth, std::int32_t flicHeight)
      : TDrawDelta(target, flicHeight, lineCount, linePackets, buffer), lastX_(flicWidth - 1) {}

  // After the line's packets. A row is as wide as the writable area, or
  // (outside it) 0.
  void LastPixel(const TLine& line, std::uint8_t value) const {
    if (lastX_ >= 0 && lastX_ < line.width) line.pixels[lastX_] = value;
  }

 private:
  std::int32_t lastX_;
};

}  // namespace

void TZoetra::DecodeLCChunk() {
  LineCount = 0;
  TBufferReader in(FileData(), FileBufferSize, ChunkDataOffset);
  TPixelTarget target(*this);
  TPacketLine::Buffer buffer;
  TDrawDelta draw(target, FlicHeight, LineCount, LinePackets, buffer);
  const TGrammarEnd end = ReadDeltaFliChunk(in, FlicHeight, draw);
  ByteCursor = in.Cursor();
  if (end == TGrammarEnd::DataEnds) ErrorCode = ZoetraError::Damaged;
}

void TZoetra::DecodeSS2Chunk() {
  LineCount = 0;
  TBufferReader in(FileData(), FileBufferSize, ChunkDataOffset);
  TPixelTarget target(*this);
  TPacketLine::Buffer buffer;
  TDrawDeltaFlc draw(target, LineCount, LinePackets, buffer, FlicWidth, FlicHeight);
  const TGrammarEnd end = ReadDeltaFlcChunk(in, FlicHeight, draw);
  WordCursor = in.Cursor();
  if (end == TGrammarEnd::DataEnds) ErrorCode = ZoetraError::Damaged;
}
