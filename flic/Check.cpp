// The checking pass: header, frame records in file order, and what each
// chunk's decoder would read and draw.
#include "flic/Check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>

#include "flic/Grammar.h"
#include "flic/Reader.h"

namespace zoetra::flic {
namespace {

// The format's sizes, widened for the report's 64-bit arithmetic.
constexpr std::int64_t kHeaderSize = FlicHeaderSize;
constexpr std::int64_t kFrameHeaderSize = FlicFrameHeaderSize;
constexpr std::int64_t kChunkHeaderSize = FlicChunkHeaderSize;

// The attribute lets the compiler check arguments against the format. It sits on a separate
// declaration because GCC does not take it there on a function definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// vsnprintf cuts the text at 255 characters and still ends it with a zero. Lines that can grow
// longer are put together as std::string from several calls.
std::string Format(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

// The plural ending of a count's noun: "1 byte", "2 bytes".
const char* Plural(long long count) { return count == 1 ? "" : "s"; }

// The sink of the chunk grammars that draws nothing: it notes the first
// place where a chunk would draw outside the picture or the palette, and
// ends the chunk there.
struct TCheck {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Empty as long as nothing is wrong; CheckChunk takes a non-empty text as damage.
  std::string problem;
  std::int64_t packets = 0;  // that draw

  // Returns false so that a sink method can record the problem and tell the grammar to end in a
  // single return statement.
  bool Stop(std::string text) {
    problem = std::move(text);
    return false;
  }
  // palette
  void Packets(std::uint16_t) {}
  void Packet(std::uint16_t, std::uint16_t) {}
  bool PastLastEntry() { return Stop("palette packets name entries past 255"); }
  void Colours(std::int32_t, const std::uint8_t*, std::int32_t) {}
  // lines and packets
  bool Lines(std::uint16_t first, std::uint16_t lines) {
    if (lines == 0 || first + lines <= height) return true;
    return Stop(Format("lines %d to %d pass the bottom of the %d-line picture", first,
                       first + lines - 1, height));
  }
  void Lines(std::uint16_t) {}
  // A line's packets come to the checker itself.
  TCheck& Line(std::int32_t) { return *this; }
  TCheck& Line(std::int32_t, std::int32_t) { return *this; }
  void Line(std::int32_t, const std::uint8_t*) {}
  void Literal(std::int32_t, const std::uint8_t*, std::int32_t) { ++packets; }
  void Run(std::int32_t, std::uint8_t, std::int32_t) { ++packets; }
  void RunPixel(std::int32_t, const std::uint8_t*, std::int32_t) { ++packets; }
  void RunPairs(std::int32_t, std::uint8_t, std::uint8_t, std::int32_t) { ++packets; }
  void LastPixel(TCheck&, std::uint8_t) {}
  bool LineEnd(std::int32_t y, std::int32_t x) {
    // x is the position after the last pixel, so x equal to width is a line filled exactly.
    return x <= width || Stop(Format("line %d: a run passes the right edge", y));
  }
  bool PacketEnd(std::int32_t y, std::int32_t x) {
    return x <= width || Stop(Format("line %d: a packet passes the right edge", y));
  }
  void PacketsEnd(std::int32_t, std::int32_t) {}
  void LineBelow(std::int32_t y) {
    // The result of Stop is dropped here, as this method has no way to return it; the problem text
    // is what counts.
    Stop(Format("line %d lies below the %d-line picture", y, height));
  }
};

// Reads a chunk with the grammar of its type. Frame 1 holds no delta (the
// control refuses one there); BLACK and PSTAMP have nothing to check.
struct TCheckByType {
  // Tells CheckChunk how the chunk was judged. With kRead, the outcome is in end and in the
  // checker; each of the other values settles the chunk without reading its data.
  enum What { kRead, kNothing, kFirstFrameDelta, kUnknown, kNoMeaning };
  // CheckChunk fills the first four fields by position, so their order matters. The reader and the
  // checker are borrowed and must outlive this object.
  TBufferReader& in;
  TCheck& check;
  bool firstFrame;
  bool packets;  // read the packets too
  What what = kRead;
  // Stays Done when the packets are not read, so a check of the headers alone reports no chunk as
  // short of data.
  TGrammarEnd end = TGrammarEnd::Done;

  void Palette() {
    if (packets) end = ReadPaletteChunk(in, check);
  }
  void ByteRun() {
    if (packets) end = ReadByteRunChunk(in, check.width, check.height, check);
  }
  void FliCopy() {
    if (packets) end = ReadFliCopyChunk(in, check.width, check.height, check);
  }
  void DeltaFli() {
    // Tested before packets, so that a delta in frame 1 is reported even when only the headers are
    // checked.
    if (firstFrame) what = kFirstFrameDelta;
    else if (packets) end = ReadDeltaFliChunk(in, check.height, check);
  }
  void DeltaFlc() {
    if (firstFrame) what = kFirstFrameDelta;
    else if (packets) end = ReadDeltaFlcChunk(in, check.height, check);
  }
  void Black() { what = kNothing; }
  void PStamp() { what = kNothing; }
  void Unknown() { what = kUnknown; }

  // FLI_SBSRSC: packets at offsets into the picture taken as one line.
  struct TLinear {
    std::int64_t pixels;
    TCheck& check;
    void Literal(std::int64_t, const std::uint8_t*, std::int32_t) { ++check.packets; }
    void Run(std::int64_t, std::uint8_t, std::int32_t) { ++check.packets; }
    bool PacketEnd(std::int64_t at) {
      // A packet may end exactly at the pixel count: at 320 x 200 that is 64000, and 64001 is past
      // the end.
      return at <= pixels || check.Stop("a packet passes the end of the picture");
    }
  };
  void LinearDelta() {
    if (firstFrame) {
      what = kFirstFrameDelta;
    } else if (packets) {
      // Multiplied in 64 bits: 65535 x 65535 is more than a signed 32-bit value holds.
      TLinear linear{std::int64_t{check.width} * check.height, check};
      end = ReadLinearDeltaChunk(in, linear);
    }
  }

  // The chunks of a hi-colour file, its pixels PixelBytes bytes.
  template <int PixelBytes>
  void TrueColour(std::uint16_t type) {
    // Hi-colour files bypass DispatchChunk, because the same chunk types are judged differently
    // here.
    switch (type) {
      case FlicChunk::Color256:
      case FlicChunk::Color64:
      case FlicChunk::DeltaFli:
        // The frame number is not looked at here, so a DeltaFli chunk in frame 1 of a hi-colour
        // file gives a note, while in an 8-bit file it is damage.
        what = kNoMeaning;
        return;
      case FlicChunk::Black:
      case FlicChunk::PStamp:
        what = kNothing;
        return;
      case FlicChunk::DtaBrun:
        // This chunk's runs count pixels, so the picture's own width is the limit, unlike the
        // ByteRun case below.
        if (packets) end = ReadByteRunChunk<PixelBytes>(in, check.width, check.height, check);
        return;
      case FlicChunk::ByteRun: {
        // Runs of bytes: a line is width x PixelBytes of them.
        if (!packets) return;
        // LineEnd and PacketEnd compare with the checker's width, so byte runs need a second
        // checker whose width is in bytes: 320 pixels of 2 bytes make 640. Its count and problem
        // are copied back, since CheckChunk looks only at the first checker.
        TCheck bytes{PixelBytes * check.width, check.height, {}};
        end = ReadByteRunChunk(in, bytes.width, bytes.height, bytes);
        check.packets = bytes.packets;
        check.problem = bytes.problem;
        return;
      }
      case FlicChunk::FliCopy:
      case FlicChunk::DtaCopy:
        if (packets) end = ReadPixelCopyChunk<PixelBytes>(in, check.width, check.height, check);
        return;
      case FlicChunk::DeltaFlc:
      case FlicChunk::DtaLc:
        if (firstFrame) what = kFirstFrameDelta;
        else if (packets) end = ReadDeltaFlcChunk<PixelBytes>(in, check.height, check);
        return;
      default:
        what = kUnknown;
        return;
    }
  }
};

// Fills one report in a single pass over the file's bytes. r_.end, set by ReadHeader, is the limit
// for the reads that follow; the frame and chunk walks step from record to record by their size
// fields, and each step needs a size no smaller than the record's own header, or the walk would
// not move on. It borrows the data and the report, and both must outlive it.
class Walker {
 public:
  // Only the Packets depth runs the chunk grammars; otherwise the walk stops at headers and sizes.
  Walker(const std::uint8_t* data, FlicReport& report, FlicCheckDepth depth)
      : data_(data), r_(report), packets_(depth == FlicCheckDepth::Packets) {}

  // The order matters. CheckIsFlic needs the header fields, which a file that is too short does
  // not give. ResolveOffsets sets where WalkFrames starts. The header is compared last, because
  // that step counts the records and asks whether damage was found.
  void Run() {
    ReadHeader();
    if (r_.isFlic) CheckIsFlic();
    if (!r_.isFlic) return;
    ResolveOffsets();
    WalkFrames();
    CheckHeaderAgainstFrames();
  }

 private:
  // Damage of frame record `frame` (0: the header, the file as a whole).
  void Damage(std::string text, int frame = 0) {
    // The two lists run in parallel: damageFrames[i] belongs to damage[i]. Adding damage through
    // this method alone keeps them the same length.
    r_.damage.push_back(std::move(text));
    r_.damageFrames.push_back(frame);
  }
  void Note(std::string text) { r_.notes.push_back(std::move(text)); }

  void ReadHeader() {
    if (r_.fileLength < kHeaderSize) {
      r_.isFlic = false;
      r_.notFlic = Format("not a FLIC file (%lld byte%s, too short for the 128-byte header)",
                          static_cast<long long>(r_.fileLength), Plural(r_.fileLength));
      r_.end = r_.fileLength;
      return;
    }
    // Assigns only the FlicHeader part of the report, so the fileLength set by CheckFlicFile
    // survives.
    static_cast<FlicHeader&>(r_) = ReadFlicHeader(data_, static_cast<std::size_t>(r_.fileLength));
    r_.playSpeedMs = FlicPlaySpeed(r_);
    // The smaller of the size field and the file length bounds the reading: in a file of 1200
    // bytes, a field of 1000 gives 1000 and one of 1400 gives 1200. A field below the header size,
    // negative values included, cannot be used, and the file length stands in.
    r_.end = r_.size >= kHeaderSize ? std::min<std::int64_t>(r_.fileLength, r_.size)
                                    : r_.fileLength;
  }

  // The FLI layout keeps 0 in both offsets: frame 1 follows the header and
  // frame 2 follows frame 1 (frame 1 again when nothing does).
  void ResolveOffsets() {
    // The resolver takes a 32-bit length, so a longer file is clamped to the largest such value
    // instead of wrapping to a negative one.
    const FlicFrameOffsets offsets = ResolveFlicFrameOffsets(
        data_, static_cast<std::int32_t>(std::min<std::int64_t>(r_.end, std::numeric_limits<std::int32_t>::max())),
        r_);
    r_.firstFrameAt = offsets.first;
    r_.secondFrameAt = offsets.second;
  }

  // The records that are no frames before frame 1 (a prefix, say), when
  // they lead from the header's end to frame 1 record by record.
  void WalkRecordsBeforeFirst() {
    // Collected apart first, since only the end of the walk shows whether the chain really leads
    // to frame 1.
    std::vector<OtherRecord> before;
    std::int64_t pos = r_.headerSize;
    FlicFrameHeader header;
    // A size of at least a frame header makes pos grow at each step, so the loop ends.
    while (pos < r_.firstFrameAt && ReadFrameHeader(data_, r_.end, pos, header) &&
           !IsFrameRecord(header.type) && header.size >= kFrameHeaderSize) {
      before.push_back(OtherRecordAt(pos, header));
      pos += header.size;
    }
    // Only an exact landing counts. After a 128-byte header, a 100-byte record is listed if frame
    // 1 is at 228; if frame 1 is at 230, the list is dropped.
    if (pos == r_.firstFrameAt) {
      for (OtherRecord& record : before) r_.others.push_back(std::move(record));
    }
  }

  // A record that is no frame at pos, its header read; a prefix's chunk
  // headers are listed, as far as they lie in it.
  OtherRecord OtherRecordAt(std::int64_t pos, const FlicFrameHeader& header) {
    OtherRecord record{pos, header.size, header.type, {}};
    if (header.type == FlicRecord::Prefix) {
      // The chunk headers must lie within both the prefix and the readable part of the file, so
      // the nearer end is the limit.
      const std::int64_t end = std::min<std::int64_t>(pos + header.size, r_.end);
      std::int64_t at = pos + kFrameHeaderSize;
      FlicChunkHeader chunk;
      // Ends at the count, at the limit or at a size too small to step by, whichever comes first.
      // None of these is reported; the list just holds what was reached.
      for (int n = 0; n < header.chunks && ReadChunkHeader(data_, end, at, chunk) &&
                      chunk.size >= kChunkHeaderSize;
           ++n, at += chunk.size) {
        record.chunks.push_back({at, chunk.size, chunk.type});
      }
    }
    // Types named in KnownRecord are listed without a note; others get one, as a reader may not
    // expect them.
    if (!KnownRecord(header.type)) {
      Note(Format("a record of type 0x%04X at offset %lld is no frame: it is passed over",
                  header.type, static_cast<long long>(pos)));
    }
    return record;
  }

  static bool KnownRecord(std::uint16_t type) {
    return type == FlicRecord::Prefix || type == FlicRecord::SegmentTable ||
           type == FlicRecord::HuffmanTable || type == FlicRecord::Script ||
           type == FlicRecord::Sound;
  }

  void WalkFrames() {
    std::int64_t pos = r_.firstFrameAt;
    // The headerSize test leaves out files with the 12-byte header, where frame 1 at offset 12 is
    // in its proper place.
    if (pos > 0 && pos < kHeaderSize && r_.headerSize == kHeaderSize) {
      Damage(Format("header: frame 1 offset %lld lies inside the 128-byte header",
                    static_cast<long long>(pos)));
    }
    WalkRecordsBeforeFirst();
    for (int number = 1;; ++number) {
      // Reaching the end is the normal way out after frame 1. For frame 1 itself the test is
      // skipped, so that a first offset past the end goes on to ReadFrameHeader and is reported as
      // damage.
      if (number > 1 && pos >= r_.end) return;  // the last record ended the file
      FlicFrameHeader header;
      if (!ReadFrameHeader(data_, r_.end, pos, header)) {
        Damage(Format("frame %d header lies outside the file (offset %lld, the file has %lld bytes)",
                      number, static_cast<long long>(pos), static_cast<long long>(r_.end)),
               number);
        return;
      }
      // From frame 2 on, a record of another type is listed apart and takes no frame number. The
      // first record is exempt, as it is played as a frame whatever its type.
      if (number > 1 && !IsFrameRecord(header.type) && header.size >= kFrameHeaderSize) {
        r_.others.push_back(OtherRecordAt(pos, header));
        pos += header.size;
        // Cancels the loop's increment: a record met while looking for frame 3 leaves the number
        // at 3 for the next one.
        --number;
        continue;
      }
      FrameRecord frame;
      frame.number = number;
      frame.offset = pos;
      frame.size = header.size;
      frame.type = header.type;
      frame.chunkCount = header.chunks;
      frame.delay = header.delay;
      frame.width = header.width;
      frame.height = header.height;
      // Without a usable size the next record cannot be found, and a size of 0 would keep the walk
      // at the same offset for good. The record is still stored, so that it counts in
      // CheckFrameCount.
      if (frame.size < kFrameHeaderSize) {
        Damage(Format("frame %d: size field says %d byte%s, less than its 16-byte header",
                      number, frame.size, Plural(frame.size)),
               number);
        r_.records.push_back(std::move(frame));
        return;
      }
      // Only frame 1 gets this far with a foreign type: later ones were listed as other records or
      // ended the walk for their size.
      if (!IsFrameRecord(frame.type)) {
        Note(Format("frame %d: record type 0x%04X is not a frame's (0xF1FA); "
                    "it is played as a frame all the same",
                    number, frame.type));
      }
      const std::int64_t frameEnd = pos + frame.size;
      // Only a note, because missing bytes matter only where a chunk needs them, and the chunk
      // checks report that as damage. pos then lies past the end, so the next round stops.
      if (frameEnd > r_.end) {
        const long long missing = frameEnd - r_.end;
        Note(Format("frame %d runs %lld byte%s past the end of the file", number, missing,
                    Plural(missing)));
      }
      // Fills frame.chunks, so it has to come before the record is moved into the report.
      WalkChunks(frame, frameEnd);
      r_.records.push_back(std::move(frame));
      pos = frameEnd;
    }
  }

  void WalkChunks(FrameRecord& frame, std::int64_t frameEnd) {
    std::int64_t pos = frame.offset + kFrameHeaderSize;
    for (int number = 1; number <= frame.chunkCount; ++number) {
      // The count promises more chunks than the size has room for. A frame with a count of 3 whose
      // first chunk fills it stops at chunk 2 with "holds 1 of its 3".
      if (pos >= frameEnd) {
        Damage(Format("frame %d: chunk %d lies outside its frame (the frame holds %d of its %d chunk%s)",
                      frame.number, number, number - 1, frame.chunkCount, Plural(frame.chunkCount)),
               frame.number);
        return;
      }
      FlicChunkHeader header;
      // Bounded by the file, not by the frame: a header that straddles the frame's end is still
      // read, and the test of chunkEnd below reports it.
      if (!ReadChunkHeader(data_, r_.end, pos, header)) {
        Damage(Format("frame %d: chunk %d header lies outside the file", frame.number, number),
               frame.number);
        return;
      }
      if (header.type == FlicChunk::FliCopy && header.size == AnimatorCopySize(r_)) {
        Note(Format("frame %d: chunk %d (FLI_COPY): its size field says 4 bytes less than its "
                    "pixels, as Animator wrote it; it is read whole",
                    frame.number, number));
        // Raised before the chunk is stored, so that the report, the limit for reading and the
        // step to the next chunk all use the full size.
        header.size += 4;
      }
      ChunkRecord chunk{pos, header.size, header.type};
      frame.chunks.push_back(chunk);
      // The chunk stays in the list, but the next one cannot be located, so this frame's walk
      // ends. WalkFrames still goes on from the frame's own size.
      if (chunk.size < kChunkHeaderSize) {
        Damage(Format("frame %d: chunk %d: size field says %d byte%s, less than its 6-byte header",
                      frame.number, number, chunk.size, Plural(chunk.size)),
               frame.number);
        return;
      }
      const std::int64_t chunkEnd = pos + chunk.size;
      if (chunkEnd > frameEnd) {
        // The walk goes on after this damage: the part inside the frame is still checked, and a
        // further chunk in the count is then reported as outside the frame.
        Damage(Format("frame %d: chunk %d (%s) runs past the end of its frame", frame.number,
                      number, ChunkTypeName(chunk.type).c_str()),
               frame.number);
      }
      // The count goes to the stored copy, not to the local chunk. The limit is the nearest of
      // three ends, so reading stays inside the chunk, its frame and the file.
      frame.chunks.back().packets =
          CheckChunk(frame, number, chunk, std::min({chunkEnd, frameEnd, r_.end}));
      pos = chunkEnd;
    }
  }

  // Reads the chunk's data up to limit, as its decoder would; returns the
  // packets that draw.
  std::int64_t CheckChunk(const FrameRecord& frame, int number, const ChunkRecord& chunk,
                          std::int64_t limit) {
    const std::string name = ChunkTypeName(chunk.type);
    const std::int64_t data = chunk.offset + kChunkHeaderSize;
    // The limit can fall within the chunk's own header: a chunk at 100 in a frame that ends at 103
    // has its data at 106. An empty reader stands in, as the length would be negative.
    TBufferReader in = data <= limit ? TBufferReader(data_ + data, limit - data)
                                     : TBufferReader(nullptr, 0);
    TCheck check{r_.width, r_.height, {}};
    TCheckByType read{in, check, frame.number == 1, packets_};
    switch (r_.pixels) {
      case FlicPixels::Indexed8:
        // Taken only in 8-bit files; in a hi-colour file this type falls to TrueColour's default
        // case and is unknown.
        if (chunk.type == FlicChunk::LinearDelta) {
          read.LinearDelta();
        } else {
          DispatchChunk(chunk.type, read);
        }
        break;
      // The two layouts share one instance, since the checks depend on the bytes per pixel and not
      // on how the bits are split.
      case FlicPixels::Rgb555:
      case FlicPixels::Rgb565: read.TrueColour<2>(chunk.type); break;
      case FlicPixels::Bgr24: read.TrueColour<3>(chunk.type); break;
    }
    // Anything but kRead returns 0 packets here, ahead of the tests for running out of data, which
    // mean nothing for a chunk that was not read.
    switch (read.what) {
      case TCheckByType::kNoMeaning:
        Note(Format("frame %d: chunk %d (%s) has no meaning in a hi-colour file: it changes "
                    "nothing",
                    frame.number, number, name.c_str()));
        return 0;
      case TCheckByType::kFirstFrameDelta:
        Damage(Format("frame 1: chunk %d is a %s, which a first frame cannot hold", number,
                      name.c_str()),
               frame.number);
        return 0;
      case TCheckByType::kUnknown:
        Damage(Format("frame %d: chunk %d has the unknown type %u", frame.number, number,
                      static_cast<unsigned>(chunk.type)),
               frame.number);
        return 0;
      case TCheckByType::kNothing:
        return 0;
      case TCheckByType::kRead:
        break;
    }
    if (!check.problem.empty()) {
      Damage(Format("frame %d: chunk %d (%s): %s", frame.number, number, name.c_str(),
                    check.problem.c_str()),
             frame.number);
    }
    if (read.end != TGrammarEnd::DataEnds) return check.packets;
    // The data ran out at the end of the file, at the chunk's own end, or
    // at the end of its frame (reported already).
    const std::int64_t chunkEnd = chunk.offset + chunk.size;
    // Take a chunk from 100 to 200. If the file ends at 150, the limit is 150 and the chunk runs
    // past the file. If the limit is 200, its own size is too small for its counts. Any other
    // limit is the frame's end, which WalkChunks has reported.
    if (limit == r_.end && chunkEnd > r_.end) {
      Damage(Format("frame %d: chunk %d (%s) runs past the end of the file", frame.number,
                    number, name.c_str()),
             frame.number);
    } else if (limit == chunkEnd) {
      Damage(Format("frame %d: chunk %d (%s) holds fewer bytes than its counts need",
                    frame.number, number, name.c_str()),
             frame.number);
    }
    return check.packets;
  }

  void CheckHeaderAgainstFrames() {
    if (r_.headerSize == FlicShortHeaderSize) {
      Note("header: 12 bytes, of the Magic Carpet kind: frame 1 follows at offset 12, play "
           "goes at 5/70 s a frame, and COLOR_256 holds 6-bit components");
    } else if (r_.depth != 8 && !FlicTrueColour(r_.pixels)) {
      Note(Format("header: depth %u; the frames are read as 8 bits per pixel all the same",
                  r_.depth));
    }
    // Without a single frame record the damage is said already.
    if (!r_.records.empty()) {
      CheckFrameCount();
      CheckSecondFrame();
    }
    // Runs even with no frame records, and after the other checks, because it asks whether any
    // damage was found.
    CheckSizeField();
  }

  void CheckFrameCount() {
    const std::size_t records = r_.records.size();
    const std::size_t frames = r_.frames;
    // The normal file has one record more than its frames, the ring frame: with 10 frames, 11
    // records pass, 10 lack the ring, and 9 or 12 disagree with the header.
    if (records == frames + 1) return;
    if (records == frames && frames == 1) return;  // a still picture
    if (records == frames && records > 0) {
      Damage(Format("the file has no ring frame: %zu frame records for %zu frames, so "
                    "the second loop starts from the wrong picture",
                    records, frames));
      return;
    }
    Damage(Format("header says %zu frame%s, the file holds %zu frame record%s", frames,
                  Plural(static_cast<long long>(frames)), records,
                  Plural(static_cast<long long>(records))));
  }

  void CheckSecondFrame() {
    if (r_.records.empty()) return;
    // Records that are no frames are kept in another list, so index 1 is frame 2. With a single
    // record, frame 1 stands in for it, as in ResolveOffsets.
    const std::int64_t expected =
        r_.records.size() >= 2 ? r_.records[1].offset : r_.records[0].offset;
    if (r_.secondFrameAt == expected) return;
    Damage(Format("header: frame 2 offset is %lld, but play loops back to frame 2 at %lld",
                  static_cast<long long>(r_.secondFrameAt),
                  static_cast<long long>(expected)));
  }

  // A size field above the file's length is damage when something is
  // missing indeed; one that only counts a padding byte more is a note.
  void CheckSizeField() {
    // Read as unsigned: a field with its top bit set means a size of 2 GB or more here, not a
    // negative one.
    const std::int64_t claimed = static_cast<std::uint32_t>(r_.size);
    if (claimed == r_.fileLength) return;
    const std::string text = Format("header: size field says %lld byte%s, the file has %lld",
                                    static_cast<long long>(claimed), Plural(claimed),
                                    static_cast<long long>(r_.fileLength));
    if (claimed > r_.fileLength && !r_.damage.empty()) {
      // A field that is too high counts as damage only along with other damage, which makes a
      // cut-off file likely.
      Damage(text);
    } else if (r_.end < r_.fileLength) {
      // A field of 1000 in a file of 1010 bytes sets the end at 1000, so the last 10 bytes are
      // reported as unread.
      const long long unread = r_.fileLength - r_.end;
      Note(text + (unread == 1 ? std::string(" (the last byte is never read)")
                               : Format(" (the last %lld bytes are never read)", unread)));
    } else {
      Note(text);
    }
  }

  // The control opens only a header whose magic names a FLIC layout and
  // whose picture has pixels; any other file is no FLIC file at all, and
  // nothing past its header is read.
  void CheckIsFlic() {
    // Each test assumes that the ones before it passed. The second also asks for a picture, so
    // that only the depth is left to blame, and an empty picture gets its own message from the
    // third.
    if (!FlicMagicKnown(r_.magic)) {
      r_.isFlic = false;
      r_.notFlic = Format("not a FLIC file (magic 0x%04X is neither FLI 0xAF11 nor FLC 0xAF12)",
                          r_.magic);
    } else if (!FlicHeaderIsFlic(r_) && FlicHeaderHasPicture(r_.width, r_.height)) {
      r_.isFlic = false;
      r_.notFlic = Format("not a FLIC file (depth %u is none that FLH 0xAF44 files have: 8, 15, "
                          "16 or 24)",
                          r_.depth);
    } else if (!FlicHeaderHasPicture(r_.width, r_.height)) {
      r_.isFlic = false;
      r_.notFlic = Format("not a FLIC file (its header holds no picture: %u x %u)", r_.width,
                          r_.height);
    }
  }

  const std::uint8_t* data_;
  FlicReport& r_;
  bool packets_;
};

}  // namespace

// The data must hold size bytes for the length of the call. For a file that is no FLIC, the report
// comes back with isFlic false and the reason in notFlic, and without frame records.
FlicReport CheckFlicFile(const std::uint8_t* data, std::size_t size, FlicCheckDepth depth) {
  FlicReport report;
  // Set before Run, because ReadHeader compares it with the header size before it reads any byte.
  report.fileLength = static_cast<std::int64_t>(size);
  Walker(data, report, depth).Run();
  return report;
}

std::int64_t LoopMilliseconds(const FlicReport& report) {
  // Widened before the multiplication. It uses the header's count, so the ring frame adds nothing:
  // 50 frames of 71 ms make 3550 ms.
  return std::int64_t{report.frames} * report.playSpeedMs;
}

double FramesPerSecond(const FlicReport& report) {
  // A delay of 0 has no rate; 0.0 avoids the division, and FormatFlicReport prints "none" for it.
  // A delay of 40 ms gives 25.
  return report.playSpeedMs == 0 ? 0.0 : 1000.0 / report.playSpeedMs;
}

namespace {

// The header's 32-bit fields are printed as the unsigned values they hold.
std::string OffsetLine(const char* name, std::int32_t stored, std::int64_t used, int frame) {
  const auto value = static_cast<std::uint32_t>(stored);
  // The place in use is added only when it differs from the stored field: a stored 0 with frame 1
  // at 128 prints "oframe1: 0 (frame 1 at 128)".
  if (stored == used) return Format("%s: %u", name, value);
  return Format("%s: %u (frame %d at %lld)", name, value, frame, static_cast<long long>(used));
}

// What a frame's header asks for beyond the file header, when it asks.
std::string Overrides(const FrameRecord& frame) {
  // Each part brings its own leading comma, so the result fits right after the size in FrameLine
  // and may be empty. A zero field asks for nothing.
  std::string text;
  if (frame.type == FlicRecord::GameFrame) text += ", type 0xF5FA";
  if (frame.delay != 0) text += Format(", delay %u ms", frame.delay);
  if (frame.width != 0 || frame.height != 0) text += Format(", picture %u x %u", frame.width, frame.height);
  return text;
}

std::string FrameLine(const FlicReport& r, const FrameRecord& frame) {
  // The record numbered one above the header's count is marked as the ring frame: frame 11 of a
  // 10-frame file.
  std::string line = Format("frame %d%s: offset %lld, size %d%s, ", frame.number,
                            frame.number == r.frames + 1 ? " (ring)" : "",
                            static_cast<long long>(frame.offset), frame.size,
                            Overrides(frame).c_str());
  if (frame.chunkCount == 0) return line + "no chunks";
  line += Format("%u chunk%s:", frame.chunkCount, Plural(frame.chunkCount));
  for (const ChunkRecord& chunk : frame.chunks) {
    line += ' ';
    line += ChunkTypeName(chunk.type);
  }
  // WalkChunks may stop before the promised count: with 5 promised and 3 stored, the line ends in
  // "(3 readable)".
  if (frame.chunks.size() < frame.chunkCount) {
    line += Format(" (%zu readable)", frame.chunks.size());
  }
  return line;
}

std::string OtherLine(const OtherRecord& record) {
  std::string line = Format("%s: offset %lld, size %d", RecordTypeName(record.type).c_str(),
                            static_cast<long long>(record.offset), record.size);
  // Only prefix records have their chunks listed, so the line of any other record ends here.
  if (record.chunks.empty()) return line;
  line += Format(", %zu chunk%s:", record.chunks.size(), record.chunks.size() == 1 ? "" : "s");
  // The chunk a prefix holds that a reader may know: where cels lie.
  for (const ChunkRecord& chunk : record.chunks) {
    line += chunk.type == 3 ? std::string(" CEL_DATA") : " type " + std::to_string(chunk.type);
  }
  return line;
}

}  // namespace

// Builds the text from the report alone and does not look at isFlic or notFlic. Header values come
// first, then the records, the damage and the notes.
std::vector<std::string> FormatFlicReport(const FlicReport& r) {
  std::vector<std::string> lines;
  const long long size = static_cast<std::uint32_t>(r.size);
  lines.push_back(Format("size: %lld byte%s (the file has %lld)", size, Plural(size),
                         static_cast<long long>(r.fileLength)));
  lines.push_back(Format("magic: 0x%04X (%s)", r.magic, LayoutName(r.magic)));
  lines.push_back(Format("frames: %u", r.frames));
  lines.push_back(Format("width: %u", r.width));
  lines.push_back(Format("height: %u", r.height));
  lines.push_back(Format("depth: %u", r.depth));
  if (FlicTrueColour(r.pixels)) lines.push_back(Format("pixels: %s", PixelsName(r.pixels)));
  if (r.magic == FliMagic) {
    lines.push_back(Format("speed: %u (1/70 s), %u ms a frame",
                           static_cast<std::uint32_t>(r.speed), r.playSpeedMs));
  } else {
    lines.push_back(Format("speed: %u, %u ms a frame", static_cast<std::uint32_t>(r.speed),
                           r.playSpeedMs));
  }
  const std::int64_t loop = LoopMilliseconds(r);
  // The remainder is padded to three digits, so 3050 ms prints as 3.050 and not as 3.50.
  lines.push_back(Format("duration: %lld.%03lld s (%u frame%s x %u ms)",
                         static_cast<long long>(loop / 1000),
                         static_cast<long long>(loop % 1000), r.frames, Plural(r.frames),
                         r.playSpeedMs));
  lines.push_back(r.playSpeedMs == 0
                      ? std::string("fps: none (no delay between frames)")
                      : Format("fps: %.2f", FramesPerSecond(r)));
  lines.push_back(OffsetLine("oframe1", r.frame1Offset, r.firstFrameAt, 1));
  lines.push_back(OffsetLine("oframe2", r.frame2Offset, r.secondFrameAt, 2));
  // The frames and the other records, in file order.
  std::size_t other = 0;
  for (const FrameRecord& frame : r.records) {
    // Merges two lists that are each in file order. The index keeps its place between frames, so
    // each record is printed once, before the first frame that lies behind it.
    for (; other < r.others.size() && r.others[other].offset < frame.offset; ++other) {
      lines.push_back(OtherLine(r.others[other]));
    }
    lines.push_back(FrameLine(r, frame));
  }
  // What is left lies after the last frame.
  for (; other < r.others.size(); ++other) lines.push_back(OtherLine(r.others[other]));
  for (const std::string& text : r.damage) lines.push_back("damage: " + text);
  for (const std::string& text : r.notes) lines.push_back("note: " + text);
  // Notes do not count: a file with notes alone still ends in this line.
  if (r.damage.empty()) lines.push_back("no damage found");
  return lines;
}

}  // namespace zoetra::flic
