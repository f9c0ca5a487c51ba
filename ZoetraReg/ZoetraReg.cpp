// Register: the control, its palette bitmap and the library's description.
#include "ZoetraReg/ZoetraReg.h"

#include <cstring>

#include "Zoetra/Zoetra.h"
#include "platform/registry.h"

void Register() {
  platform::RegisterComponents(
      ZoetraReg::PageName, {platform::ComponentClassOf<TZoetra>("TZoetra")});

  // The span views a function-local static inside TZoetraBitmap, which is built on the first call,
  // so its bytes outlive this function.
  const std::span<const std::uint8_t> bitmap = ZoetraReg::TZoetraBitmap();
  platform::RegisterResource("BITMAP", "TZOETRA",
                             {bitmap.begin(), bitmap.end()});

  // The range ends at strlen, so the description is registered without its terminating zero.
  const char* text = ZoetraReg::Description;
  platform::RegisterResource("DESCRIPTION", ZoetraReg::DescriptionName,
                             {text, text + std::strlen(text)});
}
