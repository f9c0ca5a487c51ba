// The chunk decoders and the frame walk of FlicDecoder.
#include "flic/Decode.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "flic/ChunkParts.h"

namespace zoetra::flic {
namespace {

// File positions are held as 32-bit values, so this is also the largest file size the decoder
// takes. Sums of an offset and a size are made in 64 bits first and brought back into range
// afterwards.
constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int32_t>::max();

// Saturates instead of wrapping round: 2147483640 + 16 becomes 2147483647, not a negative offset.
// As size_ is at most that same value, a sum clamped at the top lies at or past the file's end.
std::int32_t ClampOffset(std::int64_t offset) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(offset, std::numeric_limits<std::int32_t>::min(), kMaxOffset));
}

// The delta sinks: lines of many packets go through the line buffer; a
// few packets cost less drawn one by one, where the branches on them are
// predicted.
struct TDrawDelta : TDrawSink {
  // The view may be smaller than the header's picture, so the header's width and height are passed
  // beside it. The buffer is held by reference and must outlive the sink, which is why the chunk
  // decoders declare it first.
  TDrawDelta(const PictureView& view, LineRange& drawn, TPacketLine::Buffer& buffer,
             FlicGeometry geometry)
      : TDrawSink(view, drawn, geometry.width), buffer_(buffer), flicHeight_(geometry.height) {}

  // Judges the block against the header's height, not the view's: at height 200, first 190 with
  // count 10 fits, while count 11 is marked as clipped. Both words promote to int, so the sum
  // cannot wrap. Returning true lets the grammar go on, so the lines that do fit are still drawn.
  bool Lines(std::uint16_t first, std::uint16_t count) {
    if (count != 0 && first + count > flicHeight_) Clip();
    return true;
  }
  void Lines(std::uint16_t /*count*/) {}
  TLine Line(std::int32_t y, std::int32_t /*packets*/) { return TDrawSink::Line(y); }

  // Gives a buffered line from 64 packets up; nullopt leaves the packets to be drawn straight into
  // the row. A row outside the writable area has width 0 and gets no buffer, however many packets
  // it has.
  std::optional<TPacketLine> WholeLine(TLine line, std::int32_t packets) {
    if (packets < kWholeLinePackets || line.width <= 0) return std::nullopt;
    return TPacketLine(line, buffer_);
  }

 private:
  static constexpr std::int32_t kWholeLinePackets = 64;
  TPacketLine::Buffer& buffer_;
  std::int32_t flicHeight_;
};

// DELTA_FLC's last pixel of an odd-width line.
struct TDrawDeltaFlc : TDrawDelta {
  TDrawDeltaFlc(const PictureView& view, LineRange& drawn, TPacketLine::Buffer& buffer,
                FlicGeometry geometry)
      : TDrawDelta(view, drawn, buffer, geometry), lastX_(geometry.width - 1) {}

  // After the line's packets. A row is as wide as the writable area, or
  // (outside it) 0.
  void LastPixel(const TLine& line, std::uint8_t value) const {
    // lastX_ comes from the header's width: for a picture 321 wide it is 320, which a view 320
    // wide does not hold, so the pixel is dropped there. The lower bound covers a header width of
    // 0, where lastX_ is -1.
    if (lastX_ >= 0 && lastX_ < line.width) line.pixels[lastX_] = value;
  }

 private:
  std::int32_t lastX_;
};

// Writes the colours; COLOR_64 components are shifted left by 2 (63 ->
// 252) and cut to 8 bits.
struct TStoreColours {
  Palette& palette;
  int shift;
  bool clipped = false;

  void Packets(std::uint16_t) {}
  void Packet(std::uint16_t, std::uint16_t) {}
  bool PastLastEntry() {  // the colours that fit still land
    clipped = true;
    return true;
  }
  // Writes without a range check of its own: index + n must stay within the palette, which the
  // grammar sees to by way of PastLastEntry. With shift 2 a component of 64 gives 256, which the
  // cast cuts to 0.
  void Colours(std::int32_t index, const std::uint8_t* rgb, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i, rgb += 3) {
      palette[static_cast<std::size_t>(index + i)] = {static_cast<std::uint8_t>(rgb[0] << shift),
                                                      static_cast<std::uint8_t>(rgb[1] << shift),
                                                      static_cast<std::uint8_t>(rgb[2] << shift)};
    }
  }
};

