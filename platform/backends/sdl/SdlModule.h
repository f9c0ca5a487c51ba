// The SDL back-ends' own table (SdlBackends.h), for programs that link
// them: platform::UseSdlBackends(platform::LinkedSdlBackends()).
#pragma once

#include "platform/backends/sdl/SdlBackends.h"

namespace platform {

ZOETRA_API const SdlBackends* LinkedSdlBackends();

}  // namespace platform
