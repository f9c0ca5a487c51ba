// The headless display back-end: framebuffers stay in memory, nothing is
// shown. The default back-end of every program: the application object
// (application.cpp) installs it at start-up.
#pragma once

#include <memory>

#include "platform/backend.h"
#include "platform/export.h"

namespace platform {

ZOETRA_API std::unique_ptr<DisplayBackend> CreateHeadlessBackend();

}  // namespace platform
