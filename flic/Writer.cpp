// The FLIC writer.
//
// Layout choices (a reader of what it writes may rely on them):
//  - Frame records follow the 128-byte header directly, in the order added;
//    AppendRaw's bytes follow the last one. Overrides change only the
//    header or size fields written, never where records are placed.
//  - Chunk sizes are 6 + the data length, with no even padding.
//  - oframe2 (FLC) is the offset of the second frame record; with fewer
//    than two records it is the offset of the first (128).
//  - The frame count is the number of frames added; AddRingFrame fixes it
//    at the frames before the ring, unless Frames() set it.
//  - Color64 writes the components as given (the caller passes 0 to 63);
//    AddImageFrame's palette is 8-bit and goes into COLOR_256 (FLC) or, cut
//    to 6 bits, into COLOR_64 (FLI).
//  - Deltas rewrite unchanged pixels that lie between changed ones when a
//    new packet would cost more; an unchanged picture gives a delta that
//    changes nothing (FLI: first line 0, line count 0; FLC: line count 0).
#include "flic/Writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "flic/LittleEndian.h"

namespace zoetra::flic {

namespace {

constexpr size_t kHeaderSize = FlicHeaderSize;
constexpr size_t kFrameHeaderSize = FlicFrameHeaderSize;
constexpr size_t kChunkHeaderSize = FlicChunkHeaderSize;

void RequireSameSize(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height)
    throw std::invalid_argument("FlicWriter: delta between images of different sizes");
}

const std::uint8_t* Line(const Image& image, int y) {
  return image.pixels.data() + static_cast<size_t>(y) * image.width;
}

Chunk PaletteChunk(std::uint16_t type, const std::vector<PalettePacket>& packets) {
  Bytes d;
  Put16(d, static_cast<unsigned>(packets.size()));
  for (const PalettePacket& p : packets) {
    Put8(d, static_cast<unsigned>(p.skip));
    Put8(d, static_cast<unsigned>(p.colours.size()));  // 256 becomes 0
    for (const Rgb& c : p.colours) {
      Put8(d, c.r);
      Put8(d, c.g);
      Put8(d, c.b);
    }
  }
  return Chunk::Raw(type, std::move(d));
}

// Length of the run of equal units starting at i, at most limit.
template <class Unit>
int RunLength(const std::vector<Unit>& units, int i, int end, int limit) {
  int n = 1;
  while (i + n < end && n < limit && units[i + n] == units[i]) ++n;
  return n;
}

// A packet of a line delta: columns to pass over, then either a literal of
// units or one unit repeated.
template <class Unit>
struct DeltaPacket {
  int skip = 0;
  bool run = false;
  std::vector<Unit> units;  // run: one unit, repeated `count` times
  int count = 0;
};

// Splits the changed stretches of one line (units: bytes for DELTA_FLI,
// pixel pairs for DELTA_FLC) into packets. Skips are in units here; gaps of
// fewer than `gapCost` unchanged units are rewritten instead of skipped.
template <class Unit>
std::vector<DeltaPacket<Unit>> LinePackets(const std::vector<Unit>& before,
                                           const std::vector<Unit>& after,
                                           int maxLiteral, int maxRun,
                                           int gapCost) {
  std::vector<DeltaPacket<Unit>> packets;
  const int n = static_cast<int>(after.size());
  int x = 0;  // first unit not yet covered
  int i = 0;
  while (i < n) {
    if (before[i] == after[i]) {
      ++i;
      continue;
    }
    // A changed stretch [i, end): extend over short unchanged gaps.
    int end = i + 1;
    for (;;) {
      while (end < n && before[end] != after[end]) ++end;
      int gap = end;
      while (gap < n && before[gap] == after[gap] && gap - end < gapCost) ++gap;
      if (gap < n && gap - end < gapCost && before[gap] != after[gap]) {
        end = gap;
        continue;
      }
      break;
    }
    int skip = i - x;
    for (int j = i; j < end;) {
      DeltaPacket<Unit> p;
      p.skip = skip;
      skip = 0;
      const int r = RunLength(after, j, end, maxRun);
      if (r >= 2) {
        p.run = true;
        p.units.push_back(after[j]);
        p.count = r;
        j += r;
      } else {
        const int start = j;
        while (j < end && j - start < maxLiteral &&
               (j == start || maxRun < 3 || RunLength(after, j, end, 3) < 3))
          ++j;
        p.units.assign(after.begin() + start, after.begin() + j);
        p.count = j - start;
      }
      packets.push_back(std::move(p));
    }
    x = end;
    i = end;
  }
  return packets;
}

// A column skip above 255 pixels becomes (255, count 0) packets first.
void PutSkip(Bytes& d, int pixels, int& packetCount) {
  while (pixels > 255) {
    Put8(d, 255);
    Put8(d, 0);
    pixels -= 255;
    ++packetCount;
  }
  Put8(d, static_cast<unsigned>(pixels));
}

Bytes EncodeFliLine(const std::vector<DeltaPacket<std::uint8_t>>& packets,
                    int& packetCount) {
  Bytes d;
  packetCount = 0;
  for (const auto& p : packets) {
    PutSkip(d, p.skip, packetCount);
    ++packetCount;
    if (p.run) {
      Put8(d, static_cast<unsigned>(-p.count) & 0xFF);
      Put8(d, p.units[0]);
    } else {
      Put8(d, static_cast<unsigned>(p.count));
      d.insert(d.end(), p.units.begin(), p.units.end());
    }
  }
  return d;
}

Bytes EncodeFlcLine(const std::vector<DeltaPacket<std::uint16_t>>& packets,
                    int& packetCount) {
  Bytes d;
  packetCount = 0;
  for (const auto& p : packets) {
    PutSkip(d, 2 * p.skip, packetCount);
    ++packetCount;
    if (p.run) {
      Put8(d, static_cast<unsigned>(-p.count) & 0xFF);
      Put16(d, p.units[0]);
    } else {
      Put8(d, static_cast<unsigned>(p.count));
      for (std::uint16_t w : p.units) Put16(d, w);
    }
  }
  return d;
}

// The pixel pairs of a line, low byte the left pixel; an odd last pixel is
// left out (the last-pixel opcode carries it).
std::vector<std::uint16_t> Words(const Image& image, int y) {
  const std::uint8_t* p = Line(image, y);
  std::vector<std::uint16_t> w(static_cast<size_t>(image.width / 2));
  for (size_t i = 0; i < w.size(); ++i)
    w[i] = static_cast<std::uint16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  return w;
}

size_t FrameLength(const Frame& f) {
  size_t n = kFrameHeaderSize;
  for (const Chunk& c : f.chunks) n += kChunkHeaderSize + c.data.size();
  return n;
}

}  // namespace