// Both colour chunks share one layout and differ in shift alone: 0 for 8-bit components, 2 for
// 6-bit ones. Colours past the last entry raise no issue and are told through read, so a caller
// that passes null does not learn of them.
FlicIssue DecodePaletteChunk(const std::uint8_t* data, std::int64_t size, Palette& palette,
                             int shift, FlicChunkRead* read) {
  TBufferReader in(data, size);
  TStoreColours store{palette, shift};
  const FlicIssue issue = IssueOf(ReadPaletteChunk(in, store));
  Tell(read, data, in, store.clipped);
  return issue;
}

}  // namespace

// The grammar counts lines and pixels by the header's size while the sink draws into the clipped
// view. A smaller view therefore changes what is drawn, not how the bytes are parsed.
FlicIssue DecodeBRUNChunk(const std::uint8_t* data, std::int64_t size, FlicGeometry geometry,
                          const PictureView& picture, LineRange& drawn, FlicChunkRead* read) {
  TBufferReader in(data, size);
  TDrawSink draw(Clipped(picture, geometry), drawn, geometry.width);
  const FlicIssue issue = IssueOf(ReadByteRunChunk(in, geometry.width, geometry.height, draw));
  Tell(read, data, in, draw.Clipped());
  return issue;
}

FlicIssue DecodeCopyChunk(const std::uint8_t* data, std::int64_t size, FlicGeometry geometry,
                          const PictureView& picture, LineRange& drawn, FlicChunkRead* read) {
  TBufferReader in(data, size);
  TDrawLines draw(Clipped(picture, geometry), drawn, geometry.width);
  const FlicIssue issue = IssueOf(ReadFliCopyChunk(in, geometry.width, geometry.height, draw));
  Tell(read, data, in, draw.Clipped());
  return issue;
}

FlicIssue DecodeLCChunk(const std::uint8_t* data, std::int64_t size, FlicGeometry geometry,
                        const PictureView& picture, LineRange& drawn, FlicChunkRead* read) {
  TBufferReader in(data, size);
  TPacketLine::Buffer buffer;
  TDrawDelta draw(Clipped(picture, geometry), drawn, buffer, geometry);
  const FlicIssue issue = IssueOf(ReadDeltaFliChunk(in, geometry.height, draw));
  Tell(read, data, in, draw.Clipped());
  return issue;
}

// Needs TDrawDeltaFlc, not TDrawDelta, because this grammar can also set the last pixel of an
// odd-width line, which word packets cannot reach by themselves.
FlicIssue DecodeSS2Chunk(const std::uint8_t* data, std::int64_t size, FlicGeometry geometry,
                         const PictureView& picture, LineRange& drawn, FlicChunkRead* read) {
  TBufferReader in(data, size);
  TPacketLine::Buffer buffer;
  TDrawDeltaFlc draw(Clipped(picture, geometry), drawn, buffer, geometry);
  const FlicIssue issue = IssueOf(ReadDeltaFlcChunk(in, geometry.height, draw));
  Tell(read, data, in, draw.Clipped());
  return issue;
}

FlicIssue DecodePalette256(const std::uint8_t* data, std::int64_t size, Palette& palette,
                           FlicChunkRead* read) {
  return DecodePaletteChunk(data, size, palette, 0, read);
}

FlicIssue DecodePalette(const std::uint8_t* data, std::int64_t size, Palette& palette,
                        FlicChunkRead* read) {
  return DecodePaletteChunk(data, size, palette, 2, read);
}

void ClearPicture(const PictureView& picture, const LineRange& lines) { ClearLines(picture, lines); }

