// The file walk behind `zoetra info`: header, frame records in file order,
// and what each chunk's decoder would read and draw.
#include "apps/zoetra/tools/FileReport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>

#include "Zoetra/BufferReader.h"
#include "Zoetra/Zoetra.h"

namespace tools {
namespace {

// The control's sizes, widened for the report's 64-bit arithmetic.
constexpr std::int64_t kHeaderSize = FlicHeaderSize;
constexpr std::int64_t kFrameHeaderSize = FlicFrameHeaderSize;
constexpr std::int64_t kChunkHeaderSize = FlicChunkHeaderSize;
constexpr std::uint16_t kFrameType = 0xF1FA;

using zoetra::detail::LoadInteger;
using zoetra::detail::LoadWord;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...) {
  // vsnprintf cuts text that does not fit, so a message keeps at most 255 characters plus the
  // terminating zero.
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

// A read position over [pos, limit) of the file. A read that does not fit
// sets `short_` and returns 0; everything after it reads 0 too.
class Reader {
 public:
  // limit is exclusive and may lie before pos, as when a chunk's header straddles the end of its
  // frame; then even the first read counts as short.
  Reader(const std::uint8_t* data, std::int64_t pos, std::int64_t limit)
      : data_(data), pos_(pos), limit_(limit) {}

  bool Short() const { return short_; }
  int Byte() { return Take(1) ? data_[pos_ - 1] : 0; }
  int SignedByte() { return static_cast<std::int8_t>(Byte()); }
  int Word16() { return Take(2) ? LoadWord(data_ + pos_ - 2) : 0; }
  void Skip(std::int64_t count) { Take(count); }

 private:
  // Take moves the position before the callers read, which is why they look back at pos_ - 1 and
  // pos_ - 2. A failed take leaves pos_ where it was, and short_ stays set, so a later, smaller
  // read cannot succeed on leftover bytes.
  bool Take(std::int64_t count) {
    if (short_ || limit_ - pos_ < count) {
      short_ = true;
      return false;
    }
    pos_ += count;
    return true;
  }

  const std::uint8_t* data_;
  std::int64_t pos_;
  std::int64_t limit_;
  bool short_ = false;
};

// What the decoder of one chunk would read and draw. `problem` names the
// first place where it would draw outside the picture or the palette; the
// reader's Short() tells whether the data ran out before the counts did.
struct ChunkCheck {
  std::string problem;
};

void CheckPalette(Reader& in, ChunkCheck& check) {
  const int packets = in.Word16();
  int index = 0;
  for (int i = 0; i < packets && !in.Short(); ++i) {
    index += in.Byte();
    int count = in.Byte();
    // A count byte of 0 stands for 256 entries, which fits only at index 0: 0 + 256 = 256 passes,
    // while a skip of 1 before it gives 257 and is a problem.
    if (count == 0) count = 256;
    // Must come before the range test: an exhausted reader returns 0, which has just become 256
    // and could be blamed on the palette instead of on the missing data.
    if (in.Short()) return;
    if (index + count > 256) {
      check.problem = "palette packets name entries past 255";
      return;
    }
    in.Skip(3 * count);
    index += count;
  }
}

void CheckByteRun(Reader& in, int width, int height, ChunkCheck& check) {
  for (int y = 0; y < height && !in.Short(); ++y) {
    in.Skip(1);  // the line's packet count, which decoders do not use
    int x = 0;
    // A line ends when its pixels reach the width. A count of 0 moves nothing but still uses up a
    // byte, so the loop ends at the latest when the data does.
    while (x < width && !in.Short()) {
      const int count = in.SignedByte();
      // Negative counts are literal pixels and positive ones repeat a single byte: 0xFD is -3, so
      // three bytes are skipped and x grows by 3, while a count of 3 skips one byte for the same
      // three pixels.
      if (count < 0) {
        in.Skip(-count);
        x -= count;
      } else if (count > 0) {
        in.Skip(1);
        x += count;
      }
    }
    if (x > width && !in.Short()) {
      check.problem = Format("line %d: a run passes the right edge", y);
      return;
    }
  }
}

void CheckFliCopy(Reader& in, int width, int height) {
  // The product is formed in 64 bits because 65535 x 65535 does not fit a 32-bit int.
  in.Skip(static_cast<std::int64_t>(width) * height);
}

void CheckDeltaFli(Reader& in, int width, int height, ChunkCheck& check) {
  const int first = in.Word16();
  const int lines = in.Word16();
  if (in.Short()) return;
  if (lines > 0 && first + lines > height) {
    check.problem = Format("lines %d to %d pass the bottom of the %d-line picture",
                           first, first + lines - 1, height);
    return;
  }
  for (int line = 0; line < lines && !in.Short(); ++line) {
    const int packets = in.Byte();
    int x = 0;
    for (int p = 0; p < packets && !in.Short(); ++p) {
      x += in.Byte();
      const int count = in.SignedByte();
      if (count == 0) continue;
      // The signs mean the opposite of BYTE_RUN's: a positive count is literal bytes, a negative
      // one repeats a single byte.
      if (count > 0) {
        in.Skip(count);
        x += count;
      } else {
        in.Skip(1);
        x -= count;
      }
      if (x > width && !in.Short()) {
        check.problem = Format("line %d: a packet passes the right edge", first + line);
        return;
      }
    }
  }
}

void CheckDeltaFlc(Reader& in, int width, int height, ChunkCheck& check) {
  // Counts the lines that carry a packet count; lines passed over by skip opcodes do not use it
  // up.
  const int lines = in.Word16();
  int y = 0;
  for (int line = 0; line < lines && !in.Short(); ++line) {
    // Opcodes up to the packet count: 11xx skips n lines, 10xx is the
    // line's last pixel, drawn inside the line.
    int packets = -1;
    while (packets < 0) {
      // Tested before each opcode, so a skip that lands on or below the bottom edge is caught on
      // the next pass, before any packet is read for that line.
      if (y >= height) {
        check.problem = Format("line %d lies below the %d-line picture", y, height);
        return;
      }
      const int op = in.Word16();
      if (in.Short()) return;
      // A clear top bit makes the word the packet count, which ends the opcode loop; 0 is a valid
      // count for a line without packets.
      if ((op & 0x8000) == 0) {
        packets = op;
      } else if ((op & 0xC000) == 0xC000) {
        // The skip is the word's two's complement negated: 0xFFFB gives 0x10000 - 0xFFFB = 5
        // lines.
        y += 0x10000 - op;
      }
    }
    int x = 0;
    for (int p = 0; p < packets && !in.Short(); ++p) {
      x += in.Byte();
      const int count = in.SignedByte();
      if (count == 0) continue;
      if (count > 0) {
        // Counts are in pixel pairs here: 3 takes 6 bytes and covers 6 pixels, -3 takes 2 bytes
        // and also covers 6.
        in.Skip(2 * count);
        x += 2 * count;
      } else {
        in.Skip(2);
        x -= 2 * count;
      }
      if (x > width && !in.Short()) {
        check.problem = Format("line %d: a packet passes the right edge", y);
        return;
      }
    }
    ++y;
  }
}

bool IsImageChunk(std::uint16_t type) {
  return type == FlicChunk::Black || type == FlicChunk::ByteRun || type == FlicChunk::FliCopy;
}

class Walker {
 public:
  Walker(const std::uint8_t* data, FileReport& report)
      : data_(data), r_(report) {}

  void Run() {
    ReadHeader();
    if (!r_.isFlic) return;
    ResolveOffsets();
    WalkFrames();
    CheckHeaderAgainstFrames();
    // Last, because it looks at the chunks of the first record; by then the damage list may hold
    // entries even for a file it turns down.
    CheckIsFlic();
  }

 private:
  void Damage(std::string text) { r_.damage.push_back(std::move(text)); }
  void Note(std::string text) { r_.notes.push_back(std::move(text)); }

  void ReadHeader() {
    if (r_.fileLength < kHeaderSize) {
      r_.isFlic = false;
      r_.notFlic = Format("not a FLIC file (%lld bytes, too short for the 128-byte header)",
                          static_cast<long long>(r_.fileLength));
      r_.end = r_.fileLength;
      return;
    }
    r_.size = LoadInteger(data_ + 0);
    r_.magic = LoadWord(data_ + 4);
    r_.frames = LoadWord(data_ + 6);
    r_.width = LoadWord(data_ + 8);
    r_.height = LoadWord(data_ + 10);
    r_.depth = LoadWord(data_ + 12);
    r_.speed = LoadInteger(data_ + 16);
    r_.frame1Offset = LoadInteger(data_ + 80);
    r_.frame2Offset = LoadInteger(data_ + 84);
    r_.playSpeedMs = FlicPlaySpeed(r_.magic, r_.speed);
    // The claimed size can shorten the file but not lengthen it: with 1200 bytes present, a claim
    // of 1000 ends at 1000 and one of 1300 at 1200. A claim below 128, negative values included,
    // is ignored and the file's length stands.
    r_.end = r_.size >= kHeaderSize ? std::min<std::int64_t>(r_.fileLength, r_.size)
                                    : r_.fileLength;
  }

  // The FLI layout keeps 0 in both offsets: frame 1 follows the header and
  // frame 2 follows frame 1 (frame 1 again when nothing does).
  void ResolveOffsets() {
    const TFlicFrameOffsets offsets = ResolveFlicFrameOffsets(
        data_, static_cast<std::int32_t>(std::min<std::int64_t>(r_.end, std::numeric_limits<std::int32_t>::max())),
        r_.frame1Offset, r_.frame2Offset);
    r_.firstFrameAt = offsets.first;
    r_.secondFrameAt = offsets.second;
  }

  // Follows the size fields from record to record until the data ends, not the header's frame
  // count, which CheckFrameCount compares afterwards. Each record passed moves the position by at
  // least 16 bytes, which is what makes the loop end.
  void WalkFrames() {
    std::int64_t pos = r_.firstFrameAt;
    if (pos > 0 && pos < kHeaderSize) {
      Damage(Format("header: frame 1 offset %lld lies inside the 128-byte header",
                    static_cast<long long>(pos)));
    }
    for (int number = 1;; ++number) {
      // Reaching the end is the normal way out after the first record. For record 1 it falls
      // through to the damage below, since a file needs at least one.
      if (number > 1 && pos >= r_.end) return;  // the last record ended the file
      // Guards the loads that follow: all 16 header bytes must lie before r_.end. The first offset
      // may come from a signed header field, so negative values are turned away here too.
      if (pos < 0 || pos + kFrameHeaderSize > r_.end) {
        Damage(Format("frame %d header lies outside the file (offset %lld, the file has %lld bytes)",
                      number, static_cast<long long>(pos), static_cast<long long>(r_.end)));
        return;
      }
      FrameRecord frame;
      frame.number = number;
      frame.offset = pos;
      frame.size = LoadInteger(data_ + pos);
      frame.type = LoadWord(data_ + pos + 4);
      frame.chunkCount = LoadWord(data_ + pos + 6);
      // A size under 16 gives no usable position for the next record, and 0 would repeat this one
      // without end. The record is kept, without chunks, so the report still lists it.
      if (frame.size < kFrameHeaderSize) {
        Damage(Format("frame %d: size field says %d bytes, less than its 16-byte header",
                      number, frame.size));
        r_.records.push_back(std::move(frame));
        return;
      }
      if (frame.type != kFrameType) {
        Note(Format("frame %d: record type 0x%04X is not a frame's (0xF1FA); "
                    "it is played as a frame all the same",
                    number, frame.type));
      }
      const std::int64_t frameEnd = pos + frame.size;
      // This alone is a note: chunks that really lack data are reported as damage by WalkChunks or
      // CheckChunk, so a lost padding byte does not condemn the file. The next pass then starts
      // beyond r_.end and leaves.
      if (frameEnd > r_.end) {
        const long long missing = frameEnd - r_.end;
        Note(Format("frame %d runs %lld byte%s past the end of the file", number, missing,
                    missing == 1 ? "" : "s"));
      }
      // Must come before the push, which moves the frame away.
      WalkChunks(frame, frameEnd);
      r_.records.push_back(std::move(frame));
      pos = frameEnd;
    }
  }

  void WalkChunks(FrameRecord& frame, std::int64_t frameEnd) {
    std::int64_t pos = frame.offset + kFrameHeaderSize;
    for (int number = 1; number <= frame.chunkCount; ++number) {
      // Tested against the frame's own end: with 3 chunks claimed and the frame used up by 2, the
      // text says it holds 2 of its 3.
      if (pos >= frameEnd) {
        Damage(Format("frame %d: chunk %d lies outside its frame (the frame holds %d of its %d chunks)",
                      frame.number, number, number - 1, frame.chunkCount));
        return;
      }
      // The loads below need the 6 header bytes inside the file. The frame's end is not tested
      // here, so a header may straddle it; CheckChunk then gets a limit that lies before the
      // chunk's data.
      if (pos + kChunkHeaderSize > r_.end) {
        Damage(Format("frame %d: chunk %d header lies outside the file", frame.number, number));
        return;
      }
      ChunkRecord chunk{pos, LoadInteger(data_ + pos), LoadWord(data_ + pos + 4)};
      frame.chunks.push_back(chunk);
      if (chunk.size < kChunkHeaderSize) {
        Damage(Format("frame %d: chunk %d: size field says %d bytes, less than its 6-byte header",
                      frame.number, number, chunk.size));
        return;
      }
      const std::int64_t chunkEnd = pos + chunk.size;
      if (chunkEnd > frameEnd) {
        Damage(Format("frame %d: chunk %d (%s) runs past the end of its frame", frame.number,
                      number, ChunkTypeName(chunk.type).c_str()));
      }
      // The nearest of the three ends wins, and CheckChunk later compares the limit with them to
      // say which one cut the data.
      CheckChunk(frame, number, chunk, std::min({chunkEnd, frameEnd, r_.end}));
      pos = chunkEnd;
    }
  }

  void CheckChunk(const FrameRecord& frame, int number, const ChunkRecord& chunk,
                  std::int64_t limit) {
    const std::string name = ChunkTypeName(chunk.type);
    const bool first = frame.number == 1;
    // Delta chunks change an existing picture, and frame 1 has none before it. The return skips
    // the packet check.
    if (first && (chunk.type == FlicChunk::DeltaFlc || chunk.type == FlicChunk::DeltaFli)) {
      Damage(Format("frame 1: chunk %d is a %s, which a first frame cannot hold", number,
                    name.c_str()));
      return;
    }
    Reader in(data_, chunk.offset + kChunkHeaderSize, limit);
    ChunkCheck check;
    switch (chunk.type) {
      case FlicChunk::Color256:
      case FlicChunk::Color64:
        CheckPalette(in, check);
        break;
      case FlicChunk::ByteRun:
        CheckByteRun(in, r_.width, r_.height, check);
        break;
      case FlicChunk::FliCopy:
        CheckFliCopy(in, r_.width, r_.height);
        break;
      case FlicChunk::DeltaFli:
        CheckDeltaFli(in, r_.width, r_.height, check);
        break;
      case FlicChunk::DeltaFlc:
        CheckDeltaFlc(in, r_.width, r_.height, check);
        break;
      case FlicChunk::Black:
      case FlicChunk::PStamp:
        return;
      default:
        Damage(Format("frame %d: chunk %d has the unknown type %u", frame.number, number,
                      static_cast<unsigned>(chunk.type)));
        return;
    }
    // The checks set a problem only while the reader has not run short, so this message and the
    // ones for missing data below never come together for one chunk.
    if (!check.problem.empty()) {
      Damage(Format("frame %d: chunk %d (%s): %s", frame.number, number, name.c_str(),
                    check.problem.c_str()));
    }
    if (!in.Short()) return;
    // The data ran out at the end of the file, at the chunk's own end, or
    // at the end of its frame (reported already).
    const std::int64_t chunkEnd = chunk.offset + chunk.size;
    if (limit == r_.end && chunkEnd > r_.end) {
      Damage(Format("frame %d: chunk %d (%s) runs past the end of the file", frame.number,
                    number, name.c_str()));
    } else if (limit == chunkEnd) {
      Damage(Format("frame %d: chunk %d (%s) holds fewer bytes than its counts need",
                    frame.number, number, name.c_str()));
    }
  }

  void CheckHeaderAgainstFrames() {
    if (r_.width == 0 || r_.height == 0) {
      Damage(Format("header: the picture is %u x %u pixels", r_.width, r_.height));
    }
    if (r_.depth != 8) {
      Note(Format("header: depth %u; the frames are read as 8 bits per pixel all the same",
                  r_.depth));
    }
    if (r_.magic != FliMagic && r_.magic != FlcMagic) {
      Damage(Format("header: magic 0x%04X is neither FLI (0xAF11) nor FLC (0xAF12)",
                    r_.magic));
    }
    // Without a single frame record the damage is said already.
    if (!r_.records.empty()) {
      CheckFrameCount();
      CheckSecondFrame();
    }
    // Comes last because it reads the damage list that the steps before it have filled.
    CheckSizeField();
  }

  void CheckFrameCount() {
    const std::size_t records = r_.records.size();
    const std::size_t frames = r_.frames;
    // One more record than frames is the ring frame, which leads from the last picture back to the
    // first: 10 frames need 11 records.
    if (records == frames + 1) return;
    if (records == frames && frames == 1) return;  // a still picture
    if (records == frames && records > 0) {
      Damage(Format("the file has no ring frame: %zu frame records for %zu frames, so "
                    "the second loop starts from the wrong picture",
                    records, frames));
      return;
    }
    Damage(Format("header says %zu frames, the file holds %zu frame record%s", frames,
                  records, records == 1 ? "" : "s"));
  }

  void CheckSecondFrame() {
    if (r_.records.empty()) return;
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
    // The field is taken as unsigned here, so a stored value with its top bit set counts as 2 GiB
    // or more instead of as negative.
    const std::int64_t claimed = static_cast<std::uint32_t>(r_.size);
    if (claimed == r_.fileLength) return;
    const std::string text = Format("header: size field says %lld bytes, the file has %lld",
                                    static_cast<long long>(claimed),
                                    static_cast<long long>(r_.fileLength));
    if (claimed > r_.fileLength && !r_.damage.empty()) {
      Damage(text);
    } else if (r_.end < r_.fileLength) {
      Note(text + Format(" (the last %lld bytes are never read)",
                         static_cast<long long>(r_.fileLength - r_.end)));
    } else {
      Note(text);
    }
  }

  // A file whose magic names no FLIC layout is taken for one only when its
  // first frame draws a picture.
  void CheckIsFlic() {
    if (r_.magic == FliMagic || r_.magic == FlcMagic) return;
    bool picture = r_.width > 0 && r_.height > 0 && !r_.records.empty();
    if (picture) {
      const auto& chunks = r_.records[0].chunks;
      picture = std::any_of(chunks.begin(), chunks.end(),
                            [](const ChunkRecord& c) { return IsImageChunk(c.type); });
    }
    if (picture) return;
    r_.isFlic = false;
    r_.notFlic = Format("not a FLIC file (magic 0x%04X is neither FLI 0xAF11 nor FLC 0xAF12)",
                        r_.magic);
  }

  const std::uint8_t* data_;
  FileReport& r_;
};

}  // namespace

FileReport ReportFile(const std::uint8_t* data, std::size_t size) {
  FileReport report;
  report.fileLength = static_cast<std::int64_t>(size);
  Walker(data, report).Run();
  return report;
}

const char* LayoutName(std::uint16_t magic) {
  if (magic == FliMagic) return "FLI";
  if (magic == FlcMagic) return "FLC";
  return "unknown";
}

std::string ChunkTypeName(std::uint16_t type) {
  switch (type) {
    case FlicChunk::Color256: return "COLOR_256";
    case FlicChunk::DeltaFlc: return "DELTA_FLC";
    case FlicChunk::Color64: return "COLOR_64";
    case FlicChunk::DeltaFli: return "DELTA_FLI";
    case FlicChunk::Black: return "BLACK";
    case FlicChunk::ByteRun: return "BYTE_RUN";
    case FlicChunk::FliCopy: return "FLI_COPY";
    case FlicChunk::PStamp: return "PSTAMP";
    default: return "type " + std::to_string(type);
  }
}

namespace {

std::string OffsetLine(const char* name, std::int32_t stored, std::int64_t used, int frame) {
  // A stored offset that is used as it stands is printed alone; otherwise the resolved place
  // follows, as in "oframe1: 0 (frame 1 at 128)".
  if (stored == used) return Format("%s: %d", name, stored);
  return Format("%s: %d (frame %d at %lld)", name, stored, frame, static_cast<long long>(used));
}

std::string FrameLine(const FileReport& r, const FrameRecord& frame) {
  std::string line = Format("frame %d%s: offset %lld, size %d, ", frame.number,
                            frame.number == r.frames + 1 ? " (ring)" : "",
                            static_cast<long long>(frame.offset), frame.size);
  if (frame.chunkCount == 0) return line + "no chunks";
  line += Format("%u chunk%s:", frame.chunkCount, frame.chunkCount == 1 ? "" : "s");
  for (const ChunkRecord& chunk : frame.chunks) {
    line += ' ';
    line += ChunkTypeName(chunk.type);
  }
  // Happens when WalkChunks stopped early; the count before the colon is the header's claim, this
  // one the headers that were read.
  if (frame.chunks.size() < frame.chunkCount) {
    line += Format(" (%zu readable)", frame.chunks.size());
  }
  return line;
}

}  // namespace

std::vector<std::string> FormatReport(const FileReport& r) {
  std::vector<std::string> lines;
  lines.push_back(Format("size: %lld bytes (the file has %lld)",
                         static_cast<long long>(static_cast<std::uint32_t>(r.size)),
                         static_cast<long long>(r.fileLength)));
  lines.push_back(Format("magic: 0x%04X (%s)", r.magic, LayoutName(r.magic)));
  lines.push_back(Format("frames: %u", r.frames));
  lines.push_back(Format("width: %u", r.width));
  lines.push_back(Format("height: %u", r.height));
  lines.push_back(Format("depth: %u", r.depth));
  if (r.magic == FliMagic) {
    lines.push_back(Format("speed: %d (1/70 s), %u ms a frame", r.speed, r.playSpeedMs));
  } else {
    lines.push_back(Format("speed: %d, %u ms a frame", r.speed, r.playSpeedMs));
  }
  lines.push_back(OffsetLine("oframe1", r.frame1Offset, r.firstFrameAt, 1));
  lines.push_back(OffsetLine("oframe2", r.frame2Offset, r.secondFrameAt, 2));
  for (const FrameRecord& frame : r.records) lines.push_back(FrameLine(r, frame));
  for (const std::string& text : r.damage) lines.push_back("damage: " + text);
  for (const std::string& text : r.notes) lines.push_back("note: " + text);
  // Notes do not count: a report can list some and still end with this line.
  if (r.damage.empty()) lines.push_back("no damage found");
  return lines;
}

}  // namespace tools
