// The names of exported frame files: a pattern with one frame number, as
// printf writes it ("frame-%04d.png": frame-0001.png, ...). Parsed here, not
// handed to printf, so no pattern can make it read what it was not given.
#pragma once

#include <optional>
#include <string>

namespace zoetra::tools {

class FrameNames {
 public:
  // A file name (no folder) with exactly one %d, %Nd or %0Nd (N up to 20)
  // and %% for a percent sign; std::nullopt with *error saying what is
  // wrong otherwise.
  static std::optional<FrameNames> Parse(const std::string& pattern, std::string* error);

  std::string Name(int frame) const;

 private:
  std::string prefix_;
  std::string suffix_;
  int width_ = 0;
  bool zeros_ = false;
};

}  // namespace zoetra::tools
