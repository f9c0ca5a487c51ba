// The packet grammars of the FLIC chunks, each written once and read through
// the one bounded reader. What is done with what is read is the sink's: the
// decoders draw it into a picture and a palette; the checking pass only
// checks where it would land. So the checker and the decoders read every
// chunk alike. Internal to the format library.
//
// A grammar ends in one of three ways: Done (the counts were satisfied),
// Stopped (the sink, or a line outside the picture, ended the chunk) or
// DataEnds (the reader ran out before the counts did; what was read before
// stays drawn).
//
// Sinks (x counts pixels from the line's left edge, y lines from the top).
// Where a grammar reads lines of packets, the sink's Line(...) gives the
// line that takes them: a value, or a reference to the sink itself. It is
// a local of the grammar's loop, so that a line that draws keeps its row
// in registers (a pointer's fields would be reloaded after every store of
// pixels, which may alias anything).
//   palette:   Packets(count) once; per packet Packet(skip, count), then
//              PastLastEntry() when its colours would pass entry 255 (false
//              stops), and Colours(index, rgb, n) for the n that fit.
//   BYTE_RUN:  line = Line(y); line.Literal(x, bytes, n), line.Run(x,
//              value, n) (over hi-colour pixels line.RunPixel(x, bytes,
//              n)), and LineEnd(y, x) after each line (false stops).
//   FLI_COPY:  Line(y, bytes) for each whole line (DTA_COPY the same).
//   DELTA_FLI: Lines(first, count) (false stops); line = Line(y, packets);
//              line.Literal, line.Run, and line.PacketEnd(y, x) after each
//              packet that draws (false stops); PacketsEnd(y, x) after the
//              line's packets, x where the last one ended.
//   DELTA_FLC: Lines(count); line = Line(y, packets); line.Literal,
//              line.RunPairs(x, first, second, pairs), line.PacketEnd,
//              PacketsEnd, LastPixel(line, value) after a line whose opcodes
//              gave one,
//              and LineBelow(y) when a line (after line skips) lies below
//              the picture, which ends the chunk; over hi-colour pixels
//              (DTA_LC) line.RunPixel for runs and no LastPixel.
#pragma once

#include <algorithm>
#include <cstdint>

#include "flic/Reader.h"

namespace zoetra::flic {

enum class TGrammarEnd { Done, Stopped, DataEnds };

// One palette packet header: entries to pass over, then the number of
// colours (a count byte of 0 stands for 256).
inline bool ReadPalPacketHeader(TBufferReader& in, std::uint16_t& skip, std::uint16_t& count) {
  const std::uint8_t* header = in.Bytes(2);
  if (header == nullptr) return false;
  skip = header[0];
  count = header[1] == 0 ? 256 : header[1];
  return true;
}

// COLOR_256 and COLOR_64: a packet count, then packets of (skip, count,
// count x R G B). The running index starts at 0 and only grows.
template <class Sink>
TGrammarEnd ReadPaletteChunk(TBufferReader& in, Sink& sink) {
  std::uint16_t packets = 0;
  if (!in.Word(packets)) return TGrammarEnd::DataEnds;
  sink.Packets(packets);
  std::int32_t index = 0;
  for (std::int32_t p = 0; p < packets; ++p) {
    std::uint16_t skip = 0;
    std::uint16_t count = 0;
    if (!ReadPalPacketHeader(in, skip, count)) return TGrammarEnd::DataEnds;
    sink.Packet(skip, count);
    index += skip;
    if (index + count > FlicPaletteEntries && !sink.PastLastEntry()) return TGrammarEnd::Stopped;
    const std::int32_t kept = std::min<std::int32_t>(count, FlicPaletteEntries - index);
    if (kept <= 0) return TGrammarEnd::Stopped;
    const std::uint8_t* rgb = in.Bytes(3 * kept);
    if (rgb == nullptr) return TGrammarEnd::DataEnds;
    sink.Colours(index, rgb, kept);
    if (kept < count) return TGrammarEnd::Stopped;
    index += kept;
  }
  return TGrammarEnd::Done;
}

// BYTE_RUN: every line from the top, a line start byte (never interpreted:
// lines of more than 255 packets are common), then packets until width
// pixels are covered. Negative counts are literals, positive ones runs. A
// pixel is PixelBytes bytes (DTA_BRUN's 2 or 3); runs of 8-bit pixels come
// as Run(x, value, n), of others as RunPixel(x, bytes, n), and literals as
// Literal(x, bytes, n) of n pixels.
template <int PixelBytes = 1, class Sink>
TGrammarEnd ReadByteRunChunk(TBufferReader& in, std::int32_t width, std::int32_t height,
                             Sink& sink) {
  for (std::int32_t y = 0; y < height; ++y) {
    if (!in.Skip(1)) return TGrammarEnd::DataEnds;
    decltype(auto) line = sink.Line(y);
    std::int32_t x = 0;
    while (x < width) {
      std::int8_t count = 0;
      if (!in.SignedByte(count)) return TGrammarEnd::DataEnds;
      if (count < 0) {
        const std::int32_t n = -count;
        const std::uint8_t* literal = in.Bytes(PixelBytes * n);
        if (literal == nullptr) return TGrammarEnd::DataEnds;
        line.Literal(x, literal, n);
        x += n;
      } else if (count > 0) {
        if constexpr (PixelBytes == 1) {
          std::uint8_t value = 0;
          if (!in.Byte(value)) return TGrammarEnd::DataEnds;
          line.Run(x, value, count);
        } else {
          const std::uint8_t* value = in.Bytes(PixelBytes);
          if (value == nullptr) return TGrammarEnd::DataEnds;
          line.RunPixel(x, value, count);
        }
        x += count;
      }
    }
    if (!sink.LineEnd(y, x)) return TGrammarEnd::Stopped;
  }
  return TGrammarEnd::Done;
}

// FLI_COPY: the picture as it stands, width bytes a line from the top.
template <class Sink>
TGrammarEnd ReadFliCopyChunk(TBufferReader& in, std::int32_t width, std::int32_t height,
                             Sink& sink) {
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* line = in.Bytes(width);
    if (line == nullptr) return TGrammarEnd::DataEnds;
    sink.Line(y, line);
  }
  return TGrammarEnd::Done;
}

