/*
 * Parse walks the pattern once, splitting it into the text before the number, the text after it
 * and the padding, so that Name only has to pad a number and join three strings.
 */
#include "apps/zoetra/tools/FrameNames.h"

#include <cctype>

namespace zoetra::tools {
namespace {

constexpr int kMaxWidth = 20;

}  // namespace

std::optional<FrameNames> FrameNames::Parse(const std::string& pattern, std::string* error) {
  FrameNames names;
  bool numbered = false;
  // Literal characters go to the prefix until the number is read, then to the suffix.
  std::string* text = &names.prefix_;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '/') {
      *error = "a file name, without a folder";
      return std::nullopt;
    }
    if (c != '%') {
      text->push_back(c);
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      text->push_back('%');
      ++i;
      continue;
    }
    std::size_t at = i + 1;
    const bool zeros = at < pattern.size() && pattern[at] == '0';
    if (zeros) ++at;
    int width = 0;
    // Stopping once width passes 20 keeps it from overflowing: "%999d" leaves the loop at 99,
    // which is refused below.
    while (at < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[at])) &&
           width <= kMaxWidth) {
      width = width * 10 + (pattern[at++] - '0');
    }
    if (at >= pattern.size() || pattern[at] != 'd' || width > kMaxWidth || numbered) {
      *error = numbered ? "one frame number only (%% writes a percent sign)"
                        : "a frame number is %d, %4d or %04d (up to 20 digits; %% writes a "
                          "percent sign)";
      return std::nullopt;
    }
    numbered = true;
    names.zeros_ = zeros;
    names.width_ = width;
    text = &names.suffix_;
    // i rests on the 'd', and the loop's ++i steps past it.
    i = at;
  }
  if (!numbered) {
    *error = "no frame number in it (%d, %4d or %04d)";
    return std::nullopt;
  }
  return names;
}

std::string FrameNames::Name(int frame) const {
  std::string number = std::to_string(frame);
  // A number longer than the width is kept whole; the test also keeps the unsigned subtraction
  // from wrapping.
  if (static_cast<int>(number.size()) < width_) {
    number.insert(0, static_cast<std::size_t>(width_) - number.size(), zeros_ ? '0' : ' ');
  }
  return prefix_ + number + suffix_;
}

}  // namespace zoetra::tools
