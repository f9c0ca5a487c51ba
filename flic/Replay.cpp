#include "flic/Replay.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace zoetra::flic {
namespace {

std::uint8_t* RowOf(Image& image, std::int32_t y) {
  return image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
}
const std::uint8_t* RowOf(const Image& image, std::int32_t y) {
  return image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
}

// A frame whose box is more than this many times its record's bytes is
// decoded again rather than put back: such a record is mostly runs, drawn
// at about the speed of a copy that reads the box besides writing it.
constexpr std::size_t kDenser = 8;

// The bytes of the frame's record, as far as the file holds them.
std::size_t RecordBytes(const FlicDecoder& decoder, const FlicFrameInfo& info) {
  const std::int64_t left = decoder.FileSize() - info.offset;
  if (info.offset < 0 || left < 4) return 0;
  const std::uint8_t* at = decoder.File() + info.offset;
  const std::int64_t size = std::int64_t{at[0]} | std::int64_t{at[1]} << 8 |
                            std::int64_t{at[2]} << 16 | std::int64_t{at[3]} << 24;
  return static_cast<std::size_t>(std::clamp<std::int64_t>(size, 0, left));
}

// Runs work, which keeps copies; false when their memory could not be
// had. Built without exceptions (the WebAssembly module), a failed
// allocation ends the program instead: a caller there makes sure of the
// memory first.
template <class Work>
bool WithMemory(Work&& work) {
#if defined(__cpp_exceptions)
  try {
    work();
  } catch (const std::bad_alloc&) {
    return false;
  }
#else
  work();
#endif
  return true;
}

bool SameView(const PictureView& a, const PictureView& b) {
  return a.pixels == b.pixels && a.stride == b.stride && a.width == b.width &&
         a.height == b.height;
}

Image CopyOf(const PictureView& picture) {
  if (!picture.Holds()) return {};
  Image image(picture.width, picture.height);
  for (std::int32_t y = 0; y < picture.height; ++y)
    std::memcpy(RowOf(image, y), picture.Line(y), static_cast<std::size_t>(picture.width));
  return image;
}

}  // namespace

bool FlicReplay::Holds(const PictureView& picture, const Image& image) const {
  if (!picture.Holds()) return image.pixels.empty();
  if (image.width != picture.width || image.height != picture.height) return false;
  for (std::int32_t y = 0; y < picture.height; ++y) {
    if (std::memcmp(RowOf(image, y), picture.Line(y), static_cast<std::size_t>(picture.width)) != 0)
      return false;
  }
  return true;
}

void FlicReplay::Forget() {
  Switch(State::Watching);
  frame_ = 0;
  view_ = {};
}

void FlicReplay::Switch(State state) {
  state_ = state;
  if (state == State::Keeping || state == State::Checking || state == State::Replaying) return;
  watch_ = {};
  from_ = 0;
  period_ = 0;
  start_ = {};
  last_ = {};
  kept_ = {};
  boxes_ = 0;
  pixels_ = {};
  colours_ = {};
}

const FlicFrameInfo& FlicReplay::DecodeFrame(FlicDecoder& decoder, const PictureView& picture) {
  return Decode(decoder, picture, picture);
}

const FlicFrameInfo& FlicReplay::DecodeFrame(FlicDecoder& decoder, const RgbPictureView& picture) {
  const PictureView bytes{reinterpret_cast<std::uint8_t*>(picture.pixels),
                          picture.stride * std::ptrdiff_t{4}, picture.width * 4, picture.height};
  return Decode(decoder, picture, bytes);
}

template <class View>
const FlicFrameInfo& FlicReplay::Decode(FlicDecoder& decoder, const View& drawn,
                                        const PictureView& picture) {
  if (!SameView(picture, view_)) {
    Forget();
    view_ = picture;
    // Watching and keeping hold two copies of the picture: not of one
    // that large.
    const std::size_t bytes = picture.Holds() ? static_cast<std::size_t>(picture.width) *
                                                    static_cast<std::size_t>(picture.height)
                                              : 0;
    if (bytes > largestPicture_) Switch(State::Off);
  }
  if (decoder.AtFirstFrame()) {
    // Rewound: what was kept holds again only once the picture is back to
    // where the round began.
    frame_ = 0;
    if (state_ == State::Replaying) state_ = State::Checking;
    if (state_ == State::Keeping) Switch(State::Watching);
    if (state_ == State::Watching) watch_ = {};
  } else if (frame_ == 0) {
    // The caller decoded frame 1: the picture holds it.
    frame_ = 1;
    if (state_ == State::Watching && !WithMemory([&] {
          Watch(FlicFrameInfo{}, picture, decoder.GetPalette());
        })) {
      Switch(State::Off);
    }
  }
  ++frame_;

  if (state_ == State::Replaying) {
    if (kept_[static_cast<std::size_t>((frame_ - from_ - 1) % period_)].decode)
      return decoder.DecodeFrame(drawn);
    PutBack(decoder, picture);
    return decoder.Frame();
  }
  const FlicFrameInfo& info = decoder.DecodeFrame(drawn);
  const bool kept = WithMemory([&] {
    switch (state_) {
      case State::Watching:
        Watch(info, picture, decoder.GetPalette());
        break;
      case State::Keeping:
        Keep(decoder, picture);
        break;
      case State::Checking:
        if (frame_ >= from_ + period_ && (frame_ - from_) % period_ == 0 &&
            decoder.GetPalette() == startColours_ && Holds(picture, start_)) {
          state_ = State::Replaying;
        }
        break;
      case State::Replaying:
      case State::Off:
        break;
    }
  });
  if (!kept) Switch(State::Off);  // what would be kept does not fit: decode on
  return info;
}

