// A small FLIC reader for checking the fixture writer, written apart from
// the player's decoders so that the two can vouch for each other. It is
// strict where the player is lenient: any packet that leaves its line, any
// chunk whose data is not used up exactly (but for a zero byte that pads it
// to an even size), any read past the end throws.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "flic/Writer.h"

namespace refdec {

using zoetra::flic::Bytes;
using zoetra::flic::Image;
using zoetra::flic::Rgb;

struct Header {
  std::uint32_t size;
  std::uint16_t magic, frames, width, height, depth, flags;
  std::uint32_t speed;
  std::int32_t oframe1, oframe2;
};

// Offsets count from the start of the file, and the size includes the chunk's own 6 bytes of size
// and type.
struct Chunk {
  std::uint32_t offset, size;
  std::uint16_t type;
};

// As with chunks, the size covers the header, here 16 bytes, so a frame without chunks has size
// 16.
struct Frame {
  std::uint32_t offset, size;
  std::uint16_t type, chunkCount;
  std::vector<Chunk> chunks;
};

// Every frame of a file, the image and palette after each.
struct Movie {
  Header header;
  std::vector<Frame> frames;
  std::vector<Image> images;
  std::vector<std::array<Rgb, 256>> palettes;
};

// Little-endian cursor over the bytes from at up to, not including, end. It keeps a reference to
// the buffer, which must outlive it.
class Reader {
 public:
  Reader(const Bytes& b, size_t at, size_t end) : b_(b), at_(at), end_(end) {
    // These checks establish at_ <= end_, which every read preserves, so the unsigned subtraction
    // in Need cannot wrap.
    if (end > b.size() || at > end) throw std::runtime_error("range outside the file");
  }
  std::uint8_t U8() {
    Need(1);
    return b_[at_++];
  }
  std::int8_t S8() { return static_cast<std::int8_t>(U8()); }
  std::uint16_t U16() {
    // The low byte is read in a statement of its own because C++ does not fix the order in which
    // the operands of | are evaluated.
    const unsigned lo = U8();
    return static_cast<std::uint16_t>(lo | (U8() << 8));
  }
  std::uint32_t U32() {
    const std::uint32_t lo = U16();
    // Widened before the shift: a 16-bit value promotes to int, and a high half of 0x8000 or more
    // would reach the sign bit.
    return lo | (static_cast<std::uint32_t>(U16()) << 16);
  }
  size_t at() const { return at_; }
  bool AtEnd() const { return at_ == end_; }

