// Components, controls, canvases and forms of the stand-in.
//
// Ownership follows the framework: a component deletes the components it
// owns when it is deleted (last added first); a component deleted directly
// leaves its owner's list first. A control is shown inside its Parent form;
// a control without a parent has a window of its own that lies in no
// framebuffer, so painting it draws nothing.
//
// The paint cycle: a form paints itself (background in its Color, then its
// visible controls in the order they were added, each through Paint) when it
// is shown, when the back-end reports it exposed or resized, and when an
// invalidated form is reached by Application->ProcessMessages. A direct call
// of a control's Paint draws at once; the back-end presents the framebuffer
// when the outermost paint ends (PaintScope, paint.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/paint.h"
#include "platform/types.h"

namespace platform {

class ZOETRA_API TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

using TColor = std::int32_t;  // 0x00BBGGRR, as COLORREF
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBtnFace = 0xC0C0C0;  // the stand-in's fixed face colour

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag : unsigned {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64,
};
using TShiftState = unsigned;  // a set of TShiftFlag

using TMouseEvent = std::function<void(TObject* sender, TMouseButton button,
                                       TShiftState shift, int x, int y)>;
using TMouseMoveEvent =
    std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TDragDropEvent =
    std::function<void(TObject* sender, TObject* source, int x, int y)>;
enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using TDragOverEvent = std::function<void(TObject* sender, TObject* source,
                                          int x, int y, TDragState state,
                                          bool& accept)>;
using TEndDragEvent =
    std::function<void(TObject* sender, TObject* target, int x, int y)>;
using TStartDragEvent = std::function<void(TObject* sender)>;

enum class TDragMode { dmManual, dmAutomatic };
using TCursor = std::int16_t;
constexpr TCursor crDrag = -12;

class ZOETRA_API TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::vector<TComponent*>& Components() const { return components_; }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }

 private:
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::string name_;
};

class TFont {
 public:
  std::string Name = "Sans";
  int Size = 8;
  TColor Color = clBlack;
  void Assign(const TFont& other) { *this = other; }
};

class TBrush {
 public:
  TColor Color = clWhite;
};

class TPopupMenu;  // a menu the stand-in can name but does not pop up

class ZOETRA_API TCanvas {
 public:
  TCanvas() = default;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  HDC Handle() const { return handle_; }
  void SetHandle(HDC dc) { handle_ = dc; }
  TFont* Font() { return &font_; }
  TBrush* Brush() { return &brush_; }
  // Fills the rectangle (control coordinates) with the brush colour.
  void FillRect(const TRect& rect);
  // Draws the text's glyphs with their top left at (x, y) in the font
  // colour, over what is there (no background). The stand-in has one
  // built-in font of fixed width: printable ASCII (anything else is drawn as
  // a box), 6 x 10 pixels a character at Size 8 and below, scaled by whole
  // numbers above (Size 16: 12 x 20).
  void TextOut(int x, int y, const std::string& text);
  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);

 private:
  HDC handle_;
  TFont font_;
  TBrush brush_;
};

class TForm;

class ZOETRA_API TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int value);
  void SetTop(int value);
  // Both pass through the virtual SetBounds.
  void SetWidth(int value);
  void SetHeight(int value);
  virtual void SetBounds(int left, int top, int width, int height);

  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }

  TFont* Font() { return &font_; }
  TColor Color() const { return color_; }
  void SetColor(TColor value) { color_ = value; }
  bool ParentColor = false;
  bool ParentFont = true;
  bool ParentShowHint = true;
  bool ShowHint = false;
  std::string Hint;
  TPopupMenu* PopupMenu = nullptr;
  TDragMode DragMode = TDragMode::dmManual;
  TCursor DragCursor = crDrag;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TDragDropEvent OnDragDrop;
  TDragOverEvent OnDragOver;
  TEndDragEvent OnEndDrag;
  TStartDragEvent OnStartDrag;

  TForm* Parent() const { return parent_; }
  // Puts the control on a form (or takes it off with nullptr).
  virtual void SetParent(TForm* form);

  // Mouse input from the back-end, in control coordinates; each calls the
  // matching event when the control is Enabled and Visible.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void Click();
  virtual void DblClick();

 protected:
  virtual void BoundsChanged() {}
  virtual void VisibleChanged() {}

 private:
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  TFont font_;
  TColor color_ = clBtnFace;
  TForm* parent_ = nullptr;
};

// A control with a window of its own (a child window of its form).
class ZOETRA_API TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  HWND Handle() const { return handle_; }
  void SetParent(TForm* form) override;

 protected:
  void BoundsChanged() override;
  void VisibleChanged() override;

 private:
  HWND handle_;
};

// A windowed control that draws itself on its Canvas in Paint.
class ZOETRA_API TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;

  TCanvas* Canvas() { return &canvas_; }
  virtual void Paint() {}
  // Asks the paint cycle to paint this control at the next ProcessMessages.
  void Invalidate();
  // An Invalidate of this control still waits for the paint cycle.
  bool PaintPending() const;
  // Paints at once through the paint cycle (Paint with presentation).
  void Repaint();

 private:
  void AttachCanvas();
  TCanvas canvas_;
  friend class TForm;
};

namespace internal {

// The live forms, for FindForm: a member of TForm keeps its form listed from
// construction to destruction. UI thread only.
class FormLink {
 public:
  explicit FormLink(TForm* form);
  ~FormLink();
  FormLink(const FormLink&) = delete;
  FormLink& operator=(const FormLink&) = delete;

 private:
  TForm* form_;
};

}  // namespace internal

// A top-level window: owns the framebuffer its controls draw into.
class ZOETRA_API TForm : public TComponent {
 public:
  explicit TForm(TComponent* owner, int clientWidth = 640,
                 int clientHeight = 480, const std::string& caption = "");
  ~TForm() override;

  HWND Handle() const { return handle_; }
  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientSize(int width, int height);
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  TColor Color = clBtnFace;

  void Show();
  void Hide();
  bool Showing() const;
  // The paint cycle: background, then every visible control.
  void PaintAll();
  void Invalidate();
  bool NeedsPaint() const { return needs_paint_; }

  const std::vector<TControl*>& Controls() const { return controls_; }
  // The control whose rectangle holds the client point, topmost first.
  TControl* ControlAt(int x, int y) const;

  // Called by the back-end for input and window events.
  TNotifyEvent OnResize;
  std::function<void(TForm* sender, int key, TShiftState shift)> OnKeyDown;
  TNotifyEvent OnClose;
  // Files dropped on the window, as local paths in the order given.
  std::function<void(TForm* sender, const std::vector<std::string>& files)> OnDropFiles;

 private:
  friend class TControl;
  void AddControl(TControl* control);
  void RemoveControl(TControl* control);

  HWND handle_;
  std::vector<TControl*> controls_;
  bool needs_paint_ = false;
  internal::FormLink link_{this};
};

// The form whose window is topLevel, or nullptr: how a display back-end
// finds the form an input or window event belongs to. UI thread.
ZOETRA_API TForm* FindForm(HWND topLevel);

}  // namespace platform