// Each initializer uses members set before it, so the declaration order in the class matters:
// file_, size_, header_, offsets_, then the two values drawn from the header. A null file or a
// size of 0 or less becomes a null file_ with size_ 0, so later bounds checks against size_ cover
// that case too.
FlicDecoder::FlicDecoder(const std::uint8_t* file, std::int64_t size)
    : file_(size > 0 ? file : nullptr),
      size_(file_ ? static_cast<std::int32_t>(std::min<std::int64_t>(size, kMaxOffset)) : 0),
      header_(ReadFlicHeader(file_, static_cast<std::size_t>(size_))),
      offsets_(ResolveFlicFrameOffsets(file_, size_, header_)),
      sixBitColour256_(header_.headerSize == FlicShortHeaderSize),
      shortCopySize_(AnimatorCopySize(header_)) {}

// None returns early, so a chunk that decodes well does not wipe out an issue an earlier chunk
// left in frame_. last_ is reset by each step, whereas frame_.issue and frame_.damaged last until
// the next frame begins.
void FlicDecoder::Meet(FlicIssue issue) {
  if (issue == FlicIssue::None) return;
  last_ = issue;
  frame_.issue = issue;
  frame_.damaged = true;
}

// A chunk whose data ran on past its own bytes, or that drew past the
// picture's edges.
void FlicDecoder::Read(const FlicChunkRead& read) {
  // A chunk at 100 of size 20 has its data at 106 and its end at 120: 14 bytes used fit, 15 mark
  // the frame damaged. The issue is left alone, since the chunk was still drawn.
  if (read.clipped || chunkData_ + read.used > chunkEnd_) frame_.damaged = true;
}

// The two ranges live for different times: dirty_ gathers lines across frames until a clear,
// frame_.lines starts afresh with each frame.
void FlicDecoder::Drew(const LineRange& lines) {
  dirty_.Take(lines);
  frame_.lines.Take(lines);
}

// Sets up all that TakeNextChunk needs and settles where the following frame lies before any chunk
// is read. Chunk sizes, however wrong, therefore cannot shift the next frame.
void FlicDecoder::GetNextFrameHeader() {
  last_ = FlicIssue::None;
  firstFrame_ = beforeFirst_;
  beforeFirst_ = false;
  const std::int32_t at = firstFrame_ ? offsets_.first : next_;
  FlicFrameHeader header;  // size 0, no chunks, when it is not in the file
  ReadFrameHeader(file_, size_, at, header);
  // Field by field: a whole new FlicFrameInfo is made on the stack and
  // copied, a cost every frame pays.
  frame_.offset = at;
  frame_.lines = {};
  frame_.paletteChanged = false;
  frame_.issue = FlicIssue::None;
  frame_.damaged = false;
  frame_.type = header.type;
  frame_.delay = header.delay;
  frame_.width = header.width;
  frame_.height = header.height;
  chunksLeft_ = header.chunks;
  nextChunk_ = ClampOffset(std::int64_t{at} + FlicFrameHeaderSize);
  // A header that could not be read leaves size 0 and lands here too. Such a size would give no
  // usable step forward, so the walk returns to the second frame; ring stays false because the
  // file's end was not reached.
  if (header.size < FlicFrameHeaderSize) {
    Meet(FlicIssue::Damaged);
    chunksLeft_ = 0;
    next_ = offsets_.second;
    frame_.wraps = true;
    frame_.ring = false;
    return;
  }
  // The records after it that are no frames are passed over now: a file
  // whose last frame is followed by some still ends at that frame.
  std::int64_t after = std::int64_t{at} + header.size;
  // Mostly a frame follows, told by its type word: only the rest walks.
  if (after + FlicFrameHeaderSize > size_ || !IsFrameRecord(LoadWord(file_ + after + 4))) [[unlikely]] {
    after = SkipOtherRecords(file_, size_, after);
  }
  // With a record at 1000 of size 500 in a file of 1500 bytes, after is 1500 and the walk wraps. A
  // size of 600 claims more than the file has and wraps as well.
  frame_.wraps = frame_.ring = after >= size_;
  // Short of the end, it is an offset in the file.
  next_ = frame_.wraps ? offsets_.second : static_cast<std::int32_t>(after);
}

// The steps, inlined into DecodeFrame's loop: a frame of small deltas
// costs little more than its packets.
#define ZOETRA_FLIC_INLINE inline __attribute__((always_inline))

