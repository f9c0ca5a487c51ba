// Loading the SDL back-ends module (see SdlBackends.h). Part of the
// stand-in itself, which links no SDL: only the module does.
#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "platform/backends/sdl/SdlBackends.h"

namespace platform {
namespace {

const SdlBackends* g_backends = nullptr;  // UI thread

using Entry = const SdlBackends* (*)();

std::string DlError() {
  const char* text = dlerror();
  return text ? text : "unknown error";
}

// The module's table, or nullptr with *error. The module stays loaded:
// the back-ends it installs live as long as the process.
const SdlBackends* Load(const std::string& file, std::string* error) {
  // RTLD_NOW: a symbol the program does not offer fails here, not later.
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    *error = "cannot load the SDL back-ends: " + DlError();
    return nullptr;
  }
  const auto entry = reinterpret_cast<Entry>(dlsym(module, kSdlBackendsEntry));
  const SdlBackends* table = entry ? entry() : nullptr;
  if (!table || table->version != kSdlBackendsVersion || table->size != sizeof(SdlBackends)) {
    *error = "cannot load the SDL back-ends: " + file + " is not a module of this build";
    dlclose(module);
    return nullptr;
  }
  return table;
}

std::string Joined(const std::vector<std::string>& files) {
  std::string text;
  for (const std::string& file : files) text += (text.empty() ? "" : ", ") + file;
  return text;
}

}  // namespace

void UseSdlBackends(const SdlBackends* backends) { g_backends = backends; }

const SdlBackends* LoadSdlBackends(const std::vector<std::string>& moduleFiles,
                                   std::string* error) {
  if (g_backends) return g_backends;
  std::string ignored;
  if (!error) error = &ignored;
  for (const std::string& file : moduleFiles) {
    if (file.empty() || access(file.c_str(), F_OK) != 0) continue;
    g_backends = Load(file, error);
    return g_backends;
  }
  *error = std::string("the SDL back-ends are not installed (no ") + kSdlModuleFileName +
           (moduleFiles.empty() ? std::string(")") : " at " + Joined(moduleFiles) + ")");
  return nullptr;
}

}  // namespace platform

// SDL is never shut down, and D-Bus, which SDL's video and audio threads
// use, keeps buffers that leak checkers cannot see it still holds. Weak:
// the back-ends linked into a program say the same (SdlDisplay.cpp); seen
// by the leak checker's runtime, so not hidden.
extern "C" __attribute__((weak, visibility("default"))) const char*
__lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

// Nor does the leak checker list the suppressions it used when the program
// ends: on standard error that list would follow a program's one line.
extern "C" __attribute__((weak, visibility("default"))) const char* __lsan_default_options() {
  return "print_suppressions=0";
}
