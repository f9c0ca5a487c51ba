// The Qt display back-end: each ZoetraWidget's stand-in form is shown by
// that widget, and the stand-in's UI work runs on Qt's GUI thread, inside
// Qt's own event loop. Built only with Qt, into the widget's library
// (Zoetra::Qt); the widget is its one user.
//
//  - PresentRect: the form's widget copies the rectangle of the framebuffer
//    that the paint drew and repaints that rectangle only (Present: all of
//    it). An empty rectangle presents nothing.
//  - Wake (from any thread): posts one event to an object on the GUI thread
//    (at most one is pending); handling it runs the hand-overs of threads
//    and the paint cycle of invalidated forms, and lets every widget turn
//    what happened into signals after each round of hand-overs. No timer
//    polls.
//  - PumpEvents (the stand-in's own waits, e.g. GetMessage): waits up to the
//    timeout for a Wake; Qt's events are Qt's to dispatch.
//  - ShowMessageBox: refused, so the text goes to standard error; a widget
//    never opens a modal dialog of its own.
// The stand-in's UI thread is the program's main thread, so Qt's GUI thread
// must be that thread too.
#pragma once

#include "platform/types.h"

namespace platform {

// What a widget offers the back-end. Both are called on the GUI thread.
class QtDisplayClient {
 public:
  // The form's framebuffer changed inside `changed` (framebuffer
  // coordinates, not empty; the outermost paint is over).
  virtual void Present(const TRect& changed) = 0;
  // A round of hand-overs and the paint cycle have run.
  virtual void HandOversRan() = 0;

 protected:
  ~QtDisplayClient() = default;
};

// Installs the back-end (once; later calls only make sure it can be woken).
// Call on the GUI thread with a QCoreApplication in existence, before any
// play starts.
void InstallQtDisplay();
// A form whose presentations and hand-overs go to client; detach it before
// the form is destroyed.
void AttachQtClient(HWND form, QtDisplayClient* client);
void DetachQtClient(HWND form);
// The paint cycle of the forms and controls that were invalidated, for a
// widget after its own calls of the control (GUI thread).
void RunQtPaintCycle();

}  // namespace platform
