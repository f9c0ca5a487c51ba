// The published properties of TZoetra as text: list, defaults, setting by
// name, saving only what differs and restoring it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "Zoetra/Properties.h"

using namespace platform;

namespace {

// Turns saved text into a map from name to value, so tests can compare it without depending on the
// order of lines. A malformed or repeated line fails the calling test, but the rest is still read.
std::map<std::string, std::string> SavedLines(const std::string& saved) {
  std::map<std::string, std::string> lines;
  std::istringstream in(saved);
  for (std::string line; std::getline(in, line);) {
    // The first separator counts, so a value may itself contain " = ": the line "Hint = 'a = 1'"
    // gives the name Hint and the value 'a = 1'.
    const std::size_t eq = line.find(" = ");
    EXPECT_NE(eq, std::string::npos) << line;
    // EXPECT_NE does not leave the function, so the line must be skipped here; the position npos
    // cannot be used to cut it.
    if (eq == std::string::npos) continue;
    EXPECT_FALSE(lines.contains(line.substr(0, eq))) << "saved twice: " << line;
    lines[line.substr(0, eq)] = line.substr(eq + 3);
  }
  return lines;
}

// The control's own properties are checked with type and default, the inherited events with type,
// and the other inherited ones only for being there and not being events. Adding, renaming or
// retyping a published property means changing these lists too.
TEST(PublishedProperties, ListsTheControlsOwnAndItsBasesButNotColor) {
  struct Expected {
    const char* name;
    const char* type;
    const char* byDefault;
  };
  const Expected own[] = {
      {"NoPaintLoad", "Boolean", "False"},
      {"HideFlicWindow", "Boolean", "False"},
      {"NotifyMessages", "Boolean", "True"},
      {"StatusMessages", "Boolean", "True"},
      {"Stretchable", "Boolean", "False"},
      {"AutoPlay", "Boolean", "False"},
      {"OnPaint", "TNotifyEvent", ""},
  };
  for (const Expected& e : own) {
    const TPublishedProperty* p = FindProperty(e.name);
    // ASSERT instead of EXPECT, because the pointer is used in the next lines.
    ASSERT_NE(p, nullptr) << e.name;
    EXPECT_EQ(p->TypeName, e.type) << e.name;
    EXPECT_EQ(p->Default, e.byDefault) << e.name;
  }
  const Expected events[] = {
      {"OnClick", "TNotifyEvent", ""},
      {"OnDblClick", "TNotifyEvent", ""},
      {"OnDragDrop", "TDragDropEvent", ""},
      {"OnDragOver", "TDragOverEvent", ""},
      {"OnEndDrag", "TEndDragEvent", ""},
      {"OnMouseDown", "TMouseEvent", ""},
      {"OnMouseMove", "TMouseMoveEvent", ""},
      {"OnMouseUp", "TMouseEvent", ""},
      {"OnStartDrag", "TStartDragEvent", ""},
  };
  for (const Expected& e : events) {
    const TPublishedProperty* p = FindProperty(e.name);
    ASSERT_NE(p, nullptr) << e.name;
    EXPECT_EQ(p->TypeName, e.type) << e.name;
    EXPECT_TRUE(p->IsEvent) << e.name;
  }
  // A dotted name reaches into an object the control holds, here its font; each part of the font
  // is a property of its own.
  for (const char* name :
       {"DragCursor", "DragMode", "Enabled", "Font.Name", "Font.Size",
        "Font.Color", "ParentColor", "ParentFont", "ParentShowHint",
        "PopupMenu", "ShowHint", "Visible", "Name", "Left", "Top", "Width",
        "Height", "Hint"}) {
    const TPublishedProperty* p = FindProperty(name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_FALSE(p->IsEvent) << name;
  }
  // Both are refused as names, so neither can be read, set or saved through the property
  // functions, although ParentColor is published.
  EXPECT_EQ(FindProperty("Color"), nullptr);
  EXPECT_EQ(FindProperty("FileName"), nullptr);

  std::set<std::string> names;
  for (const TPublishedProperty& p : PublishedProperties()) {
    // The second member of insert's result is false when the name was already in the set.
    EXPECT_TRUE(names.insert(p.Name).second) << "listed twice: " << p.Name;
  }
}

// Saving leaves out what equals the listed default, so that default must be what the constructor
// really sets. If the two differed, a new control would save lines, and a value equal to the
// listed default would be lost on restoring.
TEST(PublishedProperties, DefaultsAreWhatANewControlHas) {
  TZoetra control(nullptr);
  for (const TPublishedProperty& p : PublishedProperties()) {
    EXPECT_EQ(GetPropertyText(control, p.Name), p.Default) << p.Name;
  }
  EXPECT_EQ(SaveProperties(control), "");
  // No value at all means an unknown property. An empty string is a real answer, for instance that
  // of an event without a handler.
  EXPECT_EQ(GetPropertyText(control, "Color"), std::nullopt);
}

TEST(PublishedProperties, SavesOnlyWhatDiffersFromTheDefault) {
  TZoetra control(nullptr);
  control.SetStretchable(true);
  control.SetVisible(false);
  // Compared as a whole string, this also fixes the line format and the order, with Stretchable
  // ahead of Visible.
  EXPECT_EQ(SaveProperties(control), "Stretchable = True\nVisible = False\n");
  control.SetStretchable(false);
  control.SetVisible(true);
  // Setting a value back to its default removes its line: what counts is the present value, not
  // whether it was ever set.
  EXPECT_EQ(SaveProperties(control), "");
  control.SetNotifyMessages(false);
  control.SetWidth(64);
  EXPECT_EQ(SavedLines(SaveProperties(control)),
            (std::map<std::string, std::string>{{"NotifyMessages", "False"},
                                                {"Width", "64"}}));
}

// Handlers of every event shape, counting their calls.
struct Handlers {
  int clicks = 0;
  int mouse = 0;
  int dragOver = 0;
  // Maps names to handlers together with their shape. Binding by name needs both to fit.
  TEventHandlers table;
  Handlers() {
    // One handler may serve several events of the same shape; a test below binds this one to
    // OnClick, OnDblClick, OnPaint and OnStartDrag.
    table.Add("PlayerClick", TNotifyEvent([this](TObject*) { ++clicks; }));
    table.Add("PlayerMouse",
              TMouseEvent([this](TObject*, TMouseButton, TShiftState, int,
                                 int) { ++mouse; }));
    table.Add("PlayerMove",
              TMouseMoveEvent([](TObject*, TShiftState, int, int) {}));
    table.Add("PlayerDrop",
              TDragDropEvent([](TObject*, TObject*, int, int) {}));
    table.Add("PlayerDragOver",
              TDragOverEvent([this](TObject*, TObject*, int, int, TDragState,
                                    bool& accept) {
                ++dragOver;
                // Set so that a test can see the answer travel back through the reference
                // parameter.
                accept = true;
              }));
  }
};

// Gives every property that can have one a value other than its default. A property left at its
// default would not be in the saved text, and its comparison after loading would prove nothing.
TEST(PublishedProperties, SaveThenLoadRestoresEveryPropertyOnAFreshControl) {
  Handlers h;
  TZoetra source(nullptr);
  source.SetName("Player1");
  source.SetLeft(10);
  source.SetTop(-5);
  source.SetWidth(200);
  source.SetHeight(150);
  source.DragCursor = 5;
  source.DragMode = TDragMode::dmAutomatic;
  source.SetEnabled(false);
  source.Font()->Name = "Liberation Serif";
  source.Font()->Size = 12;
  source.Font()->Color = 0x123456;
  // Holds the characters that could upset the quoted form: both kinds of quotes, a line break, and
  // a # that must not be taken for a character code.
  source.Hint = "it's a \"hint\"\nsecond line | #1";
  source.SetNoPaintLoad(true);
  source.SetHideFlicWindow(true);
  source.SetNotifyMessages(false);
  source.SetStatusMessages(false);
  source.SetStretchable(true);
  source.SetAutoPlay(true);
  source.ParentColor = true;
  source.ParentFont = false;
  source.ParentShowHint = false;
  source.ShowHint = true;
  source.SetVisible(false);
  const std::pair<const char*, const char*> events[] = {
      {"OnClick", "PlayerClick"},    {"OnDblClick", "PlayerClick"},
      {"OnDragDrop", "PlayerDrop"},  {"OnDragOver", "PlayerDragOver"},
      {"OnEndDrag", "PlayerDrop"},   {"OnMouseDown", "PlayerMouse"},
      {"OnMouseMove", "PlayerMove"}, {"OnMouseUp", "PlayerMouse"},
      {"OnPaint", "PlayerClick"},    {"OnStartDrag", "PlayerClick"},
  };
  for (const auto& [event, handler] : events) {
    // Bound by name through the table, since a handler assigned directly has no name and would not
    // be saved.
    ASSERT_TRUE(SetPropertyText(source, event, handler, &h.table)) << event;
  }

  const std::string saved = SaveProperties(source);
  // Everything but PopupMenu (none is its only value) differs from its default.
  EXPECT_EQ(SavedLines(saved).size(), PublishedProperties().size() - 1)
      << saved;

  TZoetra restored(nullptr);
  // The text holds only the names of handlers, so loading needs the table to find the functions
  // again.
  ASSERT_TRUE(LoadProperties(restored, saved, &h.table)) << saved;
  for (const TPublishedProperty& p : PublishedProperties()) {
    EXPECT_EQ(GetPropertyText(restored, p.Name),
              GetPropertyText(source, p.Name))
        << p.Name;
  }
  // The values reached the control itself, not only its text.
  EXPECT_EQ(restored.Name(), "Player1");
  EXPECT_EQ(restored.Left(), 10);
  EXPECT_EQ(restored.Top(), -5);
  EXPECT_EQ(restored.Width(), 200);
  EXPECT_EQ(restored.Height(), 150);
  EXPECT_EQ(restored.DragCursor, 5);
  EXPECT_EQ(restored.DragMode, TDragMode::dmAutomatic);
  EXPECT_FALSE(restored.Enabled());
  EXPECT_EQ(restored.Font()->Name, "Liberation Serif");
  EXPECT_EQ(restored.Font()->Size, 12);
  EXPECT_EQ(restored.Font()->Color, 0x123456);
  EXPECT_EQ(restored.Hint, source.Hint);
  EXPECT_TRUE(restored.GetNoPaintLoad());
  EXPECT_TRUE(restored.GetHideFlicWindow());
  EXPECT_FALSE(restored.GetNotifyMessages());
  EXPECT_FALSE(restored.GetStatusMessages());
  EXPECT_TRUE(restored.GetStretchable());
  EXPECT_TRUE(restored.GetAutoPlay());
  EXPECT_TRUE(restored.ParentColor);
  EXPECT_FALSE(restored.ParentFont);
  EXPECT_FALSE(restored.ParentShowHint);
  EXPECT_TRUE(restored.ShowHint);
  EXPECT_FALSE(restored.Visible());

  // The restored events call the host's handlers.
  restored.OnClick(&restored);
  restored.OnPaint(&restored);
  restored.OnMouseDown(&restored, TMouseButton::mbLeft, 0, 1, 2);
  // Starts as false, so the true expected below can only come from the handler.
  bool accept = false;
  restored.OnDragOver(&restored, nullptr, 0, 0, TDragState::dsDragMove, accept);
  // OnClick and OnPaint are both bound to PlayerClick, which makes two calls.
  EXPECT_EQ(h.clicks, 2);
  EXPECT_EQ(h.mouse, 1);
  EXPECT_EQ(h.dragOver, 1);
  EXPECT_TRUE(accept);
}

TEST(PublishedProperties, TextsRoundTripThroughTheirQuotedForm) {
  // Among these are the empty text, quotes alone and doubled, both line end characters, a literal
  // "#13" that must not become a carriage return, outer blanks, and bytes above 127 beside an
  // equals sign.
  const std::string texts[] = {"",
                               "'",
                               "''",
                               "a'b",
                               "line\nline\r\n",
                               "#13",
                               " padded ",
                               "tab\there",
                               "caf\xC3\xA9 = 1"};
  for (const std::string& text : texts) {
    TZoetra source(nullptr);
    source.Hint = text;
    source.Font()->Name = text;
    TZoetra restored(nullptr);
    // Starting from another name, the control can match at the end only if loading wrote the name,
    // even when that name is empty.
    restored.Font()->Name = "Other";
    EXPECT_TRUE(LoadProperties(restored, SaveProperties(source))) << text;
    EXPECT_EQ(restored.Hint, text);
    EXPECT_EQ(restored.Font()->Name, text);
  }
}

TEST(PublishedProperties, SetByNameAcceptsWhatTheTypeTakes) {
  TZoetra control(nullptr);
  EXPECT_TRUE(SetPropertyText(control, "Stretchable", "true"));
  EXPECT_TRUE(control.GetStretchable());
  // Names are found regardless of case, and a boolean reads back as "True" however it was written.
  EXPECT_EQ(GetPropertyText(control, "stretchable"), "True");
  EXPECT_TRUE(SetPropertyText(control, "Font.Color", "$000000FF"));
  EXPECT_EQ(control.Font()->Color, 0x0000FF);
  EXPECT_TRUE(SetPropertyText(control, "Font.Color", "clWhite"));
  EXPECT_EQ(control.Font()->Color, clWhite);
  EXPECT_TRUE(SetPropertyText(control, "DragCursor", "crDefault"));
  EXPECT_EQ(control.DragCursor, 0);
  EXPECT_TRUE(SetPropertyText(control, "DragCursor", "-3"));
  EXPECT_EQ(GetPropertyText(control, "DragCursor"), "-3");
  // Zero is the smallest width accepted; the test of refused values has -1.
  EXPECT_TRUE(SetPropertyText(control, "Width", "0"));
  EXPECT_EQ(control.Width(), 0);
  EXPECT_TRUE(SetPropertyText(control, "Left", "-2147483648"));
  // Written as a subtraction because 2147483648 does not fit an int, so the plain literal would
  // have a wider type.
  EXPECT_EQ(control.Left(), -2147483647 - 1);
}

// Each pair gets a fresh control, so an empty save afterwards shows that the refused call left
// every published property at its default.
TEST(PublishedProperties, RefusesUnknownNamesAndBadValuesAndChangesNothing) {
  Handlers h;
  // Booleans take words only, not "yes" or "1". A number must fill the whole text, so "12x" and "
  // 12" fail, and 2147483648 is one more than an int holds. The nine hex digits of $123456789
  // exceed 32 bits.
  const std::pair<const char*, const char*> refused[] = {
      {"Color", "clBlack"},
      {"FileName", "a.fli"},
      {"", "True"},
      {"Stretchable", "yes"},
      {"Stretchable", ""},
      {"Visible", "1"},
      {"Width", "-1"},
      {"Height", "12x"},
      {"Width", " 12"},
      {"Left", "2147483648"},
      {"Font.Size", "big"},
      {"Font.Color", "red"},
      {"Font.Color", "$123456789"},
      {"Font.Color", "$"},
      {"DragMode", "dmSometimes"},
      {"DragCursor", "40000"},
      {"PopupMenu", "Menu1"},
      {"Name", "1abc"},
      {"Name", "has space"},
      {"OnClick", "Missing"},
      {"OnClick", "PlayerMouse"},  // a handler of another shape
      {"OnMouseDown", "PlayerClick"},
      {"OnDragOver", "PlayerDrop"},
  };
  for (const auto& [name, text] : refused) {
    TZoetra control(nullptr);
    EXPECT_FALSE(SetPropertyText(control, name, text, &h.table))
        << name << " = " << text;
    EXPECT_EQ(SaveProperties(control), "") << name << " = " << text;
  }
  // Without a table of handlers no event can be bound by name.
  TZoetra control(nullptr);
  EXPECT_FALSE(SetPropertyText(control, "OnClick", "PlayerClick"));
  EXPECT_FALSE(control.OnClick);
}

TEST(PublishedProperties, NameMustBeFreeAmongTheOwnersComponents) {
  TComponent form(nullptr);
  // The form owns both controls and deletes them at the end of the test, so they must not be
  // deleted here.
  auto* first = new TZoetra(&form);
  auto* second = new TZoetra(&form);
  EXPECT_TRUE(SetPropertyText(*first, "Name", "Player"));
  // Names are compared without regard to case, so "player" collides with "Player", and the refused
  // control keeps its empty name.
  EXPECT_FALSE(SetPropertyText(*second, "Name", "player"));
  EXPECT_EQ(second->Name(), "");
  EXPECT_TRUE(SetPropertyText(*second, "Name", "Player2"));
  EXPECT_TRUE(SetPropertyText(*first, "Name", "Player"));  // its own name
  EXPECT_TRUE(SetPropertyText(*first, "Name", ""));
}

TEST(PublishedProperties, EventsReadAsTheirHandlersName) {
  Handlers h;
  TZoetra control(nullptr);
  ASSERT_TRUE(SetPropertyText(control, "OnClick", "PlayerClick", &h.table));
  EXPECT_EQ(GetPropertyText(control, "OnClick"), "PlayerClick");
  control.OnClick(&control);
  EXPECT_EQ(h.clicks, 1);
  EXPECT_EQ(SaveProperties(control), "OnClick = PlayerClick\n");

  // An empty text is the way to unbind an event by name.
  ASSERT_TRUE(SetPropertyText(control, "OnClick", "", &h.table));
  EXPECT_FALSE(control.OnClick);

  // A handler assigned in code has no name: it reads as none and is not saved.
  control.OnClick = [](TObject*) {};
  EXPECT_EQ(GetPropertyText(control, "OnClick"), "");
  EXPECT_EQ(SaveProperties(control), "");
}

// Every text begins with a valid line, yet nothing may be applied. The whole text therefore has to
// be checked before the first property is set.
TEST(PublishedProperties, LoadRefusesAMalformedTextWhole) {
  // In order: a line without a separator, an unknown name, an open quote, text without quotes, a
  // character code above 255, and an empty name.
  const char* texts[] = {
      "Stretchable = True\nthis is not a property line\n",
      "Stretchable = True\nBogus = 1\n",
      "Stretchable = True\nHint = 'unterminated\n",
      "Stretchable = True\nHint = unquoted\n",
      "Stretchable = True\nHint = #300\n",
      "Stretchable = True\n = True\n",
  };
  for (const char* text : texts) {
    TZoetra control(nullptr);
    EXPECT_FALSE(LoadProperties(control, text)) << text;
    EXPECT_EQ(SaveProperties(control), "") << text;
  }
}

// Unlike a malformed text, a well-formed line whose value is refused costs only itself: the lines
// before and after it take effect, and false reports that something was left out.
TEST(PublishedProperties, LoadSkipsARefusedValueAndAppliesTheRest) {
  TZoetra control(nullptr);
  EXPECT_FALSE(LoadProperties(
      control, "Stretchable = True\nWidth = -3\nAutoPlay = True\n"));
  EXPECT_TRUE(control.GetStretchable());
  EXPECT_TRUE(control.GetAutoPlay());
  // The default width, untouched by the refused -3.
  EXPECT_EQ(control.Width(), 128);
}

TEST(PublishedProperties, LoadToleratesSpacingCaseAndLineEnds) {
  TZoetra control(nullptr);
  // Blanks around names, separators and values do not count, nor do empty lines, and the last line
  // needs no line end. Blanks inside the quotes belong to the value.
  EXPECT_TRUE(LoadProperties(control,
                             "\r\n  stretchable=true\r\n\n\tHint =  'a b' \r\n"
                             "Width= 64"));
  EXPECT_TRUE(control.GetStretchable());
  EXPECT_EQ(control.Hint, "a b");
  EXPECT_EQ(control.Width(), 64);
  // An empty text is valid and sets nothing; it is also what a control with only default values
  // saves.
  EXPECT_TRUE(LoadProperties(control, ""));
}

}  // namespace