ZOETRA_FLIC_INLINE bool FlicDecoder::TakeNextChunk() {
  last_ = FlicIssue::None;
  if (chunksLeft_ <= 0) return false;
  --chunksLeft_;
  // The size is looked at only once the header has been read. A size below the header's own 6
  // bytes is refused because the next header would overlap this one, and at 0 the walk would stay
  // on the same bytes; a size of exactly 6 is a chunk without data.
  if (!ReadChunkHeader(file_, size_, nextChunk_, chunk_) ||
      chunk_.size < FlicChunkHeaderSize) {
    Meet(FlicIssue::Damaged);
    chunksLeft_ = 0;
    return false;
  }
  chunkData_ = nextChunk_ + FlicChunkHeaderSize;
  // Animator wrote FLI_COPY's size 4 bytes short of its pixels: the chunk
  // is the pixels all the same, and the next one follows them.
  const std::int32_t size =
      chunk_.size == shortCopySize_ && chunk_.type == FlicChunk::FliCopy ? chunk_.size + 4 : chunk_.size;
  // chunkEnd_ takes the corrected size as well, so Read does not count the last 4 pixels of a
  // short FLI_COPY as data running past its chunk.
  nextChunk_ = chunkEnd_ = ClampOffset(std::int64_t{nextChunk_} + size);
  return true;
}

// Hands the decoder all the bytes left in the file, not just the chunk's own, since data may run
// on; Read then compares what was used with chunkEnd_. Lines drawn before damage was met still go
// to Drew, so a later BLACK clears them.
template <auto Decode>
void FlicDecoder::ApplyImage(const PictureView& picture) {
  LineRange drawn;
  FlicChunkRead read;
  Meet(Decode(file_ + chunkData_, size_ - chunkData_, {header_.width, header_.height}, picture,
              drawn, &read));
  Read(read);
  Drew(drawn);
}

// BLACK clears only what was drawn since the last clear: a file of many
// BLACK chunks costs no more than its bytes.
void FlicDecoder::Clear(const PictureView& picture) {
  // The cleared lines count as changed by this frame, so they join frame_.lines before dirty_ is
  // emptied.
  if (picture.Holds() && !dirty_.Empty()) {
    ClearPicture(picture, dirty_);
    frame_.lines.Take(dirty_);
  }
  dirty_ = {};
}

ZOETRA_FLIC_INLINE void FlicDecoder::Apply(const PictureView& picture) {
  last_ = FlicIssue::None;
  switch (chunk_.type) {
    case FlicChunk::Color256:
    case FlicChunk::Color64: {
      const std::uint8_t* data = file_ + chunkData_;
      const std::int64_t size = size_ - chunkData_;
      FlicChunkRead read;
      // In a file with six-bit colours, COLOR_256 goes the same way as COLOR_64: a stored 63
      // becomes 252 instead of staying a dark 63.
      Meet(chunk_.type == FlicChunk::Color256 && !sixBitColour256_
               ? DecodePalette256(data, size, palette_, &read)
               : DecodePalette(data, size, palette_, &read));
      Read(read);
      // Set even when the chunk was damaged, as the colours read before the damage are already in
      // the palette.
      frame_.paletteChanged = true;
      return;
    }
    // Nothing lies under frame 1 for a delta to change.
    case FlicChunk::DeltaFlc:
      if (firstFrame_) return Meet(FlicIssue::NotRendered);
      return ApplyImage<DecodeSS2Chunk>(picture);
    case FlicChunk::DeltaFli:
      if (firstFrame_) return Meet(FlicIssue::NotRendered);
      return ApplyImage<DecodeLCChunk>(picture);
    case FlicChunk::LinearDelta:
      if (firstFrame_) return Meet(FlicIssue::NotRendered);
      return ApplyImage<DecodeLinearDeltaChunk>(picture);
    case FlicChunk::Black:
      return Clear(picture);
    case FlicChunk::ByteRun:
      return ApplyImage<DecodeBRUNChunk>(picture);
    case FlicChunk::FliCopy:
      return ApplyImage<DecodeCopyChunk>(picture);
    case FlicChunk::PStamp:
      return;
    default:
      return Meet(firstFrame_ ? FlicIssue::UnknownInFirstFrame : FlicIssue::NotRendered);
  }
}

