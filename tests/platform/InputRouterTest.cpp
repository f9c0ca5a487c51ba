// The input router of the display back-ends, on synthetic events: which
// control hears a press, a move and a release, when they make a Click or a
// DblClick, the shift state and the coordinates the control gets, and
// handlers that delete what the router holds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/backends/InputRouter.h"
#include "platform/controls.h"

using namespace platform;

namespace {

// Feeds synthetic presses, moves and releases to one InputRouter and compares what the controls
// hear, in order, with a list of expected lines. The fixture hangs logging handlers on the
// controls of a form and sends events through Press, Release and Move, which fill in the form's
// handle. The router carries state from one event to the next: the buttons held, the window they
// belong to and the control captured by a press. So the order of calls inside a test matters, and
// a button left down changes what the next event does.
constexpr TMouseButton kLeft = TMouseButton::mbLeft;
constexpr TMouseButton kRight = TMouseButton::mbRight;
constexpr TMouseButton kMiddle = TMouseButton::mbMiddle;

std::string ShiftText(TShiftState s) {
  std::string text = "[";
  // The order of this table is the order of the words in the text, whatever order the flags were
  // joined in: ssCtrl | ssShift with the left button down reads "[shift ctrl left]".
  const std::pair<TShiftFlag, const char*> names[] = {
      {ssShift, "shift"}, {ssAlt, "alt"},       {ssCtrl, "ctrl"},    {ssLeft, "left"},
      {ssRight, "right"}, {ssMiddle, "middle"}, {ssDouble, "double"}};
  for (const auto& [flag, name] : names)
    if (s & flag) text += std::string(text.size() > 1 ? " " : "") + name;
  return text + "]";
}

const char* ButtonText(TMouseButton b) {
  return b == kLeft ? "left" : b == kRight ? "right" : "middle";
}

// A form of 100 x 60 with two controls side by side, A at (10, 10) and B at
// (50, 10), each 30 x 20; every call they hear is one line of the log,
// named by the control.
class InputRouterTest : public ::testing::Test {
 protected:
  InputRouterTest() : form_(nullptr, 100, 60, "router") {
    a_ = Add("A", 10);
    b_ = Add("B", 50);
  }

  TControl* Add(const std::string& name, int left) {
    auto* c = new TControl(&form_);  // the form owns it
    c->SetBounds(left, 10, 30, 20);
    c->SetParent(&form_);
    // The handlers copy name, since they outlive this call, and reach the log through the fixture.
    // The x and y they get are relative to the control: the pointer at (12, 15) is 2,5 for A,
    // whose corner is at (10, 10).
    c->OnMouseDown = [this, name](TObject*, TMouseButton b, TShiftState s, int x, int y) {
      Log(name + " down " + ButtonText(b) + " " + At(x, y) + " " + ShiftText(s));
    };
    c->OnMouseUp = [this, name](TObject*, TMouseButton b, TShiftState s, int x, int y) {
      Log(name + " up " + ButtonText(b) + " " + At(x, y) + " " + ShiftText(s));
    };
    c->OnMouseMove = [this, name](TObject*, TShiftState s, int x, int y) {
      Log(name + " move " + At(x, y) + " " + ShiftText(s));
    };
    c->OnClick = [this, name](TObject*) { Log(name + " click"); };
    c->OnDblClick = [this, name](TObject*) { Log(name + " dblclick"); };
    return c;
  }