// --- chunks ----------------------------------------------------------------

Chunk Chunk::Raw(std::uint16_t type, Bytes data) {
  Chunk c;
  c.type = type;
  c.data = std::move(data);
  return c;
}

Chunk Chunk::Color256(const std::vector<PalettePacket>& packets) {
  return PaletteChunk(FlicChunk::Color256, packets);
}

Chunk Chunk::Color64(const std::vector<PalettePacket>& packets) {
  return PaletteChunk(FlicChunk::Color64, packets);
}

Chunk Chunk::Black() { return Raw(FlicChunk::Black, {}); }

// A 2 x 2 stamp: height, width, translation type 1 (six-cube), then one
// FPS_COPY sub-chunk of its four pixels.
Chunk Chunk::PStamp() {
  Bytes d;
  Put16(d, 2);
  Put16(d, 2);
  Put16(d, 1);
  Put32(d, kChunkHeaderSize + 4);
  Put16(d, FlicChunk::FliCopy);
  for (int i = 0; i < 4; ++i) Put8(d, 0);
  return Raw(FlicChunk::PStamp, std::move(d));
}

Chunk Chunk::FliCopy(const Image& image) { return Raw(FlicChunk::FliCopy, image.pixels); }

// Per line: a start byte (the packet count, 0 when above 255), then
// packets: c > 0 repeats one byte c times, c < 0 copies -c bytes.
Chunk Chunk::ByteRunFrom(const Image& image) {
  Bytes d;
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* p = Line(image, y);
    const std::vector<std::uint8_t> line(p, p + image.width);
    Bytes packets;
    int count = 0;
    for (int x = 0; x < image.width; ++count) {
      const int r = RunLength(line, x, image.width, 127);
      if (r >= 2) {
        Put8(packets, static_cast<unsigned>(r));
        Put8(packets, line[x]);
        x += r;
        continue;
      }
      const int start = x;
      while (x < image.width && x - start < 128 &&
             (x == start || RunLength(line, x, image.width, 3) < 3))
        ++x;
      Put8(packets, static_cast<unsigned>(-(x - start)) & 0xFF);
      packets.insert(packets.end(), line.begin() + start, line.begin() + x);
    }
    Put8(d, count > 255 ? 0 : static_cast<unsigned>(count));
    d.insert(d.end(), packets.begin(), packets.end());
  }
  return Raw(FlicChunk::ByteRun, std::move(d));
}