// DTA_COPY (and FLI_COPY in a hi-colour file): the picture's pixels of
// PixelBytes bytes, width a line from the top, each line padded to an even
// number of pixels; Line(y, bytes) for each whole line. The last line's
// padding may be missing.
template <int PixelBytes, class Sink>
TGrammarEnd ReadPixelCopyChunk(TBufferReader& in, std::int32_t width, std::int32_t height,
                               Sink& sink) {
  const std::int32_t padding = PixelBytes * (width & 1);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* line = in.Bytes(PixelBytes * width);
    if (line == nullptr) return TGrammarEnd::DataEnds;
    sink.Line(y, line);
    if (y + 1 < height || in.Holds(padding)) {
      if (!in.Skip(padding)) return TGrammarEnd::DataEnds;
    }
  }
  return TGrammarEnd::Done;
}

// A read that came back empty; only a checked reader's can.
template <class Reader>
bool Missing(const std::uint8_t* bytes) {
  if constexpr (Reader::kChecked) {
    return bytes == nullptr;
  } else {
    return false;
  }
}

// The packets of one delta line: a column skip, then a signed count;
// positive counts are literals of count units, negative ones one unit
// repeated -count times. A unit is UnitBytes bytes that make UnitPixels
// pixels: a byte (DELTA_FLI), a word of two pixels, the low byte on the
// left (DELTA_FLC), or one pixel of 2 or 3 bytes (DELTA_FLC over a
// hi-colour picture, DTA_LC). Literals come as Literal(x, bytes, pixels);
// runs as Run(x, value, n) of bytes, RunPairs(x, first, second, pairs) of
// byte pairs, or RunPixel(x, bytes, n) of hi-colour pixels.
template <int UnitBytes, int UnitPixels, class Reader, class Line>
TGrammarEnd DeltaPackets(Reader& in, std::int32_t y, std::int32_t packets, Line& line,
                         std::int32_t& x) {
  x = 0;
  for (std::int32_t p = packets; p > 0; --p) {
    const std::uint8_t* header = in.Bytes(2);
    if (Missing<Reader>(header)) return TGrammarEnd::DataEnds;
    x += header[0];
    const std::int32_t count = static_cast<std::int8_t>(header[1]);
    if (count > 0) {
      const std::uint8_t* literal = in.Bytes(UnitBytes * count);
      if (Missing<Reader>(literal)) return TGrammarEnd::DataEnds;
      line.Literal(x, literal, UnitPixels * count);
      x += UnitPixels * count;
    } else if (count < 0) {
      const std::uint8_t* unit = in.Bytes(UnitBytes);
      if (Missing<Reader>(unit)) return TGrammarEnd::DataEnds;
      if constexpr (UnitBytes == 1) {
        line.Run(x, unit[0], -count);
      } else if constexpr (UnitPixels == 2) {
        line.RunPairs(x, unit[0], unit[1], -count);
      } else {
        line.RunPixel(x, unit, -count);
      }
      x -= UnitPixels * count;
    } else {
      continue;
    }
    if (!line.PacketEnd(y, x)) return TGrammarEnd::Stopped;
  }
  return TGrammarEnd::Done;
}

