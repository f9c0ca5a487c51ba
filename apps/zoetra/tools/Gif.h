// Animated GIF output through giflib. A FLIC frame is a 256-colour picture,
// as a GIF image is, so every frame is stored exactly: the first one whole
// with the global colour table (the first frame's colours), each later one
// as the rectangle that changed since the frame before ("do not dispose"),
// with a local colour table only where its colours differ from the global
// ones.
//
// The images are LZW-coded on encoder threads (EncodeGifImage, one giflib
// encoder each, into memory); GifAnimation writes them in frame order with
// their delays and the loop count.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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

// One GIF image of the region of the picture, appended to *out: the image
// descriptor, a local colour table when picture.colours != global, and the
// LZW-coded indexes. Safe on several threads at once.
bool EncodeGifImage(const IndexedPicture& picture, const GifRegion& region, const Colours& global,
                    std::vector<std::uint8_t>* out, std::string* error);

// Writes an animation to an OutputFile, frame by frame in order.
//
// Delays: a GIF counts in hundredths of a second; each image's delay is the
// rounded end of its time less the rounded start, so the rounding error is
// carried on and the total stays the sum of the frames' times. A frame that
// changed nothing adds its time to the image before it (an image shows at
// most 655.35 s; beyond that a one-pixel image that changes nothing carries
// the rest).
class GifAnimation {
 public:
  explicit GifAnimation(OutputFile* file);
  ~GifAnimation();
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;

  // The header, the global colour table and, unless loops is 1, the loop
  // count (0: forever; N: the animation plays N times).
  bool Start(int width, int height, const Colours& global, int loops, std::string* error);
  // The next frame: its image (EncodeGifImage), the picture it completes
  // and the time it shows.
  bool AddFrame(std::vector<std::uint8_t> image, std::shared_ptr<const IndexedPicture> picture,
                int ms, std::string* error);
  // A frame that changed nothing, shown for ms.
  void AddUnchangedFrame(int ms) { endMs_ += ms; }
  // The last image and the trailer.
  bool Finish(std::string* error);

 private:
  bool WritePending(std::string* error);
  bool WriteImage(int delay, const std::vector<std::uint8_t>& image, std::string* error);
  bool GifFailed(int code, std::string* error);
  static int Output(GifFileType* gif, const std::uint8_t* data, int size);

  OutputFile* file_;
  GifFileType* gif_ = nullptr;
  std::string writeError_;
  Colours global_{};
  // The image not yet written: its delay grows while unchanged frames come.
  std::vector<std::uint8_t> pending_;
  bool hasPending_ = false;
  std::int64_t pendingStartMs_ = 0;
  std::int64_t endMs_ = 0;
  std::shared_ptr<const IndexedPicture> shown_;  // the picture on show after pending_
};

}  // namespace zoetra::tools