void FlicDecoder::Clear(const RgbPictureView& picture) {
  if (picture.Holds() && !dirty_.Empty()) {
    ClearPicture(picture, dirty_);
    frame_.lines.Take(dirty_);
  }
  dirty_ = {};
}

// The counterpart of Apply for hi-colour files. Chunks without meaning here return with no issue,
// so they do not mark the frame as damaged. The two delta types are refused in frame 1 and
// otherwise fall through to the shared decoder, which picks the layout from the chunk type.
void FlicDecoder::ApplyTrueColour(const RgbPictureView& picture) {
  last_ = FlicIssue::None;
  switch (chunk_.type) {
    case FlicChunk::Color256:
    case FlicChunk::Color64:
    case FlicChunk::DeltaFli:
    case FlicChunk::PStamp:
      return;
    case FlicChunk::Black:
      return Clear(picture);
    case FlicChunk::DeltaFlc:
    case FlicChunk::DtaLc:
      if (firstFrame_) return Meet(FlicIssue::NotRendered);
      [[fallthrough]];
    case FlicChunk::ByteRun:
    case FlicChunk::FliCopy:
    case FlicChunk::DtaBrun:
    case FlicChunk::DtaCopy: {
      LineRange drawn;
      FlicChunkRead read;
      Meet(DecodeTrueColourChunk(chunk_.type, header_.pixels, file_ + chunkData_, size_ - chunkData_,
                                 {header_.width, header_.height}, picture, drawn, &read));
      Read(read);
      Drew(drawn);
      return;
    }
    default:
      return Meet(firstFrame_ ? FlicIssue::UnknownInFirstFrame : FlicIssue::NotRendered);
  }
}

bool FlicDecoder::GetNextChunk() { return TakeNextChunk(); }

void FlicDecoder::ApplyChunk(const PictureView& picture) {
  // An index picture cannot take true colours, so an empty view stands in: the chunk is still
  // parsed and its issues met, but no pixel is drawn. The other overload does the reverse.
  if (TrueColour()) [[unlikely]] return ApplyTrueColour({});
  Apply(picture);
}

void FlicDecoder::ApplyChunk(const RgbPictureView& picture) {
  if (!TrueColour()) return Apply({});
  ApplyTrueColour(picture);
}

// The two overloads hand over to each other on opposite tests of TrueColour, so the handover
// happens at most once. The result refers to frame_, which the next frame overwrites; copy it to
// keep it.
const FlicFrameInfo& FlicDecoder::DecodeFrame(const PictureView& picture) {
  if (TrueColour()) [[unlikely]] return DecodeFrame(RgbPictureView{});
  GetNextFrameHeader();
  while (TakeNextChunk()) Apply(picture);
  return frame_;
}

const FlicFrameInfo& FlicDecoder::DecodeFrame(const RgbPictureView& picture) {
  if (!TrueColour()) return DecodeFrame(PictureView{});
  GetNextFrameHeader();
  while (TakeNextChunk()) ApplyTrueColour(picture);
  return frame_;
}

// Can only shrink the file; a negative size counts as 0. Dropping the remaining chunks makes
// GetNextChunk return false, and the frame is marked damaged even if the size is no smaller. A
// next_ now past the end is caught when the next frame header is read.
void FlicDecoder::Cut(std::int64_t size) {
  if (size < size_) size_ = static_cast<std::int32_t>(std::max<std::int64_t>(size, 0));
  chunksLeft_ = 0;
  Meet(FlicIssue::Damaged);
}

// Clear has to come first: it needs dirty_ and adds to frame_.lines, which the reset of frame_
// then discards. next_ needs no reset, because beforeFirst_ makes the walk start from
// offsets_.first.
void FlicDecoder::Rewind(const RgbPictureView& picture) {
  Clear(picture);
  beforeFirst_ = true;
  frame_ = {};
  last_ = FlicIssue::None;
  chunksLeft_ = 0;
}