// First changed line, line count up to the last changed line, then per
// line a packet count byte and packets of (skip, c): c > 0 literal bytes,
// c < 0 one byte repeated.
Chunk Chunk::DeltaFliFrom(const Image& before, const Image& after) {
  RequireSameSize(before, after);
  std::vector<Bytes> lines(static_cast<size_t>(after.height));
  int first = -1, last = -1;
  for (int y = 0; y < after.height; ++y) {
    const std::vector<std::uint8_t> b(Line(before, y), Line(before, y) + before.width);
    const std::vector<std::uint8_t> a(Line(after, y), Line(after, y) + after.width);
    const auto packets = LinePackets(b, a, 127, 128, 2);
    if (packets.empty()) {
      lines[y].push_back(0);
      continue;
    }
    int count = 0;
    Bytes body = EncodeFliLine(packets, count);
    // A packet count is one byte: a busy line is sent as plain literals of
    // everything from its first to its last change instead.
    if (count > 255) body = EncodeFliLine(LinePackets(b, a, 127, 1, static_cast<int>(a.size())), count);
    if (count > 255)
      throw std::length_error("FlicWriter: DELTA_FLI line needs more than 255 packets");
    lines[y].push_back(static_cast<std::uint8_t>(count));
    lines[y].insert(lines[y].end(), body.begin(), body.end());
    if (first < 0) first = y;
    last = y;
  }
  Bytes d;
  Put16(d, first < 0 ? 0 : static_cast<unsigned>(first));
  Put16(d, first < 0 ? 0 : static_cast<unsigned>(last - first + 1));
  for (int y = first; y >= 0 && y <= last; ++y) d.insert(d.end(), lines[y].begin(), lines[y].end());
  return Raw(FlicChunk::DeltaFli, std::move(d));
}

