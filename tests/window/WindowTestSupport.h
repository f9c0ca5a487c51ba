// What the tests of real windows share: a fixture that skips without an X
// server or without SDL, one test at a time per X display, and Xlib calls
// on a connection of the test's own, so what a test reads is what the X
// server holds, not what our framebuffer holds.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "platform/application.h"
#include "platform/backends/sdl/SdlDisplay.h"
#include "flic/Writer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/DisplayTurn.h"
#include "tests/window/XServer.h"

namespace windowtest {

using Clock = std::chrono::steady_clock;
using testsupport::kDeadline;
using testsupport::PumpUntil;

// The frame the control's surface holds, through its colour table: the
// picture a window must show.
inline Picture ExpectedPicture(const TZoetra& player) {
  const std::vector<std::uint8_t> index = zoetra::tools::IndexPlane(player);
  const std::vector<std::uint8_t> palette = zoetra::tools::PaletteBytes(player);
  Picture picture;
  picture.width = player.GetFlicWidth();
  picture.height = player.GetFlicHeight();
  for (std::uint8_t i : index) {
    picture.pixels.push_back((std::uint32_t{palette[i * 3]} << 16) |
                             (std::uint32_t{palette[i * 3 + 1]} << 8) | palette[i * 3 + 2]);
  }
  return picture;
}

inline std::string Hex(std::uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb));
  return text;
}

// Pixels of `shown` that differ from `expected` at the same place, the
// first few named.
inline int CountDifferences(const Picture& shown, const Picture& expected, std::string* first) {
  int differ = 0;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      if (shown.at(x, y) == expected.at(x, y)) continue;
      if (++differ <= 5) {
        *first += " (" + std::to_string(x) + "," + std::to_string(y) + ") shows " +
                  Hex(shown.at(x, y)) + " for " + Hex(expected.at(x, y));
      }
    }
  }
  return differ;
}

// Skips without an X server or a window; otherwise holds the display's
// turn and a connection of the test's own.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
      GTEST_SKIP() << "DISPLAY is not set: the window tests need an X server "
                      "(scripts/test starts Xvfb)";
    turn_ = std::make_unique<DisplayTurn>();
    // A busy X server now and then refuses a connection: ask a few times.
    bool installed = platform::InstallSdlDisplay();
    for (int attempt = 1; !installed && attempt < 5; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      installed = platform::InstallSdlDisplay();
    }
    if (!installed)
      GTEST_SKIP() << "SDL cannot open a window on " << display << ": "
                   << platform::SdlDisplayError();
    x_ = std::make_unique<XServer>();
    if (!x_->Connected()) GTEST_SKIP() << "cannot connect to the X server " << display;
  }

  std::string Sample(const char* name) {
    const std::string dir = testsupport::SamplesDir();
    return dir.empty() ? "" : dir + "/" + name;
  }

  std::unique_ptr<DisplayTurn> turn_;
  std::unique_ptr<XServer> x_;
};

}  // namespace windowtest
