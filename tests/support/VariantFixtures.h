// Small generated FLIC files of every kind beyond the plain 8-bit ones:
// hi-colour files of each depth and chunk type, the records around the
// frames, 0xF5FA frames, a postage stamp, frame header overrides and the
// game variants. Made by the project's writer, the same bytes every time,
// so the pictures another reader gives of them can be recorded.
#pragma once

#include <string>
#include <vector>

#include "flic/Writer.h"

namespace testsupport {

struct VariantFixture {
  std::string name;  // a file name, with its extension
  zoetra::flic::Bytes bytes;
  // The file's pixels: true colours, or 8-bit indexes.
  bool trueColour = false;
  // Whether ffmpeg's decoder reads it as this project does, frame for frame.
  bool ffmpegReads = true;
};

std::vector<VariantFixture> VariantFixtures();

}  // namespace testsupport
