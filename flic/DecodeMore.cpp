// The decoders beside the 8-bit ones, in a unit of their own so that the
// 8-bit decoders' unit (and what the compiler inlines there) stays as it
// was: hi-colour chunks, FLI_SBSRSC, and postage stamps.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "flic/ChunkParts.h"
#include "flic/Decode.h"

namespace zoetra::flic {
namespace {

// Chunks are decoded through sinks: a grammar reader walks the bytes and calls the sink, which
// clips, draws and adds the lines it touched to the caller's LineRange. The linear delta and
// hi-colour entry points then hand the reader and the clipped flag to Tell, and turn the grammar's
// end into a FlicIssue. The postage stamp is read from the whole file instead: the chunks of frame
// 1 are searched, the stamp is decoded to indexes, and these become RGB through a six-level colour
// cube or frame 1's own palette.
constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int32_t>::max();

// FLI_SBSRSC's packets, at offsets into the picture taken as one line:
// pixel at lies on line at / width. What would land past the last line is
// clipped (and said).
struct TDrawLinear {
  PictureView view;
  std::int64_t width;
  std::int64_t pixels;  // width x height of the header's picture
  LineRange& drawn;
  bool clipped = false;

  void Put(std::int64_t at, std::uint8_t value) {
    const auto y = static_cast<std::int32_t>(at / width);
    const auto x = static_cast<std::int32_t>(at % width);
    if (x < view.width && y < view.height) view.Line(y)[x] = value;
    drawn.Take(y, y);
  }
  // A packet may run on from one line into the next; only the end of the whole picture stops it.
  // At 320 x 200, ten bytes at 63995 put five pixels.
  void Literal(std::int64_t at, const std::uint8_t* bytes, std::int32_t n) {
    for (std::int32_t i = 0; i < n && at + i < pixels; ++i) Put(at + i, bytes[i]);
  }
  void Run(std::int64_t at, std::uint8_t value, std::int32_t n) {
    for (std::int32_t i = 0; i < n && at + i < pixels; ++i) Put(at + i, value);
  }
  // An offset equal to pixels is a picture filled exactly to its end, so only a larger one counts
  // as clipped.
  bool PacketEnd(std::int64_t at) {
    if (at > pixels) clipped = true;
    return true;
  }
};

}  // namespace

FlicIssue DecodeLinearDeltaChunk(const std::uint8_t* data, std::int64_t size, FlicGeometry geometry,
                                 const PictureView& picture, LineRange& drawn, FlicChunkRead* read) {
  TBufferReader in(data, size);
  const PictureView view = picture.Holds() ? Clipped(picture, geometry) : PictureView{};
  // The width of at least 1 keeps Put's division from a zero divisor. The pixel count uses the
  // real width, in 64 bits, so an empty picture has 0 pixels and draws nothing.
  TDrawLinear draw{view, std::max(geometry.width, 1),
                   std::int64_t{geometry.width} * std::max(geometry.height, 0), drawn};
  const FlicIssue issue = IssueOf(ReadLinearDeltaChunk(in, draw));
  Tell(read, data, in, draw.clipped);
  return issue;
}

namespace {

template <FlicPixels Kind>
FlicIssue DecodeTrueColour(std::uint16_t type, const std::uint8_t* data, std::int64_t size,
                           FlicGeometry geometry, const RgbPictureView& picture,
                           LineRange& drawn, FlicChunkRead* read) {
  constexpr int kBytes = FlicPixelBytes(Kind);
  TBufferReader in(data, size);
  TGrammarEnd end = TGrammarEnd::Done;
  bool clipped = false;
  switch (type) {
    case FlicChunk::DtaBrun: {
      TDrawRgbSink<Kind> draw(picture, drawn, geometry);
      end = ReadByteRunChunk<kBytes>(in, geometry.width, geometry.height, draw);
      // Asked inside the block because the sink goes at its end, which is also when its lines are
      // added to drawn.
      clipped = draw.Clipped();
      break;
    }
    case FlicChunk::DtaCopy:
    case FlicChunk::FliCopy: {
      TDrawRgbSink<Kind> draw(picture, drawn, geometry);
      end = ReadPixelCopyChunk<kBytes>(in, geometry.width, geometry.height, draw);
      clipped = draw.Clipped();
      break;
    }
    case FlicChunk::DtaLc:
    case FlicChunk::DeltaFlc: {
      TDrawRgbSink<Kind> draw(picture, drawn, geometry);
      end = ReadDeltaFlcChunk<kBytes>(in, geometry.height, draw);
      clipped = draw.Clipped();
      break;
    }
    case FlicChunk::ByteRun: {
      // A line of bytes, made once a chunk: the chunk is rare in such files.
      std::vector<std::uint8_t> line(static_cast<std::size_t>(kBytes) *
                                     static_cast<std::size_t>(std::max(geometry.width, 0)));
      // The one line buffer is reused for every line: the sink gathers bytes in it and converts
      // them to pixels at each line's end. It is declared before the sink, so it outlives it.
      TDrawRgbBytes<Kind> draw(picture, drawn, geometry, line.data());
      // The grammar counts bytes here, not pixels: 320 pixels of 24 bits make a line of 960.
      end = ReadByteRunChunk<1>(in, kBytes * geometry.width, geometry.height, draw);
      clipped = draw.Clipped();
      break;
    }
    default:
      // Other chunk types leave the picture, drawn and read untouched.
      return FlicIssue::None;
  }
  Tell(read, data, in, clipped);
  return IssueOf(end);
}

}  // namespace

// Turns the pixel format known at run time into a template argument, so that the pixel size is a
// constant in the loops. Indexed8 draws nothing and gives no issue.
FlicIssue DecodeTrueColourChunk(std::uint16_t type, FlicPixels pixels, const std::uint8_t* data,
                                std::int64_t size, FlicGeometry geometry,
                                const RgbPictureView& picture, LineRange& drawn,
                                FlicChunkRead* read) {
  switch (pixels) {
    case FlicPixels::Rgb555:
      return DecodeTrueColour<FlicPixels::Rgb555>(type, data, size, geometry, picture, drawn, read);
    case FlicPixels::Rgb565:
      return DecodeTrueColour<FlicPixels::Rgb565>(type, data, size, geometry, picture, drawn, read);
    case FlicPixels::Bgr24:
      return DecodeTrueColour<FlicPixels::Bgr24>(type, data, size, geometry, picture, drawn, read);
    case FlicPixels::Indexed8:
      break;
  }
  return FlicIssue::None;
}

void ClearPicture(const RgbPictureView& picture, const LineRange& lines) { ClearLines(picture, lines); }

namespace {

constexpr std::uint16_t kStampTable = 18;  // the sub-chunk of a translation table

// The index is 36r + 6g + b with levels 0 to 5, each step worth 51: 123 gives levels 3, 2, 3 and
// so 153, 102, 153. Indexes from 216 up lie outside the cube and get the default colour.
Rgb SixCube(std::uint8_t index) {
  if (index >= 216) return {};
  const auto level = [](int v) { return static_cast<std::uint8_t>(v * 51); };
  return {level(index / 36), level(index / 6 % 6), level(index % 6)};
}

// Frame 1 of the file, decoded on its own: its picture and its colours.
struct TFirstFrame {
  Image picture;
  Palette colours{};
};
// A true-colour file gives back an empty picture, which the caller tests for. The palette is
// fetched after decoding, so that it includes what the frame set.
TFirstFrame DecodeFirstFrame(const std::uint8_t* file, std::int64_t size) {
  FlicDecoder decoder(file, size);
  TFirstFrame first;
  if (decoder.TrueColour()) return first;
  first.picture = Image(decoder.Width(), decoder.Height());
  decoder.DecodeFrame(first.picture.View());
  first.colours = decoder.GetPalette();
  return first;
}

}  // namespace

// The first stamp chunk in frame 1 settles the result. On false, *stamp is left as it was.
bool ReadPostageStamp(const std::uint8_t* file, std::int64_t size, RgbImage* stamp) {
  if (stamp == nullptr) return false;
  // A null file counts as empty, and the cap lets held be passed as a 32-bit size below without
  // narrowing.
  const std::int64_t held = file ? std::min<std::int64_t>(size, kMaxOffset) : 0;
  const FlicHeader header = ReadFlicHeader(file, static_cast<std::size_t>(std::max<std::int64_t>(held, 0)));
  if (!FlicHeaderIsFlic(header)) return false;
  const FlicFrameOffsets offsets =
      ResolveFlicFrameOffsets(file, static_cast<std::int32_t>(held), header);
  FlicFrameHeader frame;
  if (!ReadFrameHeader(file, held, offsets.first, frame) || frame.size < FlicFrameHeaderSize) return false;
  const std::int64_t frameEnd = std::min<std::int64_t>(held, std::int64_t{offsets.first} + frame.size);
  std::int64_t at = std::int64_t{offsets.first} + FlicFrameHeaderSize;
  FlicChunkHeader chunk;
  for (int n = 0; n < frame.chunks; ++n, at += chunk.size) {
    // A chunk smaller than its own header is refused, so at moves forward on every pass.
    if (!ReadChunkHeader(file, frameEnd, at, chunk) || chunk.size < FlicChunkHeaderSize) return false;
    if (chunk.type != FlicChunk::PStamp) continue;
    // The stamp's own header and its sub-chunk's, inside the chunk.
    const std::int64_t end = std::min<std::int64_t>(frameEnd, at + chunk.size);
    TBufferReader in(file + at + FlicChunkHeaderSize, end - at - FlicChunkHeaderSize);
    std::uint16_t height = 0, width = 0, translation = 0, low = 0, high = 0, type = 0;
    // The words must be read in this order, height before width; low and high are only stepped
    // over to reach type.
    if (!in.Word(height) || !in.Word(width) || !in.Word(translation) || !in.Word(low) ||
        !in.Word(high) || !in.Word(type)) {
      return false;
    }
    // Neither side can be zero, which the scaling divisions below rely on.
    if (width == 0 || height == 0 || width > header.width || height > header.height) return false;
    Image indexes(width, height);
    bool sixCube = translation == 1;
    LineRange drawn;
    // Starts as a failure, so a sub-chunk type that no branch handles is refused.
    TGrammarEnd read = TGrammarEnd::DataEnds;
    TFirstFrame first;
    if (type == FlicChunk::ByteRun) {
      TDrawSink draw(indexes.View(), drawn, width);
      read = ReadByteRunChunk(in, width, height, draw);
    } else if (type == FlicChunk::FliCopy) {
      TDrawLines draw(indexes.View(), drawn, width);
      read = ReadFliCopyChunk(in, width, height, draw);
    } else if (type == kStampTable) {
      // Frame 1 shrunk to the stamp's size, through the table.
      const std::uint8_t* table = in.Bytes(256);
      first = DecodeFirstFrame(file, held);
      if (table == nullptr || first.picture.pixels.empty()) return false;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          // Takes the nearest source pixel to the left and above: from 320 wide to 100, x 99 reads
          // column 316. The product is 64-bit, and the 256 entries cover every index.
          indexes.at(x, y) = table[first.picture.at(static_cast<int>(std::int64_t{x} * header.width / width),
                                                    static_cast<int>(std::int64_t{y} * header.height / height))];
        }
      }
      // The table's results are read as cube indexes, whatever the translation word said.
      sixCube = true;
      read = TGrammarEnd::Done;
    }
    if (read != TGrammarEnd::Done) return false;
    // Frame 1 is decoded for its palette only when the stamp does not use the cube.
    if (!sixCube && first.picture.pixels.empty()) first = DecodeFirstFrame(file, held);
    RgbImage out(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Rgb c = sixCube ? SixCube(indexes.at(x, y)) : first.colours[indexes.at(x, y)];
        out.at(x, y) = XrgbOf(c.r, c.g, c.b);
      }
    }
    *stamp = std::move(out);
    return true;
  }
  return false;
}

}  // namespace zoetra::flic
