// Helpers that only tests use: scratch files and the sample animations.
#pragma once

#include <string>

#include "FlicWriter/FlicWriter.h"

namespace flicwriter {

// A scratch file that is removed when the object goes.
class TempFile {
 public:
  explicit TempFile(const flicwriter::Bytes& bytes, const std::string& suffix = ".flc");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The samples folder, or "" when it is absent (tests then GTEST_SKIP).
std::string SamplesDir();

}  // namespace flicwriter