  static std::string At(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  void Log(const std::string& line) { log_.push_back(line); }

  HWND top() const { return form_.Handle(); }
  // The tests put modifier keys alone in keys: the router adds the held buttons itself, and
  // ssDouble when dbl is set on a left press. The result tells whether a control took the event.
  bool Press(TMouseButton b, int x, int y, TShiftState keys = 0, bool dbl = false) {
    return router_.Press(top(), b, dbl, x, y, keys);
  }
  bool Release(TMouseButton b, int x, int y, TShiftState keys = 0) {
    return router_.Release(top(), b, x, y, keys);
  }
  bool Move(int x, int y, TShiftState keys = 0) { return router_.Move(top(), x, y, keys); }

  TForm form_;
  TControl* a_;
  TControl* b_;
  InputRouter router_;
  std::vector<std::string> log_;
};

TEST_F(InputRouterTest, SequencesOfEvents) {
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"a click, in control coordinates",
       [&] {
         Move(12, 15);
         Press(kLeft, 12, 15);
         Release(kLeft, 12, 15);
       },
       {"A move 2,5 []", "A down left 2,5 [left]", "A click", "A up left 2,5 []"}},
      {"a click on the form around the controls: nobody hears it",
       [&] {
         // (5, 5) is left of and above A, and (45, 40) lies below the gap between A, which ends at
         // x = 40, and B, which starts at 50. With no control hit, the calls return false.
         EXPECT_FALSE(Press(kLeft, 5, 5));
         EXPECT_FALSE(Release(kLeft, 5, 5));
         EXPECT_FALSE(Move(45, 40));
       },
       {}},
      {"a press dragged off its control: moves and the release still come to it, no click",
       [&] {
         Press(kLeft, 20, 20);
         // A captured the press, so it hears this move although the pointer is outside it, in its
         // own coordinates: 3 - 10 = -7 and 2 - 10 = -8.
         Move(3, 2);
         Release(kLeft, 3, 2);
         Move(3, 2);  // all buttons up: the form has no control there
       },
       {"A down left 10,10 [left]", "A move -7,-8 [left]", "A up left -7,-8 []"}},
      {"a press dragged onto another control and released there: the first hears it all",
       [&] {
         Press(kLeft, 20, 20);
         Move(60, 20);
         Release(kLeft, 60, 20);
         Move(61, 20);
       },
       {"A down left 10,10 [left]", "A move 50,10 [left]", "A up left 50,10 []",
        "B move 11,10 []"}},
      {"a press dragged off and back: still a click",
       [&] {
         Press(kLeft, 20, 20);
         Move(90, 50);
         Move(21, 20);
         // What counts for the click is where the button is let go: (21, 20) is inside A again, so
         // the trip to (90, 50) does no harm.
         Release(kLeft, 21, 20);
       },
       {"A down left 10,10 [left]", "A move 80,40 [left]", "A move 11,10 [left]", "A click",
        "A up left 11,10 []"}},
      {"a double click: the second press is a DblClick and a MouseDown with ssDouble",
       [&] {
         Press(kLeft, 11, 11);
         Release(kLeft, 11, 11);
         // With dbl set, the DblClick comes before the MouseDown, and the release that follows
         // gives a MouseUp without a second Click.
         Press(kLeft, 11, 11, 0, true);
         Release(kLeft, 11, 11);
       },
       {"A down left 1,1 [left]", "A click", "A up left 1,1 []", "A dblclick",
        "A down left 1,1 [left double]", "A up left 1,1 []"}},
      {"only a left press can be the second of a double click",
       [&] {
         Press(kRight, 55, 12, 0, true);
         Release(kRight, 55, 12);
       },
       {"B down right 5,2 [right]", "B up right 5,2 []"}},
      {"right and middle buttons make no click",
       [&] {
         Press(kRight, 55, 12);
         Release(kRight, 55, 12);
         Press(kMiddle, 56, 12);
         Release(kMiddle, 56, 12);
       },
       {"B down right 5,2 [right]", "B up right 5,2 []", "B down middle 6,2 [middle]",
        "B up middle 6,2 []"}},
      {"two buttons: the first press's control keeps them both, a second press spoils the "
       "click",
       [&] {
         // The buttons held run left, left and right, right, none. A keeps the capture until the
         // last of them is up, so the move with the right button still held reads 50,11 for A, and
         // the same move after the final release reads 10,11 for B.
         Press(kLeft, 20, 20);
         Press(kRight, 60, 20);
         Release(kLeft, 60, 20);
         Move(60, 21);
         Release(kRight, 20, 20);
         Move(60, 21);
       },
       {"A down left 10,10 [left]", "A down right 50,10 [left right]", "A up left 50,10 [right]",
        "A move 50,11 [right]", "A up right 10,10 []", "B move 10,11 []"}},
      {"a second button pressed and let go during a press: no click",
       [&] {
         // Every event is over A, so the missing Click comes from the second button and not from
         // the place of the release.
         Press(kLeft, 12, 12);
         Press(kRight, 12, 12);
         Release(kRight, 12, 12);
         Release(kLeft, 12, 12);
       },
       {"A down left 2,2 [left]", "A down right 2,2 [left right]", "A up right 2,2 [left]",
        "A up left 2,2 []"}},
      {"the modifier keys given join the buttons in the shift state",
       [&] {
         Move(12, 12, ssShift);
         Press(kLeft, 12, 12, ssShift | ssCtrl);
         Release(kLeft, 12, 12, ssAlt);
       },
       {"A move 2,2 [shift]", "A down left 2,2 [shift ctrl left]", "A click",
        "A up left 2,2 [alt]"}},
      {"a release with no press before it goes to the control under the pointer",
       [&] { EXPECT_TRUE(Release(kLeft, 60, 15)); },
       {"B up left 10,5 []"}},
      {"a press on the form captures nothing: moves still go where the pointer is",
       [&] {
         // The left button is counted though no control took the press, so A's move shows [left].
         // A hears the release under the pointer but no Click, as it never heard the press.
         Press(kLeft, 5, 5);
         Move(12, 12);
         Release(kLeft, 12, 12);
       },
       {"A move 2,2 [left]", "A up left 2,2 []"}},
  };
  // The cases share one fixture and one router. Clearing the log does not reset the router, so a
  // button left down by one case would leak into the next; the check on Buttons() catches that
  // where it happens.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    c.act();
    EXPECT_EQ(log_, c.heard);
    EXPECT_EQ(router_.Buttons(), 0u) << "every case lets go of its buttons";
  }
}