// The same packets for a sink that takes them whole (see ReadDeltaPackets):
// the length and the bytes to read come with no branch on the sign, so the
// line can draw short packets with no branch on their kind or length
// either. A count of 0 comes as a packet of no pixels. Returns where the
// packets end. The position and the line are locals: stores of pixels may
// alias anything reached through a pointer.
template <int Unit, class Line>
const std::uint8_t* WholeDeltaPackets(const std::uint8_t* at, std::int32_t packets, Line line,
                                      std::int32_t& xEnd) {
  std::ptrdiff_t x = 0;
  for (std::int32_t p = packets; p > 0; --p) {
    const std::uint8_t* header = at;
    // The next packet's place, by the shortest chain from this one's count
    // byte: the loads of every packet wait on it.
    const std::ptrdiff_t code = header[1];
    at += 2 + Unit * (__builtin_expect_with_probability(code < 128, 1, 0.5) ? code : 1);
    x += header[0];
    const std::ptrdiff_t count = static_cast<std::int8_t>(code);
    const std::ptrdiff_t run = count >> 8;  // all ones for a run
    const std::ptrdiff_t n = Unit * ((count ^ run) - run);
    line.template Packet<Unit>(x, header + 2, run, n);
    x += n;
  }
  line.End();
  xEnd = static_cast<std::int32_t>(x);
  return at;
}

// A sink may take a line's packets whole: WholeLine(line, packets) gives
// what draws them, or nothing for a line it does not take; that is told
// Packet<Unit>(x, bytes, run, n) for each packet, n pixels at x from the
// bytes after its header (the literal, or the unit a run repeats; run is
// all ones for a run, else 0), with 16 bytes readable there, and End()
// after the last. Such lines are told no PacketEnd.
template <class Sink, class Line>
concept TakesWholeLines = requires(Sink& sink, Line& line) { sink.WholeLine(line, 0); };

// A line whose packets all fit in what is left, each at its longest (two
// header bytes and 127 units), is read with no check a read; only a line
// near the end of the data goes through the checked reader. Both read the
// same packets alike. A packet's bytes start 2 bytes into its longest, so
// 16 of them can be read there (127 units are).
template <int UnitBytes, int UnitPixels, class Sink, class Line>
TGrammarEnd ReadDeltaPackets(TBufferReader& in, std::int32_t y, std::int32_t packets,
                             Sink& sink, Line& line) {
  constexpr std::int64_t kLongestPacket = 2 + 127 * UnitBytes;
  std::int32_t x = 0;
  TGrammarEnd end = TGrammarEnd::Done;
  if (in.Holds(std::int64_t{packets} * kLongestPacket)) {
    const std::uint8_t* at = in.Position();
    if constexpr (UnitBytes == UnitPixels && TakesWholeLines<Sink, Line>) {
      if (auto whole = sink.WholeLine(line, packets)) [[unlikely]] {
        in.MoveTo(WholeDeltaPackets<UnitBytes>(at, packets, *whole, x));
        sink.PacketsEnd(y, x);
        return TGrammarEnd::Done;
      }
    }
    TTrustedReader trusted(at);
    end = DeltaPackets<UnitBytes, UnitPixels>(trusted, y, packets, line, x);
    in.MoveTo(trusted.Position());
  } else {
    end = DeltaPackets<UnitBytes, UnitPixels>(in, y, packets, line, x);
  }
  if (end == TGrammarEnd::Done) sink.PacketsEnd(y, x);
  return end;
}

