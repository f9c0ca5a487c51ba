// Full-frame chunks: BYTE_RUN (every line run-length coded) and FLI_COPY
// (the picture as it stands), drawn from the top line down.
//
// Damage: data that ends before the picture is covered stops the decoder at
// once with ErrorCode 772; a run whose bytes are not all there writes
// nothing, and everything drawn before it stays. Runs past the line's end
// are clipped but their bytes are still consumed.
#include "Zoetra/BufferReader.h"
#include "Zoetra/ChunkGrammar.h"
#include "Zoetra/PixelTarget.h"
#include "Zoetra/Zoetra.h"

using namespace zoetra::detail;

namespace {

struct TDrawLines : TDrawSink {
  using TDrawSink::TDrawSink;
  using TDrawSink::Line;
  void Line(std::int32_t y, const std::uint8_t* bytes) { Line(y).Literal(0, bytes, Width()); }
};

}  // namespace

void TZoetra::DecodeBRUNChunk() {
  LineCount = FlicHeight;
  TBufferReader in(FileData(), FileBufferSize, ChunkDataOffset);
  TPixelTarget target(*this);
  TDrawSink draw(target, FlicHeight);
  const TGrammarEnd end = ReadByteRunChunk(in, FlicWidth, LineCount, draw);
  ByteCursor = in.Cursor();
  if (end == TGrammarEnd::DataEnds) ErrorCode = ZoetraError::Damaged;
}

void TZoetra::DecodeCopyChunk() {
  TBufferReader in(FileData(), FileBufferSize, ChunkDataOffset);
  TPixelTarget target(*this);
  TDrawLines draw(target, FlicHeight);
  const TGrammarEnd end = ReadFliCopyChunk(in, FlicWidth, FlicHeight, draw);
  ByteCursor = in.Cursor();
  if (end == TGrammarEnd::DataEnds) ErrorCode = ZoetraError::Damaged;
}
