// Components, controls, forms and the paint cycle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/windows.h"

using namespace platform;

namespace {

std::uint32_t FramebufferColour(TColor c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

std::uint32_t PixelOf(const TForm& form, int x, int y) {
  Framebuffer fb;
  if (!GetFramebuffer(form.Handle(), &fb)) return 0xFFFFFFFF;
  return fb.pixels[y * fb.pitch + x];
}

// Records its lifetime in a shared log.
class Logged : public TComponent {
 public:
  Logged(TComponent* owner, std::string name, std::vector<std::string>* log)
      : TComponent(owner), log_(log) {
    SetName(name);
  }
  ~Logged() override { log_->push_back(Name()); }

 private:
  std::vector<std::string>* log_;
};

// Fills itself with its Color and counts its paints and bounds calls.
class Panel : public TCustomControl {
 public:
  explicit Panel(TComponent* owner) : TCustomControl(owner) {}
  void SetBounds(int left, int top, int width, int height) override {
    ++boundsCalls;
    TCustomControl::SetBounds(left, top, width, height);
  }
  void Paint() override {
    ++paints;
    Canvas()->Brush()->Color = Color();
    Canvas()->FillRect(TRect{0, 0, Width(), Height()});
  }
  int paints = 0;
  int boundsCalls = 0;
};

TEST(Components, OwnerDeletesOwnedLastAddedFirst) {
  std::vector<std::string> log;
  auto* root = new Logged(nullptr, "root", &log);
  new Logged(root, "a", &log);
  auto* b = new Logged(root, "b", &log);
  new Logged(b, "b1", &log);
  new Logged(root, "c", &log);
  ASSERT_EQ(root->Components().size(), 3u);
  delete root;
  // Each logs in its own destructor, before its base deletes what it owns.
  EXPECT_EQ(log, (std::vector<std::string>{"root", "c", "b", "b1", "a"}));
}

TEST(Components, DirectDeleteLeavesTheOwner) {
  std::vector<std::string> log;
  Logged root(nullptr, "root", &log);
  auto* a = new Logged(&root, "a", &log);
  new Logged(&root, "b", &log);
  delete a;
  ASSERT_EQ(root.Components().size(), 1u);
  EXPECT_EQ(root.Components()[0]->Name(), "b");
}

TEST(Controls, EveryBoundsSetterGoesThroughSetBounds) {
  Panel panel(nullptr);
  panel.boundsCalls = 0;
  panel.SetLeft(3);
  panel.SetTop(4);
  panel.SetWidth(50);
  panel.SetHeight(60);
  EXPECT_EQ(panel.boundsCalls, 4);
  EXPECT_EQ(panel.Left(), 3);
  EXPECT_EQ(panel.Top(), 4);
  EXPECT_EQ(panel.Width(), 50);
  EXPECT_EQ(panel.Height(), 60);
}

TEST(Controls, WindowFollowsBoundsVisibilityAndParent) {
  TForm form(nullptr, 100, 80);
  Panel panel(nullptr);
  panel.SetBounds(10, 20, 30, 40);
  EXPECT_FALSE(GetTopLevel(panel.Handle()));  // no parent: a window of its own
  panel.SetParent(&form);
  EXPECT_EQ(GetTopLevel(panel.Handle()), form.Handle());
  TRect r;
  ASSERT_TRUE(GetWindowRectInTop(panel.Handle(), &r));
  EXPECT_EQ(r.Left, 10);
  EXPECT_EQ(r.Top, 20);
  EXPECT_EQ(r.Width(), 30);
  EXPECT_EQ(r.Height(), 40);
  panel.SetLeft(15);
  ASSERT_TRUE(GetWindowRectInTop(panel.Handle(), &r));
  EXPECT_EQ(r.Left, 15);

  form.Show();
  EXPECT_TRUE(IsWindowVisible(panel.Handle()));
  panel.SetVisible(false);
  EXPECT_FALSE(IsWindowVisible(panel.Handle()));
  panel.SetParent(nullptr);
  EXPECT_TRUE(form.Controls().empty());
}

TEST(PaintCycle, ShowPaintsTheBackgroundAndEveryVisibleControl) {
  TForm form(nullptr, 20, 10);
  form.Color = RGB(1, 2, 3);
  auto* shown = new Panel(&form);
  shown->SetBounds(2, 2, 4, 3);
  shown->SetColor(RGB(200, 0, 0));
  shown->SetParent(&form);
  auto* hidden = new Panel(&form);
  hidden->SetBounds(10, 2, 4, 3);
  hidden->SetVisible(false);
  hidden->SetParent(&form);

  form.Show();
  EXPECT_TRUE(form.Showing());
  EXPECT_EQ(shown->paints, 1);
  EXPECT_EQ(hidden->paints, 0);
  EXPECT_FALSE(form.NeedsPaint());
  EXPECT_EQ(PixelOf(form, 0, 0), FramebufferColour(RGB(1, 2, 3)));
  EXPECT_EQ(PixelOf(form, 2, 2), FramebufferColour(RGB(200, 0, 0)));
  EXPECT_EQ(PixelOf(form, 5, 4), FramebufferColour(RGB(200, 0, 0)));
  EXPECT_EQ(PixelOf(form, 6, 4), FramebufferColour(RGB(1, 2, 3)));
  EXPECT_EQ(PixelOf(form, 11, 3), FramebufferColour(RGB(1, 2, 3)));
}

TEST(PaintCycle, InvalidationsArePaintedByProcessMessages) {
  TForm form(nullptr, 20, 10);
  form.Color = RGB(9, 9, 9);
  Panel* panel = new Panel(&form);
  panel->SetBounds(0, 0, 5, 5);
  panel->SetColor(RGB(0, 100, 0));
  panel->SetParent(&form);

  // A hidden form keeps its invalidation for Show.
  panel->Invalidate();
  Application->ProcessMessages();
  EXPECT_EQ(panel->paints, 0);
  form.Show();
  EXPECT_EQ(panel->paints, 1);

  panel->Invalidate();
  Application->ProcessMessages();
  EXPECT_EQ(panel->paints, 2);
  Application->ProcessMessages();
  EXPECT_EQ(panel->paints, 2);  // once per invalidation

  // Hiding a control repaints its area in the form's colour.
  panel->SetVisible(false);
  EXPECT_TRUE(form.NeedsPaint());
  Application->ProcessMessages();
  EXPECT_EQ(PixelOf(form, 1, 1), FramebufferColour(RGB(9, 9, 9)));
  EXPECT_EQ(panel->paints, 2);
  // Showing it again paints it.
  panel->SetVisible(true);
  Application->ProcessMessages();
  EXPECT_EQ(panel->paints, 3);
  EXPECT_EQ(PixelOf(form, 1, 1), FramebufferColour(RGB(0, 100, 0)));
}

TEST(PaintCycle, RepaintDrawsAtOnce) {
  TForm form(nullptr, 8, 8);
  Panel* panel = new Panel(&form);
  panel->SetBounds(1, 1, 2, 2);
  panel->SetParent(&form);
  panel->SetColor(RGB(5, 6, 7));
  panel->Repaint();
  EXPECT_EQ(panel->paints, 1);
  EXPECT_EQ(PixelOf(form, 1, 1), FramebufferColour(RGB(5, 6, 7)));
}

TEST(Forms, ClientSizeCaptionAndControlAt) {
  TForm form(nullptr, 30, 20, "caption");
  EXPECT_EQ(form.Caption(), "caption");
  int resizes = 0;
  form.OnResize = [&](TObject* sender) {
    EXPECT_EQ(sender, &form);
    ++resizes;
  };
  form.SetClientSize(40, 25);
  EXPECT_EQ(form.ClientWidth(), 40);
  EXPECT_EQ(form.ClientHeight(), 25);
  EXPECT_EQ(resizes, 1);

  Panel* below = new Panel(&form);
  below->SetBounds(0, 0, 10, 10);
  below->SetParent(&form);
  Panel* above = new Panel(&form);
  above->SetBounds(5, 5, 10, 10);
  above->SetParent(&form);
  EXPECT_EQ(form.ControlAt(2, 2), below);
  EXPECT_EQ(form.ControlAt(6, 6), above);
  above->SetVisible(false);
  EXPECT_EQ(form.ControlAt(6, 6), below);
  EXPECT_EQ(form.ControlAt(30, 30), nullptr);
}

TEST(Forms, DestructionInEitherOrderLeavesNothingBehind) {
  const int gdiBaseline = LiveGdiObjects();
  {  // the form goes first; the control it does not own lives on
    Panel panel(nullptr);
    {
      TForm form(nullptr, 10, 10);
      panel.SetParent(&form);
      form.Show();
    }
    EXPECT_EQ(panel.Parent(), nullptr);
    EXPECT_TRUE(IsWindow(panel.Handle()));
    EXPECT_EQ(panel.paints, 1);
    panel.Repaint();  // no parent: nothing to paint
    EXPECT_EQ(panel.paints, 1);
    panel.Paint();  // its canvas now draws into its own window: nowhere
    EXPECT_EQ(panel.paints, 2);
  }
  {  // owned controls go with the form
    auto* form = new TForm(nullptr, 10, 10);
    Panel* panel = new Panel(form);
    panel->SetParent(form);
    const HWND window = panel->Handle();
    panel->Invalidate();
    delete form;
    EXPECT_FALSE(IsWindow(window));
    Application->ProcessMessages();  // the invalidation went with the control
  }
  {  // a control deleted before its form leaves it
    TForm form(nullptr, 10, 10);
    Panel* panel = new Panel(&form);
    panel->SetParent(&form);
    delete panel;
    EXPECT_TRUE(form.Controls().empty());
    EXPECT_TRUE(form.Components().empty());
  }
  EXPECT_EQ(LiveGdiObjects(), gdiBaseline);
}

TEST(Controls, MouseAndClickEventsNeedEnabledAndVisible) {
  Panel panel(nullptr);
  int downs = 0, moves = 0, ups = 0, clicks = 0, doubles = 0;
  panel.OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    EXPECT_EQ(b, TMouseButton::mbRight);
    EXPECT_EQ(s, ssShift);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    ++downs;
  };
  panel.OnMouseMove = [&](TObject*, TShiftState, int, int) { ++moves; };
  panel.OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
  panel.OnClick = [&](TObject*) { ++clicks; };
  panel.OnDblClick = [&](TObject*) { ++doubles; };
  auto fire = [&] {
    panel.MouseDown(TMouseButton::mbRight, ssShift, 3, 4);
    panel.MouseMove(0, 3, 4);
    panel.MouseUp(TMouseButton::mbRight, ssShift, 3, 4);
    panel.Click();
    panel.DblClick();
  };
  fire();
  panel.SetEnabled(false);
  fire();
  panel.SetEnabled(true);
  panel.SetVisible(false);
  fire();
  for (int n : {downs, moves, ups, clicks, doubles}) EXPECT_EQ(n, 1);
}

}  // namespace