TEST_F(InputRouterTest, ATopmostControlHearsThePointerWhereControlsOverlap) {
  b_->SetBounds(20, 10, 30, 20);  // over the right half of A; added after it
  Press(kLeft, 25, 15);
  Release(kLeft, 25, 15);
  EXPECT_EQ(log_, (std::vector<std::string>{"B down left 5,5 [left]", "B click",
                                            "B up left 5,5 []"}));
}

TEST_F(InputRouterTest, AHiddenControlHearsNothingAndThePointerFallsThrough) {
  b_->SetBounds(20, 10, 30, 20);
  b_->SetVisible(false);
  Press(kLeft, 25, 15);
  Release(kLeft, 25, 15);
  EXPECT_EQ(log_, (std::vector<std::string>{"A down left 15,5 [left]", "A click",
                                            "A up left 15,5 []"}));
}

// Handlers that delete the control hearing them, or the form: the router
// calls nobody that is gone and forgets its capture.
TEST_F(InputRouterTest, HandlersMayDeleteTheControlOrTheForm) {
  {
    SCOPED_TRACE("a DblClick that deletes its control: no MouseDown");
    // A handler that deletes its own control touches nothing after it.
    a_->OnDblClick = [this](TObject*) {
      Log("A dblclick, deleting A");
      // a_ is emptied before the delete, so the fixture holds no pointer to a dead control. The
      // event that stores this handler is a member of the control and goes with it, which is why
      // nothing may follow the delete, not even a use of this.
      TControl* doomed = std::exchange(a_, nullptr);
      delete doomed;
    };
    Press(kLeft, 12, 12);
    Release(kLeft, 12, 12);
    EXPECT_TRUE(Press(kLeft, 12, 12, 0, true));
    EXPECT_FALSE(Release(kLeft, 12, 12)) << "no control is there any more";
    EXPECT_EQ(log_, (std::vector<std::string>{"A down left 2,2 [left]", "A click",
                                              "A up left 2,2 []", "A dblclick, deleting A"}));
  }
  log_.clear();
  {
    SCOPED_TRACE("a Click that deletes its control: no MouseUp");
    b_->OnClick = [this](TObject*) {
      Log("B click, deleting B");
      TControl* doomed = std::exchange(b_, nullptr);
      delete doomed;
    };
    Press(kLeft, 60, 20);
    // The Click runs before the MouseUp, so the control is gone when the MouseUp is due and the
    // log ends with the click.
    EXPECT_TRUE(Release(kLeft, 60, 20));
    EXPECT_EQ(log_, (std::vector<std::string>{"B down left 10,10 [left]", "B click, deleting B"}));
  }
  log_.clear();
  {
    SCOPED_TRACE("a MouseDown that deletes the captured control: the rest goes elsewhere");
    // C takes the place that A left free in the first block. Its handler holds c by reference, so
    // it can empty this local before the delete.
    TControl* c = Add("C", 10);
    c->OnMouseDown = [this, &c](TObject*, TMouseButton, TShiftState, int, int) {
      Log("C down, deleting C");
      TControl* doomed = std::exchange(c, nullptr);
      delete doomed;
    };
    Press(kLeft, 12, 12);
    EXPECT_FALSE(Move(12, 13)) << "nothing left under the pointer";
    EXPECT_FALSE(Release(kLeft, 12, 13));
    EXPECT_EQ(router_.Buttons(), 0u);
    EXPECT_EQ(log_, (std::vector<std::string>{"C down, deleting C"}));
  }
  {
    SCOPED_TRACE("a MouseDown that deletes the form");
    auto other = std::make_unique<TForm>(nullptr, 40, 40, "other");
    auto* d = new TControl(other.get());
    d->SetBounds(0, 0, 40, 40);
    d->SetParent(other.get());
    int downs = 0;
    d->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
      ++downs;
      other.reset();
    };
    // The handle is read before the press, because the handler empties other and there is no form
    // left to ask.
    const HWND gone = other->Handle();
    EXPECT_TRUE(router_.Press(gone, kLeft, false, 5, 5, 0));
    EXPECT_EQ(downs, 1);
    EXPECT_FALSE(router_.Move(gone, 6, 6, 0));
    EXPECT_FALSE(router_.Release(gone, kLeft, 6, 6, 0));
    router_.Forget(gone);
    EXPECT_EQ(router_.Buttons(), 0u);
  }
}

