// The SDL2 back-ends (SdlDisplay.h, SdlSound.h) reached through one table,
// so a program that links no SDL can load them when it first needs a
// window or a sound:
//
//   std::string error;
//   const platform::SdlBackends* sdl = platform::LoadSdlBackends({dir + "/zoetra-sdl.so"}, &error);
//   if (!sdl) { /* error: one line, why there is no SDL */ }
//   else if (sdl->InstallDisplay()) { /* windows are real from now on */ }
//
// The module (target zoetra_sdl_module, the file zoetra-sdl.so) holds the
// back-ends and links SDL2; it exports one C function, kSdlBackendsEntry,
// that returns the table. It uses the stand-in of the program that loads
// it, so it must come from the same build. Programs that link the back-ends
// themselves hand their table over with UseSdlBackends and load nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform {

struct SdlBackends {
  std::uint32_t version;  // kSdlBackendsVersion
  std::uint32_t size;     // sizeof(SdlBackends)
  // InstallSdlDisplay, SdlDisplayError, InstallSdlSound, SdlSoundError and
  // CanPlayWav of SdlDisplay.h and SdlSound.h.
  bool (*InstallDisplay)();
  const char* (*DisplayError)();
  bool (*InstallSound)();
  const char* (*SoundError)();
  bool (*CanPlayWav)(const std::string& path, std::string* error);
};

// Raised whenever the table changes.
constexpr std::uint32_t kSdlBackendsVersion = 1;
constexpr const char* kSdlBackendsEntry = "zoetra_sdl_backends";
constexpr const char* kSdlModuleFileName = "zoetra-sdl.so";

// From now on LoadSdlBackends returns this table (nullptr: load again).
ZOETRA_API void UseSdlBackends(const SdlBackends* backends);

// The back-ends: the table given to UseSdlBackends, or else the first of
// the module files that exists, loaded once for the life of the process
// (later calls return the same table). nullptr, with one line in *error
// saying why, when no file exists or the first that does cannot be loaded
// (SDL2 itself missing, a module of another build). UI thread.
ZOETRA_API const SdlBackends* LoadSdlBackends(const std::vector<std::string>& moduleFiles,
                                              std::string* error);

}  // namespace platform
