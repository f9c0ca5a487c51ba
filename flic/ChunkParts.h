// What the chunk decoders of both units (Decode.cpp and DecodeMore.cpp)
// share: the issue a grammar's end means, the part of a view the header's
// picture covers, what a chunk read tells its caller, clearing lines, and
// FLI_COPY's line sink. Internal to the format library.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "flic/Decode.h"
#include "flic/Draw.h"
#include "flic/Grammar.h"
#include "flic/Reader.h"

namespace zoetra::flic {

inline FlicIssue IssueOf(TGrammarEnd end) {
  return end == TGrammarEnd::DataEnds ? FlicIssue::Damaged : FlicIssue::None;
}

// The part of the view that the header's picture covers.
inline PictureView Clipped(const PictureView& view, FlicGeometry geometry) {
  PictureView clipped = view;
  clipped.width = std::min(view.width, geometry.width);
  clipped.height = std::min(view.height, geometry.height);
  return clipped;
}

// What the chunk read, from where its reader stopped.
inline void Tell(FlicChunkRead* read, const std::uint8_t* data, const TBufferReader& in,
                 bool clipped) {
  if (read == nullptr) return;
  read->used = in.Position() - data;
  read->clipped = clipped;
}

// ClearPicture of either view: the lines held, set to 0. The rows lie one
// after another, in either order: one block.
template <class View>
void ClearLines(const View& picture, const LineRange& lines) {
  if (!picture.Holds()) return;
  const std::int32_t first = std::max(lines.first, 0);
  const std::int32_t last = std::min(lines.last, picture.height - 1);
  if (first > last) return;
  const std::ptrdiff_t step = picture.stride < 0 ? -picture.stride : picture.stride;
  auto* low = picture.stride < 0 ? picture.Line(last) : picture.Line(first);
  std::memset(low, 0,
              sizeof(*low) * static_cast<std::size_t>(step) *
                  static_cast<std::size_t>(last - first + 1));
}

// FLI_COPY's whole lines.
struct TDrawLines : TDrawSink {
  using TDrawSink::Line;
  using TDrawSink::TDrawSink;
  void Line(std::int32_t y, const std::uint8_t* bytes) { Line(y).Literal(0, bytes, Width()); }
};

}  // namespace zoetra::flic
