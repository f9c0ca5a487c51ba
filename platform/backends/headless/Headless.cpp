// The headless display back-end. The stand-in's windows already keep their
// framebuffers in memory, so there is nothing to present and no events to
// pump; message boxes fall back to standard error (system.cpp).
#include "platform/backends/headless/Headless.h"

namespace platform {
namespace {

class HeadlessBackend final : public DisplayBackend {
 public:
  const char* Name() const override { return "headless"; }
};

}  // namespace

std::unique_ptr<DisplayBackend> CreateHeadlessBackend() {
  return std::make_unique<HeadlessBackend>();
}

}  // namespace platform
