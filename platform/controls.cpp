// Components, controls, canvases, forms and the paint cycle.
//
// The paint cycle keeps two lists, both touched only on the UI thread: the
// live forms, and the custom controls invalidated on their own. Objects
// leave the lists in their destructors, and every walk re-checks each entry
// before painting it, so a Paint that deletes a control or a form never
// leads to a freed object.
//
// Choices beyond controls.h:
//  - A change of a visible control's bounds invalidates its form (the old
//    area must be repainted). Showing a control invalidates the control,
//    hiding it invalidates its form.
//  - A hidden form is not painted by the cycle; its invalidation waits for
//    Show, which paints everything.
//  - A TWinControl gets a new window when its parent changes; a custom
//    control's canvas then takes the DC of the new window.
#include "platform/controls.h"

#include <algorithm>

#include "platform/paint.h"
#include "platform/gdi.h"
#include "platform/internal.h"
#include "platform/windows.h"

namespace platform {
namespace {

struct PaintLists {
  std::vector<TForm*> forms;
  std::vector<TCustomControl*> dirty;
};

PaintLists& Lists() {
  static PaintLists* lists = new PaintLists;
  return *lists;
}

template <class T>
bool Contains(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

void MarkDirty(TCustomControl* control) {
  auto& dirty = Lists().dirty;
  if (!Contains(dirty, control)) dirty.push_back(control);
  internal::NotifyUIWork();
}

void ForgetDirty(const TCustomControl* control) {
  std::erase(Lists().dirty, control);
}

// Invalidates what must be repainted when a control appears: itself when it
// draws itself, else its form.
void InvalidateShown(TControl* control) {
  if (!control->Parent()) return;
  if (auto* custom = dynamic_cast<TCustomControl*>(control))
    custom->Invalidate();
  else
    control->Parent()->Invalidate();
}

}  // namespace

// --- TComponent ------------------------------------------------------------

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->InsertComponent(this);
}

TComponent::~TComponent() {
  // Each owned component leaves the list as it is deleted.
  while (!components_.empty()) delete components_.back();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* component) {
  components_.push_back(component);
}

void TComponent::RemoveComponent(TComponent* component) {
  std::erase(components_, component);
}

// --- TCanvas ---------------------------------------------------------------

void TCanvas::FillRect(const TRect& rect) {
  platform::FillRect(handle_, rect, static_cast<COLORREF>(brush_.Color));
}

// --- TControl --------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  if (parent_) {
    TForm* form = parent_;
    parent_ = nullptr;
    form->RemoveControl(this);
    form->Invalidate();
  }
}

void TControl::SetLeft(int value) { SetBounds(value, top_, width_, height_); }
void TControl::SetTop(int value) { SetBounds(left_, value, width_, height_); }
void TControl::SetWidth(int value) { SetBounds(left_, top_, value, height_); }
void TControl::SetHeight(int value) { SetBounds(left_, top_, width_, value); }

void TControl::SetBounds(int left, int top, int width, int height) {
  const bool changed = left != left_ || top != top_ || width != width_ ||
                       height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  BoundsChanged();
  if (changed && visible_ && parent_) parent_->Invalidate();
}

void TControl::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  VisibleChanged();
  if (!parent_) return;
  if (value)
    InvalidateShown(this);
  else
    parent_->Invalidate();
}

