// The FLIC encoder: frames of colour indexes and their palettes in, the
// smallest exact FLC or FLI file out, written to a seekable output as the
// frames come (it holds the first, the previous and the current picture,
// not the animation) and finished with the ring frame and the header.
//
//   zoetra::flic::FileOutput out("intro.flc");  // or any Output
//   zoetra::flic::Encoder encoder(out, {320, 200});
//   encoder.Add({pixels, 320, &palette});        // once a frame
//   encoder.Finish();                            // ring frame, header
//
// Each frame is the smallest of an empty frame (nothing changed), BLACK,
// BYTE_RUN, FLI_COPY, DELTA_FLI and DELTA_FLC (frame 1: BLACK, BYTE_RUN or
// FLI_COPY; the FLI layout: no DELTA_FLC), each line's packets chosen by
// dynamic programming over runs, literals and skips within the chunk's
// limits; a palette chunk carries only the entries that changed. Errors
// (an output that fails, frames the format cannot hold) throw EncodeError.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "flic/Export.h"
#include "flic/Picture.h"

namespace zoetra::flic {


class ZOETRA_FLIC_API EncodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the file goes: appended to, and written over at offsets already
// written (the header, when the file ends). False: the write failed.
class ZOETRA_FLIC_API Output {
 public:
  virtual ~Output() = default;
  virtual bool Write(const std::uint8_t* data, std::size_t size) = 0;
  virtual bool WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) = 0;
};

// The file in memory.
class ZOETRA_FLIC_API MemoryOutput : public Output {
 public:
  bool Write(const std::uint8_t* data, std::size_t size) override;
  bool WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) override;
  std::vector<std::uint8_t> bytes;
};

// A file created (or emptied) at path; Close reports whether every write
// reached it.
class ZOETRA_FLIC_API FileOutput : public Output {
 public:
  explicit FileOutput(const std::string& path);
  ~FileOutput() override;
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;
  bool IsOpen() const { return file_ != nullptr; }
  bool Write(const std::uint8_t* data, std::size_t size) override;
  bool WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) override;
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

struct EncoderOptions {
  int width = 0;   // 1 to 65535
  int height = 0;  // 1 to 65535
  bool fli = false;  // the FLI layout (0xAF11, COLOR_64, speed in 1/70 s)
  // The delay of a frame in the header's unit: ms (FLC) or 1/70 s (FLI),
  // at most 65535; 0 takes 70 ms (FLC) or 5/70 s (FLI).
  std::uint32_t speed = 0;
  bool postageStamp = false;  // FLC: a PSTAMP of frame 1 (readers may show it in a file list)
  int threads = 1;            // lines coded on this many threads
  // DELTA_FLC lines of odd width may end in the last-pixel opcode, which
  // saves up to 2 bytes a line. Off by default: ffmpeg (5.1) puts that
  // pixel at the end of its padded line buffer instead of at width - 1, so
  // without the opcode (a pair packet covers the pixel) every reader shows
  // the file exactly.
  bool lastPixelOpcode = false;
};

struct EncoderFrame {
  const std::uint8_t* pixels = nullptr;  // width x height indexes, top line first
  std::ptrdiff_t stride = 0;             // bytes from a line to the next; 0: width
  const Palette* palette = nullptr;      // the frame's colours (required)
  // How long the frame shows, in the header's unit: a multiple of the
  // speed (the frame is then followed by empty frames), 0 for one step.
  std::uint32_t delay = 0;
};

// The chunk that carries a frame record's pixels.
enum class PixelChunk { None, Black, ByteRun, FliCopy, DeltaFli, DeltaFlc };

// What one frame record holds (for tests and reports).
struct RecordInfo {
  PixelChunk pixels = PixelChunk::None;
  int paletteEntries = 0;  // entries its palette chunk sets (0: none)
  std::uint32_t bytes = 0;  // the record's size, header included
};

class ZOETRA_FLIC_API Encoder {
 public:
  // Writes the header's place; throws EncodeError for options the format
  // cannot hold or an output that fails.
  Encoder(Output& out, const EncoderOptions& options);
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // The next frame. An FLI palette must hold 6-bit colours: every component
  // a multiple of 4 (the reader shifts 6-bit values left by 2); others are
  // refused (RepresentableInFli tells first).
  void Add(const EncoderFrame& frame);
  // The ring frame (back to frame 1's picture and colours; none after a
  // single frame, which it could not change) and the header's sizes and
  // offsets. At least one frame must have been added.
  void Finish();

  int Frames() const;                   // records so far, the ring frame not counted
  std::uint64_t Bytes() const;          // the file's length so far
  const RecordInfo& LastRecord() const;  // the record written last

  // Whether an FLI palette can hold these colours; if not, *entry is the
  // first that it cannot.
  static bool RepresentableInFli(const Palette& palette, int* entry = nullptr);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The line coders behind the encoder, for tests: one line as the chunk
// holds it. DeltaFliLine: its packet count byte and packets (false: more
// than 255 packets would be needed); DeltaFlcLine: the last-pixel opcode
// when used, the packet count word and packets; ByteRunLine: its start
// byte and packets. Lines of width pixels, before and after a change.
ZOETRA_FLIC_API bool DeltaFliLine(const std::uint8_t* before, const std::uint8_t* after, int width,
                             std::vector<std::uint8_t>* out);
ZOETRA_FLIC_API bool DeltaFlcLine(const std::uint8_t* before, const std::uint8_t* after, int width,
                             bool lastPixelOpcode, std::vector<std::uint8_t>* out);
ZOETRA_FLIC_API void ByteRunLine(const std::uint8_t* line, int width, std::vector<std::uint8_t>* out);

}  // namespace zoetra::flic