// Line count (lines that carry a packet count), then per changed line:
// line-skip opcodes for the unchanged lines before it, the last-pixel
// opcode when the width is odd and that pixel changed, the packet count,
// and packets of (skip, c): c > 0 literal words, c < 0 one word repeated.
Chunk Chunk::DeltaFlcFrom(const Image& before, const Image& after) {
  RequireSameSize(before, after);
  const bool odd = after.width % 2 != 0;
  Bytes body;
  int lineCount = 0;
  int skipped = 0;
  for (int y = 0; y < after.height; ++y) {
    const auto packets = LinePackets(Words(before, y), Words(after, y), 127, 128, 1);
    const int lastX = after.width - 1;
    const bool lastChanged = odd && Line(before, y)[lastX] != Line(after, y)[lastX];
    if (packets.empty() && !lastChanged) {
      ++skipped;
      continue;
    }
    for (; skipped > 0; skipped -= std::min(skipped, 16384))
      Put16(body, static_cast<std::uint16_t>(-std::min(skipped, 16384)));
    if (lastChanged) Put16(body, 0x8000u | Line(after, y)[lastX]);
    int count = 0;
    const Bytes line = EncodeFlcLine(packets, count);
    if (count > 0x7FFF)
      throw std::length_error("FlicWriter: DELTA_FLC line needs too many packets");
    Put16(body, static_cast<unsigned>(count));
    body.insert(body.end(), line.begin(), line.end());
    ++lineCount;
  }
  if (lineCount > 0xFFFF)
    throw std::length_error("FlicWriter: DELTA_FLC with too many lines");
  Bytes d;
  Put16(d, static_cast<unsigned>(lineCount));
  d.insert(d.end(), body.begin(), body.end());
  return Raw(FlicChunk::DeltaFlc, std::move(d));
}

// --- hi-colour chunks -------------------------------------------------------