void TControl::SetParent(TForm* form) {
  if (form == parent_) return;
  if (parent_) {
    TForm* old = parent_;
    parent_ = nullptr;
    old->RemoveControl(this);
    if (visible_) old->Invalidate();
  }
  parent_ = form;
  if (parent_) {
    parent_->AddControl(this);
    if (visible_) InvalidateShown(this);
  }
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x,
                         int y) {
  if (enabled_ && visible_ && OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (enabled_ && visible_ && OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (enabled_ && visible_ && OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::Click() {
  if (enabled_ && visible_ && OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (enabled_ && visible_ && OnDblClick) OnDblClick(this);
}

// --- TWinControl -----------------------------------------------------------

TWinControl::TWinControl(TComponent* owner)
    : TControl(owner),
      handle_(CreateChildWindow(HWND{}, Left(), Top(), Width(), Height())) {}

TWinControl::~TWinControl() { DestroyWindow(handle_); }

void TWinControl::SetParent(TForm* form) {
  if (form == Parent()) return;
  // The new window exists before the form learns of the control, so what
  // the form attaches (a canvas) attaches to it.
  const HWND old = handle_;
  handle_ = CreateChildWindow(form ? form->Handle() : HWND{}, Left(), Top(),
                              std::max(Width(), 0), std::max(Height(), 0));
  ShowWindow(handle_, Visible());
  TControl::SetParent(form);
  DestroyWindow(old);
}

void TWinControl::BoundsChanged() {
  SetWindowPos(handle_, Left(), Top(), std::max(Width(), 0),
               std::max(Height(), 0));
}

void TWinControl::VisibleChanged() { ShowWindow(handle_, Visible()); }

// --- TCustomControl --------------------------------------------------------

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {
  AttachCanvas();
}

TCustomControl::~TCustomControl() {
  ForgetDirty(this);
  if (canvas_.Handle()) ReleaseDC(HWND{}, canvas_.Handle());
  canvas_.SetHandle(HDC{});
}

void TCustomControl::AttachCanvas() {
  if (canvas_.Handle()) ReleaseDC(HWND{}, canvas_.Handle());
  canvas_.SetHandle(GetDC(Handle()));
}

void TCustomControl::Invalidate() {
  if (Parent()) MarkDirty(this);
}

bool TCustomControl::PaintPending() const { return Contains(Lists().dirty, this); }

void TCustomControl::Repaint() {
  ForgetDirty(this);
  if (!Parent() || !Visible()) return;
  PaintScope scope(Handle());
  Paint();
}

// --- TForm -----------------------------------------------------------------

TForm::TForm(TComponent* owner, int clientWidth, int clientHeight,
             const std::string& caption)
    : TComponent(owner),
      handle_(CreateTopLevelWindow(clientWidth, clientHeight, caption)) {
  Lists().forms.push_back(this);
}

TForm::~TForm() {
  // Every control leaves the form first, so none draws into it or reaches
  // it while the owned components (controls among them) are deleted.
  while (!controls_.empty()) controls_.back()->SetParent(nullptr);
  while (!Components().empty()) delete Components().back();
  std::erase(Lists().forms, this);
  DestroyWindow(handle_);
}

int TForm::ClientWidth() const {
  TRect r;
  return GetWindowRectInTop(handle_, &r) ? r.Width() : 0;
}

int TForm::ClientHeight() const {
  TRect r;
  return GetWindowRectInTop(handle_, &r) ? r.Height() : 0;
}

void TForm::SetClientSize(int width, int height) {
  if (width == ClientWidth() && height == ClientHeight()) return;
  if (!SetWindowPos(handle_, 0, 0, width, height)) return;
  Invalidate();
  if (OnResize) OnResize(this);
}

std::string TForm::Caption() const { return GetWindowTitle(handle_); }

void TForm::SetCaption(const std::string& caption) {
  SetWindowTitle(handle_, caption);
}

void TForm::Show() {
  ShowWindow(handle_, true);
  PaintAll();
}

void TForm::Hide() { ShowWindow(handle_, false); }

bool TForm::Showing() const { return IsWindowVisible(handle_); }

void TForm::PaintAll() {
  PaintScope scope(handle_);
  needs_paint_ = false;
  if (const HDC dc = GetDC(handle_)) {
    ::platform::FillRect(dc, TRect{0, 0, ClientWidth(), ClientHeight()},
                         static_cast<COLORREF>(Color));
    ReleaseDC(handle_, dc);
  }
  // A copy: a Paint may add or remove controls; each is checked again.
  const std::vector<TControl*> controls = controls_;
  for (TControl* control : controls) {
    if (!Contains(controls_, control) || !control->Visible()) continue;
    if (auto* custom = dynamic_cast<TCustomControl*>(control)) {
      ForgetDirty(custom);
      custom->Paint();
    }
  }
}

void TForm::Invalidate() {
  needs_paint_ = true;
  internal::NotifyUIWork();
}

TControl* TForm::ControlAt(int x, int y) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    const TControl* c = *it;
    if (c->Visible() && x >= c->Left() && x < c->Left() + c->Width() &&
        y >= c->Top() && y < c->Top() + c->Height())
      return *it;
  }
  return nullptr;
}

void TForm::AddControl(TControl* control) {
  controls_.push_back(control);
  if (auto* custom = dynamic_cast<TCustomControl*>(control))
    custom->AttachCanvas();
}

// From a control's destructor the control is no longer a TCustomControl and
// its window is gone; it only leaves the list.
void TForm::RemoveControl(TControl* control) {
  std::erase(controls_, control);
  if (auto* custom = dynamic_cast<TCustomControl*>(control)) {
    ForgetDirty(custom);
    custom->AttachCanvas();
  }
}

// --- the live forms, for FindForm ------------------------------------------

namespace internal {
namespace {
std::vector<TForm*>& LiveForms() {
  static auto* forms = new std::vector<TForm*>;  // never destroyed
  return *forms;
}
}  // namespace

FormLink::FormLink(TForm* form) : form_(form) { LiveForms().push_back(form); }
FormLink::~FormLink() { std::erase(LiveForms(), form_); }
}  // namespace internal

TForm* FindForm(HWND topLevel) {
  if (!topLevel) return nullptr;
  for (TForm* form : internal::LiveForms())
    if (form->Handle() == topLevel) return form;
  return nullptr;
}

// --- the paint cycle -------------------------------------------------------

namespace internal {

void PaintInvalidatedForms() {
  PaintLists& lists = Lists();
  const std::vector<TForm*> forms = lists.forms;
  for (TForm* form : forms) {
    if (Contains(lists.forms, form) && form->NeedsPaint() && form->Showing())
      form->PaintAll();
  }
  const std::vector<TCustomControl*> dirty = lists.dirty;
  for (TCustomControl* control : dirty) {
    if (!Contains(lists.dirty, control)) continue;
    TForm* form = control->Parent();
    if (form && !form->Showing()) continue;  // Show paints it
    control->Repaint();
  }
}

}  // namespace internal

}  // namespace platform