void FlicDecoder::Rewind(const PictureView& picture) {
  Clear(picture);
  beforeFirst_ = true;
  frame_ = {};
  last_ = FlicIssue::None;
  chunksLeft_ = 0;
}

// The place is one after a finished frame, so no chunks are left and the next header is read at
// place.next. Without clearing beforeFirst_, a decoder just built or rewound would start at frame
// 1 instead.
void FlicDecoder::SetPlace(const Place& place) {
  beforeFirst_ = false;
  firstFrame_ = false;
  chunksLeft_ = 0;
  next_ = place.next;
  dirty_ = place.dirty;
  frame_ = place.frame;
  last_ = place.last;
}

namespace {

// A picture of width x height held in image (an empty one for a view that
// holds nothing).
bool Holds(const Image& image, const PictureView& picture) {
  if (!picture.Holds()) return image.pixels.empty();
  if (image.width != picture.width || image.height != picture.height) return false;
  const std::size_t width = static_cast<std::size_t>(picture.width);
  // Compared row by row because the image's rows are packed at width bytes each, while the view's
  // stride may be larger or negative.
  for (std::int32_t y = 0; y < picture.height; ++y) {
    if (std::memcmp(image.pixels.data() + static_cast<std::size_t>(y) * width, picture.Line(y),
                    width) != 0)
      return false;
  }
  return true;
}

void Keep(Image& image, const PictureView& picture) {
  if (!picture.Holds()) {
    image = {};
    return;
  }
  // Pixel storage is made anew only when the size changes, so keeping a picture at each wrap
  // reuses the same memory.
  if (image.width != picture.width || image.height != picture.height)
    image = Image(picture.width, picture.height);
  const std::size_t width = static_cast<std::size_t>(picture.width);
  for (std::int32_t y = 0; y < picture.height; ++y)
    std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * width, picture.Line(y), width);
}

}  // namespace

void FlicRepeatWatch::Saw(int frame, const FlicFrameInfo& info, const Image& picture,
                          const Palette& colours) {
  // Read only: the view's pixels are not written.
  Image& image = const_cast<Image&>(picture);
  Saw(frame, info, image.View(), colours);
}

void FlicRepeatWatch::Saw(int frame, const FlicFrameInfo& info, const PictureView& picture,
                          const Palette& colours) {
  if (period_ > 0) return;
  // Kept before the test for a wrap, since frame 1 may wrap itself in a file of a single frame.
  if (frame == 1) {
    Keep(first_, picture);
    firstColours_ = colours;
  }
  if (!info.wraps) return;
  const bool backToFirst = frame > 1 && colours == firstColours_ && Holds(first_, picture);
  // The test of lastWrap_ keeps the first wrap from being compared with a picture_ that was never
  // filled. Colours are compared before pixels, so a differing palette spares the walk over the
  // picture.
  if (backToFirst || (lastWrap_ > 0 && colours == colours_ && Holds(picture_, picture))) {
    from_ = frame;
    // With 10 frames and a ring frame, frame 11 shows frame 1 again: the period is 10 and
    // Earlier(12) gives 11 - 10 + 1 = 2. Without a ring the wraps fall at 10 and 19; if those
    // match, the period is 9 and Earlier(20) gives 11.
    period_ = backToFirst ? frame - 1 : frame - lastWrap_;
    picture_ = {};
    first_ = {};
    return;
  }
  lastWrap_ = frame;
  Keep(picture_, picture);
  colours_ = colours;
}

// Compares wraps with each other and keeps no frame 1, and there are no colours to match. With 10
// frames and a ring, wraps at 11 and 21 give period 10, so frame 22 is frame 12.
void FlicRepeatWatch::Saw(int frame, const FlicFrameInfo& info, const RgbImage& picture) {
  if (period_ > 0 || !info.wraps) return;
  if (lastWrap_ > 0 && picture == rgbPicture_) {
    from_ = frame;
    period_ = frame - lastWrap_;
    rgbPicture_ = {};
    return;
  }
  lastWrap_ = frame;
  rgbPicture_ = picture;
}

}  // namespace zoetra::flic