Bytes PixelBytesOf(std::uint32_t xrgb, FlicPixels pixels) {
  const unsigned r = (xrgb >> 16) & 0xFF, g = (xrgb >> 8) & 0xFF, b = xrgb & 0xFF;
  Bytes out;
  switch (pixels) {
    case FlicPixels::Rgb555:
      Put16(out, (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
      break;
    case FlicPixels::Rgb565:
      Put16(out, (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
      break;
    case FlicPixels::Bgr24:
      out = {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r)};
      break;
    case FlicPixels::Indexed8:
      throw std::invalid_argument("FlicWriter: hi-colour chunk of 8-bit pixels");
  }
  return out;
}

namespace {

// A picture's lines as the file's pixel values (2 or 3 bytes as a number).
std::vector<std::uint32_t> PixelLine(const RgbImage& image, int y, FlicPixels pixels) {
  std::vector<std::uint32_t> line(static_cast<size_t>(image.width));
  for (int x = 0; x < image.width; ++x) {
    const Bytes b = PixelBytesOf(image.at(x, y), pixels);
    std::uint32_t v = 0;
    for (size_t i = 0; i < b.size(); ++i) v |= std::uint32_t{b[i]} << (8 * i);
    line[static_cast<size_t>(x)] = v;
  }
  return line;
}

void PutPixel(Bytes& d, std::uint32_t value, FlicPixels pixels) {
  Put8(d, value & 0xFF);
  Put8(d, (value >> 8) & 0xFF);
  if (pixels == FlicPixels::Bgr24) Put8(d, (value >> 16) & 0xFF);
}

void RequireSameSize(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height)
    throw std::invalid_argument("FlicWriter: delta between images of different sizes");
}

}  // namespace

Chunk Chunk::DtaBrunFrom(const RgbImage& image, FlicPixels pixels) {
  Bytes d;
  for (int y = 0; y < image.height; ++y) {
    const std::vector<std::uint32_t> line = PixelLine(image, y, pixels);
    Bytes packets;
    int count = 0;
    for (int x = 0; x < image.width; ++count) {
      const int r = RunLength(line, x, image.width, 127);
      if (r >= 2) {
        Put8(packets, static_cast<unsigned>(r));
        PutPixel(packets, line[static_cast<size_t>(x)], pixels);
        x += r;
        continue;
      }
      const int start = x;
      while (x < image.width && x - start < 128 && (x == start || RunLength(line, x, image.width, 3) < 3))
        ++x;
      Put8(packets, static_cast<unsigned>(-(x - start)) & 0xFF);
      for (int i = start; i < x; ++i) PutPixel(packets, line[static_cast<size_t>(i)], pixels);
    }
    Put8(d, count > 255 ? 0 : static_cast<unsigned>(count));
    d.insert(d.end(), packets.begin(), packets.end());
  }
  return Raw(FlicChunk::DtaBrun, std::move(d));
}

Chunk Chunk::DtaCopyFrom(const RgbImage& image, FlicPixels pixels, std::uint16_t type) {
  Bytes d;
  for (int y = 0; y < image.height; ++y) {
    for (std::uint32_t v : PixelLine(image, y, pixels)) PutPixel(d, v, pixels);
    if (image.width & 1) PutPixel(d, 0, pixels);
  }
  return Raw(type, std::move(d));
}

Chunk Chunk::DtaLcFrom(const RgbImage& before, const RgbImage& after, FlicPixels pixels,
                       std::uint16_t type) {
  RequireSameSize(before, after);
  Bytes body;
  int lineCount = 0;
  int skipped = 0;
  for (int y = 0; y < after.height; ++y) {
    const auto packets =
        LinePackets(PixelLine(before, y, pixels), PixelLine(after, y, pixels), 127, 128, 1);
    if (packets.empty()) {
      ++skipped;
      continue;
    }
    for (; skipped > 0; skipped -= std::min(skipped, 16384))
      Put16(body, static_cast<std::uint16_t>(-std::min(skipped, 16384)));
    Bytes line;
    int count = 0;
    for (const auto& p : packets) {
      PutSkip(line, p.skip, count);
      ++count;
      if (p.run) {
        Put8(line, static_cast<unsigned>(-p.count) & 0xFF);
        PutPixel(line, p.units[0], pixels);
      } else {
        Put8(line, static_cast<unsigned>(p.count));
        for (std::uint32_t v : p.units) PutPixel(line, v, pixels);
      }
    }
    if (count > 0x7FFF) throw std::length_error("FlicWriter: DTA_LC line needs too many packets");
    Put16(body, static_cast<unsigned>(count));
    body.insert(body.end(), line.begin(), line.end());
    ++lineCount;
  }
  Bytes d;
  Put16(d, static_cast<unsigned>(lineCount));
  d.insert(d.end(), body.begin(), body.end());
  return Raw(type, std::move(d));
}

Chunk Chunk::ByteRunOfPixelBytes(const RgbImage& image, FlicPixels pixels) {
  const int bytes = FlicPixelBytes(pixels);
  Image raw(image.width * bytes, image.height);
  for (int y = 0; y < image.height; ++y) {
    Bytes line;
    for (std::uint32_t v : PixelLine(image, y, pixels)) PutPixel(line, v, pixels);
    std::copy(line.begin(), line.end(), raw.pixels.begin() + static_cast<std::ptrdiff_t>(y) * raw.width);
  }
  return ByteRunFrom(raw);
}

Chunk Chunk::PStampOf(const Image& stamp, std::uint16_t translation) {
  const Chunk pixels = ByteRunFrom(stamp);
  Bytes d;
  Put16(d, static_cast<unsigned>(stamp.height));
  Put16(d, static_cast<unsigned>(stamp.width));
  Put16(d, translation);
  Put32(d, static_cast<std::uint32_t>(kChunkHeaderSize + pixels.data.size()));
  Put16(d, FlicChunk::ByteRun);
  d.insert(d.end(), pixels.data.begin(), pixels.data.end());
  return Raw(FlicChunk::PStamp, std::move(d));
}

// --- the file --------------------------------------------------------------

FlicWriter::FlicWriter(int width, int height, bool fliLayout)
    : width_(width), height_(height), fli_(fliLayout), speed_(fliLayout ? 5 : 40) {}

FlicWriter& FlicWriter::Speed(std::uint32_t speed) {
  speed_ = speed;
  return *this;
}
FlicWriter& FlicWriter::Magic(std::uint16_t magic) {
  magic_ = magic;
  return *this;
}
FlicWriter& FlicWriter::Frames(std::uint16_t frames) {
  frames_ = frames;
  return *this;
}
FlicWriter& FlicWriter::Size(std::uint32_t size) {
  size_ = size;
  return *this;
}
FlicWriter& FlicWriter::FirstFrameOffset(std::int32_t offset) {
  first_ = offset;
  return *this;
}
FlicWriter& FlicWriter::SecondFrameOffset(std::int32_t offset) {
  second_ = offset;
  return *this;
}
FlicWriter& FlicWriter::Depth(std::uint16_t depth) {
  depth_ = depth;
  return *this;
}

FlicWriter& FlicWriter::ShortHeader(bool shortHeader) {
  shortHeader_ = shortHeader;
  return *this;
}

std::int64_t FlicWriter::HeaderBytes() const {
  return shortHeader_ ? FlicShortHeaderSize : static_cast<std::int64_t>(kHeaderSize);
}

FlicWriter& FlicWriter::AddRecord(std::uint16_t type, std::vector<Chunk> chunks) {
  Frame f;
  f.chunks = std::move(chunks);
  f.type = type;
  return AddFrame(std::move(f));
}

FlicWriter& FlicWriter::AddTrueColourFrame(const RgbImage& image, FlicPixels pixels) {
  rgbPixels_ = pixels;
  if (rgbImages_.empty()) {
    AddFrame({Chunk::DtaBrunFrom(image, pixels)});
  } else {
    AddFrame({Chunk::DtaLcFrom(rgbImages_.back(), image, pixels)});
  }
  rgbImages_.push_back(image);
  return *this;
}

FlicWriter& FlicWriter::AddFrame(Frame frame) {
  frames_list_.push_back(std::move(frame));
  return *this;
}

FlicWriter& FlicWriter::AddFrame(std::vector<Chunk> chunks) {
  Frame f;
  f.chunks = std::move(chunks);
  return AddFrame(std::move(f));
}

FlicWriter& FlicWriter::AddImageFrame(const Image& image, const std::vector<Rgb>* palette) {
  std::vector<Chunk> chunks;
  if (palette) {
    PalettePacket packet;
    packet.colours = *palette;
    if (fli_) {
      for (Rgb& c : packet.colours) c = {static_cast<std::uint8_t>(c.r >> 2),
                                         static_cast<std::uint8_t>(c.g >> 2),
                                         static_cast<std::uint8_t>(c.b >> 2)};
      chunks.push_back(Chunk::Color64({packet}));
    } else {
      chunks.push_back(Chunk::Color256({packet}));
    }
  }
  if (images_.empty())
    chunks.push_back(Chunk::ByteRunFrom(image));
  else if (fli_)
    chunks.push_back(Chunk::DeltaFliFrom(images_.back(), image));
  else
    chunks.push_back(Chunk::DeltaFlcFrom(images_.back(), image));
  images_.push_back(image);
  return AddFrame(std::move(chunks));
}

FlicWriter& FlicWriter::AddRingFrame() {
  if (images_.empty() && rgbImages_.empty())
    throw std::logic_error("FlicWriter: AddRingFrame before any AddImageFrame");
  // The ring frame is not counted in the header's frames.
  if (frames_ < 0) {
    frames_ = 0;
    for (const Frame& f : frames_list_) frames_ += IsFrameRecord(f.type) ? 1 : 0;
  }
  if (!rgbImages_.empty()) {
    return AddFrame({Chunk::DtaLcFrom(rgbImages_.back(), rgbImages_.front(), rgbPixels_)});
  }
  const Image& last = images_.back();
  const Image& first = images_.front();
  return AddFrame({fli_ ? Chunk::DeltaFliFrom(last, first) : Chunk::DeltaFlcFrom(last, first)});
}

FlicWriter& FlicWriter::AppendRaw(const Bytes& bytes) {
  tail_.insert(tail_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::int64_t FlicWriter::FrameOffset(size_t index) const {
  if (index > frames_list_.size()) return -1;
  std::int64_t offset = HeaderBytes();
  for (size_t i = 0; i < index; ++i) offset += static_cast<std::int64_t>(FrameLength(frames_list_[i]));
  return offset;
}

Bytes FlicWriter::Build() const {
  Bytes out(kHeaderSize, 0);
  for (const Frame& f : frames_list_) {
    const size_t length = FrameLength(f);
    Put32(out, static_cast<std::uint32_t>(f.sizeOverride >= 0 ? f.sizeOverride
                                                               : static_cast<std::int64_t>(length)));
    Put16(out, f.type);
    Put16(out, static_cast<unsigned>(f.chunkCountOverride >= 0 ? f.chunkCountOverride
                                                                : static_cast<std::int64_t>(f.chunks.size())));
    Put16(out, f.delay);
    Put16(out, 0);
    Put16(out, f.width);
    Put16(out, f.height);
    for (const Chunk& c : f.chunks) {
      const std::int64_t size = c.sizeOverride >= 0
                                    ? c.sizeOverride
                                    : static_cast<std::int64_t>(kChunkHeaderSize + c.data.size());
      Put32(out, static_cast<std::uint32_t>(size));
      Put16(out, c.type);
      out.insert(out.end(), c.data.begin(), c.data.end());
    }
  }
  out.insert(out.end(), tail_.begin(), tail_.end());

  // Frame 1 and the second frame: the first two records that are frames.
  std::vector<std::int64_t> frameAt;
  for (size_t i = 0; i < frames_list_.size(); ++i)
    if (IsFrameRecord(frames_list_[i].type) && frameAt.size() < 2) frameAt.push_back(FrameOffset(i));
  if (frameAt.empty()) frameAt.push_back(FrameOffset(0));
  const std::int64_t firstDefault = frameAt[0];
  const std::int64_t secondDefault = frameAt.size() >= 2 ? frameAt[1] : frameAt[0];
  Poke32(out.data() + FlicHeaderField::Size, static_cast<std::uint32_t>(size_ >= 0 ? size_ : static_cast<std::int64_t>(out.size())));
  Poke16(out.data() + FlicHeaderField::Magic, static_cast<unsigned>(magic_ >= 0 ? magic_ : (fli_ ? FliMagic : FlcMagic)));
  Poke16(out.data() + FlicHeaderField::Frames, static_cast<unsigned>(frames_ >= 0 ? frames_ : static_cast<std::int64_t>(frames_list_.size())));
  Poke16(out.data() + FlicHeaderField::Width, static_cast<unsigned>(width_));
  Poke16(out.data() + FlicHeaderField::Height, static_cast<unsigned>(height_));
  Poke16(out.data() + FlicHeaderField::Depth, depth_);
  Poke16(out.data() + FlicHeaderField::Flags, fli_ ? 0 : 3);  // FLC: finished and looped
  Poke32(out.data() + FlicHeaderField::Speed, speed_);
  if (!fli_) {
    Poke16(out.data() + FlicHeaderField::AspectX, 1);  // aspect 1:1
    Poke16(out.data() + FlicHeaderField::AspectY, 1);
  }
  // The FLI layout keeps both offsets 0 (frame 1 follows the header).
  const std::int64_t first = first_ != kUnsetOffset ? first_ : (fli_ ? 0 : firstDefault);
  const std::int64_t second = second_ != kUnsetOffset ? second_ : (fli_ ? 0 : secondDefault);
  Poke32(out.data() + FlicHeaderField::FirstFrame, static_cast<std::uint32_t>(first));
  Poke32(out.data() + FlicHeaderField::SecondFrame, static_cast<std::uint32_t>(second));
  if (shortHeader_) {
    // The first 12 bytes alone, frame 1 after them.
    out.erase(out.begin() + FlicShortHeaderSize, out.begin() + kHeaderSize);
    if (size_ < 0) Poke32(out.data() + FlicHeaderField::Size, static_cast<std::uint32_t>(out.size()));
  }
  return out;
}

bool FlicWriter::WriteTo(const std::string& path) const {
  const Bytes bytes = Build();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace zoetra::flic