 private:
  void Need(size_t n) {
    if (end_ - at_ < n) throw std::runtime_error("read past the end at " + std::to_string(at_));
  }
  const Bytes& b_;
  size_t at_, end_;
};

inline Header ReadHeader(const Bytes& b) {
  // Demands all 128 header bytes, although only the first 20 are read here and 8 more from offset
  // 80.
  Reader r(b, 0, 128);
  Header h{};
  h.size = r.U32();
  h.magic = r.U16();
  h.frames = r.U16();
  h.width = r.U16();
  h.height = r.U16();
  h.depth = r.U16();
  h.flags = r.U16();
  h.speed = r.U32();
  Reader o(b, 80, 88);
  h.oframe1 = static_cast<std::int32_t>(o.U32());
  h.oframe2 = static_cast<std::int32_t>(o.U32());
  return h;
}

inline void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

inline void DecodePalette(Reader& r, std::array<Rgb, 256>& pal, bool six) {
  const unsigned packets = r.U16();
  unsigned index = 0;
  for (unsigned p = 0; p < packets; ++p) {
    // Skips add up across packets: index already stands just past the last entry written. A count
    // byte of 0 means 256, which fits only when index is still 0.
    index += r.U8();
    unsigned count = r.U8();
    if (count == 0) count = 256;
    Check(index + count <= 256, "palette packet past entry 255");
    for (unsigned i = 0; i < count; ++i, ++index) {
      // Braces make the three reads run left to right; as arguments in parentheses their order
      // would be unspecified.
      Rgb c{r.U8(), r.U8(), r.U8()};
      // Scales 6-bit components to 8 bits, so 63 becomes 252.
      if (six) c = {static_cast<std::uint8_t>(c.r << 2), static_cast<std::uint8_t>(c.g << 2),
                    static_cast<std::uint8_t>(c.b << 2)};
      pal[index] = c;
    }
  }
}

inline void DecodeByteRun(Reader& r, Image& img) {
  for (int y = 0; y < img.height; ++y) {
    const unsigned announced = r.U8();
    unsigned packets = 0;
    // The width ends a line, not the announced count, which one byte cannot hold above 255. A
    // 600-pixel line of 2-pixel runs takes 300 packets and must announce 0.
    for (int x = 0; x < img.width; ++packets) {
      const int c = r.S8();
      Check(c != 0, "BYTE_RUN count 0");
      // Held as int so that -128 negates to 128. Negative counts are literals here and positive
      // ones runs, the reverse of both delta decoders.
      const int n = c < 0 ? -c : c;
      Check(x + n <= img.width, "BYTE_RUN packet past the line");
      if (c < 0) {
        for (int i = 0; i < n; ++i) img.at(x + i, y) = r.U8();
      } else {
        const std::uint8_t v = r.U8();
        for (int i = 0; i < n; ++i) img.at(x + i, y) = v;
      }
      x += n;
    }
    Check(packets > 255 ? announced == 0 : announced == packets, "BYTE_RUN start byte");
  }
}

inline void DecodeDeltaFli(Reader& r, Image& img) {
  const int first = r.U16();
  const int lines = r.U16();
  Check(first + lines <= img.height, "DELTA_FLI lines past the picture");
  for (int y = first; y < first + lines; ++y) {
    const unsigned packets = r.U8();
    int x = 0;
    for (unsigned p = 0; p < packets; ++p) {
      // One skip byte reaches 255 at most, so longer gaps use packets with count 0: skipping 590
      // pixels takes 255, 0, 255, 0, 80 and then the real count.
      x += r.U8();
      const int c = r.S8();
      const int n = c < 0 ? -c : c;
      Check(x + n <= img.width, "DELTA_FLI packet past the line");
      if (c > 0) {
        for (int i = 0; i < n; ++i) img.at(x + i, y) = r.U8();
      } else if (c < 0) {
        const std::uint8_t v = r.U8();
        for (int i = 0; i < n; ++i) img.at(x + i, y) = v;
      }
      x += n;
    }
  }
}

// Only lines that carry packets count towards lines; skipped ones do not. Counts are in 16-bit
// words, hence the doubling of n.
inline void DecodeDeltaFlc(Reader& r, Image& img) {
  const unsigned lines = r.U16();
  int y = 0;
  for (unsigned l = 0; l < lines; ++l, ++y) {
    int last = -1;
    std::uint16_t op;
    // Opcodes with bit 15 set come before the packet count, which is the first word without it.
    // With bit 14 also set, the word is a negated line skip: 0xFFFE is -2 and moves y down 2.
    // Otherwise its low byte is the last pixel: 0x8009 gives 9.
    while ((op = r.U16()) & 0x8000) {
      if ((op & 0xC000) == 0xC000)
        y += -static_cast<std::int16_t>(op);
      else
        last = op & 0xFF;
    }
    Check(y < img.height, "DELTA_FLC line past the picture");
    int x = 0;
    for (unsigned p = 0; p < op; ++p) {
      x += r.U8();
      const int c = r.S8();
      const int n = 2 * (c < 0 ? -c : c);
      Check(x + n <= img.width, "DELTA_FLC packet past the line");
      if (c > 0) {
        for (int i = 0; i < n; ++i) img.at(x + i, y) = r.U8();
      } else if (c < 0) {
        const std::uint8_t lo = r.U8(), hi = r.U8();
        for (int i = 0; i < n; i += 2) {
          img.at(x + i, y) = lo;
          img.at(x + i + 1, y) = hi;
        }
      }
      x += n;
    }
    // Word-sized packets cannot cover an odd width evenly, so the final pixel comes from the
    // opcode, written after the packets.
    if (last >= 0) {
      Check(img.width % 2 == 1, "last-pixel opcode with an even width");
      img.at(img.width - 1, y) = static_cast<std::uint8_t>(last);
    }
  }
}

inline void ApplyChunk(const Bytes& b, const Chunk& c, Image& img, std::array<Rgb, 256>& pal) {
  // Bounded to this chunk's data, so a decoder that runs over throws instead of consuming the next
  // chunk.
  Reader r(b, c.offset + 6, c.offset + c.size);
  switch (c.type) {
    case 4: DecodePalette(r, pal, false); break;
    case 11: DecodePalette(r, pal, true); break;
    case 7: DecodeDeltaFlc(r, img); break;
    case 12: DecodeDeltaFli(r, img); break;
    case 13: img.pixels.assign(img.pixels.size(), 0); break;
    case 15: DecodeByteRun(r, img); break;
    case 16:
      for (auto& p : img.pixels) p = r.U8();
      break;
    case 18:  // postage stamp: walked over
      while (!r.AtEnd()) r.U8();
      break;
    default: throw std::runtime_error("unknown chunk type " + std::to_string(c.type));
  }
  // One zero byte may pad a chunk to an even size.
  if (c.size % 2 == 0 && r.at() + 1 == c.offset + c.size && b[r.at()] == 0) r.U8();
  Check(r.AtEnd(), "chunk of type " + std::to_string(c.type) + " not used up exactly");
}

// Walks the frames from oframe1 (128 when it is 0) to the header's size,
// each frame found from the previous one's size.
inline Movie Decode(const Bytes& b) {
  Movie m;
  m.header = ReadHeader(b);
  Check(m.header.size == b.size(), "header size is not the file's length");
  // Picture and palette live across frames, since delta chunks and partial palettes change only
  // part of what the previous frame left.
  Image img(m.header.width, m.header.height);
  std::array<Rgb, 256> pal{};
  size_t at = m.header.oframe1 != 0 ? static_cast<size_t>(m.header.oframe1) : 128;
  // Runs by bytes, not by the header's frame count, so a ring frame, which that count leaves out,
  // gets its entry too.
  while (at < b.size()) {
    Reader fr(b, at, b.size());
    Frame f;
    f.offset = static_cast<std::uint32_t>(at);
    f.size = fr.U32();
    f.type = fr.U16();
    f.chunkCount = fr.U16();
    // The minimum of 16 covers the frame header and guarantees that at advances.
    Check(f.size >= 16 && at + f.size <= b.size(), "frame size");
    size_t c = at + 16;
    for (unsigned i = 0; i < f.chunkCount; ++i) {
      Reader cr(b, c, at + f.size);
      Chunk ch;
      ch.offset = static_cast<std::uint32_t>(c);
      ch.size = cr.U32();
      ch.type = cr.U16();
      // At least 6 bytes keeps the data range in ApplyChunk valid and moves c forward.
      Check(ch.size >= 6 && c + ch.size <= at + f.size, "chunk size");
      ApplyChunk(b, ch, img, pal);
      f.chunks.push_back(ch);
      c += ch.size;
    }
    Check(c == at + f.size, "chunks do not fill their frame");
    m.frames.push_back(f);
    // Copies taken once all the frame's chunks are applied; a frame without chunks repeats the
    // previous picture.
    m.images.push_back(img);
    m.palettes.push_back(pal);
    at += f.size;
  }
  return m;
}

}  // namespace refdec
