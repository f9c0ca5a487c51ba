// Small files whose headers claim far more than their bytes hold: 65535
// frames, sides of 65535 pixels, and storms of a few rows a frame on a
// large picture, with mutations of them. Every command must end on each
// at a cost the file's bytes justify (bench/bounded-work times them; the
// app tests check what they say).
#pragma once

#include <string>
#include <vector>

#include "flic/Writer.h"

namespace testsupport {

struct ClaimsFile {
  std::string name;
  zoetra::flic::Bytes bytes;
};

// The corpus, the same on every call (fixed seeds).
std::vector<ClaimsFile> ClaimsCorpus();

}  // namespace testsupport
