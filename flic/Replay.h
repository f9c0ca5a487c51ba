// Playing a file that claims more frames than it holds, at the cost of its
// records: once its frames repeat, each later frame is put back from what
// was kept of one period instead of being decoded again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "flic/Decode.h"
#include "flic/Export.h"
#include "flic/Picture.h"

namespace zoetra::flic {

// Decodes frame after frame as FlicDecoder::DecodeFrame does, and watches
// for the repeat (FlicRepeatWatch). Once the frames after a wrap are those
// of the round before, it decodes one more round, keeping of each frame the
// box of pixels it changed, its colours when they changed and where the
// walk stood after it; from then on a frame costs the pixels of its box.
// What one round keeps is held to a budget, besides two copies of the
// picture at most, and the picture to a size; a file whose round or
// picture does not fit is decoded every frame, as without a replay.
//
// Frames are counted from frame 1: a caller may decode frame 1 itself (a
// step at a time) and give the replay every frame after it. The picture is
// the one the decoder draws into, the same each call; a caller that rewinds
// the decoder goes on through the replay, which checks the picture and
// colours against what it kept before it puts a frame back again.
class ZOETRA_FLIC_API FlicReplay {
 public:
  // What one round may keep, in bytes, besides the copies of the picture,
  // and the largest picture (width x height bytes) it watches.
  static constexpr std::size_t kDefaultBudget = std::size_t{8} << 20;
  static constexpr std::size_t kLargestPicture = std::size_t{32} << 20;

  explicit FlicReplay(std::size_t budget = kDefaultBudget,
                      std::size_t largestPicture = kLargestPicture)
      : budget_(budget), largestPicture_(largestPicture) {}

  // The next frame into picture, as decoder.DecodeFrame(picture) makes it.
  const FlicFrameInfo& DecodeFrame(FlicDecoder& decoder, const PictureView& picture);
  // The same for a hi-colour file's picture, watched and kept as its bytes
  // (four a pixel: the largest picture is counted so).
  const FlicFrameInfo& DecodeFrame(FlicDecoder& decoder, const RgbPictureView& picture);

  // A caller that moves on by `frames` frames without showing them: passes
  // the whole rounds among them that leave everything as it was, keeping
  // at least one round (or all of them, when fewer) for the caller to
  // decode, so that whatever those frames meet is met. How many frames
  // were passed; 0 until frames are put back.
  std::int64_t PassRounds(std::int64_t frames);

  // Frames are put back from what was kept.
  bool Replaying() const { return state_ == State::Replaying; }
  // The frames of one round, once the repeat is known (else 0).
  std::int64_t Period() const { return period_; }

  // The file changed (Cut) or the picture did: all that was kept goes, and
  // the watch starts again at the next frame.
  void Forget();

 private:
  enum class State : std::uint8_t { Watching, Keeping, Checking, Replaying, Off };

  // One frame of the round: its box (rows top to bottom, columns left to
  // right; empty when it changed no pixel), its pixels at pixels_[at], its
  // colours at colours_[colours], and the walk after it; or, for a frame
  // whose record draws a box many times its size (runs over a large area),
  // decode: it is decoded again, which costs less than copying the box.
  struct Kept {
    std::int32_t top = 0, bottom = -1, left = 0, right = -1;
    std::size_t at = 0;
    std::size_t colours = 0;
    bool decode = false;
    FlicDecoder::Place place;
  };

  // drawn is the view the decoder draws into, bytes the same memory as
  // lines of bytes.
  template <class View>
  const FlicFrameInfo& Decode(FlicDecoder& decoder, const View& drawn, const PictureView& bytes);
  void Watch(const FlicFrameInfo& info, const PictureView& picture, const Palette& colours);
  void Keep(const FlicDecoder& decoder, const PictureView& picture);
  void PutBack(FlicDecoder& decoder, const PictureView& picture) const;
  bool Holds(const PictureView& picture, const Image& image) const;
  void Switch(State state);

  std::size_t budget_;
  std::size_t largestPicture_;
  State state_ = State::Watching;
  std::int64_t frame_ = 0;  // the frame decoded last: 1 for frame 1
  PictureView view_;        // the picture given to the first call after Forget

  FlicRepeatWatch watch_;
  std::int64_t from_ = 0;  // the wrap at which the repeat was seen
  std::int64_t period_ = 0;
  Image start_;            // picture and colours at from_ (and a round later)
  Palette startColours_{};
  Image last_;             // while keeping: the picture before the frame kept
  std::vector<Kept> kept_;
  std::size_t boxes_ = 0;  // the bytes of the boxes kept, decoded again or not
  std::vector<std::uint8_t> pixels_;
  std::vector<Palette> colours_;
};

}  // namespace zoetra::flic
