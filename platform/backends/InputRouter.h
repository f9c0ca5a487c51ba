// The pointer's way to the controls of a form, for the display back-ends
// that have a pointer (backends/sdl, backends/qt). A back-end hands over its
// presses, releases and moves in the form's client coordinates, with the
// modifier keys held; the router picks the control that hears each one and
// turns them into the calls a control expects (TControl::MouseDown,
// MouseMove, MouseUp, Click, DblClick), in control coordinates:
//
//  - The first button down picks the control under the pointer
//    (TForm::ControlAt). It hears every move and release until the last
//    button is up, over it or not (capture); a press over no control
//    captures nothing.
//  - A left press and a left release over the control that took the press
//    is a Click, before the MouseUp. Any other press in between (a second
//    button) makes it none.
//  - A left press that the back-end counts as the second of a double click
//    (in its own double-click time and distance) is a DblClick, then a
//    MouseDown with ssDouble; its release makes no Click.
//  - A move with no control captured goes to the control under the pointer;
//    over none it goes nowhere.
//  - The shift state a control gets is the modifier keys given (ssShift,
//    ssAlt, ssCtrl) and the buttons down once the event is counted (ssLeft,
//    ssRight, ssMiddle): a press includes its own button, a release not.
//
// The handlers a call runs may delete the control, other controls or the
// form itself, and may raise: the router counts an event before it calls
// anyone, finds the form by its window for every event, and calls a control
// only while its form still holds it. It keeps the state of one window:
// an event of another window starts afresh. UI thread only.
//
// Header only: the SDL module takes the stand-in from the program that
// loads it, and that program need not use the router itself.
#pragma once

#include <algorithm>

#include "platform/controls.h"
#include "platform/types.h"

namespace platform {

class InputRouter {
 public:
  // A button went down at (x, y); `dbl`: the back-end counts it as the
  // second press of a double click (only a left press can be one). True
  // when a control heard it.
  bool Press(HWND top, TMouseButton button, bool dbl, int x, int y, TShiftState keys) {
    TForm* form = FindForm(top);
    if (!form) return false;
    Follow(top);
    const bool left = button == TMouseButton::mbLeft;
    const bool second = left && dbl;
    TControl* control = Target(*form, x, y);
    buttons_ |= Flag(button);
    if (!Holds(*form, capture_)) capture_ = control;
    clicked_ = left && !second ? control : nullptr;
    if (!control) return false;
    TShiftState shift = keys | buttons_;
    if (second) {
      control->DblClick();
      if (!StillThere(top, control)) return true;
      shift |= ssDouble;
    }
    control->MouseDown(button, shift, x - control->Left(), y - control->Top());
    return true;
  }

  // A button went up at (x, y). True when a control heard it.
  bool Release(HWND top, TMouseButton button, int x, int y, TShiftState keys) {
    TForm* form = FindForm(top);
    if (!form) return false;
    Follow(top);
    TControl* control = Target(*form, x, y);
    buttons_ &= ~static_cast<TShiftState>(Flag(button));
    const bool left = button == TMouseButton::mbLeft;
    const bool click = left && control && clicked_ == control && Inside(*control, x, y);
    if (left) clicked_ = nullptr;
    if (!buttons_) capture_ = clicked_ = nullptr;
    if (!control) return false;
    if (click) {
      control->Click();
      if (!StillThere(top, control)) return true;
    }
    control->MouseUp(button, keys | buttons_, x - control->Left(), y - control->Top());
    return true;
  }

  // The pointer moved to (x, y). True when a control heard it.
  bool Move(HWND top, int x, int y, TShiftState keys) {
    TForm* form = FindForm(top);
    if (!form) return false;
    Follow(top);
    TControl* control = Target(*form, x, y);
    if (!control) return false;
    control->MouseMove(keys | buttons_, x - control->Left(), y - control->Top());
    return true;
  }

  // The buttons down, as the presses and releases handed over count them.
  TShiftState Buttons() const { return buttons_; }

  // The window is going away: what the router holds of it goes too.
  void Forget(HWND top) {
    if (top == top_) *this = InputRouter();
  }

 private:
  static TShiftFlag Flag(TMouseButton button) {
    switch (button) {
      case TMouseButton::mbLeft:
        return ssLeft;
      case TMouseButton::mbRight:
        return ssRight;
      case TMouseButton::mbMiddle:
        break;
    }
    return ssMiddle;
  }

  static bool Holds(const TForm& form, const TControl* control) {
    if (!control) return false;
    const auto& controls = form.Controls();
    return std::find(controls.begin(), controls.end(), control) != controls.end();
  }

  static bool StillThere(HWND top, const TControl* control) {
    const TForm* form = FindForm(top);
    return form && Holds(*form, control);
  }

  static bool Inside(const TControl& c, int x, int y) {
    return x >= c.Left() && x < c.Left() + c.Width() && y >= c.Top() && y < c.Top() + c.Height();
  }

  // Events of another window than the last start afresh.
  void Follow(HWND top) {
    if (top == top_) return;
    *this = InputRouter();
    top_ = top;
  }

  // The captured control while its form still holds it, else the control
  // under the pointer.
  TControl* Target(const TForm& form, int x, int y) const {
    if (Holds(form, capture_)) return capture_;
    return form.ControlAt(x, y);
  }

  HWND top_;
  TControl* capture_ = nullptr;  // the control that took the first press
  TControl* clicked_ = nullptr;  // the control a left release may Click
  TShiftState buttons_ = 0;
};

}  // namespace platform