// DELTA_FLI: the first changed line, a count of lines that follow one after
// another, and per line a packet count and its packets. Lines past the
// bottom of the picture end the chunk: nothing after them could land in it.
template <class Sink>
TGrammarEnd ReadDeltaFliChunk(TBufferReader& in, std::int32_t height, Sink& sink) {
  std::uint16_t first = 0;
  std::uint16_t lines = 0;
  if (!in.Word(first) || !in.Word(lines)) return TGrammarEnd::DataEnds;
  if (!sink.Lines(first, lines)) return TGrammarEnd::Stopped;
  for (std::int32_t y = first; y < first + lines && y < height; ++y) {
    std::uint8_t packets = 0;
    if (!in.Byte(packets)) return TGrammarEnd::DataEnds;
    decltype(auto) line = sink.Line(y, packets);
    const TGrammarEnd end = ReadDeltaPackets<1, 1>(in, y, packets, sink, line);
    if (end != TGrammarEnd::Done) return end;
  }
  return TGrammarEnd::Done;
}

// FLI_SBSRSC, an early delta chunk: the picture taken as one line of width
// x height pixels, a start offset into it, a packet count, then DELTA_FLI's
// packets: a skip byte, a signed count (positive: that many bytes follow,
// negative: one byte repeated -count times). The sink is told Literal(at,
// bytes, n) and Run(at, value, n) of offsets into that line, and
// PacketEnd(at) after each (false stops).
template <class Sink>
TGrammarEnd ReadLinearDeltaChunk(TBufferReader& in, Sink& sink) {
  std::uint16_t start = 0;
  std::uint16_t packets = 0;
  if (!in.Word(start) || !in.Word(packets)) return TGrammarEnd::DataEnds;
  std::int64_t at = start;
  for (std::int32_t p = packets; p > 0; --p) {
    const std::uint8_t* header = in.Bytes(2);
    if (header == nullptr) return TGrammarEnd::DataEnds;
    at += header[0];
    const std::int32_t count = static_cast<std::int8_t>(header[1]);
    if (count > 0) {
      const std::uint8_t* literal = in.Bytes(count);
      if (literal == nullptr) return TGrammarEnd::DataEnds;
      sink.Literal(at, literal, count);
      at += count;
    } else if (count < 0) {
      std::uint8_t value = 0;
      if (!in.Byte(value)) return TGrammarEnd::DataEnds;
      sink.Run(at, value, -count);
      at -= count;
    }
    if (!sink.PacketEnd(at)) return TGrammarEnd::Stopped;
  }
  return TGrammarEnd::Done;
}

constexpr std::uint16_t kPacketCountBit = 0x8000;  // clear: a packet count
constexpr std::uint16_t kLineSkipBit = 0x4000;     // set (with 0x8000): a line skip

// DELTA_FLC: a count of lines that carry a packet count; per line, opcode
// words up to the packet count (line skips move down first, a last-pixel
// value, the latest one counting, belongs to this line), then its packets.
// Over a hi-colour picture (PixelBytes 2 or 3: DTA_LC, and DELTA_FLC in
// such a file) a unit is one pixel and every word with its top bit set is
// a line skip: that form has no last-pixel opcode.
template <int PixelBytes = 1, class Sink>
TGrammarEnd ReadDeltaFlcChunk(TBufferReader& in, std::int32_t height, Sink& sink) {
  constexpr bool kIndexed = PixelBytes == 1;
  std::uint16_t lines = 0;
  if (!in.Word(lines)) return TGrammarEnd::DataEnds;
  sink.Lines(lines);
  std::int32_t y = 0;
  for (std::int32_t left = lines; left > 0; --left, ++y) {
    std::int32_t lastPixel = -1;
    std::uint16_t word = 0;
    for (;;) {
      if (y >= height) {
        sink.LineBelow(y);
        return TGrammarEnd::Stopped;
      }
      if (!in.Word(word)) return TGrammarEnd::DataEnds;
      if ((word & kPacketCountBit) == 0) break;
      if (!kIndexed || (word & kLineSkipBit)) {
        y += 0x10000 - word;
      } else {
        lastPixel = word & 0xFF;
      }
    }
    decltype(auto) line = sink.Line(y, word);
    TGrammarEnd end;
    if constexpr (kIndexed) {
      end = ReadDeltaPackets<2, 2>(in, y, word, sink, line);
    } else {
      end = ReadDeltaPackets<PixelBytes, 1>(in, y, word, sink, line);
    }
    if (end != TGrammarEnd::Done) return end;
    if constexpr (kIndexed) {
      if (lastPixel >= 0) sink.LastPixel(line, static_cast<std::uint8_t>(lastPixel));
    }
  }
  return TGrammarEnd::Done;
}

}  // namespace zoetra::flic
