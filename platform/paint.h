// Paint nesting: when a top-level window's framebuffer goes to the screen.
//
// The stand-in presents a top-level window when the outermost paint of it
// ends, with the part the paints drew (DisplayBackend::PresentRect, with
// the union of what the blits and fills onto its window DCs wrote). A
// form's PaintAll and a control's Repaint open a scope; so does every blit
// and fill onto a window DC, so one outside any paint presents at once.
#pragma once

#include "platform/export.h"
#include "platform/types.h"

namespace platform {

class ZOETRA_API PaintScope {
 public:
  explicit PaintScope(HWND window);
  ~PaintScope();
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;

 private:
  HWND top_;
};

}  // namespace platform