// A handler that raises leaves the router as the event left it: the next
// events are routed as if it had returned.
TEST_F(InputRouterTest, AHandlerThatRaisesLeavesTheCountsRight) {
  a_->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) {
    throw std::runtime_error("down");
  };
  EXPECT_THROW(Press(kLeft, 12, 12), std::runtime_error);
  EXPECT_EQ(router_.Buttons(), static_cast<TShiftState>(ssLeft));
  // (60, 12) is over B, but A still has the capture and hears 50,2. The release is back over A, so
  // the Click follows; the press itself is missing from the log because the replaced handler does
  // not log.
  Move(60, 12);
  Release(kLeft, 12, 12);
  EXPECT_EQ(log_, (std::vector<std::string>{"A move 50,2 [left]", "A click", "A up left 2,2 []"}))
      << "still captured by A, and still a click";
}

// The router keeps one window's state: a press in another window starts
// afresh, and Forget lets go of a window.
TEST_F(InputRouterTest, AnotherWindowStartsAfresh) {
  TForm other(nullptr, 40, 40, "other");
  auto* d = new TControl(&other);
  d->SetBounds(0, 0, 40, 40);
  d->SetParent(&other);
  d->OnMouseUp = [this](TObject*, TMouseButton, TShiftState s, int x, int y) {
    Log("D up " + At(x, y) + " " + ShiftText(s));
  };
  Press(kLeft, 12, 12);
  // An event for another window drops what the router held for the first: A gets no MouseUp, and D
  // hears the release under the pointer as if no press had come before.
  EXPECT_TRUE(router_.Release(other.Handle(), kLeft, 3, 4, 0));
  EXPECT_EQ(router_.Buttons(), 0u);
  Move(60, 12);
  EXPECT_EQ(log_, (std::vector<std::string>{"A down left 2,2 [left]", "D up 3,4 []",
                                            "B move 10,2 []"}))
      << "A's capture went with the other window's event";

  log_.clear();
  Press(kLeft, 12, 12);
  // Forget drops the capture and the held button without telling A, so the next move goes to B
  // under the pointer.
  router_.Forget(top());
  EXPECT_EQ(router_.Buttons(), 0u);
  Move(60, 12);
  EXPECT_EQ(log_, (std::vector<std::string>{"A down left 2,2 [left]", "B move 10,2 []"}));
}

}  // namespace