void FlicReplay::Watch(const FlicFrameInfo& info, const PictureView& picture,
                       const Palette& colours) {
  if (!info.wraps && frame_ != 1) return;
  // The repeat shows by the third wrap; a file whose wraps never repeat
  // within the first 2^31 frames is decoded on.
  if (frame_ >= INT_MAX) {
    Switch(State::Off);
    return;
  }
  watch_.Saw(static_cast<int>(frame_), info, picture, colours);
  if (!watch_.Repeats()) return;
  from_ = frame_;
  period_ = watch_.Period();
  startColours_ = colours;
  watch_ = {};
  start_ = CopyOf(picture);
  last_ = start_;
  state_ = State::Keeping;
}

void FlicReplay::Keep(const FlicDecoder& decoder, const PictureView& picture) {
  const FlicFrameInfo& info = decoder.Frame();
  Kept kept;
  kept.place = decoder.GetPlace();
  kept.at = pixels_.size();
  // The box of pixels the frame changed, among the lines it says it drew.
  if (picture.Holds() && !info.lines.Empty()) {
    const std::int32_t first = std::max(info.lines.first, 0);
    const std::int32_t last = std::min(info.lines.last, picture.height - 1);
    const std::size_t width = static_cast<std::size_t>(picture.width);
    for (std::int32_t y = first; y <= last; ++y) {
      const std::uint8_t* now = picture.Line(y);
      const std::uint8_t* before = RowOf(last_, y);
      if (std::memcmp(now, before, width) == 0) continue;
      std::int32_t left = 0;
      while (now[left] == before[left]) ++left;
      std::int32_t right = picture.width - 1;
      while (now[right] == before[right]) --right;
      if (kept.bottom < kept.top) {
        kept.top = y;
        kept.left = left;
        kept.right = right;
      }
      kept.bottom = y;
      kept.left = std::min(kept.left, left);
      kept.right = std::max(kept.right, right);
    }
    const std::size_t boxWidth = static_cast<std::size_t>(kept.right - kept.left + 1);
    const std::size_t bytes =
        kept.bottom >= kept.top ? boxWidth * static_cast<std::size_t>(kept.bottom - kept.top + 1) : 0;
    kept.decode = bytes > kDenser * RecordBytes(decoder, info);
    // A frame decoded again keeps no pixels, but its box counts against
    // the budget all the same: keeping a round costs about its boxes.
    boxes_ += bytes;
    if (boxes_ > budget_) {
      Switch(State::Off);
      return;
    }
    if (bytes > 0 && !kept.decode) {
      pixels_.resize(pixels_.size() + bytes);
      std::uint8_t* to = pixels_.data() + kept.at;
      for (std::int32_t y = kept.top; y <= kept.bottom; ++y, to += boxWidth)
        std::memcpy(to, picture.Line(y) + kept.left, boxWidth);
    }
    for (std::int32_t y = first; y <= last; ++y) std::memcpy(RowOf(last_, y), picture.Line(y), width);
  }
  if (colours_.empty() || colours_.back() != decoder.GetPalette())
    colours_.push_back(decoder.GetPalette());
  kept.colours = colours_.size() - 1;
  kept_.push_back(kept);
  if (boxes_ + colours_.size() * sizeof(Palette) + kept_.size() * sizeof(Kept) > budget_) {
    Switch(State::Off);
    return;
  }
  if (frame_ < from_ + period_) return;
  // The round is kept. The picture is back where it began, and every pixel
  // that changed lay on the lines the frames said they drew: else what was
  // kept would not put the frames back, and the file is decoded on.
  const bool whole = decoder.GetPalette() == startColours_ && Holds(picture, start_) &&
                     Holds(picture, last_);
  last_ = {};
  if (whole)
    state_ = State::Replaying;
  else
    Switch(State::Off);
}

void FlicReplay::PutBack(FlicDecoder& decoder, const PictureView& picture) const {
  const Kept& kept = kept_[static_cast<std::size_t>((frame_ - from_ - 1) % period_)];
  if (kept.bottom >= kept.top) {
    const std::size_t boxWidth = static_cast<std::size_t>(kept.right - kept.left + 1);
    const std::uint8_t* from = pixels_.data() + kept.at;
    for (std::int32_t y = kept.top; y <= kept.bottom; ++y, from += boxWidth)
      std::memcpy(picture.Line(y) + kept.left, from, boxWidth);
  }
  decoder.SetPalette(colours_[kept.colours]);
  decoder.SetPlace(kept.place);
}

std::int64_t FlicReplay::PassRounds(std::int64_t frames) {
  if (state_ != State::Replaying || frames < 2 * period_) return 0;
  const std::int64_t passed = (frames / period_ - 1) * period_;
  frame_ += passed;
  return passed;
}

}  // namespace zoetra::flic
