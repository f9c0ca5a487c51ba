// Animated GIF output. A FLIC frame is a 256-colour picture, as a GIF image
// is, so every frame is stored exactly, in the fewest bytes found:
//
// - the global colour table holds the colours the frames show (counted
//   before any frame is coded, GifColourCount), those in the most frames
//   first, so that a frame of few colours codes its pixels in few bits; an
//   image whose colours the global table lacks, or lie high in it, has a
//   local table of its own colours where that is shorter;
// - the first frame is stored whole, each later one as the box of the
//   pixels that show another colour than before ("do not dispose"), or as
//   several boxes when the changes lie apart (images with delay 0 but the
//   last);
// - in a box, unchanged pixels are the transparent index (the lowest the
//   changed pixels leave free), in runs of a few of them their own colour
//   too; the box is coded with and without transparency and the shortest
//   kept; where the changed pixels use all 256 indexes, the colour of the
//   fewest is left out, its index transparent, and drawn in images after;
// - the LZW codes are our own (GifLzw.h): the minimum code size follows
//   the largest index a box uses, and a full string table is kept while it
//   pays.
//
// Frames are coded on encoder threads (EncodeGifFrame, into memory);
// GifAnimation writes them in frame order with their delays and the loop
// count, the file's framing through giflib.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "apps/zoetra/tools/OutputFile.h"
#include "apps/zoetra/tools/Picture.h"

struct GifFileType;

namespace zoetra::tools {

// True when this build can write GIF files.
bool GifAvailable();

struct GifRegion {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool Empty() const { return width == 0 || height == 0; }
  bool operator==(const GifRegion&) const = default;
};

// The smallest rectangle holding every pixel that shows another colour in
// current than in previous (pictures of one size): where the colour tables
// are equal, the pixels whose index changed; empty when none did.
GifRegion ChangedRegion(const IndexedPicture& previous, const IndexedPicture& current);

// A colour as 0xRRGGBB.
using GifColour = std::uint32_t;
using Keys = std::array<GifColour, 256>;

// The 256 colours of a colour table as GifColours.
Keys KeysOf(const Colours& colours);

// The global colour table: at most 256 colours, each once.
class GifColourTable {
 public:
  GifColourTable() = default;
  explicit GifColourTable(std::vector<GifColour> colours);
  const std::vector<GifColour>& Colours() const { return colours_; }
  // The colour's index, or -1.
  int Find(GifColour colour) const;

 private:
  std::vector<GifColour> colours_;
  std::unordered_map<GifColour, int> index_;
};

// Counts the colours an animation shows, frame by frame, to make its
// global table.
class GifColourCount {
 public:
  // One frame's pixels of each index (all of a picture, or the rows it
  // changed), shown through colours.
  void Add(const Colours& colours, const IndexCounts& counts);
  // Frames shown through colours: for each index, the frames it is in and
  // their pixels of it.
  void Add(const Colours& colours, const IndexCounts& frames, const IndexCounts& pixels);
  // A frame whose changed pixels show every one of 256 colours: its
  // images leave out the colour of the fewest of them, drawn after in
  // images of its own (EncodeGifFrame), and that colour is noted.
  void AddChanges(const IndexedPicture& previous, const IndexedPicture& current);
  // The colours counted: first those left out of the most frames (their
  // own images then code in few bits), then those in the most frames,
  // then those of the most pixels, then the lower colour value; the
  // first 256 of them. A frame's images are coded in as few bits as their
  // largest index needs, and a colour in many frames is in many images.
  GifColourTable Table() const;

 private:
  // A colour's weight, compared in this order.
  struct Weight {
    std::uint64_t apart = 0;   // frames that left it out
    std::uint64_t frames = 0;  // frames it is in
    std::uint64_t pixels = 0;
  };
  std::unordered_map<GifColour, Weight> weights_;
};

// One frame's images, each with its graphic control extension: delay 0,
// but for the last one's, which GifAnimation writes at delayAt. Empty
// bytes: the frame shows what the one before showed.
struct GifFrame {
  std::vector<std::uint8_t> bytes;
  std::size_t delayAt = 0;
};

// Codes current, shown after previous (null: current is the first frame,
// coded whole), through the global table, into *out (empty when current
// shows what previous did). False with *error, *out empty, for a picture
// a GIF cannot hold (no pixels, or a side above 65535) or a previous of
// another size. Safe on several threads at once.
bool EncodeGifFrame(const IndexedPicture* previous, const IndexedPicture& current,
                    const GifColourTable& global, GifFrame* out, std::string* error);

// One image of the region of the picture, without transparency, appended
// to out->bytes with its graphic control extension (its delay at
// out->delayAt, counted from the start of out->bytes). False with *error,
// out->bytes as it was, for a region outside the picture.
bool EncodeGifImage(const IndexedPicture& picture, const GifRegion& region,
                    const GifColourTable& global, GifFrame* out, std::string* error);

// Writes an animation to an OutputFile, frame by frame in order.
//
// Delays: a GIF counts in hundredths of a second; each frame's delay is the
// rounded end of its time less the rounded start, so the rounding error is
// carried on and the total stays the sum of the frames' times. A frame that
// changed nothing adds its time to the frame before it (an image shows at
// most 655.35 s; beyond that a one-pixel image, all transparent, carries
// the rest).
class GifAnimation {
 public:
  explicit GifAnimation(OutputFile* file);
  ~GifAnimation();
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;

  // The header, the global colour table and, unless loops is 1, the loop
  // count (0: forever; N: the animation plays N times).
  bool Start(int width, int height, const GifColourTable& global, int loops, std::string* error);
  // The next frame (EncodeGifFrame, not empty) and the time it shows.
  bool AddFrame(GifFrame frame, int ms, std::string* error);
  // A frame that changed nothing, shown for ms.
  void AddUnchangedFrame(int ms) { endMs_ += ms; }
  // The last frame and the trailer.
  bool Finish(std::string* error);

 private:
  bool WritePending(std::string* error);
  bool WriteFrame(int delay, GifFrame& frame, std::string* error);
  bool GifFailed(int code, std::string* error);
  static int Output(GifFileType* gif, const std::uint8_t* data, int size);

  OutputFile* file_;
  GifFileType* gif_ = nullptr;
  std::string writeError_;
  // The frame not yet written: its delay grows while unchanged frames come.
  GifFrame pending_;
  bool hasPending_ = false;
  std::int64_t pendingStartMs_ = 0;
  std::int64_t endMs_ = 0;
};

}  // namespace zoetra::tools
